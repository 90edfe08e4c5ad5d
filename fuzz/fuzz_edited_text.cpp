// normaliseEditedText on any text the list box can hold: one line per LF-separated
// piece, always.
#include "lists/lists.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const QStringList lines = normaliseEditedText(text);
    if (lines.size() != text.count(QLatin1Char('\n')) + 1)
        __builtin_trap();
    convertListLines(lines);
    return 0;
}
