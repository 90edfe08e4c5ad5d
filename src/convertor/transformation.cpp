/*
 * Turns a transformation's parameters into a pipeline of operations, runs points through it and
 * measures what is left against observed coordinates. A constant table gives for each model its
 * key, its counts, its parameter fields and a stateless maths object; the free functions look the
 * model up there and hand the work on. A point enters as three numbers, travels the pipeline as a
 * PointResult and comes out as three numbers again, picked by the input form. A model lists its
 * forward steps only, since the inverse is that list inverted. The geocentric frames and the
 * tables are shared and stay unchanged once built.
 */
#include "transformation.h"

#include "gridshift.h"
#include "operations.h"

#include "common/numbertext.h"

#include <GeographicLib/Geocentric.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The value is held as an int so that one struct, and one pair of lookups, serves enums of
// different types.
struct Key {
    const char *text;
    int value;
};

// The array's length is deduced, so a table can grow with no count to update. A value without an
// entry gives an empty string, not null.
template <typename T, std::size_t n>
const char *keyOf(const Key (&keys)[n], T value)
{
    for (const Key &k : keys) {
        if (k.value == int(value))
            return k.text;
    }
    return "";
}

// The match is on the exact text, case included. Without one the result is false and *value keeps
// what it held.
template <typename T, std::size_t n>
bool valueOf(const Key (&keys)[n], std::string_view text, T *value)
{
    for (const Key &k : keys) {
        if (text == k.text) {
            *value = T(k.value);
            return true;
        }
    }
    return false;
}

const Key conventionKeys[] = {
    {"coordinate-frame", int(RotationConvention::CoordinateFrame)},
    {"position-vector", int(RotationConvention::PositionVector)},
};
// The same table is read in both directions, by inputKey and inputFromKey, so a key reads back as
// the value it came from. The texts must stay distinct, because the first match wins.
const Key inputKeys[] = {
    {"xyz", int(PointInput::Xyz)},
    {"geographic", int(PointInput::Geographic)},
    {"grid", int(PointInput::Grid)},
};

// One geocentric frame per datum, built once.
const GeographicLib::Geocentric &geocentricOf(Datum datum)
{
    static const std::vector<GeographicLib::Geocentric> frames = [] {
        std::vector<GeographicLib::Geocentric> made;
        for (const Datum d : allDatums) {
            const Ellipsoid e = ellipsoidOf(d);
            // GeographicLib takes the flattening itself, not its inverse: 298.3 is passed as 1 /
            // 298.3, about 0.0033523.
            made.emplace_back(e.a, 1 / e.inverseFlattening);
        }
        return made;
    }();
    // The enum's number is the index, so allDatums has to list the datums in the order of their
    // values, counted from 0.
    return frames[static_cast<std::size_t>(datum)];
}

constexpr double degree = 3.141592653589793238462643383279502884 / 180;

