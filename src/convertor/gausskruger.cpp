#include "gausskruger.h"

#include "convertor.h"

#include <GeographicLib/Ellipsoid.hpp>
#include <GeographicLib/TransverseMercator.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Longitude and latitude of the points a Chinese survey holds, degrees: what a swapped
// pair is told by.
constexpr double chinaWest = 73.0, chinaEast = 136.0, chinaSouth = 3.0, chinaNorth = 54.0;
// The longest easting offset within a zone of China, m (half of 6 degrees at the
// equator, some 334 km, with room): beyond, a number is no zoned easting.
constexpr double maxZoneOffset = 400000.0;
// The longest northing of any point, with room, m.
constexpr double maxNorthing = 10003000.0;
// The farthest a local grid's point lies from its meridian, m on the projection: as far
// as a national zone's easting reaches. Beyond, the inverse gives points about the pole
// or the equator's far side, and the forward eastings of millions of kilometres.
constexpr double maxLocalOffset = zoneFalseEasting;
// Rounding the zone edge cannot tell from the point itself, degrees.
constexpr double edgeSlack = 1e-9;
// What the series' rounding may put a point at the pole beyond the quadrant, m.
constexpr double poleSlack = 1e-6;

// What one datum's conversions share. Local grids divide by their own scale before Reverse and
// multiply by it after Forward, so one projection serves every grid on the datum.
struct Projection {
    // Scale 1 on the central meridian; a local grid's k0 multiplies its results, as
    // the projection's own formulas do.
    GeographicLib::TransverseMercator tm;
    double quadrant;  // meridian distance from the equator to the pole, m
    double a;
    double e2;
};

Projection makeProjection(Datum datum)
{
    const Ellipsoid e = ellipsoidOf(datum);
    const double f = 1 / e.inverseFlattening;
    // The eccentricity squared follows from the flattening as f(2 - f): for 1/f = 298.3, f is
    // 0.00335233 and e2 is 0.00669342.
    return Projection{GeographicLib::TransverseMercator(e.a, f, 1), GeographicLib::Ellipsoid(e.a, f).QuarterMeridian(),
                      e.a, f * (2 - f)};
}

// One projection per datum, built once: the series coefficients cost more than a point.
const Projection &projectionOf(Datum datum)
{
    static const std::vector<Projection> projections = [] {
        std::vector<Projection> made;
        for (const Datum d : allDatums)
            made.push_back(makeProjection(d));
        return made;
    }();
    // The enumerator's value is the index, which holds because allDatums lists the datums in the
    // order of their declaration. A list in another order would pair a datum with a foreign
    // ellipsoid.
    return projections[static_cast<std::size_t>(datum)];
}

// The zone number in the millions of an easting, or -1 when there is none a zone can
// have (below one million, or far beyond any).
int zoneNumberOf(double easting)
{
    // In whole metres, whose millions an integer division finds exactly.
    if (!(easting >= double(zoneFactor) && easting < 100.0 * double(zoneFactor)))
        return -1;
    return int(std::int64_t(easting) / zoneFactor);
}

// The bounds of every zoned easting of China's: most values asked about are northings,
// told by these without a division.
constexpr double lowestZonedEasting =
    std::min(chinaSixDegreeZones.first, chinaThreeDegreeZones.first) * double(zoneFactor) + zoneFalseEasting - maxZoneOffset;
constexpr double highestZonedEasting =
    std::max(chinaSixDegreeZones.last, chinaThreeDegreeZones.last) * double(zoneFactor) + zoneFalseEasting + maxZoneOffset;

bool isZonedEasting(double value)
{
    if (!(value >= lowestZonedEasting && value <= highestZonedEasting))
        return false;
    Zone zone;
    if (!chineseZoneOfNumber(zoneNumberOf(value), &zone))
        return false;
    return std::fabs(value - zone.number * double(zoneFactor) - zoneFalseEasting) <= maxZoneOffset;
}

bool inChina(double lon, double lat)
{
    return lon >= chinaWest && lon <= chinaEast && lat >= chinaSouth && lat <= chinaNorth;
}

// The conversions below fill in a result made by their callers and return the error
// they stop at: one result per point, never copied on the way out.

