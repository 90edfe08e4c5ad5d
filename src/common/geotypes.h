#ifndef GKCONVERT_COMMON_GEOTYPES_H
#define GKCONVERT_COMMON_GEOTYPES_H

#include <cstdint>

// One kilometre-grid coordinate in whole metres.
// x is the zoned easting: zone number * 1000000 + 500000 + the distance east of the
// zone's central meridian (negative to the west). y is the northing from the equator.
// Users and list lines always give x first, then y.
struct GridPoint {
    std::int64_t x = 0;
    std::int64_t y = 0;
};

// Geodetic longitude and latitude in decimal degrees on the Krasovsky 1940 ellipsoid.
// Every pair the tool returns, shows or writes is ordered longitude first.
struct GeoPoint {
    double lon = 0.0;
    double lat = 0.0;
};

#endif
