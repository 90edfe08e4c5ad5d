#include "datum.h"

namespace {

// Ellipsoids as EPSG gives them (7024 Krassowsky 1940, 7049 IAG 1975, 1024 CGCS2000);
// zone CRS codes from the EPSG registry (Beijing 1954 / 3-degree Gauss-Kruger zone 25
// is 2401, / Gauss-Kruger zone 13 is 21413, and so on).
const DatumFacts table[] = {
    {{6378245.0, 298.3}, "北京1954", "beijing1954", 4214, 2401, 21413},
    {{6378140.0, 298.257}, "西安1980", "xian1980", 4610, 2349, 2327},
    {{6378137.0, 298.257222101}, "CGCS2000", "cgcs2000", 4490, 4513, 4491},
};
static_assert(sizeof table / sizeof table[0] == sizeof allDatums / sizeof allDatums[0],
              "one row for every datum");

}  // namespace

const DatumFacts &datumFacts(Datum datum)
{
    return table[static_cast<int>(datum)];
}

Ellipsoid ellipsoidOf(Datum datum)
{
    return datumFacts(datum).ellipsoid;
}

const char *datumName(Datum datum)
{
    return datumFacts(datum).name;
}

const char *datumKey(Datum datum)
{
    return datumFacts(datum).key;
}

bool datumFromKey(std::string_view key, Datum *datum)
{
    for (Datum d : allDatums) {
        if (key == datumFacts(d).key) {
            *datum = d;
            return true;
        }
    }
    return false;
}

std::string datumKeys(std::string_view separator)
{
    std::string keys;
    for (Datum d : allDatums) {
        if (!keys.empty())
            keys += separator;
        keys += datumFacts(d).key;
    }
    return keys;
}

int geographicEpsg(Datum datum)
{
    return datumFacts(datum).geographicEpsg;
}
