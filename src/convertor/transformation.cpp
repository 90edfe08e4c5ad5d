/*
 * Applies a parameter model to points: a seven-parameter or translation-only shift on geocentric
 * coordinates, a four-parameter similarity on the plane, or a height surface. Each modelTable row
 * ties a model to its traits, its parameter fields and a constant maths object, and the functions
 * after it look up that row. PreparedTransformation works out matrix, inverse, scale and flattened
 * fit area once; its apply checks the input, runs the row's maths in the prepared direction, then
 * checks the result. projPipeline writes the model as PROJ text, which is empty for the height
 * surfaces.
 */
#include "transformation.h"

#include "common/numbertext.h"

#include <GeographicLib/Geocentric.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// One entry of a text-to-enumerator table. The value is kept as an int so that keyOf and valueOf
// can serve different enums with the same struct.
struct Key {
    const char *text;
    int value;
};

template <typename T, std::size_t n>
const char *keyOf(const Key (&keys)[n], T value)
{
    for (const Key &k : keys) {
        if (k.value == int(value))
            return k.text;
    }
    // A value without an entry gives an empty string, not a null pointer, so the result can be
    // printed or compared as it is.
    return "";
}

// Matches the whole text, case included, and leaves *value untouched when it returns false.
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
            // GeographicLib takes the flattening itself, while the datum table holds its inverse.
            made.emplace_back(e.a, 1 / e.inverseFlattening);
        }
        return made;
    }();
    // Indexed by the enumerator's value, so the frames must be built in the order in which Datum
    // declares them, as allDatums lists them.
    return frames[static_cast<std::size_t>(datum)];
}

constexpr double degree = 3.141592653589793238462643383279502884 / 180;

// The mean radius of the earth, R1 of GRS 80 (Moritz, Geodetic Reference System 1980,
// 2000), m: the sphere an area of longitudes and latitudes is measured on.
constexpr double meanEarthRadius = 6371008.8;

// The distance from x, y to a convex polygon's corners in order (0 inside or on an
// edge), to a segment for two corners, to a point for one.
double outsideOf(const std::vector<AreaCorner> &ring, double x, double y)
{
    const std::size_t n = ring.size();
    if (n == 0)
        return 0.0;
    if (n == 1)
        return std::hypot(x - ring[0][0], y - ring[0][1]);
    double nearest = HUGE_VAL;
    // A point is inside while it lies on the same side of every edge, which works for corners in
    // either turning direction. With fewer than three corners there is no inside, and the distance
    // alone counts.
    bool inside = n >= 3;
    int side = 0;
    // Two corners make a single segment; going round would walk the same edge twice.
    const std::size_t edges = n == 2 ? 1 : n;
    for (std::size_t i = 0; i < edges; ++i) {
        const AreaCorner &a = ring[i], &b = ring[(i + 1) % n];
        const double ex = b[0] - a[0], ey = b[1] - a[1];
        const double px = x - a[0], py = y - a[1];
        const double cross = ex * py - ey * px;
        // A point on the edge's own line gives 0 and decides nothing, so a point on the boundary
        // still counts as inside.
        const int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
        if (s != 0) {
            if (side == 0)
                side = s;
            else if (s != side)
                inside = false;
        }
        const double length2 = ex * ex + ey * ey;
        // The foot of the perpendicular as a fraction of the edge, held to its ends. For the edge
        // (0, 0) to (10, 0) and the point (13, 4) it is 1.3, clamped to 1, and the distance is 5.
        // Repeated corners make an edge of length 0, which is treated as a point to avoid dividing
        // by zero.
        const double along = length2 > 0 ? std::clamp((px * ex + py * ey) / length2, 0.0, 1.0) : 0.0;
        nearest = std::min(nearest, std::hypot(px - along * ex, py - along * ey));
    }
    return inside ? 0.0 : nearest;
}

// The largest distance between two corners, found by comparing every pair; 0 for an empty area or
// a single corner. The tolerated margin around a fit area is a fraction of it.
double spanOf(const std::vector<AreaCorner> &ring)
{
    double span = 0.0;
    for (std::size_t a = 0; a < ring.size(); ++a)
        for (std::size_t b = a + 1; b < ring.size(); ++b)
            span = std::max(span, std::hypot(ring[a][0] - ring[b][0], ring[a][1] - ring[b][1]));
    return span;
}

