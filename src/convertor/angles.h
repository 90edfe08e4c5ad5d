#ifndef GKCONVERT_CONVERTOR_ANGLES_H
#define GKCONVERT_CONVERTOR_ANGLES_H

#include "common/pointerror.h"

#include <string_view>

// Angles read from text: decimal degrees and degrees-minutes-seconds (度分秒), through
// GeographicLib's DMS. Text is UTF-8. Angles are written by common/numbertext.h.

struct LonLat {
    PointError error = PointError::None;  // None, NotAngle, MinutesRange, NotFinite, Hemispheres or LatitudeRange
    double lon = 0.0;
    double lat = 0.0;
};

// Reads a longitude and a latitude, each as decimal degrees or in any form GeographicLib
// reads: ° ′ ″ or d ' ", colons between the parts, and a hemisphere letter N, S, E or W
// before or after. Hemisphere letters may put the latitude first; without them the
// longitude comes first. The latitude must lie within +-90 degrees. NaN, infinities and
// numbers too large for a double are NotFinite.
LonLat parseLonLat(std::string_view first, std::string_view second);

// Reads one angle, as decimal degrees or degrees-minutes-seconds as parseLonLat does,
// without a hemisphere letter: None, NotAngle, MinutesRange or NotFinite.
PointError parseAngle(std::string_view text, double *degrees);

#endif