// The models' fields, in the order of their files and reports.
const ParameterField helmertFields[] = {
    {"tx", -1, "tx", "ΔX (tx)", "m", 4, maxTranslation, true, [](Transformation &t) -> double & { return t.helmert().tx; }},
    {"ty", -1, "ty", "ΔY (ty)", "m", 4, maxTranslation, true, [](Transformation &t) -> double & { return t.helmert().ty; }},
    {"tz", -1, "tz", "ΔZ (tz)", "m", 4, maxTranslation, true, [](Transformation &t) -> double & { return t.helmert().tz; }},
    {"rx", -1, "rx", "εX (rx)", "″", 6, maxFrameRotation, true, [](Transformation &t) -> double & { return t.helmert().rx; }},
    {"ry", -1, "ry", "εY (ry)", "″", 6, maxFrameRotation, true, [](Transformation &t) -> double & { return t.helmert().ry; }},
    {"rz", -1, "rz", "εZ (rz)", "″", 6, maxFrameRotation, true, [](Transformation &t) -> double & { return t.helmert().rz; }},
    {"scale_ppm", -1, "s", "尺度 m", "ppm", 6, maxScalePpm, true,
     [](Transformation &t) -> double & { return t.helmert().scalePpm; }},
};
// Each accessor returns a reference into the transformation, so one entry serves to read a
// parameter and to set it. The -1 marks a field that stands alone; the surface tables below put
// the place within "origin" or "coefficients" there.
const ParameterField similarityFields[] = {
    {"dx", -1, "dx", "ΔX (dx)", "m", 4, maxPlaneShift, true, [](Transformation &t) -> double & { return t.similarity().dx; }},
    {"dy", -1, "dy", "ΔY (dy)", "m", 4, maxPlaneShift, true, [](Transformation &t) -> double & { return t.similarity().dy; }},
    {"scale_ppm", -1, "s", "尺度 m", "ppm", 6, maxScalePpm, true,
     [](Transformation &t) -> double & { return t.similarity().scalePpm; }},
    {"rotation", -1, "θ", "旋转 θ", "″", 6, maxPlaneRotation, true,
     [](Transformation &t) -> double & { return t.similarity().rotation; }},
};
// Both surface tables begin with the same origin. The text ends without a comma, which the place
// of use adds.
#define ORIGIN_FIELDS                                                                                                  \
    {"origin", 0, "E₀", "原点 Y（东）", "m", 3, maxSurfaceOrigin, false,                                               \
     [](Transformation &t) -> double & { return t.surface().originEasting; }},                                            \
        {"origin", 1, "N₀", "原点 X（北）", "m", 3, maxSurfaceOrigin, false,                                           \
         [](Transformation &t) -> double & { return t.surface().originNorthing; }}
// k must be a literal: it is made into the symbol ("a" #k gives "a3" for 3) and is also the index
// in the lambda, which captures nothing.
#define COEFFICIENT(k, label, unit, bound)                                                                             \
    {"coefficients", k, "a" #k, label, unit, 9, bound, true,                                                           \
     [](Transformation &t) -> double & { return t.surface().coefficients[k]; }}
// Five fields but three parameters in modelTable: the origin's two numbers are not counted there.
const ParameterField planeSurfaceFields[] = {
    ORIGIN_FIELDS,
    COEFFICIENT(0, "a0", "m", maxAnomaly),
    COEFFICIENT(1, "a1 (x)", "m/km", maxAnomalySlope),
    COEFFICIENT(2, "a2 (y)", "m/km", maxAnomalySlope),
};
// The order is that of the terms in heightAnomaly, x², x·y, y² at 3, 4, 5; changing one without
// the other would put a label on the wrong term.
const ParameterField quadraticSurfaceFields[] = {
    ORIGIN_FIELDS,
    COEFFICIENT(0, "a0", "m", maxAnomaly),
    COEFFICIENT(1, "a1 (x)", "m/km", maxAnomalySlope),
    COEFFICIENT(2, "a2 (y)", "m/km", maxAnomalySlope),
    COEFFICIENT(3, "a3 (x²)", "m/km²", maxAnomalyCurvature),
    COEFFICIENT(4, "a4 (x·y)", "m/km²", maxAnomalyCurvature),
    COEFFICIENT(5, "a5 (y²)", "m/km²", maxAnomalyCurvature),
};
#undef COEFFICIENT
#undef ORIGIN_FIELDS
const ParameterField translationFields[] = {
    {"tx", -1, "tx", "ΔX (tx)", "m", 4, maxTranslation, true, [](Transformation &t) -> double & { return t.translation().tx; }},
    {"ty", -1, "ty", "ΔY (ty)", "m", 4, maxTranslation, true, [](Transformation &t) -> double & { return t.translation().ty; }},
    {"tz", -1, "tz", "ΔZ (tz)", "m", 4, maxTranslation, true, [](Transformation &t) -> double & { return t.translation().tz; }},
};