// The corners on a plane, and the centre and cosine it was flattened with.
struct FlatArea {
    std::vector<AreaCorner> corners;
    double lon = 0.0, lat = 0.0, cosine = 1.0;
    // Plane coordinates pass unchanged. Degrees become metres from the centre, with longitudes
    // shrunk by the cosine of the mean latitude: a degree of latitude is about 111.2 km, and
    // around latitude 60 a degree of longitude is half that.
    AreaCorner at(double x, double y, bool geographic) const
    {
        if (!geographic)
            return {x, y};
        const double metres = meanEarthRadius * 3.141592653589793238462643383279502884 / 180.0;
        return {(x - lon) * cosine * metres, (y - lat) * metres};
    }
};

FlatArea flattened(const std::vector<AreaCorner> &area, bool geographic)
{
    FlatArea flat;
    if (area.empty())
        return flat;
    // Centre and cosine must be complete before the loop that flattens the corners, because at()
    // reads them. For plane coordinates they keep their defaults and are not used.
    if (geographic) {
        for (const AreaCorner &c : area) {
            flat.lon += c[0] / double(area.size());
            flat.lat += c[1] / double(area.size());
        }
        flat.cosine = std::cos(flat.lat * 3.141592653589793238462643383279502884 / 180.0);
    }
    for (const AreaCorner &c : area)
        flat.corners.push_back(flat.at(c[0], c[1], geographic));
    return flat;
}

// Takes notes as well, so that a remark such as a swapped pair of axes still reaches the caller
// when the conversion behind it failed.
TransformedPoint failed(PointError error, unsigned notes = NoNote)
{
    TransformedPoint point;
    point.error = error;
    point.notes = notes;
    return point;
}

std::string number(double value)
{
    return shortestDecimal(value);
}

std::string ellipsoidParameters(Datum datum)
{
    const Ellipsoid e = ellipsoidOf(datum);
    return "+a=" + number(e.a) + " +rf=" + number(e.inverseFlattening);
}

std::string tmercStep(Datum datum, const GridSystem &grid, Zone zone, bool zoned)
{
    double meridian = 0, k = 1, x0 = 0, y0 = 0;
    if (grid.isLocal) {
        meridian = grid.local.centralMeridian;
        k = grid.local.scale;
        x0 = grid.local.falseEasting;
        y0 = grid.local.falseNorthing;
    } else {
        meridian = centralMeridian(zone);
        // Follows the way the eastings are written: for zone 39 the false easting is 39500000 with
        // the zone number and 500000 without. Scale and false northing keep their starting values
        // of 1 and 0 on the national grid.
        x0 = (zoned ? zone.number * double(zoneFactor) : 0.0) + zoneFalseEasting;
    }
    return "+proj=tmerc +lat_0=0 +lon_0=" + number(meridian) + " +k=" + number(k) + " +x_0=" + number(x0)
           + " +y_0=" + number(y0) + " " + ellipsoidParameters(datum);
}

std::string helmertStep(const HelmertParameters &p)
{
    // The parameters are written unconverted, as PROJ also takes metres, arc seconds and parts per
    // million here. The convention is spelled out because the same rotations turn the other way
    // under the other one.
    return "+proj=helmert +x=" + number(p.tx) + " +y=" + number(p.ty) + " +z=" + number(p.tz) + " +rx=" + number(p.rx)
           + " +ry=" + number(p.ry) + " +rz=" + number(p.rz) + " +s=" + number(p.scalePpm) + " +convention="
           + (p.convention == RotationConvention::CoordinateFrame ? "coordinate_frame" : "position_vector")
           + (p.exact ? " +exact" : "");
}

