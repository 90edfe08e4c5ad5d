// The service's parsing of "l" values and of places tables.
#include "places.h"

#include <cmath>
#include <cstdint>

// Runs both parsers on the same bytes and traps when an accepted latitude is not finite or either
// coordinate is out of range.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const Location location = parseLocation(text);
    if (location.ok && (!std::isfinite(location.lat) || std::fabs(location.lat) > 90 || std::fabs(location.lon) > 180))
        __builtin_trap();
    const PlaceTable table = parsePlaceTable(text);
    // The reply is discarded; the call only exercises search and formatting.
    if (!table.places.empty() && location.ok)
        replyJson(findNearest(table.places, location.lat, location.lon));
    return 0;
}
