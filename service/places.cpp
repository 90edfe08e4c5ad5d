/*
 * Turns a tab-separated table of places and a "LAT,LON" query into a JSON answer naming the
 * nearest place and its distance. Text becomes Place records and a Location through the same
 * strict number parser; PlaceFinder then tries the county outlines, if it was given some, and
 * falls back to a two-pass search of the table. The Nearest it returns points into the caller's
 * vector or the finder's own county list, so both must outlive it and stay unchanged until
 * replyJson has run. Failures of parsing travel as error strings in the results.
 */
#include "places.h"

#include "outlines/datafile.h"

#include "common/platform.h"

#include <GeographicLib/Geodesic.hpp>

#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace {

// The whole text must be one finite number: blanks or trailing characters fail. The target may
// already be overwritten when the result is false.
bool parseNumber(std::string_view text, double *value)
{
    if (text.empty())
        return false;
    const char *first = text.data();
    const char *last = first + text.size();
    // from_chars takes a minus sign but no plus, so a leading plus is stepped over; a lone "+"
    // then leaves nothing to parse and fails.
    if (*first == '+')
        ++first;
    const auto result = std::from_chars(first, last, *value);
    // from_chars also reads "inf" and "nan", which would slip through or upset the range checks of
    // the callers.
    return result.ec == std::errc() && result.ptr == last && std::isfinite(*value);
}