// The models' fields, in the order of their files and reports.
const ParameterField helmertFields[] = {
    {"tx", -1, "tx", "ΔX (tx)", "m", 4, maxTranslation, true, [](Transformation &t) -> double & { return t.helmert.tx; }},
    {"ty", -1, "ty", "ΔY (ty)", "m", 4, maxTranslation, true, [](Transformation &t) -> double & { return t.helmert.ty; }},
    {"tz", -1, "tz", "ΔZ (tz)", "m", 4, maxTranslation, true, [](Transformation &t) -> double & { return t.helmert.tz; }},
    {"rx", -1, "rx", "εX (rx)", "″", 6, maxFrameRotation, true, [](Transformation &t) -> double & { return t.helmert.rx; }},
    {"ry", -1, "ry", "εY (ry)", "″", 6, maxFrameRotation, true, [](Transformation &t) -> double & { return t.helmert.ry; }},
    {"rz", -1, "rz", "εZ (rz)", "″", 6, maxFrameRotation, true, [](Transformation &t) -> double & { return t.helmert.rz; }},
    {"scale_ppm", -1, "s", "尺度 m", "ppm", 6, maxScalePpm, true,
     [](Transformation &t) -> double & { return t.helmert.scalePpm; }},
};
const ParameterField similarityFields[] = {
    {"dx", -1, "dx", "ΔX (dx)", "m", 4, maxPlaneShift, true, [](Transformation &t) -> double & { return t.similarity.dx; }},
    {"dy", -1, "dy", "ΔY (dy)", "m", 4, maxPlaneShift, true, [](Transformation &t) -> double & { return t.similarity.dy; }},
    {"scale_ppm", -1, "s", "尺度 m", "ppm", 6, maxScalePpm, true,
     [](Transformation &t) -> double & { return t.similarity.scalePpm; }},
    {"rotation", -1, "θ", "旋转 θ", "″", 6, maxPlaneRotation, true,
     [](Transformation &t) -> double & { return t.similarity.rotation; }},
};
// The origin pair that both height surfaces begin with. Its two entries share one key and are told
// apart by the number after it.
#define ORIGIN_FIELDS                                                                                                  \
    {"origin", 0, "E₀", "原点 Y（东）", "m", 3, maxSurfaceOrigin, false,                                               \
     [](Transformation &t) -> double & { return t.height.originEasting; }},                                            \
        {"origin", 1, "N₀", "原点 X（北）", "m", 3, maxSurfaceOrigin, false,                                           \
         [](Transformation &t) -> double & { return t.height.originNorthing; }}
// k has to be a literal: it is turned into text for the symbol and placed inside a lambda that
// captures nothing. COEFFICIENT(3, ...) is thus named a3 and reaches coefficients[3].
#define COEFFICIENT(k, label, unit, bound)                                                                             \
    {"coefficients", k, "a" #k, label, unit, 9, bound, true,                                                           \
     [](Transformation &t) -> double & { return t.height.coefficients[k]; }}
const ParameterField planeSurfaceFields[] = {
    ORIGIN_FIELDS,
    COEFFICIENT(0, "a0", "m", maxAnomaly),
    COEFFICIENT(1, "a1 (x)", "m/km", maxAnomalySlope),
    COEFFICIENT(2, "a2 (y)", "m/km", maxAnomalySlope),
};
// The order of the last three must agree with heightAnomaly, which multiplies a3 by x squared, a4
// by x y and a5 by y squared.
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
// These are the seven-parameter model's own tx, ty and tz, which lets the translation run through
// HelmertMath.
const ParameterField translationFields[] = {
    {"tx", -1, "tx", "ΔX (tx)", "m", 4, maxTranslation, true, [](Transformation &t) -> double & { return t.helmert.tx; }},
    {"ty", -1, "ty", "ΔY (ty)", "m", 4, maxTranslation, true, [](Transformation &t) -> double & { return t.helmert.ty; }},
    {"tz", -1, "tz", "ΔZ (tz)", "m", 4, maxTranslation, true, [](Transformation &t) -> double & { return t.helmert.tz; }},
};

// X' = T + s R X on geocentric coordinates, the points given as X Y Z, longitude and
// latitude, or grid coordinates on the datums' ellipsoids.
class HelmertMath : public ModelMath
{
public:
    TransformedPoint apply(const PreparedTransformation &p, double first, double second, double third) const override
    {
        return move(p, first, second, third);
    }
    // The same call as apply, because move reads the direction from the prepared transformation.
    // Calling this on one prepared for Forward would still go forward.
    TransformedPoint inverse(const PreparedTransformation &p, double first, double second, double third) const override
    {
        return move(p, first, second, third);
    }
    std::vector<std::string> residualNames(PointInput input) const override
    {
        if (input == PointInput::Xyz)
            return {"ΔX", "ΔY", "ΔZ"};
        return {"ΔE", "ΔN", "ΔU"};
    }
    // Residuals are observed minus computed, in the order residualNames gives. The point error is
    // the length in space for X Y Z input, but the horizontal part alone for the other two, whose
    // height residual stays in r[2]. Grid input needs no further step, since its differences are
    // already east, north and up in metres.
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
            // Projects the geocentric difference on the local axes at the observed point. At
            // longitude 0 and latitude 0, east is the Y difference, north the Z difference and up
            // the X difference.
            r[0] = -std::sin(l) * d[0] + std::cos(l) * d[1];
            r[1] = -std::sin(p) * std::cos(l) * d[0] - std::sin(p) * std::sin(l) * d[1] + std::cos(p) * d[2];
            r[2] = std::cos(p) * std::cos(l) * d[0] + std::cos(p) * std::sin(l) * d[1] + std::sin(p) * d[2];
        }
        *pointError = std::hypot(r[0], r[1]);
        return 3;
    }
    std::string pipeline(const Transformation &t, Zone zone, bool zoned) const override
    {
        const std::string helmert = "+step " + helmertStep(t.helmert);
        switch (t.input) {
        case PointInput::Xyz:
            return "+proj=pipeline " + helmert;
        case PointInput::Geographic:
            return "+proj=pipeline +step +proj=cart " + ellipsoidParameters(t.from) + " " + helmert
                   + " +step +inv +proj=cart " + ellipsoidParameters(t.to);
        case PointInput::Grid:
            break;
        }
        // Grid to geographic, to geocentric, the shift, and the same way back on the target
        // ellipsoid. Both tmerc steps use one zone, matching move, which keeps the point in its
        // starting zone.
        return "+proj=pipeline +step +inv " + tmercStep(t.from, t.grid, zone, zoned) + " +step +proj=cart "
               + ellipsoidParameters(t.from) + " " + helmert + " +step +inv +proj=cart " + ellipsoidParameters(t.to)
               + " +step " + tmercStep(t.to, t.grid, zone, zoned);
    }

