#ifndef GKCONVERT_CONVERTOR_CONVERTOR_H
#define GKCONVERT_CONVERTOR_CONVERTOR_H

#include "common/geotypes.h"
#include "common/pointerror.h"

#include <cstddef>
#include <cstdint>

// The Krasovsky 1940 ellipsoid as the classic series takes it: its semi-major axis, m,
// and its first eccentricity squared to the printed tables' twelve decimals.
constexpr double krasovskyA = 6378245.0;
constexpr double krasovskyE2 = 0.006693421623;

// Inverse Gauss-Krueger projection on the Krasovsky 1940 ellipsoid
// (a = 6378245 m, e^2 = 0.006693421623), for the kilometre-grid convention of the Chinese
// national grid: the zone number sits in the millions of the easting, every central
// meridian has the false easting 500000 m, the scale on the central meridian is 1.
//
// B is the northing in metres, C the zoned easting in metres (note the order: northing
// first), IsSix true for a 6-degree zone (central meridian 6*zone - 3) and false for a
// 3-degree zone (central meridian 3*zone). Returns longitude and latitude in decimal
// degrees, longitude first.
//
// The footpoint latitude comes from six fixed iterations of the meridian-arc series and
// the geodetic coordinates from the classic series to y'^6. Against PROJ's exact inverse
// transverse Mercator on the same ellipsoid, over every zone of both widths, northings
// 2000 to 5900 km and easting offsets up to the zone's half-width, the largest ground
// difference measured is 0.06 mm in 3-degree zones and 0.37 mm at the edges of 6-degree
// zones (tests/data/against-proj.gie holds the points and the tolerances).
//
// Pure: no state, no input checks, any integers accepted, fixed cost.
GeoPoint GetLatLon2(std::int64_t B, std::int64_t C, bool IsSix);

// Zone width of a zoned easting, decided by the zone number alone: the 6-degree zones
// covering China are numbered 13 to 23, its 3-degree zones 25 to 45 (zone.h's ranges).
enum class ZoneKind {
    ThreeDegree,  // zone numbers 25 to 45
    SixDegree,    // zone numbers 13 to 23
    Outside,      // every other zone number, 24 included
};

// The zone number of the zoned easting x: x / 1000000, truncated toward zero.
std::int64_t zoneNumberOf(std::int64_t x);

// The zone kind of the zoned easting x.
ZoneKind zoneKindOf(std::int64_t x);

// The meridian arc from the equator to the pole on the Krasovsky ellipsoid, m: the
// arc series at B = pi/2, where every sine term vanishes (about 10002137 m).
extern const double meridianQuadrant;

struct GridConversion {
    GeoPoint point;  // (0.0, 0.0) for Outside; meaningless unless range is OnEllipsoid
    ZoneKind kind;
    // Whether a projected point is a point on the ellipsoid at all: None, or
    // BeyondQuadrant when |northing| exceeds meridianQuadrant (no point of the
    // ellipsoid lies that far from the equator along a meridian; the projection is not
    // run), or BeyondEllipsoid when the series gave a latitude beyond +-90 degrees, a
    // longitude beyond +-180 degrees, or no number (close to the pole it breaks down).
    // Always None for Outside.
    PointError error = PointError::None;
};

// Converts p by the projection of its zone kind, or gives (0.0, 0.0) without projecting
// when the zone number fits neither range. A projected point also says whether it lies
// on the ellipsoid; every result that does is left as the projection gives it, however
// far from China.
GridConversion convertGridPoint(const GridPoint &p);

// The largest difference in degrees, in longitude or latitude, between a result of
// convertGridPoints and that of convertGridPoint for the same point.
//
// Where the batch form is used, the two differ only in the footpoint latitude, by at
// most two units in the last place of a value below 1.4 rad (4.4e-16 rad), which the
// series turns into at most about 3e-12 degrees at 80 degrees from the equator and
// 1000 km from the central meridian. This bound is larger by a factor of some 300;
// the tests measure the actual differences (a few units in the last place).
constexpr double batchTolerance = 1e-9;

// Converts points[0, count) into out[0, count), several points side by side so that
// the latency-bound chains of their footpoint iterations overlap, and with sin 4B and
// sin 6B taken from one sine and cosine of 2B. For large batches.
//
// Every result has the same kind and range as convertGridPoint's, and lies within
// batchTolerance of its point. Points where the bound above is not shown to hold (a
// northing beyond 8800 km, or a longitude within a degree of +-180) are converted by
// convertGridPoint itself.
void convertGridPoints(const GridPoint *points, GridConversion *out, std::size_t count);

#endif
