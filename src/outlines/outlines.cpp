/*
 * Turns the text of the outlines data file into regions with shapes and bounding boxes, and
 * answers which county holds or lies nearest a point. loadOutlines reads a whole file into memory
 * and hands it to parseOutlines, which goes through it line by line: arcs fill a numbered table, a
 * region line opens a region, and the ring lines after it are put together from those arcs. An arc
 * must therefore stand before the rings that use it, and rings belong to the region opened last.
 * Failures travel as text in the result's error. CountyFinder narrows the counties by their boxes
 * first and only then measures the outlines themselves.
 */
#include "outlines.h"

#include "datafile.h"

#include "common/platform.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace outlines {

namespace {

// The file's grid: coordinates are whole 1/1024 degrees.
constexpr double units = 1024.0;
// The farthest a coordinate of the grid goes, in its units: 180 degrees, with room.
// Whole numbers are read as long long, 64 bits on both systems (a Windows long has 32).
constexpr long long maxCoordinate = 181 * 1024;
// The most rings one region may have: the shipped file's most is 459; a region of a
// million tiny rings would make every query that meets it slow.
constexpr std::size_t maxRingsPerRegion = 5000;

// Succeeds only when the number fills the whole text: "12a" stops before the "a" and fails, as do
// empty text, leading spaces, a leading plus sign and values beyond 64 bits.
bool parseInt(std::string_view text, long long *value)
{
    const char *first = text.data();
    const char *last = first + text.size();
    const auto result = std::from_chars(first, last, *value);
    return result.ec == std::errc() && result.ptr == last;
}

// from_chars also reads "inf" and "nan", so the finiteness test is needed; a NaN would slip
// through the range comparisons made on a county's centre.
bool parseDouble(std::string_view text, double *value)
{
    const char *first = text.data();
    const char *last = first + text.size();
    const auto result = std::from_chars(first, last, *value);
    return result.ec == std::errc() && result.ptr == last && std::isfinite(*value);
}

// Keeps empty parts, so the result holds at least one part even for empty text, and fields[0] can
// be read unchecked. The parts are views into text, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return parts;
        start = at + 1;
    }
}

// A point "x,y" in the file's units.
bool parsePair(std::string_view text, long long *x, long long *y)
{
    // Cuts at the first comma, so "1,2,3" fails: "2,3" is not a whole number.
    const size_t comma = text.find(',');
    return comma != std::string_view::npos && parseInt(text.substr(0, comma), x) && parseInt(text.substr(comma + 1), y);
}

}  // namespace

DegreeScale metresPerDegree(double lat)
{
    // WGS84's semi-major axis, m, and first eccentricity squared.
    constexpr double a = 6378137.0;
    constexpr double e2 = 0.00669437999014;
    const double phi = lat * M_PI / 180.0;
    // At the equator w is 1, which gives about 110574 m per degree north and 111319 m east.
    // Towards a pole the east value shrinks to almost nothing, so callers must take care when
    // dividing by it.
    const double w = std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi));
    const double meridian = a * (1 - e2) / (w * w * w);
    const double prime = a / w;
    return {meridian * M_PI / 180.0, prime * std::cos(phi) * M_PI / 180.0};
}