private:
    // The direction is the prepared one's: it picks the datums and the formula.
    static TransformedPoint move(const PreparedTransformation &p, double first, double second, double third)
    {
        // Every input form is first brought to geocentric coordinates on the source datum, moved
        // there, and taken back to the form it came in. An error on the way in or out ends the
        // work and is passed on as it is.
        const Transformation &t = p.transformation();
        const bool forward = p.direction() == TransformDirection::Forward;
        const Datum from = p.sourceDatum();
        const Datum to = p.targetDatum();
        Geocentric source;
        PointResult grid;
        switch (t.input) {
        case PointInput::Xyz:
            source = Geocentric{first, second, third};
            break;
        case PointInput::Geographic:
            if (const PointError error = lonLatError(first, second); error != PointError::None)
                return failed(error);
            source = toGeocentric(from, first, second, third);
            break;
        case PointInput::Grid:
            grid = gridToGeographic(from, t.grid, first, second);
            if (grid.error != PointError::None)
                return failed(grid.error, grid.notes);
            // The projection does not touch the third number; it enters as the height above the
            // source ellipsoid.
            source = toGeocentric(from, grid.lon, grid.lat, third);
            break;
        }
        const HelmertParameters &h = t.helmert;
        Geocentric moved;
        if (forward) {
            const auto &r = p.rotation;
            moved = {h.tx + p.scale * (r[0][0] * source.x + r[0][1] * source.y + r[0][2] * source.z),
                     h.ty + p.scale * (r[1][0] * source.x + r[1][1] * source.y + r[1][2] * source.z),
                     h.tz + p.scale * (r[2][0] * source.x + r[2][1] * source.y + r[2][2] * source.z)};
        } else {
            const auto &q = p.inverse;
            // Undoes the forward formula in reverse order: translation off first, then the scale,
            // then the inverse matrix. Another order would not lead back to the start.
            const double x = (source.x - h.tx) / p.scale, y = (source.y - h.ty) / p.scale, z = (source.z - h.tz) / p.scale;
            moved = {q[0][0] * x + q[0][1] * y + q[0][2] * z, q[1][0] * x + q[1][1] * y + q[1][2] * z,
                     q[2][0] * x + q[2][1] * y + q[2][2] * z};
        }
        double lon = 0, lat = 0, height = 0;
        // Run for X Y Z results too, although they don't return it: the height above the target
        // ellipsoid shows whether the point is still near the earth. The negated comparison below
        // also stops a NaN.
        fromGeocentric(to, moved, &lon, &lat, &height);
        if (!(std::fabs(height) <= maxResultHeight))
            return failed(PointError::BeyondEarth);
        TransformedPoint out;
        out.target.lon = lon;
        out.target.lat = lat;
        if (p.hasArea()) {
            // The area lies on the source datum: the input's place forward, the result's back.
            double placeLon = lon, placeLat = lat;
            if (forward && t.input == PointInput::Geographic) {
                placeLon = first;
                placeLat = second;
            } else if (forward && t.input == PointInput::Grid) {
                placeLon = grid.lon;
                placeLat = grid.lat;
            } else if (forward) {
                double h = 0;
                // X Y Z input brings no longitude and latitude, so its place is worked out on the
                // source ellipsoid; the height is not needed.
                fromGeocentric(from, source, &placeLon, &placeLat, &h);
            }
            if (p.beyondArea(placeLon, placeLat))
                out.notes |= BeyondFitArea;
        }
        switch (t.input) {
        case PointInput::Xyz:
            out.first = moved.x;
            out.second = moved.y;
            out.third = moved.z;
            break;
        case PointInput::Geographic:
            out.first = lon;
            out.second = lat;
            out.third = height;
            break;
        case PointInput::Grid: {
            // The point stays in its zone, whatever the shift does near a boundary.
            GridSystem system = t.grid;
            // A local grid has no zones to hold the point in, so its definition is used unchanged.
            if (!system.isLocal)
                system.zone.fixedZone = grid.zone.number;
            // Replaces the whole target, including the longitude and latitude set above, which
            // geographicToGrid fills in again from its input.
            out.target = geographicToGrid(to, system, lon, lat);
            if (out.target.error != PointError::None)
                return failed(out.target.error, out.target.notes);
            out.notes |= grid.notes;
            out.first = out.target.easting;
            out.second = out.target.northing;
            // An easting that came without its zone number goes back without it: 39500120 in zone
            // 39 is returned as 500120, while out.target keeps the zoned value.
            if (!system.isLocal && first < double(zoneFactor))
                out.first -= grid.zone.number * double(zoneFactor);
            out.third = height;
            break;
        }
        }
        return out;
    }
};

