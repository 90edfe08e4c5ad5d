#ifndef GKCONVERT_CONVERTOR_TRANSFORMATION_H
#define GKCONVERT_CONVERTOR_TRANSFORMATION_H

#include "datum.h"
#include "gausskruger.h"

#include "operation.h"

#include <array>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Transformations between datums, and from ellipsoidal to levelled heights, with
// parameters the user holds (fitted on common points by adjustment.h, or written by
// hand). No parameters ship with the tool: there is no default transformation and no
// zero shift.
//
// - Helmert7: the 3D seven-parameter similarity in geocentric coordinates,
//     X' = T + (1 + s 1e-6) R X,
//   with tx, ty, tz in m, rx, ry, rz in arc-seconds and s in ppm. R is PROJ's
//   (src/transformations/helmert.cpp): for the coordinate-frame convention (EPSG 1032,
//   9607) the exact matrix R3(rz) R2(ry) R1(rx) of the frame rotations, or its small-angle
//   form [[1, rz, -ry], [-rz, 1, rx], [ry, -rx, 1]] (the Bursa-Wolf form); for the
//   position-vector convention (EPSG 1033, 9606) the transpose of either. PROJ computes
//   the same with +exact, or without it, and the convention named.
// - Similarity4: EPSG method 9621 on plane coordinates,
//     E' = dx + M (E cos t + N sin t),  N' = dy + M (-E sin t + N cos t),
//   M = 1 + s 1e-6, with dx, dy in m, s in ppm and t in arc-seconds.
// - Translation3: the geocentric translation alone, X' = T + X (三参数, as GNSS controllers
//   offer it for small areas): Helmert7 with no rotation and no scale.
// - HeightPlane, HeightQuadratic: the height anomaly zeta = h - H (ellipsoidal height
//   minus levelled height) as a surface over the plane coordinates,
//     zeta = a0 + a1 x + a2 y [+ a3 x^2 + a4 x y + a5 y^2],
//   x, y the easting and northing in km from the surface's origin; H = h - zeta. Over a
//   geoid (Transformation::geoid), the surface is the residual h - H - N (remove-restore):
//   H = h - N - zeta.
// - GridShift: the user's horizontal grid (NTv2, GeoTIFF) between two datums, applied by
//   PROJ's hgridshift (gridshift.h); grid points inverse-projected on the source and
//   projected again on the target. Nothing is fitted: its parameter is the grid file.

enum class TransformModel {
    Helmert7,
    Similarity4,
    HeightPlane,
    HeightQuadratic,
    Translation3,
    GridShift,
};

enum class RotationConvention {
    CoordinateFrame,  // EPSG 1032 (geocentric), 9607 (geographic 3D)
    PositionVector,   // EPSG 1033, 9606
};
// "coordinate-frame", "position-vector".
const char *conventionKey(RotationConvention convention);
bool conventionFromKey(std::string_view key, RotationConvention *convention);

// How the points of a seven-parameter transformation are given; the plane and height
// models always take grid coordinates.
enum class PointInput {
    Xyz,         // geocentric X Y Z, m
    Geographic,  // longitude, latitude (degrees) and ellipsoidal height (m)
    Grid,        // easting, northing and ellipsoidal height, m, on the national grid or a local one
};
// "xyz", "geographic", "grid".
const char *inputKey(PointInput input);
bool inputFromKey(std::string_view key, PointInput *input);

struct HelmertParameters {
    double tx = 0.0, ty = 0.0, tz = 0.0;  // m
    double rx = 0.0, ry = 0.0, rz = 0.0;  // arc-seconds
    double scalePpm = 0.0;
    RotationConvention convention = RotationConvention::CoordinateFrame;
    bool exact = true;  // the exact rotation matrix; false: the small-angle form
};

struct TranslationParameters {
    double tx = 0.0, ty = 0.0, tz = 0.0;  // m
};

struct SimilarityParameters {
    double dx = 0.0, dy = 0.0;  // m
    double scalePpm = 0.0;
    double rotation = 0.0;  // arc-seconds
};

struct GridShiftParameters {
    std::string grid;  // the file as the parameter file names it
    std::string path;  // the file found (gridshift.h: findGridFile), beside the parameter file
};

struct HeightSurface {
    double originEasting = 0.0;  // m
    double originNorthing = 0.0;
    // a0 (m), a1, a2 (m/km) and, for the quadratic surface, a3, a4, a5 (m/km^2).
    double coefficients[6] = {};
};

// The parameters of a model, each its own type: Helmert7's, Translation3's,
// Similarity4's, and the surface of both height models.
using ModelParameters =
    std::variant<HelmertParameters, TranslationParameters, SimilarityParameters, HeightSurface, GridShiftParameters>;