// The Helmert models: through the geocentric frames of the two datums, the points
// given as X Y Z, longitude and latitude, or grid coordinates that stay in their zone.
class HelmertMath : public ModelMath
{
public:
    // The area check comes first in each branch that starts from X Y Z or longitude and latitude,
    // while the point is still on the source datum. Grid points are checked as soon as they are
    // unprojected, since the corners are then longitude and latitude.
    Pipeline steps(const Transformation &t, const ProjZone *zone) const override
    {
        Pipeline p;
        switch (t.input) {
        case PointInput::Xyz:
            return p.then(fitArea(t.area, Form::Geocentric, t.from)).then(frame(t));
        case PointInput::Geographic:
            return p.then(fitArea(t.area, Form::Geographic, t.from))
                .then(cartesian(t.from))
                .then(frame(t))
                .then(cartesian(t.to), true);
        case PointInput::Grid:
            break;
        }
        // A copy, so that pinning the zone leaves the transformation as it was. A local grid
        // ignores the zone given.
        GridSystem grid = t.grid;
        if (zone && !grid.isLocal)
            grid.zone.fixedZone = zone->zone.number;
        const bool zoned = !zone || zone->zoned;
        // Source grid to longitude and latitude on t.from, through the two frames, then back to
        // the grid on t.to. Both projections use the point's own zone: a shift of some metres
        // across a zone's edge would otherwise give an easting in the neighbouring zone, far from
        // the observed one.
        return p.then(projection(t.from, grid, ProjectionMode::OwnZone, zoned), true)
            .then(fitArea(t.area, Form::Geographic, t.from))
            .then(cartesian(t.from))
            .then(frame(t))
            .then(cartesian(t.to), true)
            .then(projection(t.to, grid, ProjectionMode::OwnZone, zoned));
    }
    // The number of names has to equal what residuals returns for the same transformation: 3 for X
    // Y Z, 2 when heights are kept, else 3.
    std::vector<std::string> residualNames(const Transformation &t) const override
    {
        if (t.input == PointInput::Xyz)
            return {"ΔX", "ΔY", "ΔZ"};
        if (t.heights == HeightHandling::Keep)
            return {"ΔE", "ΔN"};
        return {"ΔE", "ΔN", "ΔU"};
    }
    // Residuals are observed minus computed. The return value says how many of r count; r[2] is
    // filled even when the answer is 2. The point error is spatial for X Y Z and horizontal for
    // the other forms, so a height residual does not enter it.
    int residuals(const Transformation &t, const double target[3], const TransformedPoint &moved, double r[3],
                  double *pointError) const override
    {
        const double computed[3] = {moved.first, moved.second, moved.third};
        for (int k = 0; k < 3; ++k)
            r[k] = target[k] - computed[k];
        if (t.input == PointInput::Xyz) {
            *pointError = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
            return 3;
        }
        if (t.input == PointInput::Geographic) {
            // The difference in metres, along east, north and up at the observed point.
            const Geocentric observed = toGeocentric(t.to, target[0], target[1], target[2]);
            const Geocentric at = toGeocentric(t.to, moved.first, moved.second, moved.third);
            const double d[3] = {observed.x - at.x, observed.y - at.y, observed.z - at.z};
            const double l = target[0] * degree, p = target[1] * degree;
            // Rows of the rotation from geocentric axes to east, north and up. At longitude 0 and
            // latitude 0 they reduce to east = d[1], north = d[2], up = d[0]. The differences in
            // degrees set above are overwritten, as they would not compare with metres.
            r[0] = -std::sin(l) * d[0] + std::cos(l) * d[1];
            r[1] = -std::sin(p) * std::cos(l) * d[0] - std::sin(p) * std::sin(l) * d[1] + std::cos(p) * d[2];
            r[2] = std::cos(p) * std::cos(l) * d[0] + std::cos(p) * std::sin(l) * d[1] + std::sin(p) * d[2];
        }
        *pointError = std::hypot(r[0], r[1]);
        // Levelled heights are no coordinates the transformation moves: no residual.
        return t.heights == HeightHandling::Keep ? 2 : 3;
    }

protected:
    // The one step in which the geocentric models differ. steps calls it in every branch, so an
    // override changes all input forms alike.
    virtual OperationPtr frame(const Transformation &t) const { return helmert(t.helmert(), t.from, t.to); }
};

