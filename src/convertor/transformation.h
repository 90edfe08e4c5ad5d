#ifndef GKCONVERT_CONVERTOR_TRANSFORMATION_H
#define GKCONVERT_CONVERTOR_TRANSFORMATION_H

#include "datum.h"
#include "gausskruger.h"

#include <array>
#include <string>
#include <string_view>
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
//   x, y the easting and northing in km from the surface's origin; H = h - zeta.

enum class TransformModel {
    Helmert7,
    Similarity4,
    HeightPlane,
    HeightQuadratic,
    Translation3,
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

struct SimilarityParameters {
    double dx = 0.0, dy = 0.0;  // m
    double scalePpm = 0.0;
    double rotation = 0.0;  // arc-seconds
};

struct HeightSurface {
    double originEasting = 0.0;  // m
    double originNorthing = 0.0;
    // a0 (m), a1, a2 (m/km) and, for the quadratic surface, a3, a4, a5 (m/km^2).
    double coefficients[6] = {};
};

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
    HelmertParameters helmert;
    SimilarityParameters similarity;
    HeightSurface height;
    // The convex hull of the fit points, in order round it; empty when not known (a file
    // written by hand). Points beyond it by more than fitAreaMargin of its span are
    // noted BeyondFitArea, and still moved.
    std::vector<AreaCorner> area;
    // The heights of its common points (models that join datums, on grid or geographic
    // points): ellipsoidal, or levelled heights kept, which its applications take by
    // default.
    HeightHandling heights = HeightHandling::Transformed;
};

// How far beyond the fit points' area a point may lie before it is noted, as a share of
// the area's span (its longest chord): parameters hold where they were fitted, and
// extrapolate their errors beyond.
constexpr double fitAreaMargin = 0.1;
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
// its ModelMath (transformation.cpp) and its fit (adjustment.cpp).
struct ModelInfo {
    TransformModel model;
    const char *key;     // "helmert-7", "similarity-4", "height-plane", "height-quadratic", "translation-3"
    int parameters;      // the number it estimates: 7, 4, 3, 6, 3
    // The fewest common points it is fitted on: those that determine it (3, 2, 1), or
    // for the height surfaces 1.5 times their unknowns, as GB 50026 asks (5, 9).
    int minimumPoints;
    bool choosesInput;   // its points may be grid, geographic or X Y Z; the others take grid
    bool joinsDatums;    // its results lie on another datum, whose ellipsoid it goes through
    // Easting and northing only, onto a grid the parameters do not name: its results
    // have no place on the earth and no height.
    bool planeOnly;
    bool levelledHeight;  // its result is the levelled height H of a grid point, the plane kept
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
extern const ModelInfo modelTable[5];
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
    // Where the point lies on the target datum, when known (not for Similarity4): for
    // the map and the survey page.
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

// Moves a point (first, second, third as TransformedPoint's, on the source side: the
// height models take easting, northing and the ellipsoidal height h; Backward takes the
// target side's and gives the source's). Similarity4 takes easting and northing and
// keeps third as it is. A result that is not finite, or lies beyond the earth (plane
// coordinates beyond maxPlaneCoordinate, heights beyond maxResultHeight), is refused
// as BeyondEarth.
TransformedPoint applyTransformation(const Transformation &t, double first, double second, double third,
                                     TransformDirection direction = TransformDirection::Forward);

// The same for many points: the rotation matrix and the scale worked out once.
class PreparedTransformation
{
public:
    explicit PreparedTransformation(const Transformation &t, TransformDirection direction = TransformDirection::Forward);
    TransformedPoint apply(double first, double second, double third) const;
    const Transformation &transformation() const { return t; }
    TransformDirection direction() const { return way; }
    // The datums of the input and of the results, in this direction.
    Datum sourceDatum() const { return way == TransformDirection::Forward ? t.from : t.to; }
    Datum targetDatum() const { return way == TransformDirection::Forward ? t.to : t.from; }

    // Whether a point at x, y (the area's form: longitude and latitude on the source
    // datum, or the source's plane) lies beyond the fit points' area by more than
    // fitAreaMargin of its span; false when the area is not known.
    bool beyondArea(double x, double y) const;
    bool hasArea() const { return !flatArea.empty(); }

    // What the models' maths reads, worked out once.
    double rotation[3][3];  // Helmert7's matrix, as helmertMatrix gives it
    double inverse[3][3];   // and its inverse (the transpose only when it is exact)
    double scale;           // 1 + s 1e-6, of Helmert7 or Similarity4
    double cosine, sine;    // Similarity4's rotation

private:
    Transformation t;
    TransformDirection way;
    // Asked of every point: the model's row and whether its results are plane ones.
    const ModelInfo *row;
    bool planeResults;
    // The area flattened once (as measureArea does), and the distance beyond it noted.
    std::vector<AreaCorner> flatArea;
    double areaLon = 0.0, areaLat = 0.0, areaCos = 1.0;
    double areaMargin = 0.0;
};

// The maths of one model: a point moved forward and back, and the same as PROJ writes it.
class ModelMath
{
public:
    virtual ~ModelMath() = default;
    // A point of the source side on the target, and back: inverse(apply(p)) is p to
    // rounding (1e-9 m for the Helmert7, whose grid and geographic points go through
    // the ellipsoids). Their results are checked by PreparedTransformation::apply.
    virtual TransformedPoint apply(const PreparedTransformation &p, double first, double second, double third) const = 0;
    virtual TransformedPoint inverse(const PreparedTransformation &p, double first, double second,
                                     double third) const = 0;
    virtual std::vector<std::string> residualNames(PointInput input) const = 0;
    // The residuals of a common point, observed target minus moved source (as apply gave
    // it), as many as residualNames: on the grid, in X Y Z, east north up at the
    // observed point, or in the levelled height; and the point's position error (their
    // plane length, the length of X Y Z, or |dH|).
    virtual int residuals(const Transformation &t, const double target[3], const TransformedPoint &moved,
                          double residual[3], double *pointError) const = 0;
    // Empty when PROJ has no step for it.
    virtual std::string pipeline(const Transformation &t, Zone zone, bool zoned) const = 0;
};

// The same transformation as a PROJ pipeline that cct runs on the same input ("easting
// northing height" for grid input, "longitude latitude height" in degrees, or "X Y Z")
// to the same output within a millimetre; for the national grid, in the given zone.
// Empty for the height models, which PROJ has no step for.
// zoned: the eastings carry the zone number (the false easting is zone * 1000000 + 500000).
std::string projPipeline(const Transformation &t, Zone zone, bool zoned = true);

#endif
