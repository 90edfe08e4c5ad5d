#ifndef GKCONVERT_TEXTIO_POINTTEXT_H
#define GKCONVERT_TEXTIO_POINTTEXT_H

#include "common/pointerror.h"

#include <QString>

// The longest list line, in bytes, terminator excluded: no coordinate line comes near
// it (its reason names it).
constexpr int maxListLineBytes = 4096;

// A short Chinese reason why a point was not converted, for messages, tooltips and
// notes; empty for None.
QString pointErrorText(PointError error);

#endif