// The translation alone: the Helmert models' steps with PROJ's step of the translation.
class TranslationMath final : public HelmertMath
{
protected:
    OperationPtr frame(const Transformation &t) const override { return translation(t.translation(), t.from, t.to); }
};

// EPSG 9621 on easting and northing: E' = dx + M (E cos t + N sin t), N' = dy + M (-E sin t + N cos t).
class SimilarityMath final : public ModelMath
{
public:
    // The zone is not used: the similarity works on easting and northing as written and no
    // projection takes part. The area is checked before the shift, on the source plane.
    Pipeline steps(const Transformation &t, const ProjZone *) const override
    {
        return Pipeline().then(fitArea(t.area, Form::Grid, t.from)).then(planeSimilarity(t.similarity(), t.from));
    }
    std::vector<std::string> residualNames(const Transformation &) const override { return {"ΔE", "ΔN"}; }
    // Only the plane is compared; the third numbers are not read.
    int residuals(const Transformation &, const double target[3], const TransformedPoint &moved, double r[3],
                  double *pointError) const override
    {
        r[0] = target[0] - moved.first;
        r[1] = target[1] - moved.second;
        *pointError = std::hypot(r[0], r[1]);
        return 2;
    }
};

// H = h - zeta(E, N): the plane stays.
class HeightSurfaceMath final : public ModelMath
{
public:
    // The order counts: the surface is what remains after the geoid. With h = 50, N = 12 and zeta
    // = 0.3 the result is 50 - 12 - 0.3 = 37.7; without a geoid the surface has to hold the whole
    // anomaly.
    Pipeline steps(const Transformation &t, const ProjZone *) const override
    {
        Pipeline p;
        p.then(fitArea(t.area, Form::Grid, t.from));
        // Over a geoid: H = h - N first, then the residual surface.
        if (!t.geoidPath.empty())
            p.then(geoidHeightsOnGrid(t.geoidPath, t.from, t.grid));
        return p.then(heightSurface(t.model, t.surface(), t.from));
    }
    std::vector<std::string> residualNames(const Transformation &) const override { return {"ΔH"}; }
    // The target has a single number, the levelled height, at index 0, while the computed height
    // is the point's third.
    int residuals(const Transformation &, const double target[3], const TransformedPoint &moved, double r[3],
                  double *pointError) const override
    {
        r[0] = target[0] - moved.third;
        *pointError = std::fabs(r[0]);
        return 1;
    }
};

// The user's grid: longitude and latitude shifted; grid points through their own zone.
class GridShiftMath final : public ModelMath
{
public:
    // Longitude and latitude need the shift alone; grid points are unprojected before it and
    // projected after it, in the same zone. No area check, as this model has no parameters fitted
    // on common points.
    Pipeline steps(const Transformation &t, const ProjZone *zone) const override
    {
        const OperationPtr shift = horizontalShift(t.gridShift().path, t.from, t.to);
        if (t.input != PointInput::Grid)
            return Pipeline().then(shift);
        GridSystem grid = t.grid;
        if (zone && !grid.isLocal)
            grid.zone.fixedZone = zone->zone.number;
        const bool zoned = !zone || zone->zoned;
        return Pipeline()
            .then(projection(t.from, grid, ProjectionMode::OwnZone, zoned), true)
            .then(shift)
            .then(projection(t.to, grid, ProjectionMode::OwnZone, zoned));
    }
    // Nothing is fitted here, so there are no names, a count of 0 and a point error of 0.
    std::vector<std::string> residualNames(const Transformation &) const override { return {}; }
    int residuals(const Transformation &, const double[3], const TransformedPoint &, double[3], double *pointError) const override
    {
        *pointError = 0;
        return 0;
    }
};

