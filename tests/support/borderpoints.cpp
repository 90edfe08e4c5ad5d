/*
 * Answers outline questions by plain search over the counties, and makes random test points just
 * inside borders. containing works in degrees, while nearest first projects outlines with Plane so
 * that distances come out in metres. insideBorders uses containing to check its candidates. The
 * county pointers returned point into the caller's vector, which must outlive them unchanged.
 */
#include "borderpoints.h"

#include <boost/geometry.hpp>

#include <cmath>
#include <random>

namespace bg = boost::geometry;

namespace borderpoints {

namespace {

using LocalPoint = bg::model::d2::point_xy<double>;

// Degrees about a point to metres east and north of it.
struct Plane {
    double lon0, lat0, north, east;
    Plane(double lon, double lat)
        : lon0(lon), lat0(lat), north(outlines::metresPerDegree(lat).north), east(outlines::metresPerDegree(lat).east)
    {
    }
    // Has the form Boost.Geometry expects of a transform strategy; true reports that the point was
    // converted.
    template<typename P1, typename P2>
    bool apply(const P1 &p, P2 &q) const
    {
        bg::set<0>(q, (bg::get<0>(p) - lon0) * east);
        bg::set<1>(q, (bg::get<1>(p) - lat0) * north);
        return true;
    }
};

}  // namespace

std::vector<const outlines::Region *> containing(const std::vector<outlines::Region> &counties, double lon, double lat)
{
    std::vector<const outlines::Region *> found;
    const outlines::Point p(lon, lat);
    for (const outlines::Region &county : counties) {
        // The cheap box test spares most outlines the full one. covered_by counts the border as
        // inside, where within would not.
        if (bg::covered_by(p, county.bounds) && bg::covered_by(p, county.shape))
            found.push_back(&county);
    }
    return found;
}

const outlines::Region *nearest(const std::vector<outlines::Region> &counties, double lon, double lat, double maxMetres,
                                double *metres)
{
    const Plane plane(lon, lat);
    const LocalPoint origin(0, 0);
    const outlines::Region *best = nullptr;
    *metres = maxMetres;
    for (const outlines::Region &county : counties) {
        // No outline is nearer than its box: only the boxes near enough are looked into.
        bg::model::box<LocalPoint> box;
        bg::transform(county.bounds, box, plane);
        // *metres doubles as the search bound: it starts at maxMetres and shrinks with each better
        // county, so later boxes are skipped sooner.
        if (bg::distance(origin, box) > *metres)
            continue;
        bg::model::multi_polygon<bg::model::polygon<LocalPoint>> local;
        bg::transform(county.shape, local, plane);
        const double d = bg::distance(origin, local);
        // A distance of exactly maxMetres still counts, and on a tie the later county wins.
        if (d <= *metres) {
            *metres = d;
            best = &county;
        }
    }
    return best;
}

std::vector<BorderPoint> insideBorders(const std::vector<outlines::Region> &counties, int count, double km,
                                       std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    std::vector<BorderPoint> points;
    // The cap on attempts ends the loop when few vertices qualify, so fewer than count points may
    // come back.
    for (int attempt = 0; int(points.size()) < count && attempt < 100 * count; ++attempt) {
        const outlines::Region &county = counties[random() % counties.size()];
        const auto &polygon = county.shape[random() % county.shape.size()];
        const auto &ring = polygon.outer();
        const outlines::Point vertex = ring[random() % ring.size()];
        outlines::Point centre(0, 0);
        bg::centroid(polygon, centre);
        const double dx = centre.x() - vertex.x(), dy = centre.y() - vertex.y();
        const double length = std::hypot(dx * 111 * std::cos(vertex.y() * M_PI / 180), dy * 111);
        // Also drops a zero length before the division below.
        if (length < 3 * km)
            continue;
        // Moves km along the line to the centroid: with the centroid 0.1 degrees due north, length
        // is 11.1, and a km of 1 shifts the latitude by about 0.009 degrees.
        const double x = vertex.x() + dx * km / length, y = vertex.y() + dy * km / length;
        const std::vector<const outlines::Region *> holding = containing(counties, x, y);
        if (holding.size() == 1 && holding.front() == &county)  // else the step left it: a concave border
            points.push_back({x, y, &county});
    }
    return points;
}

}  // namespace borderpoints
