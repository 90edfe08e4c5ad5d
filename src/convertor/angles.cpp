#include "angles.h"

#include <GeographicLib/DMS.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// GeographicLib reads "nan", "inf" and "infinity" as numbers; here they are none.
bool namesNoNumber(std::string_view text)
{
    std::string lower(text);
    for (char &c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("nan") != std::string::npos || lower.find("inf") != std::string::npos;
}

// Whether a part after the degrees (minutes or seconds) is 60 or more: the one way a
// well-formed angle is refused, told apart from text that is no angle at all.
bool hasPartOf60(std::string_view text)
{
    static const std::string_view separators[] = {"\u00B0", "\u2032", "\u2033", "d", "'", "\"", ":", "\u2019",
                                                  "\u201D"};
    std::string rest(text);
    bool afterDegrees = false;
    std::size_t i = 0;
    while (i < rest.size()) {
        std::size_t length = 0;
        for (const std::string_view s : separators) {
            if (rest.compare(i, s.size(), s) == 0) {
                length = s.size();
                break;
            }
        }
        if (length > 0) {
            afterDegrees = true;
            i += length;
            continue;
        }
        if (afterDegrees && (std::isdigit(static_cast<unsigned char>(rest[i])) || rest[i] == '.')) {
            char *end = nullptr;
            const double part = std::strtod(rest.c_str() + i, &end);
            if (part >= 60)
                return true;
            // A point alone is no number: step over it.
            i = std::max(i + 1, std::size_t(end - rest.c_str()));
            continue;
        }
        ++i;
    }
    return false;
}

// A plain number beyond what a double holds ("1e400"), which GeographicLib refuses
// as it refuses text.
bool isHugeNumber(std::string_view text)
{
    const std::string copy(text);
    char *end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    return end != copy.c_str() && *end == '\0' && std::isinf(value);
}

// How many marks of degrees, minutes, seconds or colons text holds. An angle has at
// most three; GeographicLib 2.1 reads past its buffer on some texts of more (found by
// fuzzing: "120°25′`3.433:13:21"), so those are refused before it sees them.
int unitMarks(std::string_view text)
{
    static const std::string_view marks[] = {"\u00B0", "\u00BA", "\u2032", "\u2033", "\u2019", "\u201D", "\u2018",
                                             "\u201C", "\u00B4", "d", "D", "'", "\"", ":", "`"};
    int count = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 0;
        for (const std::string_view m : marks) {
            if (text.compare(i, m.size(), m) == 0) {
                length = m.size();
                break;
            }
        }
        count += length > 0;
        i += std::max<std::size_t>(length, 1);
    }
    return count;
}

// One angle and the kind of its hemisphere letter; false when it is no angle.
bool decodeAngle(std::string_view text, double *value, GeographicLib::DMS::flag *kind)
{
    if (unitMarks(text) > 3)
        return false;
    try {
        *value = GeographicLib::DMS::Decode(std::string(text), *kind);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

}  // namespace

LonLat parseLonLat(std::string_view first, std::string_view second)
{
    using GeographicLib::DMS;
    LonLat result;
    if (namesNoNumber(first) || namesNoNumber(second)) {
        result.error = PointError::NotFinite;
        return result;
    }
    double a = 0, b = 0;
    DMS::flag kindA = DMS::NONE, kindB = DMS::NONE;
    if (!decodeAngle(first, &a, &kindA) || !decodeAngle(second, &b, &kindB)) {
        result.error = hasPartOf60(first) || hasPartOf60(second) ? PointError::MinutesRange
                       : isHugeNumber(first) || isHugeNumber(second) ? PointError::NotFinite
                                                                     : PointError::NotAngle;
        return result;
    }
    if (!std::isfinite(a) || !std::isfinite(b)) {
        result.error = PointError::NotFinite;
        return result;
    }
    // As GeographicLib's DecodeLatLon, with the longitude first by default: letters
    // may swap the two, and both of one kind are a contradiction.
    if (kindA == DMS::LATITUDE || kindB == DMS::LONGITUDE) {
        std::swap(a, b);
        std::swap(kindA, kindB);
    }
    if ((kindA != DMS::NONE && kindA == kindB) || kindA == DMS::LATITUDE) {
        result.error = PointError::Hemispheres;
        return result;
    }
    result.lon = a;
    result.lat = b;
    if (std::fabs(b) > 90.0)
        result.error = PointError::LatitudeRange;
    return result;
}

PointError parseAngle(std::string_view text, double *degrees)
{
    using GeographicLib::DMS;
    if (namesNoNumber(text))
        return PointError::NotFinite;
    DMS::flag kind = DMS::NONE;
    if (!decodeAngle(text, degrees, &kind))
        return hasPartOf60(text) ? PointError::MinutesRange : isHugeNumber(text) ? PointError::NotFinite : PointError::NotAngle;
    if (kind != DMS::NONE)
        return PointError::NotAngle;
    return std::isfinite(*degrees) ? PointError::None : PointError::NotFinite;
}
