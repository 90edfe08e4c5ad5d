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
// reads: ° ′ ″ (or 度 分 秒, as surveyors type them: 117度15分30秒) or d ' ", colons
// between the parts, and a hemisphere letter N, S, E or W
// before or after. Hemisphere letters may put the latitude first; without them the
// longitude comes first. The latitude must lie within +-90 degrees. NaN, infinities and
// numbers too large for a double are NotFinite.
LonLat parseLonLat(std::string_view first, std::string_view second);

// Reads one angle, as decimal degrees or degrees-minutes-seconds as parseLonLat does,
// without a hemisphere letter: None, NotAngle, MinutesRange or NotFinite.
PointError parseAngle(std::string_view text, double *degrees);

// How a table or a list writes its angles.
enum class AngleForm {
    Decimal,  // decimal degrees; 度分秒 with their marks are read as well
    Dms,      // 度分秒 with their marks, 117°15′30.5″; decimal degrees are read as well
    DdMmss,   // the calculator's DD.MMSS: 117.1530 for 117°15′30″
    SpacedDms,  // three numbers: 117 15 30.5
};

// Reads an angle written DD.MMSS: the whole degrees, then after the point two digits of
// minutes and the seconds, whose own decimals follow their two digits (117.153045 is
// 117°15′30.45″); digits left out are zeros (117.153 is 117°15′30″). A sign goes first.
// MinutesRange for minutes or seconds of 60 or more, NotAngle for anything else than
// such a number, NotFinite beyond any angle.
PointError parseDdMmss(std::string_view text, double *degrees);

// Reads an angle as three numbers, degrees, minutes and seconds: whole degrees (a sign
// first) and minutes, minutes and seconds under 60 (MinutesRange), seconds with decimals.
PointError parseSpacedDms(std::string_view d, std::string_view m, std::string_view s, double *degrees);

#endif
