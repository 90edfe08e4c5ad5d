/*
 * Runs plane geometry on plain rings and on Boost's longitude and latitude shapes. The ring
 * functions convert to Boost's types only for the hull and the test for crossings, and do the rest
 * by hand. Distances to shapes and boxes first move the figure into metres about the point asked
 * for, then measure from the origin. BoxIndex keeps its R-tree behind a pointer, so users of the
 * header never compile it.
 */
#include "geometry.h"
#include "shapes.h"

#include <boost/geometry/algorithms/append.hpp>
#include <boost/geometry/algorithms/area.hpp>
#include <boost/geometry/algorithms/centroid.hpp>
#include <boost/geometry/algorithms/correct.hpp>
#include <boost/geometry/algorithms/covered_by.hpp>
#include <boost/geometry/algorithms/distance.hpp>
#include <boost/geometry/algorithms/simplify.hpp>
#include <boost/geometry/algorithms/transform.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/geometry/algorithms/convex_hull.hpp>
#include <boost/geometry/algorithms/is_simple.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/multi_point.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <boost/geometry/strategies/strategies.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace geometry {

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint>;

BPoint toBoost(Point p)
{
    return BPoint(p.x, p.y);
}

}  // namespace

Ring convexHull(const std::vector<Point> &points)
{
    bg::model::multi_point<BPoint> cloud;
    for (const Point &p : points)
        bg::append(cloud, toBoost(p));
    BPolygon hull;
    if (!points.empty())
        bg::convex_hull(cloud, hull);
    const auto &outer = hull.outer();
    Ring ring;
    // Boost's outer ring ends by repeating its first corner, which a Ring must not, so the last
    // one is left off: a square comes as five points and gives four corners.
    for (std::size_t k = 0; k + (outer.size() > 1 ? 1 : 0) < outer.size(); ++k)
        ring.push_back(Point{outer[k].x(), outer[k].y()});
    // A hull of coincident points repeats the one corner.
    if (ring.size() == 2 && ring[0].x == ring[1].x && ring[0].y == ring[1].y)
        ring.pop_back();
    return ring;
}

double longestChord(const Ring &ring)
{
    double span = 0.0;
    // Compares each pair once, so the cost grows with the square of the corners; fewer than two
    // corners give 0.
    for (std::size_t a = 0; a < ring.size(); ++a)
        for (std::size_t b = a + 1; b < ring.size(); ++b)
            span = std::max(span, std::hypot(ring[a].x - ring[b].x, ring[a].y - ring[b].y));
    return span;
}

double distanceOutside(const Ring &ring, Point p)
{
    // Copies the ring on each call; for many points, build one Area and ask it instead.
    return Area(ring).distanceOutside(p);
}

Area::Area(Ring ring) : corners(std::move(ring)) {}

double Area::distanceOutside(Point p) const
{
    const std::size_t n = corners.size();
    // A ring without corners sets no limit: every point counts as inside.
    if (n == 0)
        return 0.0;
    // The nearest edge by its squared distance, the square root taken once; inside by
    // the crossings of a ray towards +x (a point on an edge is at distance 0).
    double nearest = HUGE_VAL;
    bool inside = false;
    // Two corners make one segment, not an edge there and another back; one corner has no edge and
    // is measured directly below.
    const std::size_t edges = n < 3 ? n - 1 : n;
    if (edges == 0)
        nearest = (p.x - corners[0].x) * (p.x - corners[0].x) + (p.y - corners[0].y) * (p.y - corners[0].y);
    for (std::size_t i = 0; i < edges; ++i) {
        const Point &a = corners[i], &b = corners[(i + 1) % n];
        const double ex = b.x - a.x, ey = b.y - a.y;
        const double px = p.x - a.x, py = p.y - a.y;
        const double length2 = ex * ex + ey * ey;
        // The foot of the perpendicular as a fraction of the edge, held to its ends. For a = (0,
        // 0), b = (4, 0), p = (6, 3) it is 24 / 16 = 1.5, held to 1, so the squared distance is 4
        // + 9 = 13. Repeated corners give an edge of length 0, for which a is the nearest point
        // and nothing is divided.
        const double along = length2 > 0 ? std::clamp((px * ex + py * ey) / length2, 0.0, 1.0) : 0.0;
        const double dx = px - along * ex, dy = py - along * ey;
        nearest = std::min(nearest, dx * dx + dy * dy);
        // Using > for both ends counts a corner level with p once for an edge passing through it,
        // not twice. A horizontal edge fails this test, so ey is never 0 in the division.
        if (n >= 3 && (a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * ex / ey)
            inside = !inside;
    }
    return inside ? 0.0 : std::sqrt(nearest);
}

double signedArea(const Ring &ring)
{
    // Shoelace about the first corner, which keeps the digits of large grid coordinates.
    double twice = 0.0;
    // Sums the triangles fanned out from corner 0. The unit square from (0, 0) counter-clockwise
    // gives 1 + 1 = 2, halved to 1; fewer than three corners give 0.
    for (std::size_t k = 1; k + 1 < ring.size(); ++k) {
        const double ax = ring[k].x - ring[0].x, ay = ring[k].y - ring[0].y;
        const double bx = ring[k + 1].x - ring[0].x, by = ring[k + 1].y - ring[0].y;
        twice += ax * by - bx * ay;
    }
    return twice / 2.0;
}

double perimeter(const Ring &ring)
{
    double length = 0.0;
    // The last edge leads back to the first corner, so a ring of two corners counts its segment
    // twice.
    for (std::size_t k = 0; k < ring.size() && ring.size() > 1; ++k) {
        const Point &a = ring[k], &b = ring[(k + 1) % ring.size()];
        length += std::hypot(b.x - a.x, b.y - a.y);
    }
    return length;
}

bool isSimple(const Ring &ring)
{
    if (ring.size() < 3)
        return false;
    bg::model::linestring<BPoint> closed;
    for (const Point &p : ring)
        bg::append(closed, toBoost(p));
    // Without the return to the first corner the closing edge would go untested; Boost lets a
    // line's two ends meet and still calls it simple.
    bg::append(closed, toBoost(ring.front()));
    return bg::is_simple(closed);
}

}  // namespace geometry