// The heights of a transformation between datums in 3D.
enum class HeightHandling {
    // The third number is an ellipsoidal height h, moved with the point onto the
    // target's ellipsoid.
    Transformed,
    // The third number is a levelled height, as in nearly every Beijing 1954 table: it
    // goes through the transformation as an approximate ellipsoidal height (a few tens of
    // metres off moves the plane by well under a millimetre) and comes out unchanged.
    // The result is plane only, its height the input's.
    Keep,
};

// A corner of the area a transformation was fitted in: longitude and latitude (degrees,
// on the source datum) for the models that join datums, easting and northing (m, as the
// points were written) on the source's plane for the others.
using AreaCorner = std::array<double, 2>;

struct Transformation {
    TransformModel model = TransformModel::Helmert7;
    PointInput input = PointInput::Grid;
    Datum from = Datum::Beijing1954;
    Datum to = Datum::Cgcs2000;
    // Grid input: the national grid's zones (an easting's millions give its zone, or
    // the fixed zone serves eastings written without one) or a local grid, the same on
    // both datums. The results of a grid point stay in its own zone.
    GridSystem grid;
    // The model's parameters: the accessors below give those of the model's type, made
    // from zeros when the parameters held are another model's.
    ModelParameters parameters;
    HelmertParameters &helmert() { return of<HelmertParameters>(); }
    const HelmertParameters &helmert() const { return of<HelmertParameters>(); }
    TranslationParameters &translation() { return of<TranslationParameters>(); }
    const TranslationParameters &translation() const { return of<TranslationParameters>(); }
    SimilarityParameters &similarity() { return of<SimilarityParameters>(); }
    const SimilarityParameters &similarity() const { return of<SimilarityParameters>(); }
    HeightSurface &surface() { return of<HeightSurface>(); }
    const HeightSurface &surface() const { return of<HeightSurface>(); }
    GridShiftParameters &gridShift() { return of<GridShiftParameters>(); }
    const GridShiftParameters &gridShift() const { return of<GridShiftParameters>(); }
    // The geoid a height surface is the residual over: the file as named, and as found;
    // empty for a surface of h - H alone.
    std::string geoid;
    std::string geoidPath;
    // The convex hull of the fit points, in order round it; empty when not known (a file
    // written by hand). Points beyond it by more than fitAreaMargin of its span are
    // noted BeyondFitArea, and still moved.
    std::vector<AreaCorner> area;
    // The heights of its common points (models that join datums, on grid or geographic
    // points): ellipsoidal, or levelled heights kept, which its applications take by
    // default.
    HeightHandling heights = HeightHandling::Transformed;

private:
    template <typename P>
    P &of()
    {
        if (!std::holds_alternative<P>(parameters))
            parameters = P();
        return std::get<P>(parameters);
    }
    template <typename P>
    const P &of() const
    {
        static const P none;
        return std::holds_alternative<P>(parameters) ? std::get<P>(parameters) : none;
    }
};

// How far beyond the fit points' area a point may lie before it is noted, as a share of
// the area's span (its longest chord): parameters hold where they were fitted, and
// extrapolate their errors beyond.
constexpr double fitAreaMargin = 0.1;
// The least margin, m: an area of one point, or of points on a line, has no span across
// to take a share of (a translation fitted on one point held "everywhere" about it, or
// nowhere but on it). About a point, its parameters are taken to hold within a
// kilometre, as a site's one-point calibration does.
constexpr double minimumFitAreaMargin = 1000.0;
// The most corners an area has: far more than the hull of any common points (a hull of
// n random points has some log n corners), few enough to measure every point against.
constexpr int maxAreaCorners = 4096;

// Bounds of what a transformation of each model can be: a parameter beyond its bound is
// refused by the parameter file and by the fit, whatever the points gave. They are wide
// (a datum shift between any two geodetic datums is some hundreds of metres and a few
// arc-seconds, a height anomaly some tens of metres) and only keep out numbers that no
// transformation has, such as 1e300 or a scale of +inf.
constexpr double maxTranslation = 1e5;     // m, helmert-7's tx ty tz
constexpr double maxFrameRotation = 3600;  // arc-seconds, helmert-7's rx ry rz: a degree
constexpr double maxScalePpm = 1e5;        // ppm, both similarities: 10 %, the local grids' 0.9-1.1
// similarity-4 joins any two grids: its shifts reach across zoned eastings (4.5e7 m) with
// the whole grid turned, and its rotation any angle.
constexpr double maxPlaneShift = 1e8;         // m, dx dy
constexpr double maxPlaneRotation = 1296000;  // arc-seconds, a full turn
constexpr double maxAnomaly = 1000;           // m, a0
constexpr double maxAnomalySlope = 100;       // m/km, a1 a2
constexpr double maxAnomalyCurvature = 100;   // m/km^2, a3 a4 a5
constexpr double maxSurfaceOrigin = 1e8;      // m, the surface's origin
// A result beyond these is no point of the earth, whatever the parameters did: plane
// coordinates beyond any grid's, heights above or below any survey's.
constexpr double maxPlaneCoordinate = 1e8;  // m
constexpr double maxResultHeight = 1e5;     // m

