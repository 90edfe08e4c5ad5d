// The line reader of the datum modes, both directions and zone change, on any text a line can hold:
// one result line per line, a result only with two readable coordinates, and the rest
// of the line after it as it was; an ASCII line reads the same as bytes as it does as text.
#include "lists/lists.h"
#include "textio/pointtext.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    JobOptions options;
    options.datum = allDatums[data[0] % 3];
    options.direction = data[0] & 4 ? Direction::GeographicToGrid : Direction::GridToGeographic;
    options.dms = data[0] & 8;
    options.epsg = data[0] & 16;
    options.zone.fixedZone = data[0] & 32 ? 40 : 0;
    options.deformation = data[0] & 64;
    if (data[0] & 128) {
        options.localGrid = true;
        options.local = LocalGrid{120.5, 1.00001, 50000, -3000000};
        options.epsg = false;
    }
    // Zone change, where degrees out would mean nothing: onto 6-degree zones or a local grid.
    if (options.direction == Direction::GridToGeographic && options.dms) {
        options.direction = Direction::GridToGrid;
        options.target = data[0] & 64 ? localGrid({117.25, 1.0000094, 50000, -3000000}) : nationalGrid({ZoneWidth::Six, 0});
        options.epsg = options.epsg && !options.target.isLocal;
    }
    if (jobProblem(options) != JobProblem::None)
        __builtin_trap();
    const QString line = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const PointLine fields = readPointLine(line, 2, options.direction == Direction::GeographicToGrid, false, false, true);
    // An ASCII line read as bytes reads as the same line read as text.
    const std::string_view bytes(reinterpret_cast<const char *>(data + 1), size - 1);
    if (QString::fromLatin1(bytes.data(), int(bytes.size())) == line) {
        for (const int count : {2, 3}) {
            const PointLine wide = readPointLine(line, count, false, false, false, data[0] & 1);
            const auto ascii = readPointLine(bytes, count, false, false, false, data[0] & 1);
            const auto same = [](std::string_view a, QStringView b) { return QString::fromLatin1(a.data(), int(a.size())) == b; };
            if (ascii.error != wide.error)
                __builtin_trap();
            if (wide.error == PointError::None) {
                if (ascii.count != wide.count || !same(ascii.name, wide.name) || !same(ascii.rest, wide.rest)
                    || !same(ascii.afterTwo, wide.afterTwo))
                    __builtin_trap();
                for (int k = 0; k < wide.count; ++k) {
                    if (!same(ascii.written[k], wide.written[k]) || !(ascii.values[k] == wide.values[k]))
                        __builtin_trap();
                }
            }
        }
    }
    ResultCollector collector(ResultCollector::Text);
    const ListLine input{line};
    LineJob(options).convert(&input, 1, collector);
    if (collector.lineCount != 1)
        __builtin_trap();
    // A result only with two readable coordinates (or a comment, in place), and the rest
    // of the line after it as it was.
    if (collector.rejectedCount == 0) {
        const bool comment = isCommentLine(line);
        if (!comment && (fields.error != PointError::None || !collector.text.endsWith(fields.afterTwo.toString())))
            __builtin_trap();
        if (comment && collector.text != line)
            __builtin_trap();
    } else if (pointErrorText(collector.rejections[0].error).isEmpty()) {
        __builtin_trap();
    }
    return 0;
}
