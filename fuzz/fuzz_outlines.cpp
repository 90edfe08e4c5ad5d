// The outlines file as a damaged or hostile copy would hold it: read, indexed and
// searched. A file that reads must give rings the search can walk.
#include "outlines/outlines.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const outlines::Outlines read = outlines::parseOutlines(text);
    if (!read.error.empty() && (!read.counties.empty() || !read.provinces.empty()))
        __builtin_trap();
    if (read.counties.empty())
        return 0;
    const outlines::CountyFinder finder(read.counties);
    for (const double lon : {-1.0, 0.0, 100.0, 120.4})
        for (const double lat : {0.0, 23.8, 33.2, 89.9})
            finder.find(lon, lat, 100000.0);
    return 0;
}
