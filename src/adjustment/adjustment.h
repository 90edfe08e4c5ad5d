#ifndef GKCONVERT_ADJUSTMENT_ADJUSTMENT_H
#define GKCONVERT_ADJUSTMENT_ADJUSTMENT_H

#include "convertor/transformation.h"

#include <functional>
#include <limits>
#include <string>
#include <vector>

// Transformation parameters estimated by least squares from common points (公共点),
// points known in both systems, with the quality a surveyor reports: sigma0, each
// point's residual, blunders set aside by data snooping, check points for the external
// accuracy, and warnings about the points' geometry.
//
// Every model is solved on coordinates centred on the points' centroids, so that zoned
// eastings (some 4e7 m) and geocentric coordinates (some 6e6 m) cost no digits; the
// parameters are then moved to the origin the model's formulas use.
// - Helmert7 (exact rotation): the closed-form least-squares similarity of the centred
//   point sets (Umeyama's, from their 3x3 moments) as the start, refined by Gauss-Newton
//   on the angles of PROJ's exact matrix until the corrections move no point by 1e-7 m
//   (a refit starts from the last parameters). With the
//   small-angle matrix (exact false) Gauss-Newton runs on that form instead, so that the
//   residuals are those of the formula applied.
// - Similarity4 and the height surfaces: linear least squares, solved directly.
//
// Data snooping: each point of the fit is tested by its leave-one-out statistic
//   T = v' Qvv^-1 v / (m s(i)^2),  s(i)^2 = (v'v - v' Qvv^-1 v) / (r - m),
// with v its m residuals, Qvv their cofactor block and r the redundancy; T follows
// F(m, r - m) when the point is sound. While the largest T exceeds the critical value of
// F at level alpha, that point is set aside and the rest fitted again: by the downdate
// of the solution and of the inverse normal equations (Sherman-Morrison-Woodbury, O(1)
// beside the O(n) tests), and, before the fit stops, by an exact refit tested again, so
// that the points set aside are those of refitting after each. Points outside the
// fit (set aside, forced out, check points) are tested by their predicted residual
// against F(m, r). Residuals below a micrometre are taken as rounding, not as evidence.

struct CommonPoint {
    std::string name;       // may be empty
    long long line = 0;     // the line or row it came from, 1-based
    // As given, on each side: easting, northing, ellipsoidal height (grid input);
    // longitude, latitude, ellipsoidal height; or X, Y, Z. Similarity4 reads the first
    // two. The height models read easting, northing and h from source and the levelled
    // height H from target[0].
    double source[3] = {};
    double target[3] = {};
    bool check = false;  // a check point: never in the fit
    enum class Use {
        Auto,       // in the fit unless data snooping sets it aside
        ForcedIn,   // never set aside
        ForcedOut,  // never in the fit
    };
    Use use = Use::Auto;
};

struct FitOptions {
    // The model, the input, the two datums, the grid and, for Helmert7, the convention
    // and whether the rotation matrix is exact; the parameters are the fit's to set.
    Transformation model;
    double alpha = 0.001;  // the level of each point's test
    // Asked between the steps of data snooping with the points set aside so far; false
    // stops the fit, which is then cancelled and has no parameters. For the window,
    // which fits on its own thread behind a progress dialog.
    std::function<bool(int setAside)> progress;
};

// The smallest number of common points the model is fitted on: 3 for Helmert7, 2 for
// Similarity4 (the least that determine them), and for the height surfaces 1.5 times
// their unknowns, as GB 50026 asks: 5 and 9.
int minimumPoints(TransformModel model);

struct FitPoint {
    // Why the point could not be used (its coordinates are no point of their system);
    // None when it could.
    PointError error = PointError::None;
    bool used = false;      // in the final fit
    bool setAside = false;  // set aside by data snooping
    // Observed target minus the transformed source, m: dE dN dU (grid input: on the
    // grid; geographic: east, north, up), dX dY dZ (XYZ input), dE dN (Similarity4) or
    // dH (the height surfaces: the levelled height observed minus the one computed).
    int components = 0;
    double residual[3] = {};
    // The point's position error: sqrt(dE^2 + dN^2), the length of dX dY dZ, or |dH|.
    double pointError = 0.0;
    // The test statistic and its critical value; NaN when the point cannot be tested
    // (no redundancy left without it).
    double statistic = 0.0;
    double critical = 0.0;
    // A check point: how far it lies outside the area of the fit points, m (0 inside).
    double outside = 0.0;
    // The error its source would have once transformed, from the parameters alone (see
    // FitReport::predictedMean); NaN without redundancy or for a point not used.
    double predicted = std::numeric_limits<double>::quiet_NaN();
};

