#ifndef GKCONVERT_GEOMETRY_GEODESY_H
#define GKCONVERT_GEOMETRY_GEODESY_H

#include "geometry.h"

// Figures on an ellipsoid, through GeographicLib: a region's area and perimeter, the
// geodesic between two points, and the area of a quadrangle between two parallels and two
// meridians (a map sheet's). Points are longitude and latitude in degrees (x and y).

namespace geometry {

struct Spheroid {
    double a = 0.0;  // semi-major axis, m
    double f = 0.0;  // flattening
};

// The ring with each edge cut into pieces of at most step (in the ring's units, more when
// an edge would take more than maxPiecesPerEdge), the corners kept: so that a boundary
// straight on a map, carried to the ellipsoid point by point, stays that boundary.
constexpr int maxPiecesPerEdge = 10000;
Ring densified(const Ring &ring, double step);

// The region a ring of longitudes and latitudes bounds, its consecutive points joined by
// geodesics: its area (positive whichever way round) and its perimeter, m² and m.
struct EllipsoidalFigures {
    double area = 0.0;
    double perimeter = 0.0;
};
EllipsoidalFigures geodesicPolygon(const Ring &lonLat, Spheroid e);

// The geodesic from a to b: its length, m, and its azimuths at both ends, degrees
// clockwise from north, 0 to 360.
struct GeodesicInverse {
    double distance = 0.0;
    double azimuthAtA = 0.0;
    double azimuthAtB = 0.0;
};
GeodesicInverse geodesicInverse(Point a, Point b, Spheroid e);

// The area between the parallels south and north and the meridians west and east
// (degrees), m²: the closed form of an ellipsoidal zone, b² Δλ [F(φ₂) − F(φ₁)] with
// F(φ) = sin φ / (2 (1 − e² sin² φ)) + atanh(e sin φ) / (2e).
double quadrangleArea(double west, double south, double east, double north, Spheroid e);

}  // namespace geometry

#endif
