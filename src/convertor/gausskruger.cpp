#include "gausskruger.h"

#include <GeographicLib/Ellipsoid.hpp>
#include <GeographicLib/TransverseMercator.hpp>

#include <cmath>

namespace {

// Weight of the zone number inside the zoned easting, and the easting of every central
// meridian without it, m.
constexpr double zoneFactor = 1000000.0;
constexpr double falseEasting = 500000.0;
// Longitude and latitude of the points a Chinese survey holds, degrees: what a swapped
// pair is told by.
constexpr double chinaWest = 73.0, chinaEast = 136.0, chinaSouth = 3.0, chinaNorth = 54.0;
// The longest easting offset within a zone of China, m (half of 6 degrees at the
// equator, some 334 km, with room): beyond, a number is no zoned easting.
constexpr double maxZoneOffset = 400000.0;
// The longest northing of any point, with room, m.
constexpr double maxNorthing = 10003000.0;
// Rounding the zone edge cannot tell from the point itself, degrees.
constexpr double edgeSlack = 1e-9;

struct Projection {
    GeographicLib::TransverseMercator tm;
    double quadrant;  // meridian distance from the equator to the pole, m
};

Projection makeProjection(Datum datum)
{
    const Ellipsoid e = ellipsoidOf(datum);
    return Projection{GeographicLib::TransverseMercator(e.a, 1 / e.inverseFlattening, 1),
                      GeographicLib::Ellipsoid(e.a, 1 / e.inverseFlattening).QuarterMeridian()};
}

// One projection per datum, built once: the series coefficients cost more than a point.
const Projection &projectionOf(Datum datum)
{
    static const Projection projections[] = {makeProjection(Datum::Beijing1954), makeProjection(Datum::Xian1980),
                                             makeProjection(Datum::Cgcs2000)};
    return projections[static_cast<int>(datum)];
}

// The zone number in the millions of an easting, or -1 when there is none a zone can
// have (below one million, or far beyond any).
int zoneNumberOf(double easting)
{
    const double millions = std::floor(easting / zoneFactor);
    return millions >= 1 && millions < 100 ? int(millions) : -1;
}

bool isZonedEasting(double value)
{
    Zone zone;
    if (!chineseZoneOfNumber(zoneNumberOf(value), &zone))
        return false;
    return std::fabs(value - zone.number * zoneFactor - falseEasting) <= maxZoneOffset;
}

bool inChina(double lon, double lat)
{
    return lon >= chinaWest && lon <= chinaEast && lat >= chinaSouth && lat <= chinaNorth;
}

}  // namespace

bool isChineseZone(Zone zone)
{
    return zone.width == ZoneWidth::Six ? zone.number >= 13 && zone.number <= 23 : zone.number >= 25 && zone.number <= 45;
}

bool chineseZoneOfNumber(int number, Zone *zone)
{
    if (number >= 25 && number <= 45)
        *zone = Zone{ZoneWidth::Three, number};
    else if (number >= 13 && number <= 23)
        *zone = Zone{ZoneWidth::Six, number};
    else
        return false;
    return true;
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
    return Zone{width, int(std::floor((longitude + 1.5) / 3.0))};
}

int zoneEpsg(Datum datum, Zone zone)
{
    if (!isChineseZone(zone))
        return 0;
    const bool six = zone.width == ZoneWidth::Six;
    const int first = six ? 13 : 25;
    int base = 0;
    switch (datum) {
    case Datum::Beijing1954:
        base = six ? 21413 : 2401;
        break;
    case Datum::Xian1980:
        base = six ? 2327 : 2349;
        break;
    case Datum::Cgcs2000:
        base = six ? 4491 : 4513;
        break;
    }
    return base + zone.number - first;
}

GeographicResult gridToGeographic(Datum datum, double easting, double northing, int zoneNumber)
{
    GeographicResult result;
    if (!std::isfinite(easting) || !std::isfinite(northing)) {
        result.error = GridError::NotFinite;
        return result;
    }
    if (isZonedEasting(northing) && !isZonedEasting(easting) && easting >= 0 && easting <= maxNorthing)
        result.notes |= AxesSwapped;

    const int number = easting >= zoneFactor ? zoneNumberOf(easting) : zoneNumber;
    if (easting < zoneFactor && zoneNumber == 0) {
        result.error = GridError::NoZone;
        return result;
    }
    if (!chineseZoneOfNumber(number, &result.zone)) {
        result.error = GridError::ZoneOutside;
        return result;
    }
    const Projection &p = projectionOf(datum);
    if (std::fabs(northing) > p.quadrant) {
        result.error = GridError::BeyondQuadrant;
        return result;
    }
    const double offset = (easting >= zoneFactor ? easting - number * zoneFactor : easting) - falseEasting;
    const double meridian = centralMeridian(result.zone);
    p.tm.Reverse(meridian, offset, northing, result.lat, result.lon);
    if (!(std::fabs(result.lat) <= 90.0) || !(std::fabs(result.lon) <= 180.0)) {
        result.error = GridError::BeyondEllipsoid;
        return result;
    }
    if (std::fabs(result.lon - meridian) > halfWidth(result.zone) + edgeSlack)
        result.notes |= OutsideZone;
    return result;
}

GridResult geographicToGrid(Datum datum, double lon, double lat, ZoneChoice choice)
{
    GridResult result;
    if (!std::isfinite(lon) || !std::isfinite(lat)) {
        result.error = GridError::NotFinite;
        return result;
    }
    if (!inChina(lon, lat) && inChina(lat, lon))
        result.notes |= AxesSwapped;
    if (std::fabs(lat) > 90.0) {
        result.error = GridError::LatitudeRange;
        return result;
    }
    if (std::fabs(lon) > 180.0) {
        result.error = GridError::LongitudeRange;
        return result;
    }
    if (choice.fixedZone != 0) {
        if (!chineseZoneOfNumber(choice.fixedZone, &result.zone)) {
            result.error = GridError::ZoneOutside;
            return result;
        }
    } else {
        result.zone = zoneOfLongitude(lon, choice.width);
        if (!isChineseZone(result.zone)) {
            result.error = GridError::ZoneOutside;
            return result;
        }
    }
    const double meridian = centralMeridian(result.zone);
    if (std::fabs(lon - meridian) > halfWidth(result.zone) + edgeSlack)
        result.notes |= OutsideZone;
    double x = 0, y = 0;
    projectionOf(datum).tm.Forward(meridian, lat, lon, x, y);
    result.easting = result.zone.number * zoneFactor + falseEasting + x;
    result.northing = y;
    return result;
}
