// The lookup's reading of a reply body, whatever the service sends.
#include "lookup/lookup.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const LookupResult result = parsePlaceReply(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    if (lookupStatusText(result).isEmpty())
        __builtin_trap();
    return 0;
}
