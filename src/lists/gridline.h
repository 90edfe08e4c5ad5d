#ifndef GKCONVERT_LISTS_GRIDLINE_H
#define GKCONVERT_LISTS_GRIDLINE_H

#include "common/geotypes.h"
#include "common/pointerror.h"
#include "textio/pointtext.h"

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

// No grid point line comes near this many bytes, terminator excluded; longer lines are
// rejected unread, so that a line without end cannot fill the memory.
constexpr int maxLineBytes = maxListLineBytes;

struct ParsedLine {
    GridPoint point;
    PointError error = PointError::None;
};

// Reads one list line: fields are separated by single spaces (U+0020), so two spaces
// in a row give an empty field; x is the first field, y the second, each read by
// parseInteger; further fields are ignored.
ParsedLine parseGridLine(QStringView line);


#endif