// Empty fields are kept, so N tabs give N + 1 fields: "a", tab, tab, "b" gives three, the middle
// one empty. The views point into line and live no longer than its text.
std::vector<std::string_view> splitTabs(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

void appendJsonString(std::string &out, std::string_view text)
{
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

}  // namespace

PlaceTable parsePlaceTable(std::string_view text)
{
    PlaceTable table;
    const size_t lines = outlines::forEachDataLine(text, [&](size_t lineNumber, std::string_view line) {
        const auto fail = [&](const std::string &reason) {
            table.places.clear();
            table.error = std::to_string(lineNumber) + ": " + reason;
            return false;
        };
        const std::vector<std::string_view> fields = splitTabs(line);
        if (fields.size() != 4)
            return fail("expected 4 tab-separated fields, found " + std::to_string(fields.size()));
        Place place{std::string(fields[0]), std::string(fields[1]), 0.0, 0.0};
        if (place.name.empty())
            return fail("empty place name");
        // The table gives longitude before latitude, the reverse of a query.
        if (!parseNumber(fields[2], &place.lon) || std::fabs(place.lon) > 180.0)
            return fail("longitude is not a number within +-180");
        if (!parseNumber(fields[3], &place.lat) || std::fabs(place.lat) > 90.0)
            return fail("latitude is not a number within +-90");
        table.places.push_back(std::move(place));
        return true;
    });
    if (table.error.empty() && table.places.empty())
        table.error = std::to_string(lines) + ": the table holds no places";
    return table;
}

PlaceTable loadPlaceTable(const std::string &path)
{
    const std::unique_ptr<std::istream> in = platform::openInputStream(path);
    if (!in) {
        PlaceTable failed;
        // No line has been read yet, so this error carries no line number.
        failed.error = "cannot be opened";
        return failed;
    }
    std::ostringstream text;
    text << in->rdbuf();
    return parsePlaceTable(text.str());
}

Location parseLocation(std::string_view value)
{
    Location location;
    // The first comma splits the value; a second stays in the longitude part and makes it fail, as
    // in "30,120,5".
    const size_t comma = value.find(',');
    if (comma == std::string_view::npos) {
        location.error = "\"l\" must be LAT,LON";
        return location;
    }
    if (!parseNumber(value.substr(0, comma), &location.lat) || !parseNumber(value.substr(comma + 1), &location.lon)) {
        location.error = "\"l\" must be two finite decimal numbers, LAT,LON";
        return location;
    }
    if (std::fabs(location.lat) > 90.0 || std::fabs(location.lon) > 180.0) {
        location.error = "latitude must lie within +-90 and longitude within +-180";
        return location;
    }
    location.ok = true;
    return location;
}

Nearest findNearest(const std::vector<Place> &places, double lat, double lon)
{
    // A flat-earth distance in degrees picks the few candidates; the geodesic decides
    // among them. Over the distances that count (up to 100 km) the flat estimate is
    // within a few per cent, so candidates within 10 % and 0.02 degrees of the best
    // estimate cannot miss the true nearest.
    constexpr double degreesToRad = M_PI / 180.0;
    // A degree of longitude shrinks with latitude: at 60 degrees it counts as half a degree of
    // latitude.
    const double lonScale = std::cos(lat * degreesToRad);
    const auto flat = [&](const Place &p) {
        double dlon = std::fabs(p.lon - lon);
        // Takes the short way across the 180 degree meridian: 179.9 and -179.9 differ by 359.8,
        // which becomes 0.2.
        if (dlon > 180.0)
            dlon = 360.0 - dlon;
        const double dx = dlon * lonScale;
        const double dy = p.lat - lat;
        return std::sqrt(dx * dx + dy * dy);
    };
    // Stays infinite for an empty table, which then leaves by the test below.
    double bestFlat = HUGE_VAL;
    for (const Place &p : places)
        bestFlat = std::min(bestFlat, flat(p));

    // 1.5 degrees is some 160 km or more: nothing there can be within 100 km.
    if (bestFlat > 1.5)
        return Nearest{};

    const GeographicLib::Geodesic &wgs84 = GeographicLib::Geodesic::WGS84();
    // A best estimate of 0.5 gives a limit of 0.57; the fixed part keeps a margin even when the
    // best estimate is 0.
    const double limit = bestFlat * 1.1 + 0.02;
    Nearest nearest;
    double best = HUGE_VAL;
    for (const Place &p : places) {
        if (flat(p) > limit)
            continue;
        double metres = 0.0;
        wgs84.Inverse(lat, lon, p.lat, p.lon, metres);
        // On equal distances the earlier place in the table stays.
        if (metres < best) {
            best = metres;
            nearest.place = &p;
        }
    }
    if (!nearest.place || best > maxDistance)
        return Nearest{};
    nearest.metres = best;
    return nearest;
}

PlaceFinder::PlaceFinder(const std::vector<Place> &places, const outlines::Outlines *outlines)
    : places(places), regions(outlines)
{
    if (!outlines)
        return;
    // One entry per county, none skipped: find() uses a county's index in the outlines as its
    // index here.
    for (const outlines::Region &county : outlines->counties)
        counties.push_back(Place{county.admName, county.name, county.lon, county.lat});
    finder = std::make_unique<outlines::CountyFinder>(outlines->counties);
}

PlaceFinder::~PlaceFinder() = default;

Nearest PlaceFinder::find(double lat, double lon) const
{
    if (finder) {
        // The outline finder takes longitude first, unlike find() itself.
        const outlines::CountyFinder::Match match = finder->find(lon, lat, maxDistance);
        if (match.county) {
            // The match points into the outlines' county array, so the pointer difference is its
            // index; the outlines must therefore stay in place while the finder is in use.
            const Place &county = counties[std::size_t(match.county - regions->counties.data())];
            Nearest nearest{&county, 0.0};
            // Measured to the centre point, so it can be above 0 for a point inside the county,
            // and maxDistance is not applied to it.
            GeographicLib::Geodesic::WGS84().Inverse(lat, lon, county.lat, county.lon, nearest.metres);
            return nearest;
        }
    }
    return findNearest(places, lat, lon);
}

std::string replyJson(const Nearest &nearest)
{
    std::string out = "{\"addrList\":[{\"admName\":";
    appendJsonString(out, nearest.place ? std::string_view(nearest.place->admName) : std::string_view());
    out += ",\"name\":";
    appendJsonString(out, nearest.place ? std::string_view(nearest.place->name) : std::string_view());
    out += ",\"distance\":";
    // Rounds halves away from zero: 1234.5 m is reported as 1235.
    out += std::to_string(nearest.place ? std::llround(nearest.metres) : 0LL);
    out += "}]}";
    return out;
}

std::string errorJson(std::string_view message)
{
    std::string out = "{\"error\":";
    // Messages may hold quotes, as those of parseLocation about "l" do, and need the escaping.
    appendJsonString(out, message);
    out += '}';
    return out;
}