namespace geometry {

namespace {

// Longitude and latitude to metres in the plane of a point: its tangent plane, nearly.
struct AboutPoint {
    // east and north are metres per degree: with east = 85000, a point 0.01 degrees east of lon0
    // lands at x = 850.
    double lon0, lat0, east, north;
    template <typename P1, typename P2>
    bool apply(const P1 &p, P2 &q) const
    {
        bg::set<0>(q, (bg::get<0>(p) - lon0) * east);
        bg::set<1>(q, (bg::get<1>(p) - lat0) * north);
        return true;
    }
};

}  // namespace

void correct(Shape *shape)
{
    bg::correct(*shape);
}

bool covers(const Shape &shape, LonLat p)
{
    return bg::covered_by(p, shape);
}

bool covers(const Box &box, LonLat p)
{
    return bg::covered_by(p, box);
}

double distanceAbout(const Shape &shape, LonLat at, double east, double north)
{
    bg::model::multi_polygon<bg::model::polygon<BPoint>> local;
    bg::transform(shape, local, AboutPoint{at.x(), at.y(), east, north});
    // The point asked for is now the origin; the distance is 0 when the figure contains it.
    return bg::distance(BPoint(0, 0), local);
}

double distanceAbout(const Box &box, LonLat at, double east, double north)
{
    bg::model::box<BPoint> local;
    bg::transform(box, local, AboutPoint{at.x(), at.y(), east, north});
    return bg::distance(BPoint(0, 0), local);
}

double area(const Polygon &polygon)
{
    // Boost signs the area by the ring's direction; the size alone holds for either.
    return std::fabs(bg::area(polygon));
}

LonLat centroid(const Polygon &polygon)
{
    LonLat centre(0, 0);
    bg::centroid(polygon, centre);
    return centre;
}

Shape simplified(const Shape &shape, double tolerance)
{
    Shape out;
    bg::simplify(shape, out, tolerance);
    return out;
}

// Defined here so that shapes.h needs only the name.
struct BoxIndex::Tree {
    bg::index::rtree<std::pair<Box, std::size_t>, bg::index::rstar<16>> boxes;
};

BoxIndex::BoxIndex(const std::vector<Box> &boxes) : tree(std::make_unique<Tree>())
{
    std::vector<std::pair<Box, std::size_t>> entries;
    entries.reserve(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i)
        entries.emplace_back(boxes[i], i);
    // The range constructor packs the tree in one go; each entry carries its box's position in the
    // vector given.
    tree->boxes = decltype(tree->boxes)(entries.begin(), entries.end());
}

// Must stay here, where Tree is complete, for unique_ptr to delete it.
BoxIndex::~BoxIndex() = default;

std::vector<std::size_t> BoxIndex::holding(LonLat p) const
{
    std::vector<std::size_t> found;
    // Indices come in the tree's order, not ascending.
    for (auto it = tree->boxes.qbegin(bg::index::intersects(p)); it != tree->boxes.qend(); ++it)
        found.push_back(it->second);
    return found;
}

std::vector<std::size_t> BoxIndex::meeting(const Box &box) const
{
    std::vector<std::size_t> found;
    for (auto it = tree->boxes.qbegin(bg::index::intersects(box)); it != tree->boxes.qend(); ++it)
        found.push_back(it->second);
    return found;
}

}  // namespace geometry
