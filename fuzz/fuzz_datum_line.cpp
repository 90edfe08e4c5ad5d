// The line reader of the datum modes, both directions and zone change, on any text a line can hold:
// one result line per line, a result only with two readable coordinates, and the rest
// of the line after it as it was.
#include "lists/lists.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    DatumLineOptions options;
    options.datum = allDatums[data[0] % 3];
    options.forward = data[0] & 4;
    options.dms = data[0] & 8;
    options.epsg = data[0] & 16;
    options.grid.zone.fixedZone = data[0] & 32 ? 40 : 0;
    options.deformation = data[0] & 64;
    if (data[0] & 128)
        options.grid = localGrid({120.5, 1.00001, 50000, -3000000});
    // Zone change, where degrees out would mean nothing: onto 6-degree zones or a local grid.
    if (!options.forward && options.dms) {
        options.regrid = true;
        options.toGrid = data[0] & 64 ? localGrid({117.25, 1.0000094, 50000, -3000000}) : nationalGrid({ZoneWidth::Six, 0});
    }
    const QString line = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const CoordinateFields fields = splitCoordinateLine(line);
    ResultCollector collector(ResultCollector::Text);
    const ListLine input{line};
    convertDatumLines(&input, 1, options, collector);
    if (collector.lineCount != 1)
        __builtin_trap();
    if (collector.rejectedCount == 0) {
        if (fields.error != PointError::None || !collector.text.endsWith(fields.rest.toString()))
            __builtin_trap();
    } else if (pointErrorText(collector.rejections[0].error).isEmpty()) {
        __builtin_trap();
    }
    return 0;
}
