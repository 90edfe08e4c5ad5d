#ifndef GKCONVERT_CONVERTOR_WEBMAP_H
#define GKCONVERT_CONVERTOR_WEBMAP_H

#include "common/pointerror.h"

#include <string_view>

// Web-map coordinates: the shifted longitudes and latitudes of Chinese web and phone
// maps. This is a map-display conversion, not a survey one: it moves points by the
// maps' published offsets, not between datums.
//
// - GCJ-02 (Amap, Tencent) from WGS84 by the published de-facto algorithm: an offset
//   from two series in the longitude and latitude about (105, 35), scaled on the
//   Krasovsky 1940 ellipsoid (a = 6378245 m, e^2 = 0.00669342162296594323). Points
//   outside the usual rectangle for China, longitude 72.004 to 137.8347 degrees and
//   latitude 0.8293 to 55.8271 degrees, are not shifted.
// - BD-09 (Baidu) from GCJ-02 by its published formula: a polar shift with
//   x_pi = pi * 3000 / 180, then (+0.0065, +0.006); it applies everywhere, as the
//   formula does.
// - Every inverse is found by iteration until the forward of the result lies within
//   1e-12 degrees of the point (the usual libraries subtract the forward offset once,
//   which leaves up to a few metres).
// - CGCS2000 longitude and latitude are taken as WGS84's: they agree within centimetres.
//
// Held against coordtransform 2.1.2 and gcoord 1.0.8 (npm) and round trips over China
// in tests/tst_webmap.cpp.

enum class WebSystem {
    Wgs84,
    Cgcs2000,  // the same as Wgs84 here
    Gcj02,
    Bd09,
};

// "wgs84", "cgcs2000", "gcj02", "bd09": the names on a command line.
const char *webSystemKey(WebSystem system);
bool webSystemFromKey(std::string_view key, WebSystem *system);

// Whether the point lies outside the GCJ-02 rectangle above, where it is not shifted.
bool outsideGcjRectangle(double lon, double lat);

struct WebPoint {
    PointError error = PointError::None;  // NotFinite, LatitudeRange or LongitudeRange
    double lon = 0.0;  // degrees
    double lat = 0.0;
};

// The point (lon, lat) of from in to.
WebPoint convertWeb(WebSystem from, WebSystem to, double lon, double lat);

// The single steps, for the tests and for reference.
WebPoint wgs84ToGcj02(double lon, double lat);
WebPoint gcj02ToBd09(double lon, double lat);
WebPoint gcj02ToWgs84(double lon, double lat);
WebPoint bd09ToGcj02(double lon, double lat);

#endif
