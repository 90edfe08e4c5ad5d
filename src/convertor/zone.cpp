/*
 * Picks a zone from a longitude, and an EPSG code from the zone's place in its range.
 */
#include "zone.h"

#include <cmath>

Zone zoneOfLongitude(double longitude, ZoneWidth width)
{
    if (width == ZoneWidth::Six)
        return Zone{width, int(std::floor(longitude / 6.0)) + 1};
    // 117.3 gives floor(118.8 / 3) = 39.
    return Zone{width, int(std::floor((longitude + 1.5) / 3.0))};
}

int zoneEpsg(Datum datum, Zone zone)
{
    if (!isChineseZone(zone))
        return 0;
    const DatumFacts &facts = datumFacts(datum);
    const bool six = zone.width == ZoneWidth::Six;
    return (six ? facts.firstSixDegreeEpsg : facts.firstThreeDegreeEpsg) + zone.number - chineseZones(zone.width).first;
}
