#include "datum.h"

namespace {

struct DatumFacts {
    Ellipsoid ellipsoid;
    const char *name;
    const char *key;
    int geographicEpsg;
};

// Ellipsoids as EPSG gives them (7024 Krassowsky 1940, 7049 IAG 1975, 1024 CGCS2000).
const DatumFacts facts[] = {
    {{6378245.0, 298.3}, "北京1954", "beijing1954", 4214},
    {{6378140.0, 298.257}, "西安1980", "xian1980", 4610},
    {{6378137.0, 298.257222101}, "CGCS2000", "cgcs2000", 4490},
};

const DatumFacts &of(Datum datum)
{
    return facts[static_cast<int>(datum)];
}

}  // namespace

Ellipsoid ellipsoidOf(Datum datum)
{
    return of(datum).ellipsoid;
}

const char *datumName(Datum datum)
{
    return of(datum).name;
}

const char *datumKey(Datum datum)
{
    return of(datum).key;
}

bool datumFromKey(std::string_view key, Datum *datum)
{
    for (Datum d : allDatums) {
        if (key == of(d).key) {
            *datum = d;
            return true;
        }
    }
    return false;
}

int geographicEpsg(Datum datum)
{
    return of(datum).geographicEpsg;
}
