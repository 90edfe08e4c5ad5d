#include "convertor.h"

#include <algorithm>
#include <cmath>

// The footpoint latitude is iterated from the meridian arc of the Krasovsky ellipsoid
// (X = a(1-e^2)(A*B - c2/2 sin 2B + c4/4 sin 4B - c6/6 sin 6B)); latitude and longitude
// follow the usual inverse Gauss-Krueger series in t = tan Bf and eta^2 = e'^2 cos^2 Bf.
// The series is evaluated term by term as written so its last digits are reproducible.
// The printed tables of this method give c6 as 2.081e-07; the series of the ellipsoid
// gives 35/512 e^6 + 315/2048 e^8 = 2.081e-08, which is used here (the larger value
// moves latitudes by up to 0.2 m).

namespace {

// Semi-major axis of the Krasovsky 1940 ellipsoid, m.
constexpr double a = 6378245.0;
// First eccentricity squared.
constexpr double e2 = 0.006693421623;
// Second eccentricity squared.
constexpr double ep2 = 0.006738525415;
// Leading coefficient A of the meridian-arc series.
constexpr double arcA = 1.0050517739;
// a(1 - e^2), numerator of the meridian radius of curvature, m (6378245 * 0.993306578377).
constexpr double aOneMinusE2 = 6335552.717000208;
// a(1 - e^2)A, turns a northing into the first latitude estimate, m.
constexpr double arcDivisor = 6367558.496858024;
// Meridian-arc coefficients of sin 2B, sin 4B and sin 6B.
constexpr double c2 = 0.00506237764;
constexpr double c4 = 1.062451e-05;
constexpr double c6 = 2.081e-08;
// Weight of the zone number inside the zoned easting.
constexpr std::int64_t zoneFactor = 1000000;
// Easting of every central meridian, zone number excluded, m.
constexpr double falseEasting = 500000.0;
// Number of footpoint iterations; fixed, there is no convergence test.
constexpr int footpointSteps = 6;

constexpr double pi = 3.14159265358979323846;
constexpr double degPerRad = 180.0 / pi;

// One step of the footpoint iteration from the first estimate L.
inline double footpointStep(double L, double phi)
{
    return L + (c2 * std::sin(2 * phi) / 2 - c4 * std::sin(4 * phi) / 4 + c6 * std::sin(6 * phi) / 6) / arcA;
}

// footpointStep with sin 4phi = 2 sin 2phi cos 2phi and sin 6phi = sin 2phi (3 - 4 sin^2 2phi):
// one sine and cosine instead of three sines. The two sines it replaces are scaled by
// c4/4 and c6/6, which puts their rounding differences far below the last bit of phi;
// the tests hold both forms to the same bits on many points.
inline double footpointStepByIdentity(double L, double phi)
{
    const double s2 = std::sin(2 * phi);
    const double k2 = std::cos(2 * phi);
    const double s4 = 2 * s2 * k2;
    const double s6 = s2 * (3 - 4 * s2 * s2);
    return L + (c2 * s2 / 2 - c4 * s4 / 4 + c6 * s6 / 6) / arcA;
}

struct ZoneFrame {
    double K;  // central meridian, degrees
    double y;  // easting offset from the central meridian, m
    double L;  // first latitude estimate, rad
};

inline ZoneFrame zoneFrame(std::int64_t B, std::int64_t C, bool IsSix)
{
    const std::int64_t D = C / zoneFactor;
    const double K = IsSix ? 6.0 * D - 3.0 : 3.0 * D;
    const double y = static_cast<double>(C - D * zoneFactor) - falseEasting;
    const double L = static_cast<double>(B) / arcDivisor;
    return {K, y, L};
}

// Longitude and latitude from the footpoint latitude Bf.
inline GeoPoint series(double Bf, double y, double K)
{
    const double sinBf = std::sin(Bf);
    const double cosBf = std::cos(Bf);
    const double S = std::tan(Bf);
    const double T = ep2 * cosBf * cosBf;
    const double w = 1 - e2 * sinBf * sinBf;
    const double sqrtW = std::sqrt(w);
    const double U = a / sqrtW;
    const double V = aOneMinusE2 / (sqrtW * sqrtW * sqrtW);

    const double S2 = S * S;
    const double S4 = S2 * S2;
    const double W = 5 + 3 * S2 + T - 9 * T * S2;
    const double X = 61 + 90 * S2 + 45 * S4;
    const double Y = 1 + 2 * S2 + T;
    const double Z = 5 + 28 * S2 + 24 * S4 + 6 * T + 8 * T * S2;

    const double y2 = y * y;
    const double y4 = y2 * y2;
    const double y6 = y4 * y2;
    const double U2 = U * U;
    const double U3 = U2 * U;
    const double U4 = U2 * U2;
    const double U5 = U4 * U;

    const double Lat = degPerRad * (Bf - S * y2 / (2 * V * U) + S * y4 * W / (24 * V * U3)
                                    - S * y6 * X / (720 * V * U5));
    const double Lon = K + degPerRad * y * (1 - y2 * Y / (6 * U2) + y4 * Z / (120 * U4)) / (U * cosBf);
    return {Lon, Lat};
}

}  // namespace

GeoPoint GetLatLon2(std::int64_t B, std::int64_t C, bool IsSix)
{
    const ZoneFrame f = zoneFrame(B, C, IsSix);
    double Bf = f.L;  // successively M, N, O, P, Q and R
    for (int step = 0; step < footpointSteps; ++step)
        Bf = footpointStep(f.L, Bf);
    return series(Bf, f.y, f.K);
}

std::int64_t zoneNumberOf(std::int64_t x)
{
    return x / zoneFactor;
}

ZoneKind zoneKindOf(std::int64_t x)
{
    const std::int64_t n = zoneNumberOf(x);
    if (n >= 25 && n <= 45)
        return ZoneKind::ThreeDegree;
    if (n >= 13 && n <= 23)
        return ZoneKind::SixDegree;
    return ZoneKind::Outside;
}

GridConversion convertGridPoint(const GridPoint &p)
{
    const ZoneKind kind = zoneKindOf(p.x);
    switch (kind) {
    case ZoneKind::ThreeDegree:
        return {GetLatLon2(p.y, p.x, false), kind};
    case ZoneKind::SixDegree:
        return {GetLatLon2(p.y, p.x, true), kind};
    case ZoneKind::Outside:
        break;
    }
    return {GeoPoint{0.0, 0.0}, ZoneKind::Outside};
}

void convertGridPoints(const GridPoint *points, GridConversion *out, int count)
{
    // Four independent chains keep the pipeline busy while each waits on its sines.
    constexpr int width = 4;
    for (int first = 0; first < count; first += width) {
        const int n = std::min(width, count - first);
        ZoneFrame frame[width];
        double Bf[width];
        for (int j = 0; j < n; ++j) {
            const GridPoint &p = points[first + j];
            out[first + j].kind = zoneKindOf(p.x);
            frame[j] = zoneFrame(p.y, p.x, out[first + j].kind == ZoneKind::SixDegree);
            Bf[j] = frame[j].L;
        }
        for (int step = 0; step < footpointSteps; ++step) {
            for (int j = 0; j < n; ++j)
                Bf[j] = footpointStepByIdentity(frame[j].L, Bf[j]);
        }
        for (int j = 0; j < n; ++j) {
            GridConversion &c = out[first + j];
            c.point = c.kind == ZoneKind::Outside ? GeoPoint{0.0, 0.0} : series(Bf[j], frame[j].y, frame[j].K);
        }
    }
}