// EPSG 9621 on easting and northing: E' = dx + M (E cos t + N sin t), N' = dy + M (-E sin t + N cos t).
class SimilarityMath final : public ModelMath
{
public:
    TransformedPoint apply(const PreparedTransformation &p, double first, double second, double third) const override
    {
        const SimilarityParameters &s = p.transformation().similarity;
        TransformedPoint out;
        // A positive rotation turns the coordinates clockwise: with cosine 0, sine 1 and scale 1,
        // the point (100, 0) becomes (dx, dy - 100). The third number passes through unchanged.
        out.first = s.dx + p.scale * (first * p.cosine + second * p.sine);
        out.second = s.dy + p.scale * (-first * p.sine + second * p.cosine);
        out.third = third;
        return out;
    }
    TransformedPoint inverse(const PreparedTransformation &p, double first, double second, double third) const override
    {
        const SimilarityParameters &s = p.transformation().similarity;
        // Takes off shift and scale, then applies the transposed rotation, so no matrix has to be
        // inverted. In the example of apply, (dx, dy - 100) gives a = 0 and b = -100, and returns
        // to (100, 0).
        const double a = (first - s.dx) / p.scale;
        const double b = (second - s.dy) / p.scale;
        TransformedPoint out;
        out.first = a * p.cosine - b * p.sine;
        out.second = a * p.sine + b * p.cosine;
        out.third = third;
        return out;
    }
    std::vector<std::string> residualNames(PointInput) const override { return {"ΔE", "ΔN"}; }
    int residuals(const Transformation &, const double target[3], const TransformedPoint &moved, double r[3],
                  double *pointError) const override
    {
        r[0] = target[0] - moved.first;
        r[1] = target[1] - moved.second;
        *pointError = std::hypot(r[0], r[1]);
        return 2;
    }
    std::string pipeline(const Transformation &t, Zone, bool) const override
    {
        const SimilarityParameters &p = t.similarity;
        // PROJ's plane Helmert is EPSG 9621 with the scale as a factor, not in ppm.
        return "+proj=pipeline +step +proj=helmert +x=" + number(p.dx) + " +y=" + number(p.dy) + " +s="
               + number(1 + p.scalePpm * 1e-6) + " +theta=" + number(p.rotation);
    }
};

// H = h - zeta(E, N): the plane stays.
class HeightSurfaceMath final : public ModelMath
{
public:
    // One class serves both surfaces; the model kept here tells heightAnomaly whether to add the
    // second-degree terms.
    explicit HeightSurfaceMath(TransformModel model) : model(model) {}
    TransformedPoint apply(const PreparedTransformation &p, double first, double second, double third) const override
    {
        return moved(p, first, second, third - heightAnomaly(model, p.transformation().height, first, second));
    }
    // Exact without iteration: easting and northing are the same on both sides, so the same
    // anomaly is added back. With an anomaly of -10 m, h = 50 becomes H = 60, and H = 60 becomes h
    // = 50 again.
    TransformedPoint inverse(const PreparedTransformation &p, double first, double second, double third) const override
    {
        return moved(p, first, second, third + heightAnomaly(model, p.transformation().height, first, second));
    }
    std::vector<std::string> residualNames(PointInput) const override { return {"ΔH"}; }
    int residuals(const Transformation &, const double target[3], const TransformedPoint &moved, double r[3],
                  double *pointError) const override
    {
        r[0] = target[0] - moved.third;
        *pointError = std::fabs(r[0]);
        return 1;
    }
    // Empty text stands for a model that has no pipeline, so a caller must test for it before
    // using the result.
    std::string pipeline(const Transformation &, Zone, bool) const override { return std::string(); }

private:
    static TransformedPoint moved(const PreparedTransformation &, double first, double second, double third)
    {
        TransformedPoint out;
        out.first = first;
        out.second = second;
        out.third = third;
        return out;
    }
    TransformModel model;
};