// A number of a model's parameter file: a parameter, or a field that places them (the
// height surfaces' origin). The readers, the writers, the report and the pages go
// through these and never ask which model it is.
struct ParameterField {
    const char *key;     // the file's: "tx", or the list's that holds it ("origin", "coefficients")
    int element;         // its place in that list, or -1 for a number of its own
    const char *symbol;  // in the report: "tx", "s", "θ", "a1"
    const char *label;   // on the transformation page: "ΔX (tx)", "尺度 m", "a1 (x)"
    const char *unit;    // "m", "″", "ppm", "m/km", "m/km²"
    int decimals;        // as the report and the page show it
    double bound;        // the largest |value| a transformation of the model has
    bool estimated;      // a parameter the fit estimates
    double &(*value)(Transformation &t);
};

class ModelMath;

// The model table, like the datum table: one row per model, with what the readers, the
// writers and the pages need beside its maths. A new model is a row here, its fields,
// its ModelMath (transformation.cpp: the operations it is made of) and its fit
// (adjustment.cpp). What its results are (a levelled height, datums joined, no place)
// its operations say: transformationTraits.
struct ModelInfo {
    TransformModel model;
    const char *key;     // "helmert-7", "similarity-4", "height-plane", "height-quadratic", "translation-3", "grid-shift"
    int parameters;      // the number it estimates: 7, 4, 3, 6, 3, and 0 for grid-shift, which is not fitted
    // The fewest common points it is fitted on: those that determine it (3, 2, 1), or
    // for the height surfaces 1.5 times their unknowns, as GB 50026 asks (5, 9).
    int minimumPoints;
    bool choosesInput;   // its points may be grid, geographic or X Y Z; the others take grid
    // The numbers of a common point's source side (2 for a plane model, else 3) and of
    // its target side (3, 2, 1).
    int sourceNumbers;
    int targetNumbers;    // the numbers of a common point's target side: 3, 2, 1
    // Its rotations are a geocentric frame's: they have a convention and a matrix form.
    bool frameRotations;
    // It has a scale or a rotation, which points closer together than minimumFitSpan
    // cannot determine; a translation alone they can.
    bool needsSpan;
    const char *formula;  // the report's line on what its parameters mean, or ""
    const ParameterField *fields;
    int fieldCount;
    const ModelMath *math;
};
extern const ModelInfo modelTable[6];
const ModelInfo &modelInfo(TransformModel model);

// "helmert-7", "similarity-4", "height-plane", "height-quadratic".
const char *modelKey(TransformModel model);
bool modelFromKey(std::string_view key, TransformModel *model);
// The number of parameters the model estimates.
int parameterCount(TransformModel model);
bool isHeightModel(TransformModel model);

// The first of t's fields beyond its bound or not finite, or null: the file and the fit
// refuse such parameters.
const ParameterField *fieldOutOfBounds(const Transformation &t);
// Whether t's rotations are given, so that their convention must be (never guessed).
bool needsConvention(const Transformation &t);
// The names of the residuals of t's points, target minus transformed: "ΔE ΔN ΔU",
// "ΔX ΔY ΔZ", "ΔE ΔN" or "ΔH".
std::vector<std::string> residualNames(const Transformation &t);

// Whether t's points hold a height that the transformation moves between ellipsoids
// (the models that join datums, on grid or geographic points): what HeightHandling,
// Transformation::heights and a height surface after it apply to.
bool hasHeightChoice(const Transformation &t);

// The form of t's points: its input where the model chooses one, else grid.
PointInput inputForm(const Transformation &t);
// How many numbers a point of t's source side holds: 2 for a plane model, else 3.
int sourceNumbers(const Transformation &t);

// Angles and the geocentric frame.
constexpr double arcSecondsPerRadian = 648000.0 / 3.141592653589793238462643383279502884;

