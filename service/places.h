#ifndef GKCONVERT_SERVICE_PLACES_H
#define GKCONVERT_SERVICE_PLACES_H

// The nearest-place lookup behind regeo-service: a table of named places, the parsing
// of a query's "l" value, the search and the JSON reply. No HTTP here.

#include "outlines/outlines.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct Place {
    std::string admName;  // province and city, written together
    std::string name;     // the place itself
    double lon = 0.0;
    double lat = 0.0;
};

struct PlaceTable {
    std::vector<Place> places;
    std::string error;  // "LINE: reason" when loading failed; places is then empty
};

// Reads a table of lines "admName TAB name TAB lon TAB lat"; lines starting with "#"
// and empty lines are skipped. Any malformed line, or a table without places, fails
// with the line number and the reason.
PlaceTable parsePlaceTable(std::string_view text);
PlaceTable loadPlaceTable(const std::string &path);

struct Location {
    bool ok = false;
    double lat = 0.0;
    double lon = 0.0;
    std::string error;  // why the value was refused
};

// Reads "LAT,LON": two finite decimal numbers and nothing else, the latitude within
// +-90 and the longitude within +-180.
Location parseLocation(std::string_view value);

struct Nearest {
    const Place *place = nullptr;  // nullptr when none lies within maxDistance
    double metres = 0.0;           // geodesic distance on WGS84
};

// No place farther than this counts as near, m.
constexpr double maxDistance = 100000.0;

// The place nearest to (lat, lon) by geodesic distance on the WGS84 ellipsoid.
Nearest findNearest(const std::vector<Place> &places, double lat, double lon);

// The service's answer: the county whose outline holds the point; else, within
// maxDistance of some outline, the county whose outline lies nearest (a point off the
// coast, say); else the place of places nearest within maxDistance, as findNearest. The
// distance is always the geodesic one on WGS84 to the county's or the place's centre
// point. Without outlines, findNearest alone.
class PlaceFinder
{
public:
    PlaceFinder(const std::vector<Place> &places, const outlines::Outlines *outlines);
    ~PlaceFinder();
    Nearest find(double lat, double lon) const;

private:
    const std::vector<Place> &places;
    std::vector<Place> counties;  // the outlines' counties, in their order
    const outlines::Outlines *regions;
    std::unique_ptr<outlines::CountyFinder> finder;
};

// The reply body: {"addrList":[{"admName":..,"name":..,"distance":N}]} with the distance
// in whole metres, or empty names and distance 0 when no place is near.
std::string replyJson(const Nearest &nearest);

// A short JSON error body: {"error":message}.
std::string errorJson(std::string_view message);

#endif