Outlines parseOutlines(std::string_view text)
{
    Outlines result;
    std::vector<std::vector<Point>> arcs;
    Region *region = nullptr;
    // Completes the region being built, and does nothing before the first one. It has to run once
    // all rings of a region are in: at the next region line, and after the last line of the text.
    const auto finish = [&] {
        if (!region)
            return;
        geometry::correct(&region->shape);
        // The outer rings bound the shape; their points give its box.
        double minLon = 180, minLat = 90, maxLon = -180, maxLat = -90;
        for (const Polygon &polygon : region->shape) {
            for (const Point &p : polygon.outer()) {
                minLon = std::min(minLon, p.x());
                maxLon = std::max(maxLon, p.x());
                minLat = std::min(minLat, p.y());
                maxLat = std::max(maxLat, p.y());
            }
        }
        region->bounds = Box(Point(minLon, minLat), Point(maxLon, maxLat));
    };
    std::string failure;
    // Set by the end line, so that a text cut off between two lines is not taken for a shorter but
    // valid file.
    bool ended = false;
    std::size_t rings = 0, regionRings = 0;
    const size_t lines = forEachDataLine(text, [&](size_t lineNumber, std::string_view line) {
        // Returning false stops the walk, so the first failure is the one reported.
        const auto fail = [&](const std::string &reason) {
            failure = std::to_string(lineNumber) + ": " + reason;
            return false;
        };
        const std::vector<std::string_view> fields = split(line, '\t');
        const std::string_view tag = fields[0];
        if (tag == "A") {
            if (fields.size() != 2)
                return fail("an arc needs one field");
            std::vector<Point> arc;
            long long x = 0, y = 0;
            // The first step is a position and each later one an offset from the point before:
            // "1024,2048 512,-512" gives (1, 2) and (1.5, 1.5) degrees.
            for (const std::string_view step : split(fields[1], ' ')) {
                long long dx = 0, dy = 0;
                if (!parsePair(step, &dx, &dy))
                    return fail("an arc step is not two whole numbers");
                // Each step is checked before it is added, so no sum can overflow.
                if (std::llabs(dx) > 2 * maxCoordinate || std::llabs(dy) > 2 * maxCoordinate)
                    return fail("an arc step beyond the globe");
                x = arc.empty() ? dx : x + dx;
                y = arc.empty() ? dy : y + dy;
                if (std::llabs(x) > maxCoordinate || std::llabs(y) > maxCoordinate)
                    return fail("an arc point beyond the globe");
                arc.emplace_back(double(x) / units, double(y) / units);
            }
            if (arc.size() < 2)
                return fail("an arc needs two points");
            // The place in this list, counted from 0, is the number by which rings name the arc.
            arcs.push_back(std::move(arc));
        } else if (tag == "P" || tag == "C" || tag == "K") {
            // The previous region is finished before the list grows, because emplace_back may move
            // the regions and leave the old pointer dangling.
            finish();
            std::vector<Region> &list = tag == "P" ? result.provinces : tag == "C" ? result.cities : result.counties;
            list.emplace_back();
            region = &list.back();
            regionRings = 0;
            if (tag == "K") {
                if (fields.size() != 5 || !parseDouble(fields[3], &region->lon) || !parseDouble(fields[4], &region->lat)
                    || std::fabs(region->lon) > 180 || std::fabs(region->lat) > 90)
                    return fail("a county needs admName, name and a centre point within range");
                region->admName = std::string(fields[1]);
                region->name = std::string(fields[2]);
            } else {
                if (fields.size() != 2)
                    return fail("a province or city needs one name");
                region->name = std::string(fields[1]);
                region->admName = tag == "C" ? region->name : std::string();
            }
            // split keeps empty fields, so a "P" line with nothing after its tab has the right
            // number of fields and is caught only here.
            if (region->name.empty())
                return fail("an empty name");
        } else if (tag == "E") {
            std::size_t counts[5] = {};
            if (fields.size() != 6)
                return fail("the end line needs five counts");
            for (int i = 0; i < 5; ++i) {
                long long n = 0;
                if (!parseInt(fields[size_t(i) + 1], &n) || n < 0)
                    return fail("a count is not a whole number");
                counts[i] = std::size_t(n);
            }
            // The counts stand in the order arcs, provinces, cities, counties, rings; outer rings
            // and holes both count as rings.
            if (counts[0] != arcs.size() || counts[1] != result.provinces.size() || counts[2] != result.cities.size()
                || counts[3] != result.counties.size() || counts[4] != rings)
                return fail("the file does not hold what its end line counts: it may be cut short");
            ended = true;
        } else if (ended) {
            return fail("a line after the end line");
        } else if (tag == "O" || tag == "H") {
            if (!region)
                return fail("a ring before any region");
            if (++regionRings > maxRingsPerRegion)
                return fail("a region of more than " + std::to_string(maxRingsPerRegion) + " rings");
            ++rings;
            // A hole goes to the polygon opened last, so an outer ring must come before its holes.
            if (tag == "H" && region->shape.empty())
                return fail("a hole before any polygon");
            if (fields.size() != 2)
                return fail("a ring needs one field");
            Polygon::ring_type ring;
            for (const std::string_view ref : split(fields[1], ' ')) {
                const bool backwards = !ref.empty() && ref.front() == '~';
                long long index = -1;
                // A "~" alone leaves empty text, which parseInt refuses.
                if (!parseInt(backwards ? ref.substr(1) : ref, &index) || index < 0 || size_t(index) >= arcs.size())
                    return fail("a ring names no arc of the file");
                const std::vector<Point> &arc = arcs[size_t(index)];
                // Each arc starts where the one before it ended.
                const size_t skip = ring.empty() ? 0 : 1;
                // "~" walks the arc from its end. With arc 0 = A B C and arc 1 = D C, the ring "0
                // ~1" becomes A B C D: the second C is skipped, being the shared point.
                if (backwards)
                    ring.insert(ring.end(), arc.rbegin() + long(skip), arc.rend());
                else
                    ring.insert(ring.end(), arc.begin() + long(skip), arc.end());
            }
            if (ring.size() < 3)
                return fail("a ring of fewer than three points");
            if (tag == "O") {
                region->shape.emplace_back();
                region->shape.back().outer() = std::move(ring);
            } else {
                region->shape.back().inners().push_back(std::move(ring));
            }
        } else {
            // A line without tabs is all tag, so only its first eight bytes are quoted.
            return fail("unknown line \"" + std::string(tag.substr(0, 8)) + "\"");
        }
        return true;
    });
    // The last region has no region line after it to finish it. Without a failure the walk reached
    // the end, so lines is the count of all lines.
    if (failure.empty()) {
        finish();
        if (!ended)
            failure = std::to_string(lines) + ": no end line with the counts: the file is cut short";
        else if (result.counties.empty())
            failure = std::to_string(lines) + ": the file holds no counties";
    }
    // Returns a fresh object, so regions read before the failure are not handed out.
    if (!failure.empty()) {
        Outlines failed;
        failed.error = failure;
        return failed;
    }
    return result;
}

