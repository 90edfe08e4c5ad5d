#ifndef GKCONVERT_CONVERTOR_ANGLES_H
#define GKCONVERT_CONVERTOR_ANGLES_H

#include <string>
#include <string_view>

// Angles as text: decimal degrees and degrees-minutes-seconds (度分秒), through
// GeographicLib's DMS. Text is UTF-8.

// The angle in degrees, minutes and seconds, for example 120°25′13.4061″ (U+00B0,
// U+2032, U+2033), with secondDecimals decimals of a second (4 is about 3 mm on the
// ground). The rounding is of the whole angle, so seconds that round up to 60 carry
// into the minutes, and minutes into the degrees. A negative angle starts with "-".
std::string formatDms(double degrees, int secondDecimals = 4);

enum class AngleError {
    None,
    NotAngle,      // neither a decimal number nor degrees-minutes-seconds
    MinutesRange,  // minutes or seconds of 60 or more
    NotFinite,     // NaN, infinite, or too large for a number
    Hemisphere,    // both angles given the same kind of hemisphere letter
    LatitudeRange, // beyond +-90 degrees
};

struct LonLat {
    AngleError error = AngleError::None;
    double lon = 0.0;
    double lat = 0.0;
    std::string detail;  // GeographicLib's own words, when it refused the text
};

// Reads a longitude and a latitude, each as decimal degrees or in any form GeographicLib
// reads: ° ′ ″ or d ' ", colons between the parts, and a hemisphere letter N, S, E or W
// before or after. Hemisphere letters may put the latitude first; without them the
// longitude comes first. The latitude must lie within +-90 degrees.
LonLat parseLonLat(std::string_view first, std::string_view second);

#endif
