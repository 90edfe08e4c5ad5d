#ifndef GKCONVERT_CALCS_SURVEYCALC_H
#define GKCONVERT_CALCS_SURVEYCALC_H

#include "convertor/gausskruger.h"
#include "geometry/mapsheet.h"

#include <array>
#include <string>
#include <vector>

// The survey calculations a surveyor reaches for after a conversion, on grid coordinates
// of a datum's national grid or a local grid: a parcel's area on the plane and on the
// ellipsoid, the inverse problem between two points, and the map sheet of a point. The
// command line (--area, --inverse, --sheet) and the 测量计算 page call these; the
// polygons and the ellipsoid's figures are the geometry unit's.

// 1 亩 = 10000/15 m² (the mu of China's land surveys); 1 公顷 = 10000 m².
constexpr double squareMetresPerMu = 10000.0 / 15.0;
constexpr double squareMetresPerHectare = 10000.0;
// The step a parcel's edges are cut into before they are carried to the ellipsoid, m:
// the edges are straight on the map, and the region they bound on the ellipsoid is
// measured along them.
constexpr double parcelDensifyStep = 5.0;

struct ParcelVertex {
    std::string name;
    double easting = 0.0;   // m, as the datum modes read it (zoned, or on the local grid)
    double northing = 0.0;
};

struct Parcel {
    std::string name;
    std::vector<ParcelVertex> vertices;  // in order round it, the first not repeated
};

struct ParcelArea {
    PointError error = PointError::None;  // the parcel's problem, or a vertex's (badVertex)
    int badVertex = -1;
    int vertices = 0;
    double planeArea = 0.0;            // m², on the grid (the shoelace), positive either way round
    double planePerimeter = 0.0;       // m
    double ellipsoidalArea = 0.0;      // m², of the region the plane polygon bounds
    double ellipsoidalPerimeter = 0.0;
    double mu = 0.0;                   // the ellipsoidal area in 亩
    double hectares = 0.0;             // and in 公顷
};

// A parcel's figures. Refused: fewer than three vertices (ParcelTooFewVertices), a
// vertex equal to the one before it (ParcelRepeatedVertex, the last and the first
// counting as neighbours), a boundary that crosses or touches itself
// (ParcelCrossesItself), a vertex the grid does not take (its error, badVertex), or
// vertices in different zones (DifferentZones). The ellipsoidal figures are those of the
// region the plane polygon bounds: its edges cut every parcelDensifyStep metres,
// inverse-projected, and measured as a geodesic polygon (GeographicLib). 亩 and 公顷 are of
// the ellipsoidal area, the area land surveys report.
ParcelArea parcelArea(const Parcel &parcel, Datum datum, const GridSystem &grid);
// The parcel's vertices as longitude and latitude (degrees), for a map; a vertex that is
// no point of the grid is left out.
std::vector<std::array<double, 2>> parcelOutline(const Parcel &parcel, Datum datum, const GridSystem &grid);

struct InverseProblem {
    PointError error = PointError::None;
    double gridDistance = 0.0;      // m, on the grid
    double gridBearing = 0.0;       // degrees clockwise from grid north, 0 to 360
    double geodesicDistance = 0.0;  // m, on the ellipsoid
    double azimuth = 0.0;           // the geodesic's at A, degrees clockwise from north, 0 to 360
    double convergence = 0.0;       // at A, degrees, positive east of the central meridian
    double scaleFactor = 1.0;       // at A
};

// The inverse problem (坐标反算) from A to B, both on one zone or grid (DifferentZones
// otherwise; a point the grid does not take gives its error). The azimuth is the
// bearing plus the convergence plus the arc-to-chord correction.
InverseProblem inverseProblem(Datum datum, const GridSystem &grid, double eastingA, double northingA, double eastingB,
                              double northingB);

struct SheetOfPoint {
    PointError error = PointError::None;  // LatitudeRange or LongitudeRange for a point no sheet holds
    geometry::MapSheet sheet;
    double area = 0.0;  // the sheet's theoretical area on the datum's ellipsoid, m²
};

// The map sheet at scale (geometry::sheetScales) that a point lies in, and its area on
// the datum's ellipsoid.
SheetOfPoint sheetOfPoint(Datum datum, double lon, double lat, int scale);

#endif
