// parseGridLine and the conversion behind it, on any text a list line can hold.
#include "lists/lists.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString line = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const ParsedLine parsed = parseGridLine(line);
    if (parsed.error == PointError::None) {
        // A line that parses must convert and format without fault, or be no point of
        // the ellipsoid.
        const BatchResult batch = convertListLines(QStringList{line});
        if (batch.results.size() != 1)
            __builtin_trap();
        if (!batch.rejected.isEmpty() && batch.rejected[0].error != PointError::BeyondQuadrant
            && batch.rejected[0].error != PointError::BeyondEllipsoid)
            __builtin_trap();
    } else if (pointErrorText(parsed.error).isEmpty()) {
        __builtin_trap();
    }
    parseInteger(line);
    return 0;
}