// These hold no data, so one object each is enough for all transformations. surfaceMath stands in
// two table rows; t.model tells the plane from the quadratic surface.
const HelmertMath helmertMath;
const TranslationMath translationMath;
const SimilarityMath similarityMath;
const HeightSurfaceMath surfaceMath;
const GridShiftMath gridShiftMath;

template <std::size_t n>
constexpr int countOf(const ParameterField (&)[n])
{
    return int(n);
}

const char *const surfaceFormula = "高程异常 ζ = h − H，x、y 为距原点（E₀, N₀）的公里数";

}  // namespace

// The minimum points cover the unknowns: 3 points of 3 numbers give 9 equations for 7 parameters,
// 2 points of 2 give 4 for 4. The height models ask for more than they need to be solved, 5 for 3
// and 9 for 6. The first row is also modelInfo's fallback.
const ModelInfo modelTable[6] = {
    // model, key, parameters, minimum points, chooses input, source and target numbers,
    // frame rotations, needs span, formula, fields, maths
    {TransformModel::Helmert7, "helmert-7", 7, 3, true, 3, 3, true, true, "", helmertFields, countOf(helmertFields),
     &helmertMath},
    {TransformModel::Similarity4, "similarity-4", 4, 2, false, 2, 2, false, true, "", similarityFields,
     countOf(similarityFields), &similarityMath},
    {TransformModel::HeightPlane, "height-plane", 3, 5, false, 3, 1, false, true, surfaceFormula, planeSurfaceFields,
     countOf(planeSurfaceFields), &surfaceMath},
    {TransformModel::HeightQuadratic, "height-quadratic", 6, 9, false, 3, 1, false, true, surfaceFormula,
     quadraticSurfaceFields, countOf(quadraticSurfaceFields), &surfaceMath},
    {TransformModel::Translation3, "translation-3", 3, 1, true, 3, 3, false, false, "", translationFields,
     countOf(translationFields), &translationMath},
    {TransformModel::GridShift, "grid-shift", 0, 0, true, 2, 2, false, false, "", nullptr, 0, &gridShiftMath},
};
// Found by the model member, so the rows' order need not follow the enum. A value with no row
// gives the first one, Helmert7, and the reference is always valid.
const ModelInfo &modelInfo(TransformModel model)
{
    for (const ModelInfo &info : modelTable) {
        if (info.model == model)
            return info;
    }
    return modelTable[0];
}

const char *modelKey(TransformModel model)
{
    return modelInfo(model).key;
}

// An unknown key gives false and leaves *model as it was.
bool modelFromKey(std::string_view key, TransformModel *model)
{
    for (const ModelInfo &info : modelTable) {
        if (key == info.key) {
            *model = info.model;
            return true;
        }
    }
    return false;
}

int parameterCount(TransformModel model)
{
    return modelInfo(model).parameters;
}

// Asks the model's own steps rather than a list of models, so a new model that yields a levelled
// height is recognised through its operations.
bool isHeightModel(TransformModel model)
{
    Transformation t;
    t.model = model;
    return transformationTraits(t) & LevelledHeight;
}

// X Y Z is ruled out because its third number is Z, not a height; the plane similarity and the
// grid shift because they take 2 numbers.
bool hasHeightChoice(const Transformation &t)
{
    return (transformationTraits(t) & JoinsDatums) && inputForm(t) != PointInput::Xyz && sourceNumbers(t) == 3;
}

// Models that do not choose their input are on the grid whatever t.input holds, so callers should
// ask here instead of reading the member.
PointInput inputForm(const Transformation &t)
{
    return modelInfo(t.model).choosesInput ? t.input : PointInput::Grid;
}