PointError localToGeographic(Datum datum, const LocalGrid &grid, PointResult &result)
{
    if (isZonedEasting(result.easting))
        result.notes |= LooksZoned;
    const Projection &p = projectionOf(datum);
    const double x = (result.easting - grid.falseEasting) / grid.scale;
    const double y = (result.northing - grid.falseNorthing) / grid.scale;
    if (!std::isfinite(x) || !std::isfinite(y))
        return PointError::NotFinite;
    if (!(std::fabs(x) < maxLocalOffset))
        return PointError::BeyondLocalGrid;
    if (std::fabs(y) > p.quadrant)
        return PointError::BeyondQuadrant;
    double gamma = 0;
    p.tm.Reverse(grid.centralMeridian, x, y, result.lat, result.lon, gamma, result.pointScale);
    result.pointScale *= grid.scale;
    if (!(std::fabs(result.lat) <= 90.0) || !(std::fabs(result.lon) <= 180.0))
        return PointError::BeyondEllipsoid;
    return PointError::None;
}

PointError geographicToLocal(Datum datum, const LocalGrid &grid, PointResult &result)
{
    double x = 0, y = 0, gamma = 0;
    const Projection &p = projectionOf(datum);
    p.tm.Forward(grid.centralMeridian, result.lat, result.lon, x, y, gamma, result.pointScale);
    result.easting = grid.falseEasting + grid.scale * x;
    result.northing = grid.falseNorthing + grid.scale * y;
    result.pointScale *= grid.scale;
    if (!(std::fabs(x) < maxLocalOffset))
        return PointError::BeyondLocalGrid;
    if (!std::isfinite(result.easting) || !std::isfinite(result.northing))
        return PointError::BeyondEllipsoid;
    if (std::fabs(y) > p.quadrant + poleSlack)
        return PointError::BeyondQuadrant;
    return PointError::None;
}

PointError toGeographic(Datum datum, const GridSystem &grid, PointResult &result)
{
    const double easting = result.easting, northing = result.northing;
    if (!std::isfinite(easting) || !std::isfinite(northing))
        return PointError::NotFinite;
    if (grid.isLocal)
        return localToGeographic(datum, grid.local, result);

    if (isZonedEasting(northing) && !isZonedEasting(easting) && easting >= 0 && easting <= maxNorthing)
        result.notes |= AxesSwapped;
    if (easting < 0)
        return PointError::NegativeEasting;
    const bool zoned = easting >= double(zoneFactor);
    const int number = zoned ? zoneNumberOf(easting) : grid.zone.fixedZone;
    if (!zoned && number == 0)
        return PointError::NoZone;
    if (!chineseZoneOfNumber(number, &result.zone))
        return PointError::ZoneOutside;
    const Projection &p = projectionOf(datum);
    if (std::fabs(northing) > p.quadrant)
        return PointError::BeyondQuadrant;
    if (zoned && grid.zone.fixedZone != 0 && number != grid.zone.fixedZone)
        result.notes |= ZoneMismatch;
    if (!zoned) {
        result.easting = easting + number * double(zoneFactor);
        result.zoned = false;
    }
    const double offset = (zoned ? easting - number * double(zoneFactor) : easting) - zoneFalseEasting;
    const double meridian = centralMeridian(result.zone);
    double gamma = 0;
    if (grid.method == GridMethod::ClassicSeries) {
        // The series knows zoned eastings in whole metres on Krasovsky's ellipsoid only.
        if (datum != Datum::Beijing1954 || !zoned || easting != std::floor(easting) || northing != std::floor(northing))
            return PointError::ClassicNeedsWholeMetres;
        const GridConversion classic = convertGridPoint(GridPoint{std::int64_t(easting), std::int64_t(northing)});
        if (classic.error != PointError::None)
            return classic.error;
        result.lon = classic.point.lon;
        result.lat = classic.point.lat;
        double x = 0, y = 0;
        p.tm.Forward(meridian, result.lat, result.lon, x, y, gamma, result.pointScale);
    } else {
        p.tm.Reverse(meridian, offset, northing, result.lat, result.lon, gamma, result.pointScale);
    }
    if (!(std::fabs(result.lat) <= 90.0) || !(std::fabs(result.lon) <= 180.0))
        return PointError::BeyondEllipsoid;
    if (std::fabs(result.lon - meridian) > halfWidth(result.zone) + edgeSlack)
        result.notes |= OutsideZone;
    return PointError::None;
}

