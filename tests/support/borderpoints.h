#ifndef GKCONVERT_TESTS_SUPPORT_BORDERPOINTS_H
#define GKCONVERT_TESTS_SUPPORT_BORDERPOINTS_H

// The answers about county outlines worked out the slow way, by looking at every
// outline, for holding the quick search to; and points close inside county borders,
// where the nearest centre point often names the neighbour.

#include "outlines/outlines.h"

#include <cstdint>
#include <vector>

namespace borderpoints {

// Every county whose outline holds the point (a point on a shared border has two).
std::vector<const outlines::Region *> containing(const std::vector<outlines::Region> &counties, double lon, double lat);

// The county whose outline lies nearest within maxMetres, in the plane of the point
// (WGS84's metres per degree there); nullptr when none. *metres gets the distance.
const outlines::Region *nearest(const std::vector<outlines::Region> &counties, double lon, double lat, double maxMetres,
                                double *metres);

struct BorderPoint {
    double lon;
    double lat;
    const outlines::Region *county;  // the only county holding the point
};

// count points, each km kilometres from a vertex of some county's outline toward the
// middle of that polygon, kept only where that county alone holds them.
std::vector<BorderPoint> insideBorders(const std::vector<outlines::Region> &counties, int count, double km,
                                       std::uint64_t seed);

}  // namespace borderpoints

#endif