int sourceNumbers(const Transformation &t)
{
    return modelInfo(t.model).sourceNumbers;
}

const char *conventionKey(RotationConvention convention)
{
    return keyOf(conventionKeys, convention);
}

bool conventionFromKey(std::string_view key, RotationConvention *convention)
{
    return valueOf(conventionKeys, key, convention);
}

const char *inputKey(PointInput input)
{
    return keyOf(inputKeys, input);
}

bool inputFromKey(std::string_view key, PointInput *input)
{
    return valueOf(inputKeys, key, input);
}

// Longitude comes first here and latitude first in GeographicLib, hence the swapped arguments.
// Degrees and metres.
Geocentric toGeocentric(Datum datum, double lon, double lat, double h)
{
    Geocentric xyz;
    geocentricOf(datum).Forward(lat, lon, h, xyz.x, xyz.y, xyz.z);
    return xyz;
}

void fromGeocentric(Datum datum, const Geocentric &xyz, double *lon, double *lat, double *h)
{
    geocentricOf(datum).Reverse(xyz.x, xyz.y, xyz.z, *lat, *lon, *h);
}

// Fills the rotation only; scale and translation are not in it. The angles come in arc seconds.
void helmertMatrix(const HelmertParameters &p, double r[3][3])
{
    // omega, phi, kappa of PROJ's source: the rotations about X, Y and Z, radians.
    const double f = p.rx / arcSecondsPerRadian;
    const double t = p.ry / arcSecondsPerRadian;
    const double k = p.rz / arcSecondsPerRadian;
    if (p.exact) {
        const double cf = std::cos(f), sf = std::sin(f);
        const double ct = std::cos(t), st = std::sin(t);
        const double ck = std::cos(k), sk = std::sin(k);
        const double m[3][3] = {
            {ct * ck, cf * sk + sf * st * ck, sf * sk - cf * st * ck},
            {-ct * sk, cf * ck - sf * st * sk, sf * ck + cf * st * sk},
            {st, -sf * ct, cf * ct},
        };
        // The size is taken from m, an array of nine doubles; r is a pointer here and its size
        // would be wrong.
        std::memcpy(r, m, sizeof m);
    } else {
        // The exact form with sin x = x, cos x = 1 and products of angles dropped. For two
        // rotations of 1″, 4.85e-6 rad each, the product is 2.35e-11, about 0.15 mm at the earth's
        // radius.
        const double m[3][3] = {
            {1, k, -t},
            {-k, 1, f},
            {t, -f, 1},
        };
        std::memcpy(r, m, sizeof m);
    }
    // The matrix above is the coordinate frame's; the position vector's is its transpose.
    if (p.convention == RotationConvention::PositionVector) {
        // Transposing a rotation reverses it, so in the small-angle form this equals changing the
        // signs of rx, ry and rz.
        std::swap(r[0][1], r[1][0]);
        std::swap(r[0][2], r[2][0]);
        std::swap(r[1][2], r[2][1]);
    }
}

double heightAnomaly(TransformModel model, const HeightSurface &surface, double e, double n)
{
    // Kilometres from the origin, to suit coefficients in m/km and m/km². Easting 502000 with
    // origin 500000 gives x = 2, and a1 = 0.01 then adds 0.02 m. Both eastings must be zoned or
    // both not, or the zone number would count as distance.
    const double x = (e - surface.originEasting) / 1000.0;
    const double y = (n - surface.originNorthing) / 1000.0;
    const double *a = surface.coefficients;
    double zeta = a[0] + a[1] * x + a[2] * y;
    if (model == TransformModel::HeightQuadratic)
        zeta += a[3] * x * x + a[4] * x * y + a[5] * y * y;
    return zeta;
}