PointError toGrid(Datum datum, const GridSystem &grid, PointResult &result)
{
    const double lon = result.lon, lat = result.lat;
    if (!std::isfinite(lon) || !std::isfinite(lat))
        return PointError::NotFinite;
    // Decided before the range checks: a swapped pair is what most often fails them.
    if (!inChina(lon, lat) && inChina(lat, lon))
        result.notes |= AxesSwapped;
    if (std::fabs(lat) > 90.0)
        return PointError::LatitudeRange;
    if (std::fabs(lon) > 180.0)
        return PointError::LongitudeRange;
    if (grid.isLocal)
        return geographicToLocal(datum, grid.local, result);

    const ZoneChoice &choice = grid.zone;
    if (choice.fixedZone != 0) {
        if (!chineseZoneOfNumber(choice.fixedZone, &result.zone))
            return PointError::ZoneOutside;
    } else {
        result.zone = zoneOfLongitude(lon, choice.width);
        if (!isChineseZone(result.zone))
            return PointError::ZoneOutside;
    }
    const double meridian = centralMeridian(result.zone);
    if (std::fabs(lon - meridian) > halfWidth(result.zone) + edgeSlack)
        result.notes |= OutsideZone;
    double x = 0, y = 0, gamma = 0;
    const Projection &p = projectionOf(datum);
    p.tm.Forward(meridian, lat, lon, x, y, gamma, result.pointScale);
    if (!std::isfinite(x) || !std::isfinite(y) || !(std::fabs(x) < zoneFalseEasting))
        return PointError::BeyondZoneEasting;
    if (std::fabs(y) > p.quadrant + poleSlack)
        return PointError::BeyondQuadrant;
    result.easting = result.zone.number * double(zoneFactor) + zoneFalseEasting + x;
    result.northing = y;
    return PointError::None;
}

}  // namespace

GridSystem nationalGrid(ZoneChoice zone)
{
    GridSystem grid;
    grid.zone = zone;
    return grid;
}

GridSystem localGrid(const LocalGrid &local)
{
    GridSystem grid;
    grid.isLocal = true;
    grid.local = local;
    return grid;
}

CoordinateSystem geographicOn(Datum datum)
{
    return CoordinateSystem{datum, true, GridSystem{}};
}

CoordinateSystem gridOn(Datum datum, const GridSystem &grid)
{
    return CoordinateSystem{datum, false, grid};
}

PointResult gridToGeographic(Datum datum, const GridSystem &grid, double easting, double northing)
{
    PointResult result;
    result.easting = easting;
    result.northing = northing;
    result.error = toGeographic(datum, grid, result);
    return result;
}

PointResult geographicToGrid(Datum datum, const GridSystem &grid, double lon, double lat)
{
    PointResult result;
    result.lon = lon;
    result.lat = lat;
    result.error = toGrid(datum, grid, result);
    return result;
}

GridFactors gridFactors(Datum datum, const GridSystem &grid, double easting, double northing)
{
    GridFactors f;
    const PointResult p = gridToGeographic(datum, grid, easting, northing);
    f.error = p.error;
    if (p.error != PointError::None)
        return f;
    f.lon = p.lon;
    f.lat = p.lat;
    f.zone = p.zone;
    const double meridian = grid.isLocal ? grid.local.centralMeridian : centralMeridian(p.zone);
    double x = 0, y = 0;
    projectionOf(datum).tm.Forward(meridian, p.lat, p.lon, x, y, f.convergence, f.scale);
    if (grid.isLocal)
        f.scale *= grid.local.scale;
    return f;
}

