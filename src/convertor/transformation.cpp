#include "transformation.h"

#include "common/numbertext.h"

#include <GeographicLib/Geocentric.hpp>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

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
    return "";
}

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
            made.emplace_back(e.a, 1 / e.inverseFlattening);
        }
        return made;
    }();
    return frames[static_cast<std::size_t>(datum)];
}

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
        x0 = (zoned ? zone.number * double(zoneFactor) : 0.0) + zoneFalseEasting;
    }
    return "+proj=tmerc +lat_0=0 +lon_0=" + number(meridian) + " +k=" + number(k) + " +x_0=" + number(x0)
           + " +y_0=" + number(y0) + " " + ellipsoidParameters(datum);
}

std::string helmertStep(const HelmertParameters &p)
{
    return "+proj=helmert +x=" + number(p.tx) + " +y=" + number(p.ty) + " +z=" + number(p.tz) + " +rx=" + number(p.rx)
           + " +ry=" + number(p.ry) + " +rz=" + number(p.rz) + " +s=" + number(p.scalePpm) + " +convention="
           + (p.convention == RotationConvention::CoordinateFrame ? "coordinate_frame" : "position_vector")
           + (p.exact ? " +exact" : "");
}

}  // namespace

const ModelInfo modelTable[4] = {
    // model, key, parameters, minimum points, chooses input, joins datums, plane only,
    // levelled height, target numbers
    {TransformModel::Helmert7, "helmert-7", 7, 3, true, true, false, false, 3},
    {TransformModel::Similarity4, "similarity-4", 4, 2, false, false, true, false, 2},
    {TransformModel::HeightPlane, "height-plane", 3, 5, false, false, false, true, 1},
    {TransformModel::HeightQuadratic, "height-quadratic", 6, 9, false, false, false, true, 1},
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

PointInput inputForm(const Transformation &t)
{
    return modelInfo(t.model).choosesInput ? t.input : PointInput::Grid;
}

int sourceNumbers(const Transformation &t)
{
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
        std::swap(r[0][1], r[1][0]);
        std::swap(r[0][2], r[2][0]);
        std::swap(r[1][2], r[2][1]);
    }
}

double heightAnomaly(TransformModel model, const HeightSurface &surface, double e, double n)
{
    const double x = (e - surface.originEasting) / 1000.0;
    const double y = (n - surface.originNorthing) / 1000.0;
    const double *a = surface.coefficients;
    double zeta = a[0] + a[1] * x + a[2] * y;
    if (model == TransformModel::HeightQuadratic)
        zeta += a[3] * x * x + a[4] * x * y + a[5] * y * y;
    return zeta;
}

PreparedTransformation::PreparedTransformation(const Transformation &given) : t(given)
{
    helmertMatrix(t.helmert, rotation);
    const double ppm = t.model == TransformModel::Similarity4 ? t.similarity.scalePpm : t.helmert.scalePpm;
    scale = 1 + ppm * 1e-6;
    const double theta = t.similarity.rotation / arcSecondsPerRadian;
    cosine = std::cos(theta);
    sine = std::sin(theta);
}

TransformedPoint applyTransformation(const Transformation &t, double first, double second, double third)
{
    return PreparedTransformation(t).apply(first, second, third);
}