// The translation alone: Helmert7's maths with no rotation and no scale (its file holds
// neither, so they are zero), and PROJ's step with the translation alone.
class TranslationMath final : public HelmertMath
{
public:
    std::string pipeline(const Transformation &t, Zone zone, bool zoned) const override
    {
        Transformation shifted = t;
        // Starts from fresh parameters and copies the three shifts alone, so that rotations or a
        // scale left in t cannot reach the text.
        shifted.helmert = HelmertParameters();
        shifted.helmert.tx = t.helmert.tx;
        shifted.helmert.ty = t.helmert.ty;
        shifted.helmert.tz = t.helmert.tz;
        std::string text = HelmertMath::pipeline(shifted, zone, zoned);
        // Must be built from the same parameters as the pipeline above, since the replacement
        // searches for exactly this text. If the two differed, find would give npos and replace
        // would throw.
        const std::string rotations = helmertStep(shifted.helmert);
        const std::string translation = "+proj=helmert +x=" + number(t.helmert.tx) + " +y=" + number(t.helmert.ty)
                                        + " +z=" + number(t.helmert.tz);
        text.replace(text.find(rotations), rotations.size(), translation);
        return text;
    }
};

const HelmertMath helmertMath;
const TranslationMath translationMath;
const SimilarityMath similarityMath;
const HeightSurfaceMath planeSurfaceMath(TransformModel::HeightPlane);
const HeightSurfaceMath quadraticSurfaceMath(TransformModel::HeightQuadratic);

// Takes the number of fields from the array's type, so a row's count follows when a field is added
// to its list.
template <std::size_t n>
constexpr int countOf(const ParameterField (&)[n])
{
    return int(n);
}

const char *const surfaceFormula = "高程异常 ζ = h − H，x、y 为距原点（E₀, N₀）的公里数";

}  // namespace

// Traits that set the models apart are columns here, read through modelInfo. That function
// searches by model rather than by position and falls back on the first row, so it returns a valid
// row for any value.
const ModelInfo modelTable[5] = {
    // model, key, parameters, minimum points, chooses input, joins datums, plane only,
    // levelled height, target numbers, frame rotations, needs span, formula, fields, maths
    {TransformModel::Helmert7, "helmert-7", 7, 3, true, true, false, false, 3, true, true, "", helmertFields,
     countOf(helmertFields), &helmertMath},
    {TransformModel::Similarity4, "similarity-4", 4, 2, false, false, true, false, 2, false, true, "", similarityFields,
     countOf(similarityFields), &similarityMath},
    {TransformModel::HeightPlane, "height-plane", 3, 5, false, false, false, true, 1, false, true, surfaceFormula,
     planeSurfaceFields, countOf(planeSurfaceFields), &planeSurfaceMath},
    {TransformModel::HeightQuadratic, "height-quadratic", 6, 9, false, false, false, true, 1, false, true, surfaceFormula,
     quadraticSurfaceFields, countOf(quadraticSurfaceFields), &quadraticSurfaceMath},
    {TransformModel::Translation3, "translation-3", 3, 1, true, true, false, false, 3, false, false, "", translationFields,
     countOf(translationFields), &translationMath},
};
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

// On false, *model keeps the value it had.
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

bool isHeightModel(TransformModel model)
{
    return modelInfo(model).levelledHeight;
}

// True for the two models that join datums when points come as geographic or grid coordinates,
// where the height is a number of its own. In X Y Z it is spread over all three.
bool hasHeightChoice(const Transformation &t)
{
    return modelInfo(t.model).joinsDatums && inputForm(t) != PointInput::Xyz;
}

PointInput inputForm(const Transformation &t)
{
    // For models with a fixed form, t.input is ignored whatever it holds. Code that needs the form
    // in force should ask here rather than read the field.
    return modelInfo(t.model).choosesInput ? t.input : PointInput::Grid;
}

