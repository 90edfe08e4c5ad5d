#ifndef GKCONVERT_CONVERTOR_GAUSSKRUGER_H
#define GKCONVERT_CONVERTOR_GAUSSKRUGER_H

#include "datum.h"

// Gauss-Krueger grid coordinates of the Chinese zone system on any of the three datums,
// both ways: GeographicLib's TransverseMercator (Krueger's series to the sixth order,
// accurate to 5 nm within 3900 km of the central meridian), scale 1 on the central
// meridian. Easting and northing in metres, the easting zoned (zone * 1000000 + 500000
// + the distance east of the central meridian); longitude and latitude in degrees.
//
// Held against PROJ with each zone's EPSG code on every zone of both widths and all
// three datums (tests/tst_gausskruger.cpp): inverse within 1e-9 degrees, forward within
// 0.1 mm, forward then inverse within 1e-9 degrees of the start. On Beijing 1954 the
// classic series of GetLatLon2 lies within 0.4 mm of it.
//
// The checks below are notes on a result, which is still computed; no other tool makes
// them.

enum class ZoneWidth {
    Three = 3,
    Six = 6,
};

struct Zone {
    ZoneWidth width = ZoneWidth::Three;
    int number = 0;
};

// Whether number is a zone of China: 6-degree zones 13 to 23, 3-degree zones 25 to 45.
bool isChineseZone(Zone zone);
// The zone of China with this number, its width told by the range it lies in; false
// for every other number.
bool chineseZoneOfNumber(int number, Zone *zone);

// Central meridian, degrees: 3n for 3-degree zone n, 6n - 3 for 6-degree zone n.
double centralMeridian(Zone zone);
// Half the zone's width, degrees: 1.5 or 3.
double halfWidth(Zone zone);

// The zone of the given width that longitude lies in: 3-degree zone n covers 3n +- 1.5
// degrees, 6-degree zone n covers 6n - 6 to 6n. A longitude on a boundary belongs to the
// zone east of it, for both widths. longitude within +-180 degrees.
Zone zoneOfLongitude(double longitude, ZoneWidth width);

// The EPSG code of the zone's projected CRS on the datum, with the zone number in the
// false easting: Beijing 1954 3-degree 25-45 are 2401-2421 and 6-degree 13-23 are
// 21413-21423; Xi'an 1980 2349-2369 and 2327-2337; CGCS2000 4513-4533 and 4491-4501.
// 0 for a zone outside China's.
int zoneEpsg(Datum datum, Zone zone);

enum class GridError {
    None,
    NotFinite,        // an input is NaN or infinite
    LatitudeRange,    // latitude beyond +-90 degrees
    LongitudeRange,   // longitude beyond +-180 degrees
    NoZone,           // an easting without zone number (below 1000000), and none given
    ZoneOutside,      // the zone number lies outside both of China's ranges: no conversion
    BeyondQuadrant,   // the northing lies beyond the pole
    BeyondEllipsoid,  // the result is no point of the ellipsoid
};

// Notes on a result that was computed.
enum GridNote : unsigned {
    NoNote = 0,
    // The point lies outside its zone: farther from the central meridian than half the
    // zone's width. PROJ computes such points without a word.
    OutsideZone = 1,
    // The coordinates look swapped: the easting like a northing and the northing like a
    // zoned easting (or, for longitude and latitude, each like the other in China).
    AxesSwapped = 2,
};

struct GeographicResult {
    GridError error = GridError::None;
    unsigned notes = NoNote;
    Zone zone;
    double lon = 0.0;
    double lat = 0.0;
};

struct GridResult {
    GridError error = GridError::None;
    unsigned notes = NoNote;
    Zone zone;
    double easting = 0.0;   // zoned
    double northing = 0.0;
};

// Grid to geographic. The zone comes from the easting's millions; an easting below
// 1000000 carries none, and takes zoneNumber (0: none given, which is NoZone).
GeographicResult gridToGeographic(Datum datum, double easting, double northing, int zoneNumber = 0);

// How the forward direction picks its zone: the zone of the longitude in zones of
// width, or, when fixedZone is not 0, that zone whatever the longitude (for work that
// spans a boundary and stays in one zone).
struct ZoneChoice {
    ZoneWidth width = ZoneWidth::Three;
    int fixedZone = 0;
};

// Geographic to grid.
GridResult geographicToGrid(Datum datum, double lon, double lat, ZoneChoice choice);

#endif
