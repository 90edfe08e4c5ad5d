/*
 * Classifies zone numbers and derives a zone's meridian, half width and EPSG code by arithmetic on
 * its number, with no shared state. Both range tests rest on chineseZones, so the two ranges in
 * the header decide what counts as China's.
 */
#include "zone.h"

#include <cmath>

namespace {

bool inRange(std::int64_t number, ZoneRange range)
{
    return number >= range.first && number <= range.last;
}

}  // namespace

bool isChineseZone(Zone zone)
{
    return inRange(zone.number, chineseZones(zone.width));
}

bool chineseZoneOfNumber(std::int64_t number, Zone *zone)
{
    // The two ranges share no number, so the order of trying them cannot change the answer.
    for (const ZoneWidth width : {ZoneWidth::Three, ZoneWidth::Six}) {
        if (inRange(number, chineseZones(width))) {
            *zone = Zone{width, int(number)};
            return true;
        }
    }
    return false;
}

double centralMeridian(Zone zone)
{
    return zone.width == ZoneWidth::Six ? 6.0 * zone.number - 3.0 : 3.0 * zone.number;
}

double halfWidth(Zone zone)
{
    return zone.width == ZoneWidth::Six ? 3.0 : 1.5;
}

Zone zoneOfLongitude(double longitude, ZoneWidth width)
{
    if (width == ZoneWidth::Six)
        return Zone{width, int(std::floor(longitude / 6.0)) + 1};
    // Longitude 106.5 gives floor(108 / 3) = 36, the zone to its east.
    return Zone{width, int(std::floor((longitude + 1.5) / 3.0))};
}

int zoneEpsg(Datum datum, Zone zone)
{
    if (!isChineseZone(zone))
        return 0;
    const DatumFacts &facts = datumFacts(datum);
    const bool six = zone.width == ZoneWidth::Six;
    // 3-degree zone 38 on Beijing 1954: 2401 + 38 - 25 = 2414.
    return (six ? facts.firstSixDegreeEpsg : facts.firstThreeDegreeEpsg) + zone.number - chineseZones(zone.width).first;
}