enum class FitWarningKind {
    SmallArea,      // Helmert7 on points spanning under 20 km: value is the span, m
    BadlySpread,    // Helmert7 on points nearly on a line: value the ratio of the short to the long spread
    Extrapolation,  // a check point outside the fit points' area: point, value in m
    NoRedundancy,   // as many observations as unknowns: no sigma0, no test
    NotSetAside,    // a point failing its test kept, because too few would remain: point, value its statistic
    Unusable,       // a point that is no point of its system: point
    LargeSigma0,    // sigma0 beyond any survey's: value is sigma0, m (the points are not what the model reads)
};

struct FitWarning {
    FitWarningKind kind;
    double value = 0.0;
    int point = -1;  // an index into FitReport::points, or -1
};

// Below this span the rotations of a seven-parameter fit cannot be told from its
// translations: four parameters serve better.
constexpr double smallAreaSpan = 20000.0;  // m
// Below this ratio of the points' short spread to their long one, the rotation about
// their line is poorly determined.
constexpr double badSpreadRatio = 0.2;
// Beyond this sigma0 no common points of a survey fit: the lines hold other numbers
// than the model reads (a shape of line it took for another), or two systems no
// transformation of the model joins.
constexpr double largeSigma0 = 1.0;  // m
// Points of a fit closer together than this in plan determine no transformation of any
// model: their scale and rotation would come from their rounding.
constexpr double minimumFitSpan = 10.0;  // m

struct FitReport {
    bool cancelled = false;  // stopped by FitOptions::progress
    // None, TooFewPoints (needed and available below) or DegeneratePoints: points that
    // cannot determine the model, among them, for Helmert7, points on a line in plan
    // (their short spread under a thousandth of the long one).
    PointError error = PointError::None;
    int needed = 0;
    int available = 0;

    Transformation transformation;  // the fitted parameters
    std::vector<FitPoint> points;   // one per common point, in order
    std::vector<FitWarning> warnings;

    int used = 0;
    int redundancy = 0;  // observations minus unknowns
    int iterations = 0;  // Gauss-Newton steps of the final fit
    double sigma0 = 0.0;  // m, sqrt(v'v / r); NaN when r is 0
    // Internal accuracy: the position error to expect of a point, from sigma0 (plane:
    // sqrt(2) sigma0; XYZ input: sqrt(3) sigma0; heights: sigma0). External: the RMS of
    // the check points' position errors. Height: the same for dU (Helmert7 on grid or
    // geographic input). NaN where there is none.
    double internalPlane = 0.0;
    double internalHeight = 0.0;
    double externalPlane = 0.0;
    double externalHeight = 0.0;
    int checkPoints = 0;
    double alpha = 0.0;          // the level of each point's test
    double criticalValue = 0.0;  // F at alpha for the points in the fit
    double span = 0.0;           // the fit points' horizontal span, m
    double spread = 0.0;         // short over long spread of the fit points
    // Each estimated parameter's standard error, sigma0 sqrt(Q_ii) of the adjustment
    // carried to the parameter as reported, in the order and the units of the model's
    // estimated fields (tx ... scale_ppm; dx dy scale_ppm rotation; a0 ...); and their
    // correlations, row by row. Empty without redundancy.
    std::vector<double> standardErrors;
    std::vector<double> parameterCorrelations;
    // The position error to expect of a transformed point from the parameters alone
    // (their covariance carried to the point, sigma0 sqrt(J Q J^T); of the plan for grid
    // and geographic input, of the height for the height surfaces): its mean and largest
    // value over predictedPlaces places of the fit points' area (the points themselves,
    // their centroid, and the midpoints between it and each). NaN without redundancy.
    double predictedMean = 0.0;
    double predictedMax = 0.0;
    int predictedPlaces = 0;
    // Helmert7: the largest multiple correlation of a rotation with the translation, as
    // the parameters are reported (about the geocentre): near 1 when the translation
    // can stand in for a rotation, as it can on a small area.
    double correlation = 0.0;
};

FitReport fitTransformation(const std::vector<CommonPoint> &points, const FitOptions &options);

#endif