int sourceNumbers(const Transformation &t)
{
    // The similarity needs easting and northing alone. The height surfaces take three numbers
    // although they change just the last, as the anomaly depends on the position.
    return modelInfo(t.model).planeOnly ? 2 : 3;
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

Geocentric toGeocentric(Datum datum, double lon, double lat, double h)
{
    Geocentric xyz;
    // GeographicLib puts latitude before longitude, the reverse of the order used in this program;
    // the same swap occurs in fromGeocentric.
    geocentricOf(datum).Forward(lat, lon, h, xyz.x, xyz.y, xyz.z);
    return xyz;
}

void fromGeocentric(Datum datum, const Geocentric &xyz, double *lon, double *lat, double *h)
{
    geocentricOf(datum).Reverse(xyz.x, xyz.y, xyz.z, *lat, *lon, *h);
}

void helmertMatrix(const HelmertParameters &p, double r[3][3])
{
    // omega, phi, kappa of PROJ's source: the rotations about X, Y and Z, radians.
    const double f = p.rx / arcSecondsPerRadian;
    const double t = p.ry / arcSecondsPerRadian;
    const double k = p.rz / arcSecondsPerRadian;
    // The exact form multiplies out three full rotations. The other keeps the first-order terms
    // and drops products of angles: a rotation of 1 arc second about Z simply puts 4.848e-6 in
    // r[0][1] and its negative in r[1][0].
    if (p.exact) {
        const double cf = std::cos(f), sf = std::sin(f);
        const double ct = std::cos(t), st = std::sin(t);
        const double ck = std::cos(k), sk = std::sin(k);
        const double m[3][3] = {
            {ct * ck, cf * sk + sf * st * ck, sf * sk - cf * st * ck},
            {-ct * sk, cf * ck - sf * st * sk, sf * ck + cf * st * sk},
            {st, -sf * ct, cf * ct},
        };
        std::memcpy(r, m, sizeof m);
    } else {
        const double m[3][3] = {
            {1, k, -t},
            {-k, 1, f},
            {t, -f, 1},
        };
        std::memcpy(r, m, sizeof m);
    }
    // The matrix above is the coordinate frame's; the position vector's is its transpose.
    if (p.convention == RotationConvention::PositionVector) {
        // Swapping the three pairs off the diagonal transposes in place. For the small-angle
        // matrix this equals changing the sign of all three rotations.
        std::swap(r[0][1], r[1][0]);
        std::swap(r[0][2], r[2][0]);
        std::swap(r[1][2], r[2][1]);
    }
}

double heightAnomaly(TransformModel model, const HeightSurface &surface, double e, double n)
{
    // Offsets are in kilometres, matching coefficients in m/km and m/km². With a0 = -10 and a1 =
    // 0.05, a point 2 km east of the origin has the anomaly -9.9 m.
    const double x = (e - surface.originEasting) / 1000.0;
    const double y = (n - surface.originNorthing) / 1000.0;
    const double *a = surface.coefficients;
    double zeta = a[0] + a[1] * x + a[2] * y;
    // A plane leaves the last three coefficients unread, so whatever they hold has no effect.
    if (model == TransformModel::HeightQuadratic)
        zeta += a[3] * x * x + a[4] * x * y + a[5] * y * y;
    return zeta;
}

// Gives the first field, in table order, whose size exceeds its bound or is NaN, and null when all
// are within. The pointer leads into the static field lists, so it outlives t.
const ParameterField *fieldOutOfBounds(const Transformation &t)
{
    const ModelInfo &info = modelInfo(t.model);
    // The field accessors return a writable reference and so need a transformation that isn't
    // const; the copy meets that without touching the caller's.
    Transformation copy = t;
    for (int k = 0; k < info.fieldCount; ++k) {
        const ParameterField &field = info.fields[k];
        if (!(std::fabs(field.value(copy)) <= field.bound))
            return &field;
    }
    return nullptr;
}

bool needsConvention(const Transformation &t)
{
    // With all three rotations zero, both conventions give the same matrix, so the choice makes no
    // difference.
    return modelInfo(t.model).frameRotations && (t.helmert.rx != 0 || t.helmert.ry != 0 || t.helmert.rz != 0);
}

std::vector<std::string> residualNames(const Transformation &t)
{
    return modelInfo(t.model).math->residualNames(inputForm(t));
}

PreparedTransformation::PreparedTransformation(const Transformation &given, TransformDirection direction)
    : t(given), way(direction)
{
    // A model without a frame's rotations (the translation alone) has neither rotation
    // nor scale, whatever its Helmert parameters hold.
    const ModelInfo &info = modelInfo(t.model);
    row = &info;
    planeResults = inputForm(t) == PointInput::Grid;
    // Works on a copy, so transformation() still shows the parameters as they were given.
    HelmertParameters frame = t.helmert;
    if (!info.frameRotations)
        frame.rx = frame.ry = frame.rz = frame.scalePpm = 0.0;
    helmertMatrix(frame, rotation);
    // The exact matrix is orthogonal; the small-angle one is not, and is inverted as it is.
    const auto &r = rotation;
    const double det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) - r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0])
                       + r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
    // The remaining rows and columns are taken cyclically, which gives each cofactor its sign
    // without a separate factor. For i = 0 and j = 1 the indices are a = 2, b = 0, c = 1, d = 2,
    // and the product difference is already negated.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // The cofactor of r[j][i], over the determinant.
            const int a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, d = (i + 2) % 3;
            inverse[i][j] = (r[a][c] * r[b][d] - r[a][d] * r[b][c]) / det;
        }
    }
    // The similarity keeps its scale in its own parameters. For the height surfaces and the
    // translation, the frame's scale was zeroed above, so the factor comes out as 1.
    const double ppm = info.planeOnly ? t.similarity.scalePpm : frame.scalePpm;
    scale = 1 + ppm * 1e-6;
    const double theta = t.similarity.rotation / arcSecondsPerRadian;
    cosine = std::cos(theta);
    sine = std::sin(theta);
    // Models that join datums have their area in longitude and latitude, the others in plane
    // metres. Centre and cosine are kept so that later points are flattened exactly as the corners
    // were.
    const FlatArea flat = flattened(t.area, info.joinsDatums);
    flatArea = flat.corners;
    areaLon = flat.lon;
    areaLat = flat.lat;
    areaCos = flat.cosine;
    areaMargin = fitAreaMargin * spanOf(flatArea);
}

