#ifndef GKCONVERT_LISTS_GRIDLINE_H
#define GKCONVERT_LISTS_GRIDLINE_H

#include "common/geotypes.h"

#include <QString>
#include <QStringView>

#include <cstdint>

// One list line read as a grid point, and the reasons a line is rejected.

enum class IntegerError {
    None,
    NotInteger,  // empty, or not a decimal integer
    OutOfRange,  // a decimal integer beyond 64 bits
};

struct IntegerParse {
    std::int64_t value = 0;
    IntegerError error = IntegerError::NotInteger;
};

// Reads text as a decimal integer: white space around it (any Unicode white space) is
// ignored, a leading "+" or "-" is accepted, and every Unicode decimal digit counts as
// a digit (the full-width 0 to 9 among them).
IntegerParse parseInteger(QStringView text);

enum class LineError {
    None,
    Empty,            // the line is empty
    NoSpace,          // fewer than two space-separated fields
    BadX,             // the first field is not a decimal integer
    BadY,             // the second field is not a decimal integer
    XOutOfRange,      // the first field is beyond 64 bits
    YOutOfRange,      // the second field is beyond 64 bits
    NotText,          // the line's bytes are not text in the system's default encoding
    TooLong,          // the line is longer than maxLineBytes, far more than any grid point
    BeyondQuadrant,   // the northing lies beyond the meridian quadrant: no such point
    BeyondEllipsoid,  // the projection gave no point of the ellipsoid
    // Lines of two coordinates with decimals (the datum modes):
    NoSecondField,    // fewer than two fields
    DecimalComma,     // a field holds a comma: "120,5 33,2" is two fields, not four
    FirstNotNumber,   // the first field is not a decimal number
    SecondNotNumber,  // the second field is not a decimal number
    NotFinite,        // NaN, infinite, or beyond what a number can hold (1e400)
    NotAngle,         // not decimal degrees nor degrees-minutes-seconds
    MinutesRange,     // minutes or seconds of 60 or more
    Hemispheres,      // both angles given the same kind of hemisphere letter
    LatitudeRange,    // latitude beyond +-90 degrees
    LongitudeRange,   // longitude beyond +-180 degrees
    NoZone,           // an easting without zone number and no zone given
    ZoneOutside,      // a zone outside China's: 6-degree 13-23, 3-degree 25-45
};

// No grid point line comes near this many bytes, terminator excluded; longer lines are
// rejected unread, so that a line without end cannot fill the memory.
constexpr int maxLineBytes = 4096;

struct ParsedLine {
    GridPoint point;
    LineError error = LineError::None;
};

// Reads one list line: fields are separated by single spaces (U+0020), so two spaces
// in a row give an empty field; x is the first field, y the second, each read by
// parseInteger; further fields are ignored.
ParsedLine parseGridLine(QStringView line);

// A short Chinese reason for a rejected line, for messages; empty for None.
QString lineErrorText(LineError error);

#endif
