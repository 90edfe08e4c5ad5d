#ifndef GKCONVERT_TEXTIO_UTF8_H
#define GKCONVERT_TEXTIO_UTF8_H

#include <QByteArray>

// Whether bytes are well-formed UTF-8 throughout (no bad or overlong sequence, none cut
// off at the end). A byte-order mark counts as a character here.
bool isValidUtf8(const QByteArray &bytes);

#endif
