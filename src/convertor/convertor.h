#ifndef GKCONVERT_CONVERTOR_CONVERTOR_H
#define GKCONVERT_CONVERTOR_CONVERTOR_H

#include "common/geotypes.h"

#include <cstdint>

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
// the geodetic coordinates from the classic series to y'^6. Against an exact inverse
// transverse Mercator it agrees within 0.1 mm across a 3-degree zone and within about
// 1.3 cm at the edges of a 6-degree zone, for northings of 2000 to 5900 km.
//
// Pure: no state, no input checks, any integers accepted, fixed cost.
GeoPoint GetLatLon2(std::int64_t B, std::int64_t C, bool IsSix);

// Zone width of a zoned easting, decided by the zone number alone: the 6-degree zones
// covering China are numbered 13 to 23, its 3-degree zones 25 to 45.
enum class ZoneKind {
    ThreeDegree,  // zone numbers 25 to 45
    SixDegree,    // zone numbers 13 to 23
    Outside,      // every other zone number, 24 included
};

// The zone number of the zoned easting x: x / 1000000, truncated toward zero.
std::int64_t zoneNumberOf(std::int64_t x);

// The zone kind of the zoned easting x.
ZoneKind zoneKindOf(std::int64_t x);

struct GridConversion {
    GeoPoint point;  // (0.0, 0.0) for Outside
    ZoneKind kind;
};

// Converts p by the projection of its zone kind, or gives (0.0, 0.0) without projecting
// when the zone number fits neither range.
GridConversion convertGridPoint(const GridPoint &p);

// Converts points[0, count) into out[0, count), each exactly as convertGridPoint does,
// to the last bit, but several points side by side, so that the latency-bound chains of
// their footpoint iterations overlap. For large batches.
void convertGridPoints(const GridPoint *points, GridConversion *out, int count);

#endif
