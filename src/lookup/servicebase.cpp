#include "lookup.h"

// Kept apart from the rest of the lookup so that a program picks its service address by
// the unit it links: the window links the build's address, the tests one they set.

QString serviceBase()
{
    return QStringLiteral(LOOKUP_SERVICE_BASE);
}