TransformedPoint PreparedTransformation::apply(double first, double second, double third) const
{
    if (!std::isfinite(first) || !std::isfinite(second) || !std::isfinite(third))
        return failed(PointError::NotFinite);
    TransformedPoint out;
    switch (t.model) {
    case TransformModel::Similarity4:
        out.first = t.similarity.dx + scale * (first * cosine + second * sine);
        out.second = t.similarity.dy + scale * (-first * sine + second * cosine);
        out.third = third;
        return out;
    case TransformModel::HeightPlane:
    case TransformModel::HeightQuadratic:
        out.first = first;
        out.second = second;
        out.third = third - heightAnomaly(t.model, t.height, first, second);
        return out;
    case TransformModel::Helmert7:
        break;
    }

    Geocentric source;
    PointResult grid;
    switch (t.input) {
    case PointInput::Xyz:
        source = Geocentric{first, second, third};
        break;
    case PointInput::Geographic:
        if (const PointError error = lonLatError(first, second); error != PointError::None)
            return failed(error);
        source = toGeocentric(t.from, first, second, third);
        break;
    case PointInput::Grid:
        grid = gridToGeographic(t.from, t.grid, first, second);
        if (grid.error != PointError::None)
            return failed(grid.error, grid.notes);
        source = toGeocentric(t.from, grid.lon, grid.lat, third);
        break;
    }
    const Geocentric moved{
        t.helmert.tx + scale * (rotation[0][0] * source.x + rotation[0][1] * source.y + rotation[0][2] * source.z),
        t.helmert.ty + scale * (rotation[1][0] * source.x + rotation[1][1] * source.y + rotation[1][2] * source.z),
        t.helmert.tz + scale * (rotation[2][0] * source.x + rotation[2][1] * source.y + rotation[2][2] * source.z)};
    double lon = 0, lat = 0, h = 0;
    fromGeocentric(t.to, moved, &lon, &lat, &h);
    out.target.lon = lon;
    out.target.lat = lat;
    switch (t.input) {
    case PointInput::Xyz:
        out.first = moved.x;
        out.second = moved.y;
        out.third = moved.z;
        break;
    case PointInput::Geographic:
        out.first = lon;
        out.second = lat;
        out.third = h;
        break;
    case PointInput::Grid: {
        // The point stays in its zone, whatever the shift does near a boundary.
        GridSystem system = t.grid;
        if (!system.isLocal)
            system.zone.fixedZone = grid.zone.number;
        out.target = geographicToGrid(t.to, system, lon, lat);
        if (out.target.error != PointError::None)
            return failed(out.target.error, out.target.notes);
        out.notes = grid.notes;
        out.first = out.target.easting;
        out.second = out.target.northing;
        if (!system.isLocal && first < double(zoneFactor))
            out.first -= grid.zone.number * double(zoneFactor);
        out.third = h;
        break;
    }
    }
    if (!std::isfinite(out.first) || !std::isfinite(out.second) || !std::isfinite(out.third))
        return failed(PointError::BeyondEllipsoid);
    return out;
}

std::string projPipeline(const Transformation &t, Zone zone, bool zoned)
{
    switch (t.model) {
    case TransformModel::Similarity4: {
        const SimilarityParameters &p = t.similarity;
        // PROJ's plane Helmert is EPSG 9621 with the scale as a factor, not in ppm.
        return "+proj=pipeline +step +proj=helmert +x=" + number(p.dx) + " +y=" + number(p.dy) + " +s="
               + number(1 + p.scalePpm * 1e-6) + " +theta=" + number(p.rotation);
    }
    case TransformModel::HeightPlane:
    case TransformModel::HeightQuadratic:
        return std::string();
    case TransformModel::Helmert7:
        break;
    }
    const std::string helmert = "+step " + helmertStep(t.helmert);
    switch (t.input) {
    case PointInput::Xyz:
        return "+proj=pipeline " + helmert;
    case PointInput::Geographic:
        return "+proj=pipeline +step +proj=cart " + ellipsoidParameters(t.from) + " " + helmert + " +step +inv +proj=cart "
               + ellipsoidParameters(t.to);
    case PointInput::Grid:
        break;
    }
    return "+proj=pipeline +step +inv " + tmercStep(t.from, t.grid, zone, zoned) + " +step +proj=cart "
           + ellipsoidParameters(t.from) + " " + helmert + " +step +inv +proj=cart " + ellipsoidParameters(t.to)
           + " +step " + tmercStep(t.to, t.grid, zone, zoned);
}
