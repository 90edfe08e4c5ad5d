#ifndef GKCONVERT_OUTLINES_OUTLINES_H
#define GKCONVERT_OUTLINES_OUTLINES_H

// The county, city and province outlines of China (service/data/outlines.txt, made by
// service/make-outlines.js), read once for the map page and for regeo-service, and the
// search for the county a point lies in. Coordinates are longitude and latitude in
// degrees. No Qt.

#include "geometry/shapes.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace outlines {

// Metres per degree of latitude (north) and of longitude (east) at latitude lat, on
// WGS84: the radii of curvature in the meridian and the prime vertical. The one local
// scale of a degree for the outlines, the map and their tests.
struct DegreeScale {
    double north;
    double east;
};
DegreeScale metresPerDegree(double lat);

using Point = geometry::LonLat;  // longitude, latitude
using Polygon = geometry::Polygon;
using Shape = geometry::Shape;
using Box = geometry::Box;

struct Region {
    std::string admName;  // counties: the province and the city written together
    std::string name;     // the province, the city (as admName), or the county
    double lon = 0.0;     // centre point of a county, degrees
    double lat = 0.0;
    Shape shape;
    Box bounds;
};

struct Outlines {
    std::vector<Region> provinces;
    std::vector<Region> cities;
    std::vector<Region> counties;
    std::string error;  // "LINE: reason" when reading failed; the lists are then empty
};

// Reads the text of the outlines file. Any malformed line fails with its number.
Outlines parseOutlines(std::string_view text);
// Reads the file at path; a file that cannot be read fails with the reason.
Outlines loadOutlines(const std::string &path);

// Finds the county of a point among counties, which must outlive it.
class CountyFinder
{
public:
    explicit CountyFinder(const std::vector<Region> &counties);

    struct Match {
        const Region *county = nullptr;  // nullptr: none near
        bool inside = false;             // the point lies within county's outline
    };

    // The county whose outline holds the point (on its border counts as within). Else,
    // when within maxMetres of some outline, the county whose outline lies nearest, the
    // distance measured in the plane of the point (WGS84's metres per degree of latitude
    // and of longitude there). Else none.
    Match find(double lon, double lat, double maxMetres) const;

    // The county whose outline holds the point, or nullptr.
    const Region *containing(double lon, double lat) const;

private:
    const std::vector<Region> &counties;
    geometry::BoxIndex index;  // the counties' boxes
};

}  // namespace outlines

#endif
