#ifndef GKCONVERT_CONVERTOR_ZONE_H
#define GKCONVERT_CONVERTOR_ZONE_H

#include "datum.h"

#include <cstdint>
#include <initializer_list>

// The zones of the Chinese national grid: 3-degree zone n has the central meridian 3n,
// 6-degree zone n the central meridian 6n - 3, and a zoned easting carries the zone
// number in its millions (zone * 1000000 + 500000 + the distance east of the central
// meridian). China's zones are those of the two ranges below; every page, the command
// line and the classic series take them from here.

enum class ZoneWidth {
    Three = 3,
    Six = 6,
};

struct Zone {
    ZoneWidth width = ZoneWidth::Three;
    int number = 0;  // 0: none (a local grid)
};

struct ZoneRange {
    int first;
    int last;
};

// The zones covering China, both ends included.
constexpr ZoneRange chinaThreeDegreeZones{25, 45};
constexpr ZoneRange chinaSixDegreeZones{13, 23};

constexpr ZoneRange chineseZones(ZoneWidth width)
{
    return width == ZoneWidth::Six ? chinaSixDegreeZones : chinaThreeDegreeZones;
}

// Weight of the zone number inside the zoned easting.
constexpr std::int64_t zoneFactor = 1000000;
// Easting of every central meridian, zone number excluded, m.
constexpr double zoneFalseEasting = 500000.0;

// Whether the zone is one of China's ranges for its width.
constexpr bool isChineseZone(Zone zone)
{
    const ZoneRange range = chineseZones(zone.width);
    return zone.number >= range.first && zone.number <= range.last;
}
// The zone of China with this number, its width told by the range it lies in; false
// for every other number, 24 among them.
constexpr bool chineseZoneOfNumber(std::int64_t number, Zone *zone)
{
    for (const ZoneWidth width : {ZoneWidth::Three, ZoneWidth::Six}) {
        const ZoneRange range = chineseZones(width);
        if (number >= range.first && number <= range.last) {
            *zone = Zone{width, int(number)};
            return true;
        }
    }
    return false;
}

// Central meridian, degrees: 3n for 3-degree zone n, 6n - 3 for 6-degree zone n.
constexpr double centralMeridian(Zone zone)
{
    return zone.width == ZoneWidth::Six ? 6.0 * zone.number - 3.0 : 3.0 * zone.number;
}
// Half the zone's width, degrees: 1.5 or 3.
constexpr double halfWidth(Zone zone)
{
    return zone.width == ZoneWidth::Six ? 3.0 : 1.5;
}

// The zone of the given width that longitude lies in: 3-degree zone n covers 3n +- 1.5
// degrees, 6-degree zone n covers 6n - 6 to 6n. A longitude on a boundary belongs to the
// zone east of it, for both widths. longitude within +-180 degrees.
Zone zoneOfLongitude(double longitude, ZoneWidth width);

// The EPSG code of the zone's projected CRS on the datum, with the zone number in the
// false easting (the datum table's first code plus the zone's place in its range):
// Beijing 1954 3-degree 25-45 are 2401-2421 and 6-degree 13-23 are 21413-21423; Xi'an
// 1980 2349-2369 and 2327-2337; CGCS2000 4513-4533 and 4491-4501. 0 for a zone outside
// China's.
int zoneEpsg(Datum datum, Zone zone);

#endif