// Gives the first field beyond its bound, or null when all are within or the model has none. The
// pointer is into the constant tables, so it outlives the copy made here.
const ParameterField *fieldOutOfBounds(const Transformation &t)
{
    const ModelInfo &info = modelInfo(t.model);
    // The accessors take a transformation that can be changed, so the constant one is copied.
    Transformation copy = t;
    for (int k = 0; k < info.fieldCount; ++k) {
        const ParameterField &field = info.fields[k];
        // Written as a negated <= so that NaN, which fails every comparison, is reported too. A
        // value equal to the bound passes.
        if (!(std::fabs(field.value(copy)) <= field.bound))
            return &field;
    }
    return nullptr;
}

// With all three rotations zero the matrix is the identity and its transpose the same, so either
// convention gives equal results. The model is tested first, so the Helmert parameters are read
// only where they apply.
bool needsConvention(const Transformation &t)
{
    return modelInfo(t.model).frameRotations && (t.helmert().rx != 0 || t.helmert().ry != 0 || t.helmert().rz != 0);
}

std::vector<std::string> residualNames(const Transformation &t)
{
    // The maths objects read t.input directly, so the copy carries the form that really applies.
    Transformation form = t;
    form.input = inputForm(t);
    return modelInfo(t.model).math->residualNames(form);
}

Pipeline transformationPipeline(const Transformation &t, TransformDirection direction, const ProjZone *zone)
{
    const Pipeline steps = modelInfo(t.model).math->steps(t, zone);
    Pipeline pipeline = direction == TransformDirection::Forward ? steps : steps.inverted();
    // X Y Z results are held to the earth on the datum they land on.
    if (inputForm(t) == PointInput::Xyz)
        pipeline.then(cartesian(direction == TransformDirection::Forward ? t.to : t.from), true);
    return pipeline;
}

// The steps are built only to be asked for their traits; no point is run.
unsigned transformationTraits(const Transformation &t)
{
    return modelInfo(t.model).math->steps(t, nullptr).traits();
}

// The pipeline must have been made from the same transformation, whose input form decides how the
// three numbers are read and written. Building it once and calling this for each point saves
// building it anew.
TransformedPoint applyTransformation(const Pipeline &pipeline, const Transformation &t, double first, double second,
                                     double third)
{
    const PointInput input = inputForm(t);
    const Form form = input == PointInput::Xyz          ? Form::Geocentric
                      : input == PointInput::Geographic ? Form::Geographic
                                                        : Form::Grid;
    PointResult p = startingPoint(form, first, second, third);
    pipeline.run(p);
    TransformedPoint out;
    out.error = p.error;
    out.notes = p.notes;
    if (p.error != PointError::None)
        return out;
    // Either end is tested because an inverted similarity has the Plane at its source.
    const bool plane = pipeline.target() == Form::Plane || pipeline.source() == Form::Plane;
    switch (input) {
    case PointInput::Xyz:
        out.first = p.geocentric.x;
        out.second = p.geocentric.y;
        out.third = p.geocentric.z;
        break;
    case PointInput::Geographic:
        out.first = p.lon;
        out.second = p.lat;
        out.third = p.height;
        break;
    case PointInput::Grid:
        // The height models keep the plane as it was written.
        out.first = plane || pipeline.has(LevelledHeight) ? p.easting : writtenEasting(p);
        out.second = p.northing;
        out.third = p.height;
        break;
    }
    // The whole point is handed over only on success; after an error the result carries just the
    // error and the notes.
    out.target = p;
    return out;
}

// Builds the pipeline at each call, which suits single points; for many, the overload above takes
// one built beforehand.
TransformedPoint applyTransformation(const Transformation &t, double first, double second, double third,
                                     TransformDirection direction)
{
    return applyTransformation(transformationPipeline(t, direction), t, first, second, third);
}

// Forward only, and with the zone pinned, as a PROJ projection step has fixed parameters and
// cannot choose a zone per point.
std::string projPipeline(const Transformation &t, Zone zone, bool zoned)
{
    const ProjZone pin{zone, zoned};
    return modelInfo(t.model).math->steps(t, &pin).proj();
}
