#ifndef GKCONVERT_GEOMETRY_GEOMETRY_H
#define GKCONVERT_GEOMETRY_GEOMETRY_H

#include <vector>

// Polygons on a plane: hulls, areas, distances and the tests inside and outside that the
// area of a transformation's common points, the fit's hull and the parcels take. The one
// place the program compiles Boost.Geometry's algorithms; the header holds plain types.
// Coordinates in any one unit (metres on a grid, or a flattened sphere's).

namespace geometry {

struct Point {
    double x = 0.0;
    double y = 0.0;
};

// A polygon's corners in order round it, the first not repeated at the end.
using Ring = std::vector<Point>;

// The convex hull of points, clockwise, without collinear corners; one or two corners
// for points that coincide or lie on a line, none for no points.
Ring convexHull(const std::vector<Point> &points);

// The longest distance between two corners: the span of a convex ring.
double longestChord(const Ring &ring);

// How far p lies from the polygon the ring bounds: 0 inside or on its edge. A ring of
// one corner is that point, of two the segment between them.
double distanceOutside(const Ring &ring, Point p);

// A ring measured against many points: distanceOutside in one pass over its edges.
class Area
{
public:
    explicit Area(Ring ring);
    double distanceOutside(Point p) const;
    const Ring &ring() const { return corners; }

private:
    Ring corners;
};

// The area the ring bounds by the shoelace formula, positive counter-clockwise and
// negative clockwise; and its perimeter.
double signedArea(const Ring &ring);
double perimeter(const Ring &ring);

// Whether no two edges of the ring meet but consecutive ones at their shared corner (a
// ring that crosses or touches itself is not simple). A ring of fewer than three corners
// is not.
bool isSimple(const Ring &ring);

}  // namespace geometry

#endif
