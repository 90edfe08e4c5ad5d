#ifndef GKCONVERT_TEXTIO_TRANSFORMFILE_H
#define GKCONVERT_TEXTIO_TRANSFORMFILE_H

#include "adjustment/adjustment.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <limits>
#include <vector>

// The parameter file of a transformation: one JSON object that is at once the report of
// its fit and its parameters. Its keys:
//   model        "helmert-7", "similarity-4", "height-plane" or "height-quadratic"
//   convention   "coordinate-frame" or "position-vector" (helmert-7)
//   rotation_matrix  "exact" or "small-angle" (helmert-7; exact when absent)
//   input        "xyz", "geographic" or "grid" (helmert-7; the others are grid)
//   from, to     the datums' keys, "beijing1954", "xian1980", "cgcs2000" (helmert-7 on
//                geographic or grid input)
//   zone         the zone of eastings written without one (helmert-7 on grid input,
//                optional)
//   local_grid   {central_meridian, scale, false_easting, false_northing} (the same),
//                and the name of the saved grid it is, when it is one
//   tx ty tz rx ry rz scale_ppm   helmert-7: m, arc-seconds, ppm
//   dx dy scale_ppm rotation       similarity-4: m, ppm, arc-seconds (EPSG 9621)
//   origin, coefficients   height surfaces: [easting, northing] in m; [a0 ... a5] of
//                zeta = a0 + a1 x + a2 y (+ a3 x^2 + a4 x y + a5 y^2), x and y in km
//   standard_errors  each estimated parameter's, keyed by its name (tx ... scale_ppm,
//                dx dy scale_ppm rotation, a0 ...), in its units
//   sigma0, redundancy, critical_value, internal_accuracy, external_accuracy
//                (m; internal and external give {plane, height}), check_points
//   points       [{name, line, residual: [...], point_error, used, set_aside, check,
//                statistic}]
//   warnings     [texts]
//   proj         the PROJ pipeline that cct runs on the same lines (helmert-7 and
//                similarity-4); proj_zones maps each zone to its own when the points
//                lie in several
// A file written by hand needs the model's parameters only, and the input, datums and
// grid where the model uses them; the command line may supply those.

struct ParameterFile {
    bool ok = false;
    QString error;  // why the file is refused, in Chinese
    Transformation transformation;
    // Which of the systems the file names itself.
    bool hasInput = false;
    bool hasFrom = false;
    bool hasTo = false;
    bool hasGrid = false;
};

// The JSON of a fit. Numbers are written with every digit that tells them apart.
QByteArray transformationJson(const FitReport &report, const std::vector<CommonPoint> &points);

// The parameter file of a grid-shift transformation (model, input, from, to, grid, and
// the grid system of grid input), which 坐标转换 writes for a grid the user chose.
QByteArray gridShiftJson(const Transformation &t);

// How a parameter file at parameterFile names a grid found at path (a geoid, a
// horizontal grid): egm96 as such (given is egm96Name); else by its path from the
// parameter file's folder, with forward slashes, so that the two can move together; or
// absolute when there is no parameter file (parameters on standard output).
std::string gridNameFor(const QString &given, const std::string &path, const QString &parameterFile);

// Reads a parameter file's JSON; every number must be finite, every key of the model
// present.
ParameterFile parseTransformationJson(const QByteArray &json);
// The same from a regular file of at most 64 MiB, its grids found (findGrids) beside it.
ParameterFile readParameterFile(const QString &path);
// Finds the grids a parsed file names (grid-shift's, a height surface's geoid) as
// findGridFile does, a relative one in folder first, and checks that PROJ reads them;
// false with the file refused (ok false, error the reason: the grid as named and every
// place it was looked for).
bool findGrids(ParameterFile *file, const QString &folder);

// The forms a fit's report is written to, by the file's suffix (.pdf, .xlsx, .txt, in
// any case); None for another.
enum class ReportFormat { None, Pdf, Xlsx, Text };
ReportFormat reportFormatOf(const QString &path);

// The zones of the grid points that a fit's pipeline serves, the most used first; for
// grid input on the national grid only, and empty otherwise. zoned tells whether the
// eastings carry their zone.
std::vector<Zone> pipelineZones(const Transformation &t, const std::vector<CommonPoint> &points, bool *zoned);

// A point as a report names it: its name, or "第 N 行".
QString pointLabel(const CommonPoint &point);
// Why a fit was refused, in Chinese.
QString fitErrorText(const FitReport &report);
// A warning of a fit, in Chinese.
QString fitWarningText(const FitWarning &warning, const FitReport &report, const std::vector<CommonPoint> &points);
// The names of the residual components: "ΔE", "ΔN", "ΔU"; "ΔX"...; "ΔH".
QStringList residualHeaders(const Transformation &t);
// A parameter as the file names it: "tx", "coefficients[2]".
QString parameterName(const ParameterField &field);
// A parameter as the report gives it, with its standard error when that is finite:
// "tx = 31.4345 ± 0.0021 m", "rx = 0.123456″".
QString parameterLine(const Transformation &t, const ParameterField &field, double standardError);
// The name of a parameter's standard error in the file: its own key, or for an element
// of a list its symbol ("tx", "scale_ppm", "a1").
QString standardErrorKey(const ParameterField &field);
// Correlations of parameters beyond this are named in the report: one of the two could
// stand in for the other.
constexpr double strongCorrelation = 0.9;
// The pairs of the fit's parameters correlated beyond it: "tx–rz 0.972".
QStringList strongCorrelations(const FitReport &report);
#endif
