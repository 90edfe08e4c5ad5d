/*
 * Answers point queries over county outlines by a plain loop over all counties, with bounding
 * boxes only to skip needless work. insideBorders draws random candidates and uses containing to
 * keep the ones held by a single county. The results point into the caller's vector, so they are
 * valid only while it lives and is not resized.
 */
#include "borderpoints.h"

#include <cmath>
#include <random>

namespace borderpoints {

std::vector<const outlines::Region *> containing(const std::vector<outlines::Region> &counties, double lon, double lat)
{
    std::vector<const outlines::Region *> found;
    const outlines::Point p(lon, lat);
    for (const outlines::Region &county : counties) {
        // The cheap box test comes first, so the full outline is examined only for counties that
        // could hold the point.
        if (geometry::covers(county.bounds, p) && geometry::covers(county.shape, p))
            found.push_back(&county);
    }
    return found;
}

const outlines::Region *nearest(const std::vector<outlines::Region> &counties, double lon, double lat, double maxMetres,
                                double *metres)
{
    // One scale, taken at the point's latitude, serves all counties, so their distances can be
    // compared.
    const outlines::DegreeScale scale = outlines::metresPerDegree(lat);
    const outlines::Point at(lon, lat);
    const outlines::Region *best = nullptr;
    *metres = maxMetres;
    for (const outlines::Region &county : counties) {
        // No outline is nearer than its box: only the boxes near enough are looked into.
        if (geometry::distanceAbout(county.bounds, at, scale.east, scale.north) > *metres)
            continue;
        const double d = geometry::distanceAbout(county.shape, at, scale.east, scale.north);
        // *metres doubles as the shrinking search limit. With a limit of 500 and distances 300,
        // 400 and 300, the second is passed over and the third replaces the first, since equality
        // counts. If nothing is found it keeps maxMetres.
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
    // The cap ends the search when few candidates pass: for count 50 it stops after 5000 tries,
    // and fewer points may come back.
    for (int attempt = 0; int(points.size()) < count && attempt < 100 * count; ++attempt) {
        const outlines::Region &county = counties[random() % counties.size()];
        const auto &polygon = county.shape[random() % county.shape.size()];
        const auto &ring = polygon.outer();
        const outlines::Point vertex = ring[random() % ring.size()];
        const outlines::Point centre = geometry::centroid(polygon);
        const double dx = centre.x() - vertex.x(), dy = centre.y() - vertex.y();
        // Length in kilometres, at about 111 km per degree, with longitude shrunk by the cosine of
        // the latitude.
        const double length = std::hypot(dx * 111 * std::cos(vertex.y() * M_PI / 180), dy * 111);
        if (length < 3 * km)
            continue;
        // Moves the fraction km / length of the way to the centroid: with km 1 and length 10, a
        // tenth. The check above keeps it to a third at most.
        const double x = vertex.x() + dx * km / length, y = vertex.y() + dy * km / length;
        const std::vector<const outlines::Region *> holding = containing(counties, x, y);
        if (holding.size() == 1 && holding.front() == &county)  // else the step left it: a concave border
            points.push_back({x, y, &county});
    }
    return points;
}

}  // namespace borderpoints
