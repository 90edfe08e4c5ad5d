#ifndef GKCONVERT_CONVERTOR_GAUSSKRUGER_H
#define GKCONVERT_CONVERTOR_GAUSSKRUGER_H

#include "datum.h"
#include "zone.h"

#include "common/pointerror.h"

#include <string>

// Gauss-Krueger grid coordinates on any datum of the table, both ways, on the national
// grid's zones or on a local grid: GeographicLib's TransverseMercator (Krueger's series
// to the sixth order, accurate to 5 nm within 3900 km of the central meridian).
// Easting and northing in metres, longitude and latitude in degrees.
//
// Held against PROJ on every zone of both widths and all three datums, with each zone's
// EPSG code from PROJ's database, and on local grids against +proj=tmerc with the same
// parameters (tests/tst_gausskruger.cpp): inverse within 1e-9 degrees, forward within
// 0.1 mm, forward then inverse within 1e-9 degrees of the start. On Beijing 1954 the
// classic series of GetLatLon2 lies within 0.5 mm of it.
//
// The notes are remarks on a result, which is still computed; no other tool makes them.

// A local grid, as city and engineering surveys set one up: an independent central
// meridian and a scale chosen for the site (often from its projection height, see
// scaleForProjectionHeight). Eastings carry no zone number.
struct LocalGrid {
    double centralMeridian = 0.0;  // degrees
    double scale = 1.0;            // k0 on the central meridian
    double falseEasting = 500000.0;  // m
    double falseNorthing = 0.0;      // m
    // The name a saved grid goes by (UTF-8), for the messages, headers and parameter
    // files that name it; empty for a grid given by its numbers on the spot.
    std::string name = std::string();
};

// A local grid as a user defines it: its scale given as k0, or as the height of its
// projection surface at a reference latitude (k0 = 1 + H / R0 there, see
// scaleForProjectionHeight). The reference latitude may be left open (NaN) until the
// points it serves are known: their mean latitude then.
struct LocalGridDefinition {
    double centralMeridian = 0.0;  // degrees
    bool fromHeight = false;       // the scale from projectionHeight, not scale
    double scale = 1.0;
    double projectionHeight = 0.0;        // m
    double referenceLatitude = 0.0 / 0.0;  // degrees; NaN: the points' mean latitude
    double falseEasting = 500000.0;       // m
    double falseNorthing = 0.0;           // m
    std::string name = std::string();     // as LocalGrid's
};

// The bounds of a local grid's definition: beyond them no survey grid lies.
constexpr double maxMeridian = 180.0;                // degrees
constexpr double minLocalScale = 0.9, maxLocalScale = 1.1;  // k0, exclusive
constexpr double maxProjectionHeight = 10000.0;      // m, above the highest ground
constexpr double maxReferenceLatitude = 90.0;        // degrees, exclusive
constexpr double maxFalseOrigin = 1.0e7;             // m, 10,000 km either way

enum class LocalGridProblem {
    None,
    CentralMeridian,    // beyond +-180 degrees, or not finite
    Scale,              // not within (0.9, 1.1)
    ProjectionHeight,   // beyond +-10000 m
    ReferenceLatitude,  // beyond +-90 degrees (exclusive)
    FalseOrigin,        // a false easting or northing beyond +-10,000 km
};

// The first value of a definition beyond its bound; an open reference latitude is none.
LocalGridProblem localGridProblem(const LocalGridDefinition &definition);

// The grid a definition gives on datum; its reference latitude must be known when the scale
// comes from the height.
LocalGrid resolveLocalGrid(Datum datum, const LocalGridDefinition &definition);

// How the national grid picks its zone. Forward: the zone of the longitude in zones of
// width, or, when fixedZone is not 0, that zone whatever the longitude (for work that
// spans a boundary and stays in one zone). Inverse: the zone comes from the easting's
// millions; fixedZone, when not 0, is the zone of eastings written without one.
struct ZoneChoice {
    ZoneWidth width = ZoneWidth::Three;
    int fixedZone = 0;
};

// How grid coordinates of the national grid become longitude and latitude: GeographicLib's
// exact projection, or the classic series of the first two pages (GetLatLon2, bit for bit:
// Beijing 1954 only, whole metres, within 0.5 mm of the exact one).
enum class GridMethod {
    Exact,
    ClassicSeries,
};

// The grid a coordinate is on: the national grid's zones, or a local grid.
struct GridSystem {
    bool isLocal = false;
    ZoneChoice zone;   // the national grid
    LocalGrid local;   // a local grid
    GridMethod method = GridMethod::Exact;  // the national grid's inverse
};

GridSystem nationalGrid(ZoneChoice zone = {});
GridSystem localGrid(const LocalGrid &grid);

// A coordinate system: a datum with longitude and latitude, or with a grid.
struct CoordinateSystem {
    Datum datum = Datum::Beijing1954;
    bool geographic = true;
    GridSystem grid;  // when not geographic
};

