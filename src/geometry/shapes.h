#ifndef GKCONVERT_GEOMETRY_SHAPES_H
#define GKCONVERT_GEOMETRY_SHAPES_H

// Shapes of longitude and latitude (outlines of regions) in Boost.Geometry's models, and
// what is asked of them: whether a point lies within, how far it lies from one, their
// areas, middles and simplified forms, and an index of their boxes. The models are plain
// containers; every algorithm is compiled in geometry.cpp alone.

#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <cstddef>
#include <memory>
#include <vector>

namespace geometry {

using LonLat = boost::geometry::model::d2::point_xy<double>;  // longitude, latitude, degrees
using Polygon = boost::geometry::model::polygon<LonLat>;       // clockwise outer ring, holes
using Shape = boost::geometry::model::multi_polygon<Polygon>;
using Box = boost::geometry::model::box<LonLat>;

// The rings closed and turned as the models take them (clockwise outer rings).
void correct(Shape *shape);
// Whether p lies within the shape or on its border.
bool covers(const Shape &shape, LonLat p);
bool covers(const Box &box, LonLat p);
// The distance from at to the shape (or the box) in the plane of at: metres at east
// and north metres per degree of longitude and of latitude there.
double distanceAbout(const Shape &shape, LonLat at, double east, double north);
double distanceAbout(const Box &box, LonLat at, double east, double north);
// A polygon's area in square degrees (positive), and its centroid.
double area(const Polygon &polygon);
LonLat centroid(const Polygon &polygon);
// The shape with its rings simplified to within tolerance degrees (Douglas-Peucker).
Shape simplified(const Shape &shape, double tolerance);

// Boxes in an R-tree, packed in one go: which of them hold a point or meet a box.
class BoxIndex
{
public:
    explicit BoxIndex(const std::vector<Box> &boxes);
    ~BoxIndex();
    BoxIndex(const BoxIndex &) = delete;
    BoxIndex &operator=(const BoxIndex &) = delete;
    // The indices into the boxes given of those that hold p (their borders included),
    // or that meet box.
    std::vector<std::size_t> holding(LonLat p) const;
    std::vector<std::size_t> meeting(const Box &box) const;

private:
    struct Tree;
    std::unique_ptr<Tree> tree;
};

}  // namespace geometry

#endif