// Geocentric coordinates of longitude, latitude (degrees) and ellipsoidal height (m) on
// the datum's ellipsoid, and back (GeographicLib's Geocentric, exact).
Geocentric toGeocentric(Datum datum, double lon, double lat, double h);
void fromGeocentric(Datum datum, const Geocentric &xyz, double *lon, double *lat, double *h);

// The 3x3 rotation matrix of the parameters, rows first, as PROJ forms it.
void helmertMatrix(const HelmertParameters &p, double r[3][3]);
// zeta at a point, m.
double heightAnomaly(TransformModel model, const HeightSurface &surface, double e, double n);

// One point moved by a transformation.
struct TransformedPoint {
    PointError error = PointError::None;
    unsigned notes = NoNote;
    // The result in the form of the input: X Y Z; longitude, latitude, ellipsoidal
    // height; easting, northing (in the point's own zone, zoned when the input was),
    // ellipsoidal height; or, for the height models, easting, northing and the levelled
    // height.
    double first = 0.0, second = 0.0, third = 0.0;
    // The whole point the pipeline gave: both ends, where they are known.
    PointResult target;
};

// How far (m) a point lies outside an area's corners (0 inside or on the edge), and the
// area's span (m): on the plane for plane corners; for geographic ones on the sphere of
// the mean earth radius, flattened about the area's centre: within half a percent of the
// ellipsoid's distances for a point some 200 km from the area in China.
struct AreaMeasure {
    double outside = 0.0;
    double span = 0.0;
};
AreaMeasure measureArea(const std::vector<AreaCorner> &area, bool geographic, double x, double y);

// Which way a transformation moves points: from its source side to its target (the way
// it was fitted), or back, from the target to the source (a stake-out on the old datum).
enum class TransformDirection {
    Forward,
    Backward,
};

// Where PROJ's pipeline of a transformation on the national grid projects: one zone,
// its eastings written with the zone number (zoned) or without.
struct ProjZone {
    Zone zone;
    bool zoned = true;
};

// The operations of t from its source side to its target (Forward), or back (the
// reversed inverses): for the Helmert models on the grid, the inverse projection, the
// check against the fit points' area, the geocentric frame of the source, the Helmert
// step, back from the target's frame and the projection in the point's own zone; for
// the plane models, the check and the model's step. zone, when given, pins the national
// grid's projections to one zone, as PROJ's pipeline needs them.
Pipeline transformationPipeline(const Transformation &t, TransformDirection direction = TransformDirection::Forward,
                                const ProjZone *zone = nullptr);

// What t's results are (ResultTrait bits): a levelled height, datums joined, no place.
unsigned transformationTraits(const Transformation &t);

// Moves a point (first, second, third as TransformedPoint's, on the source side: the
// height models take easting, northing and the ellipsoidal height h; Backward takes the
// target side's and gives the source's). Similarity4 takes easting and northing and
// keeps third as it is. A result that is not finite, or lies beyond the earth (plane
// coordinates beyond maxPlaneCoordinate, heights beyond maxResultHeight), is refused
// as BeyondEarth. For many points, run transformationPipeline's pipeline.
TransformedPoint applyTransformation(const Transformation &t, double first, double second, double third,
                                     TransformDirection direction = TransformDirection::Forward);
// The same on a pipeline that transformationPipeline gave for t.
TransformedPoint applyTransformation(const Pipeline &pipeline, const Transformation &t, double first, double second,
                                     double third);

// What a model is beyond its table row: its operations, and the residuals of its fit.
class ModelMath
{
public:
    virtual ~ModelMath() = default;
    // Its operations from the source side to the target (transformationPipeline).
    virtual Pipeline steps(const Transformation &t, const ProjZone *zone) const = 0;
    virtual std::vector<std::string> residualNames(const Transformation &t) const = 0;
    // The residuals of a common point, observed target minus moved source (as
    // applyTransformation gave it), as many as residualNames: on the grid, in X Y Z,
    // east north up at the observed point (east and north alone where the heights are
    // levelled heights, kept: they take no part), or in the levelled height; and the
    // point's position error (their plane length, the length of X Y Z, or |dH|).
    virtual int residuals(const Transformation &t, const double target[3], const TransformedPoint &moved,
                          double residual[3], double *pointError) const = 0;
};

// The same transformation as a PROJ pipeline that cct runs on the same input ("easting
// northing height" for grid input, "longitude latitude height" in degrees, or "X Y Z")
// to the same output within a millimetre; for the national grid, in the given zone.
// Empty for the height models, which PROJ has no step for.
// zoned: the eastings carry the zone number (the false easting is zone * 1000000 + 500000).
std::string projPipeline(const Transformation &t, Zone zone, bool zoned = true);

#endif