CoordinateSystem geographicOn(Datum datum);
CoordinateSystem gridOn(Datum datum, const GridSystem &grid);

// Geocentric coordinates, m.
struct Geocentric {
    double x = 0.0, y = 0.0, z = 0.0;
};

// One converted point, both ends: the geographic coordinates and the grid ones,
// whichever way it went, and what the conversion asked for beside them (see
// conversion.h). Meaningless values when error is not None.
struct PointResult {
    PointError error = PointError::None;
    unsigned notes = NoNote;  // PointNote bits
    Zone zone;                // the national grid's zone; number 0 on a local grid or none
    double lon = 0.0;         // degrees
    double lat = 0.0;
    double easting = 0.0;     // m, zoned on the national grid
    double northing = 0.0;
    // Whether the easting was written with its zone number: false for an input easting
    // below 1000000 whose zone was given apart. The easting above carries it all the
    // same; writtenEasting gives it back as it was written.
    bool zoned = true;
    double pointScale = 1.0;  // the projection's scale at the point (k), for grid ends
    // The height of the result, when hasHeight: the ellipsoidal height a seven-parameter
    // transformation gives on its target, or the levelled height of a height surface.
    bool hasHeight = false;
    double height = 0.0;
    Geocentric geocentric;    // a transformation of geocentric X Y Z: the result's
    double deformation = 0.0;  // the length deformation at the point, mm/km, when asked
    double webLon = 0.0;       // the point in a web map's system, when asked
    double webLat = 0.0;
};

// The easting as the input wrote it: without its zone number when it came without.
double writtenEasting(const PointResult &point);

// Whether a value reads as a zoned easting of China's: eight digits, a zone of China's
// in its millions. What tells a swapped pair, and a column of eastings.
bool readsAsZonedEasting(double value);

// Grid to geographic. On the national grid, an easting below 1000000 carries no zone
// and takes choice.fixedZone (NoZone when that is 0; the result's easting is zoned and
// zoned false); one that carries a zone other than a fixedZone given is noted
// ZoneMismatch; a negative one is NegativeEasting. A northing beyond the pole is
// BeyondQuadrant. On a local grid, a point 500 km or more from its meridian on the
// projection (|easting - false easting| / k0) is BeyondLocalGrid. The conversions
// outside the core go through the operations (operations.h).
PointResult gridToGeographic(Datum datum, const GridSystem &grid, double easting, double northing);

// Geographic to grid. On the national grid, a point that needs an easting offset of
// 500 km or more (so that the easting's millions would read as another zone) is
// BeyondZoneEasting, and a result beyond the pole BeyondQuadrant: PROJ computes both
// without a word. On a local grid, a point 500 km or more from its meridian is
// BeyondLocalGrid.
PointResult geographicToGrid(Datum datum, const GridSystem &grid, double lon, double lat);

// A grid point's place and the projection's factors there: its longitude and latitude (as
// gridToGeographic gives them), the meridian convergence (degrees: the bearing of grid
// north clockwise from true north, positive east of the central meridian) and the point
// scale factor (with a local grid's k0). error as gridToGeographic's.
struct GridFactors {
    PointError error = PointError::None;
    double lon = 0.0, lat = 0.0;
    double convergence = 0.0;
    double scale = 1.0;
    Zone zone;  // number 0 on a local grid
};
GridFactors gridFactors(Datum datum, const GridSystem &grid, double easting, double northing);

// first and second, in from (easting and northing, or longitude and latitude), into
// to. Both must be on one datum (DatumsDiffer otherwise: only a transformation from
// common points joins two datums). Grid to grid goes through longitude and latitude,
// so a point changes zone, or moves between the national grid and a local one.
PointResult convertPoint(const CoordinateSystem &from, const CoordinateSystem &to, double first, double second);

// The Gaussian mean radius sqrt(M N) at latitude lat (degrees) on the datum's
// ellipsoid, m.
double gaussianRadius(Datum datum, double lat);

// The scale k0 that puts the projection surface at height h (m) above the ellipsoid at
// the reference latitude lat0 (degrees): k0 = 1 + h / R0, with R0 the Gaussian mean
// radius at lat0. Lengths measured on the ground at that height then keep their size on
// the grid near the central meridian (GB 50026).
double scaleForProjectionHeight(Datum datum, double h, double lat0);

// The length deformation of a grid point at height h (m), in mm/km: the change from a
// length measured at that height to its length on the grid, (k R / (R + h) - 1) 1e6,
// with k the projection's scale at the point and R the Gaussian radius there.
double lengthDeformation(Datum datum, const PointResult &point, double h);

// The most length deformation GB 50026 allows a survey's grid, mm/km (2.5 cm/km):
// beyond it a point is noted LargeDeformation.
constexpr double deformationLimit = 25.0;

#endif