PointResult convertPoint(const CoordinateSystem &from, const CoordinateSystem &to, double first, double second)
{
    if (from.datum != to.datum) {
        PointResult result;
        result.error = PointError::DatumsDiffer;
        return result;
    }
    // Nothing to project between two geographic ends, so the pair passes through with just its
    // range check.
    if (from.geographic && to.geographic) {
        PointResult result;
        result.lon = first;
        result.lat = second;
        result.error = lonLatError(first, second);
        return result;
    }
    if (to.geographic)
        return gridToGeographic(from.datum, from.grid, first, second);
    if (from.geographic)
        return geographicToGrid(from.datum, to.grid, first, second);
    const PointResult geographic = gridToGeographic(from.datum, from.grid, first, second);
    if (geographic.error != PointError::None)
        return geographic;
    // The returned point describes the target grid: zone, easting and point scale are the second
    // conversion's, and of the first one its notes remain.
    PointResult result = geographicToGrid(to.datum, to.grid, geographic.lon, geographic.lat);
    // The notes of the start stay with the point; a zone it left is no news.
    result.notes |= geographic.notes & ~unsigned(OutsideZone);
    return result;
}

LocalGridProblem localGridProblem(const LocalGridDefinition &definition)
{
    // Each bound is a negated comparison, so a NaN is reported as a problem; the reference
    // latitude is the exception, where NaN means it is still open.
    if (!(std::fabs(definition.centralMeridian) <= maxMeridian))
        return LocalGridProblem::CentralMeridian;
    if (!definition.fromHeight && !(definition.scale > minLocalScale && definition.scale < maxLocalScale))
        return LocalGridProblem::Scale;
    if (definition.fromHeight && !(std::fabs(definition.projectionHeight) <= maxProjectionHeight))
        return LocalGridProblem::ProjectionHeight;
    if (definition.fromHeight && !std::isnan(definition.referenceLatitude) && !(std::fabs(definition.referenceLatitude) < maxReferenceLatitude))
        return LocalGridProblem::ReferenceLatitude;
    if (!(std::fabs(definition.falseEasting) <= maxFalseOrigin) || !(std::fabs(definition.falseNorthing) <= maxFalseOrigin))
        return LocalGridProblem::FalseOrigin;
    return LocalGridProblem::None;
}

LocalGrid resolveLocalGrid(Datum datum, const LocalGridDefinition &definition)
{
    LocalGrid grid;
    grid.name = definition.name;
    grid.centralMeridian = definition.centralMeridian;
    // An open reference latitude would make the scale NaN here, so it must be filled in before
    // this call. A height of 637 m over a radius of 6370 km gives 1.0001.
    grid.scale = definition.fromHeight ? scaleForProjectionHeight(datum, definition.projectionHeight, definition.referenceLatitude)
                                 : definition.scale;
    grid.falseEasting = definition.falseEasting;
    grid.falseNorthing = definition.falseNorthing;
    return grid;
}

bool readsAsZonedEasting(double value)
{
    Zone zone;
    // The eight-digit test comes first and keeps the cast within int's range.
    return value >= 1e7 && value < 1e8 && chineseZoneOfNumber(int(value / double(zoneFactor)), &zone);
}

double writtenEasting(const PointResult &point)
{
    return point.zoned ? point.easting : point.easting - point.zone.number * double(zoneFactor);
}

double gaussianRadius(Datum datum, double lat)
{
    const Projection &p = projectionOf(datum);
    // At the equator the sine is 0 and the radius is a sqrt(1 - e2), about 6356863 m on
    // Krasovsky's ellipsoid; it grows towards the poles.
    const double s = std::sin(lat * M_PI / 180.0);
    // M = a(1 - e2)/W^3 and N = a/W with W^2 = 1 - e2 sin^2 B, so sqrt(MN) = a sqrt(1 - e2)/W^2.
    return p.a * std::sqrt(1 - p.e2) / (1 - p.e2 * s * s);
}

double scaleForProjectionHeight(Datum datum, double h, double lat0)
{
    return 1 + h / gaussianRadius(datum, lat0);
}

double lengthDeformation(Datum datum, const PointResult &point, double h)
{
    // Needs a successfully converted point, since its latitude and point scale are both read. With
    // k = 1, R = 6370 km and h = 637 m the result is about -100 mm/km.
    const double r = gaussianRadius(datum, point.lat);
    return (point.pointScale * r / (r + h) - 1) * 1e6;
}
