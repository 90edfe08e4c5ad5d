#include "convertor.h"

#include "zone.h"

#include <algorithm>
#include <cmath>

// The footpoint latitude is iterated from the meridian arc of the Krasovsky ellipsoid,
//   X = a(1 - e^2) (A B - c2/2 sin 2B + c4/4 sin 4B - c6/6 sin 6B),
// solved for B by fixed-point steps B <- X/(a(1-e^2)A) + (c2/2 sin 2B - ...)/A; latitude
// and longitude then follow the usual inverse Gauss-Krueger series in t = tan Bf and
// eta^2 = e'^2 cos^2 Bf, to the sixth power of the easting offset. Every term is
// evaluated as written so that the last digits are reproducible.
//
// A, c2, c4 and c6 are the coefficients of the arc series expanded in e^2 up to e^8:
//   A  = 1 + 3/4 e^2 + 45/64 e^4 + 175/256 e^6 + 11025/16384 e^8 = 1.00505177389
//   c2 = 3/4 e^2 + 15/16 e^4 + 525/512 e^6 + 2205/2048 e^8         = 0.00506237764
//   c4 = 15/64 e^4 + 105/256 e^6 + 2205/4096 e^8                   = 1.0624521e-05
//   c6 = 35/512 e^6 + 315/2048 e^8                                 = 2.0808e-08
// The digits below are those of the printed tables of this method, kept because the
// results are meant to reproduce them: each is the expansion rounded to the digits
// shown, but for the last digit of c4 (1.062451e-05 where rounding gives 1.062452e-05,
// some 0.1 mm in latitude). The tables print c6 as 2.081e-07, a slipped exponent; the
// expansion gives 2.081e-08, used here (the larger value moves latitudes by 0.2 m).

namespace {

// Semi-major axis of the Krasovsky 1940 ellipsoid, m.
constexpr double a = krasovskyA;
// First eccentricity squared of Krasovsky 1940.
constexpr double e2 = krasovskyE2;
// Second eccentricity squared, e^2 / (1 - e^2).
constexpr double ep2 = 0.006738525415;
// Leading coefficient A of the meridian-arc series.
constexpr double arcA = 1.0050517739;
// a(1 - e^2), numerator of the meridian radius of curvature, m.
constexpr double aOneMinusE2 = a * (1 - e2);
static_assert(aOneMinusE2 == 6335552.717000208, "a(1 - e^2) is the tables' 6335552.717000208 m");
// a(1 - e^2)A, turns a northing into the first latitude estimate, m.
constexpr double arcDivisor = aOneMinusE2 * arcA;
static_assert(arcDivisor == 6367558.496858024, "a(1 - e^2)A is the tables' 6367558.496858024 m");
// Meridian-arc coefficients of sin 2B, sin 4B and sin 6B.
constexpr double c2 = 0.00506237764;
constexpr double c4 = 1.062451e-05;
constexpr double c6 = 2.081e-08;
// The zone factor and the false easting are the national grid's (zone.h).
constexpr double falseEasting = zoneFalseEasting;
// Number of footpoint iterations; fixed, there is no convergence test.
constexpr int footpointSteps = 6;

constexpr double pi = 3.14159265358979323846;
constexpr double degPerRad = 180.0 / pi;

// Beyond this northing the batch form hands points to the plain one: close to the pole
// the series turns tiny differences of the footpoint latitude into large ones of the
// longitude, and the bound of batchTolerance is only argued up to here (about 79 degrees).
constexpr double batchNorthingLimit = 8800000.0;
// Longitudes this close to +-180 degrees are recomputed by the plain form, so that both
// forms always agree on whether a result lies on the ellipsoid.
constexpr double batchLongitudeLimit = 179.0;

// One step of the footpoint iteration from the first estimate L.
inline double footpointStep(double L, double phi)
{
    return L + (c2 * std::sin(2 * phi) / 2 - c4 * std::sin(4 * phi) / 4 + c6 * std::sin(6 * phi) / 6) / arcA;
}

// footpointStep with sin 4phi = 2 sin 2phi cos 2phi and sin 6phi = sin 2phi (3 - 4 sin^2 2phi):
// one sine and cosine instead of three sines. The two sines it replaces are scaled by
// c4/4 and c6/6, which puts their rounding differences some thousand times below the
// last place of phi; what remains is the rounding of the sum, at most a unit in the last
// place of phi, which the following steps shrink by c2/A (0.005) each.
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

bool isOnEllipsoid(const GeoPoint &g)
{
    // Written so that NaN fails too.
    return std::fabs(g.lat) <= 90.0 && std::fabs(g.lon) <= 180.0;
}

}  // namespace

GeoPoint GetLatLon2(std::int64_t B, std::int64_t C, bool IsSix)
{
    const ZoneFrame f = zoneFrame(B, C, IsSix);
    // The six successive footpoint estimates; the last is the footpoint latitude Bf.
    double Bf = f.L;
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
    Zone zone;
    if (!chineseZoneOfNumber(zoneNumberOf(x), &zone))
        return ZoneKind::Outside;
    return zone.width == ZoneWidth::Six ? ZoneKind::SixDegree : ZoneKind::ThreeDegree;
}

const double meridianQuadrant = arcDivisor * pi / 2;

GridConversion convertGridPoint(const GridPoint &p)
{
    const ZoneKind kind = zoneKindOf(p.x);
    if (kind == ZoneKind::Outside)
        return {GeoPoint{0.0, 0.0}, kind};
    if (std::fabs(static_cast<double>(p.y)) > meridianQuadrant)
        return {GeoPoint{0.0, 0.0}, kind, PointError::BeyondQuadrant};
    const GeoPoint g = GetLatLon2(p.y, p.x, kind == ZoneKind::SixDegree);
    return {g, kind, isOnEllipsoid(g) ? PointError::None : PointError::BeyondEllipsoid};
}

void convertGridPoints(const GridPoint *points, GridConversion *out, std::size_t count)
{
    // Four independent chains keep the pipeline busy while each waits on its sines.
    constexpr std::size_t width = 4;
    std::size_t lane[width];
    ZoneFrame frame[width];
    double Bf[width];
    std::size_t next = 0;
    while (next < count) {
        // Gather up to four points for the batch form; convert the others on the way.
        std::size_t n = 0;
        for (; next < count && n < width; ++next) {
            const GridPoint &p = points[next];
            const ZoneKind kind = zoneKindOf(p.x);
            if (kind == ZoneKind::Outside || !(std::fabs(static_cast<double>(p.y)) <= batchNorthingLimit)) {
                out[next] = convertGridPoint(p);
                continue;
            }
            out[next].kind = kind;
            frame[n] = zoneFrame(p.y, p.x, kind == ZoneKind::SixDegree);
            Bf[n] = frame[n].L;
            lane[n++] = next;
        }
        for (int step = 0; step < footpointSteps; ++step) {
            for (std::size_t j = 0; j < n; ++j)
                Bf[j] = footpointStepByIdentity(frame[j].L, Bf[j]);
        }
        for (std::size_t j = 0; j < n; ++j) {
            GridConversion &c = out[lane[j]];
            c.point = series(Bf[j], frame[j].y, frame[j].K);
            c.error = PointError::None;
            if (!(std::fabs(c.point.lon) <= batchLongitudeLimit))
                c = convertGridPoint(points[lane[j]]);
        }
    }
}