// x and y are in the area's own units, degrees for models that join datums and metres otherwise.
// Without an area no point is beyond it.
bool PreparedTransformation::beyondArea(double x, double y) const
{
    if (flatArea.empty())
        return false;
    FlatArea flat;
    flat.lon = areaLon;
    flat.lat = areaLat;
    flat.cosine = areaCos;
    // The rebuilt FlatArea carries no corners: at() needs just the centre and cosine, and the
    // flattened corners are already stored.
    const AreaCorner at = flat.at(x, y, row->joinsDatums);
    return outsideOf(flatArea, at[0], at[1]) > areaMargin;
}

// Gives the distance beyond the area and its span in metres, for callers without a prepared
// transformation. It flattens the corners on each call; an empty area gives 0 for both.
AreaMeasure measureArea(const std::vector<AreaCorner> &area, bool geographic, double x, double y)
{
    const FlatArea flat = flattened(area, geographic);
    const AreaCorner at = flat.at(x, y, geographic);
    return AreaMeasure{outsideOf(flat.corners, at[0], at[1]), spanOf(flat.corners)};
}

// Prepares everything anew for a single point. For many points, build one PreparedTransformation
// and call its apply.
TransformedPoint applyTransformation(const Transformation &t, double first, double second, double third,
                                     TransformDirection direction)
{
    return PreparedTransformation(t, direction).apply(first, second, third);
}

TransformedPoint PreparedTransformation::apply(double first, double second, double third) const
{
    if (!std::isfinite(first) || !std::isfinite(second) || !std::isfinite(third))
        return failed(PointError::NotFinite);
    TransformedPoint out = way == TransformDirection::Forward ? row->math->apply(*this, first, second, third)
                                                        : row->math->inverse(*this, first, second, third);
    if (out.error != PointError::None)
        return out;
    // Finite input can still overflow or divide by a zero scale, so the result is tested again
    // before the area and bounds checks use it.
    if (!std::isfinite(out.first) || !std::isfinite(out.second) || !std::isfinite(out.third))
        return failed(PointError::BeyondEarth);
    // The plane models' area lies on their source's plane: the input forward, the result back.
    if (!row->joinsDatums && hasArea()) {
        // The models that join datums have done this check inside move, where the source longitude
        // and latitude are known.
        const bool forward = way == TransformDirection::Forward;
        if (beyondArea(forward ? first : out.first, forward ? second : out.second))
            out.notes |= BeyondFitArea;
    }
    // Plane results: every model's but the geocentric and geographic Helmert7's, whose
    // heights its maths has checked.
    if (planeResults
        && !(std::fabs(out.first) <= maxPlaneCoordinate && std::fabs(out.second) <= maxPlaneCoordinate
             && std::fabs(out.third) <= maxResultHeight))
        return failed(PointError::BeyondEarth);
    return out;
}

std::string projPipeline(const Transformation &t, Zone zone, bool zoned)
{
    return modelInfo(t.model).math->pipeline(t, zone, zoned);
}
