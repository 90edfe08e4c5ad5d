#include "angles.h"

#include <GeographicLib/DMS.hpp>

#include <cctype>
#include <cmath>

std::string formatDms(double degrees, int secondDecimals)
{
    // GeographicLib writes d ' " and carries the rounding through the parts.
    const std::string ascii = GeographicLib::DMS::Encode(degrees, GeographicLib::DMS::SECOND, unsigned(secondDecimals));
    std::string out;
    out.reserve(ascii.size() + 6);
    for (const char c : ascii) {
        if (c == 'd')
            out += "\u00B0";
        else if (c == '\'')
            out += "\u2032";
        else if (c == '"')
            out += "\u2033";
        else
            out += c;
    }
    return out;
}

namespace {

// GeographicLib reads "nan", "inf" and "infinity" as numbers; here they are none.
bool namesNoNumber(std::string_view text)
{
    std::string lower(text);
    for (char &c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("nan") != std::string::npos || lower.find("inf") != std::string::npos;
}

}  // namespace

LonLat parseLonLat(std::string_view first, std::string_view second)
{
    LonLat result;
    if (namesNoNumber(first) || namesNoNumber(second)) {
        result.error = AngleError::NotFinite;
        return result;
    }
    try {
        GeographicLib::DMS::DecodeLatLon(std::string(first), std::string(second), result.lat, result.lon, true);
    } catch (const std::exception &e) {
        result.detail = e.what();
        if (result.detail.find("not in range [0, 60)") != std::string::npos)
            result.error = AngleError::MinutesRange;
        else if (result.detail.find("Latitude") != std::string::npos && result.detail.find("not in") != std::string::npos)
            result.error = AngleError::LatitudeRange;
        else if (result.detail.find("same hemisphere") != std::string::npos
                 || result.detail.find("Both") != std::string::npos)
            result.error = AngleError::Hemisphere;
        else
            result.error = AngleError::NotAngle;
        return result;
    }
    if (!std::isfinite(result.lat) || !std::isfinite(result.lon))
        result.error = AngleError::NotFinite;
    return result;
}
