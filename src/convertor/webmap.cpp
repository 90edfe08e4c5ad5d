#include "webmap.h"

#include <cmath>

// The GCJ-02 offset as published (the formulas every open implementation carries, among
// them coordtransform and gcoord): two sine series in x = lon - 105 and y = lat - 35,
// turned from metres into degrees on the Krasovsky ellipsoid. BD-09 from GCJ-02 as
// Baidu's published formula gives it. The inverses are this file's own: a fixed-point
// iteration on the forward, which converges since the offsets change by less than
// 1e-4 per degree.

namespace {

constexpr double pi = 3.14159265358979323846;
// Krasovsky 1940 as the algorithm takes it: semi-major axis, m, and e^2.
constexpr double krasovskyA = 6378245.0;
constexpr double krasovskyE2 = 0.00669342162296594323;
// BD-09's constant.
constexpr double xPi = pi * 3000.0 / 180.0;
// BD-09's final shift, degrees.
constexpr double bdLonShift = 0.0065;
constexpr double bdLatShift = 0.006;
// The rectangle outside which GCJ-02 leaves points as they are, degrees.
constexpr double gcjWest = 72.004, gcjEast = 137.8347, gcjSouth = 0.8293, gcjNorth = 55.8271;
// Inverses: done when the forward lands this close, degrees; and the most steps.
constexpr double inverseTolerance = 1e-12;
constexpr int maxInverseSteps = 50;

double offsetLat(double x, double y)
{
    double ret = -100.0 + 2.0 * x + 3.0 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * std::sqrt(std::fabs(x));
    ret += (20.0 * std::sin(6.0 * x * pi) + 20.0 * std::sin(2.0 * x * pi)) * 2.0 / 3.0;
    ret += (20.0 * std::sin(y * pi) + 40.0 * std::sin(y / 3.0 * pi)) * 2.0 / 3.0;
    ret += (160.0 * std::sin(y / 12.0 * pi) + 320.0 * std::sin(y * pi / 30.0)) * 2.0 / 3.0;
    return ret;
}

double offsetLon(double x, double y)
{
    double ret = 300.0 + x + 2.0 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * std::sqrt(std::fabs(x));
    ret += (20.0 * std::sin(6.0 * x * pi) + 20.0 * std::sin(2.0 * x * pi)) * 2.0 / 3.0;
    ret += (20.0 * std::sin(x * pi) + 40.0 * std::sin(x / 3.0 * pi)) * 2.0 / 3.0;
    ret += (150.0 * std::sin(x / 12.0 * pi) + 300.0 * std::sin(x / 30.0 * pi)) * 2.0 / 3.0;
    return ret;
}

WebPoint checked(double lon, double lat)
{
    WebPoint p;
    p.lon = lon;
    p.lat = lat;
    p.error = lonLatError(lon, lat);
    return p;
}

// The point whose forward is (lon, lat): start from the point itself less its offset,
// then correct by what the forward still misses.
template<typename Forward>
WebPoint invert(double lon, double lat, Forward forward)
{
    WebPoint p = checked(lon, lat);
    if (p.error != PointError::None)
        return p;
    WebPoint guess = p;
    for (int step = 0; step < maxInverseSteps; ++step) {
        const WebPoint f = forward(guess.lon, guess.lat);
        const double dLon = lon - f.lon, dLat = lat - f.lat;
        guess.lon += dLon;
        guess.lat += dLat;
        if (std::fabs(dLon) < inverseTolerance && std::fabs(dLat) < inverseTolerance)
            break;
    }
    return guess;
}

WebPoint toWgs84(WebSystem from, double lon, double lat)
{
    switch (from) {
    case WebSystem::Wgs84:
    case WebSystem::Cgcs2000:
        return checked(lon, lat);
    case WebSystem::Gcj02:
        return gcj02ToWgs84(lon, lat);
    case WebSystem::Bd09: {
        const WebPoint gcj = bd09ToGcj02(lon, lat);
        return gcj.error == PointError::None ? gcj02ToWgs84(gcj.lon, gcj.lat) : gcj;
    }
    }
    return checked(lon, lat);
}

WebPoint fromWgs84(WebSystem to, double lon, double lat)
{
    switch (to) {
    case WebSystem::Wgs84:
    case WebSystem::Cgcs2000:
        return checked(lon, lat);
    case WebSystem::Gcj02:
        return wgs84ToGcj02(lon, lat);
    case WebSystem::Bd09: {
        const WebPoint gcj = wgs84ToGcj02(lon, lat);
        return gcj.error == PointError::None ? gcj02ToBd09(gcj.lon, gcj.lat) : gcj;
    }
    }
    return checked(lon, lat);
}

struct Key {
    WebSystem system;
    const char *key;
};
const Key keys[] = {{WebSystem::Wgs84, "wgs84"}, {WebSystem::Cgcs2000, "cgcs2000"}, {WebSystem::Gcj02, "gcj02"},
                    {WebSystem::Bd09, "bd09"}};

}  // namespace

const char *webSystemKey(WebSystem system)
{
    for (const Key &k : keys) {
        if (k.system == system)
            return k.key;
    }
    return "";
}

bool webSystemFromKey(std::string_view key, WebSystem *system)
{
    for (const Key &k : keys) {
        if (key == k.key) {
            *system = k.system;
            return true;
        }
    }
    return false;
}

bool outsideGcjRectangle(double lon, double lat)
{
    return lon < gcjWest || lon > gcjEast || lat < gcjSouth || lat > gcjNorth;
}

WebPoint wgs84ToGcj02(double lon, double lat)
{
    WebPoint p = checked(lon, lat);
    if (p.error != PointError::None || outsideGcjRectangle(lon, lat))
        return p;
    double dLat = offsetLat(lon - 105.0, lat - 35.0);
    double dLon = offsetLon(lon - 105.0, lat - 35.0);
    const double radLat = lat / 180.0 * pi;
    double magic = std::sin(radLat);
    magic = 1 - krasovskyE2 * magic * magic;
    const double sqrtMagic = std::sqrt(magic);
    dLat = (dLat * 180.0) / ((krasovskyA * (1 - krasovskyE2)) / (magic * sqrtMagic) * pi);
    dLon = (dLon * 180.0) / (krasovskyA / sqrtMagic * std::cos(radLat) * pi);
    p.lat = lat + dLat;
    p.lon = lon + dLon;
    return p;
}

WebPoint gcj02ToBd09(double lon, double lat)
{
    WebPoint p = checked(lon, lat);
    if (p.error != PointError::None)
        return p;
    const double z = std::sqrt(lon * lon + lat * lat) + 0.00002 * std::sin(lat * xPi);
    const double theta = std::atan2(lat, lon) + 0.000003 * std::cos(lon * xPi);
    p.lon = z * std::cos(theta) + bdLonShift;
    p.lat = z * std::sin(theta) + bdLatShift;
    // Baidu's shift takes points near the poles or the antimeridian beyond them: no
    // place a map can show, refused as the projections refuse such points.
    p.error = lonLatError(p.lon, p.lat);
    return p;
}

WebPoint gcj02ToWgs84(double lon, double lat)
{
    return invert(lon, lat, wgs84ToGcj02);
}

WebPoint bd09ToGcj02(double lon, double lat)
{
    return invert(lon, lat, gcj02ToBd09);
}

WebPoint convertWeb(WebSystem from, WebSystem to, double lon, double lat)
{
    const WebPoint wgs = toWgs84(from, lon, lat);
    if (wgs.error != PointError::None)
        return wgs;
    return fromWgs84(to, wgs.lon, wgs.lat);
}