Outlines loadOutlines(const std::string &path)
{
    Outlines failed;
    const platform::FileKind kind = platform::fileKind(path);
    if (kind == platform::FileKind::Missing) {
        failed.error = "cannot be opened";
        return failed;
    }
    if (kind == platform::FileKind::Folder) {
        failed.error = "is a folder";
        return failed;
    }
    const std::unique_ptr<std::istream> in = platform::openInputStream(path);
    if (!in) {
        failed.error = "cannot be opened";
        return failed;
    }
    std::ostringstream text;
    text << in->rdbuf();
    return parseOutlines(text.str());
}

namespace {

// Keeps the order of regions, so a number the index returns is also the position of the county.
std::vector<Box> boxesOf(const std::vector<Region> &regions)
{
    std::vector<Box> boxes;
    boxes.reserve(regions.size());
    for (const Region &r : regions)
        boxes.push_back(r.bounds);
    return boxes;
}

}  // namespace

// The boxes are taken once, here: counties added, removed or reordered later would no longer match
// the index.
CountyFinder::CountyFinder(const std::vector<Region> &counties) : counties(counties), index(boxesOf(counties)) {}

const Region *CountyFinder::containing(double lon, double lat) const
{
    const Point p(lon, lat);
    // A box can hold points outside its outline, so each hit is tested against the shape. On a
    // border shared by two counties, the one the index gives first wins.
    for (const std::size_t i : index.holding(p)) {
        if (geometry::covers(counties[i].shape, p))
            return &counties[i];
    }
    return nullptr;
}

CountyFinder::Match CountyFinder::find(double lon, double lat, double maxMetres) const
{
    Match match;
    if (const Region *county = containing(lon, lat)) {
        match.county = county;
        match.inside = true;
        return match;
    }
    // The outlines near enough, nearest box first; an outline lies no nearer than its box.
    const DegreeScale scale = metresPerDegree(lat);
    // The search box reaches 5% beyond maxMetres, so that rounding does not drop an outline just
    // within it: 1000 m at the equator becomes about 0.0095 degrees.
    const double dLat = maxMetres / scale.north * 1.05;
    // The floor of 1 m per degree keeps the division finite near the poles.
    const double dLon = maxMetres / std::max(scale.east, 1.0) * 1.05;
    const Point at(lon, lat);
    const Box around(Point(lon - dLon, lat - dLat), Point(lon + dLon, lat + dLat));
    std::vector<std::pair<double, std::size_t>> candidates;
    for (const std::size_t i : index.meeting(around))
        candidates.emplace_back(geometry::distanceAbout(counties[i].bounds, at, scale.east, scale.north), i);
    std::sort(candidates.begin(), candidates.end());
    double best = maxMetres;
    for (const auto &[boxDistance, i] : candidates) {
        // Boxes come in rising distance, so once one lies farther than the best outline, no later
        // county can win: with best at 300 m, a box at 400 m ends the search.
        if (boxDistance > best)
            break;
        const double metres = geometry::distanceAbout(counties[i].shape, at, scale.east, scale.north);
        // best starts at maxMetres, so an outline exactly that far still counts. match.inside
        // stays false for a county found this way.
        if (metres <= best) {
            best = metres;
            match.county = &counties[i];
        }
    }
    return match;
}

}  // namespace outlines
