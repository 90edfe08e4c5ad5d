/*
 * Computes parcel areas, the inverse problem between two grid points and the map sheet around a
 * position. Grid coordinates are first turned into geographic ones, which also yields the zone;
 * plane figures come from the grid values and ellipsoidal ones from the geographic positions.
 * Results carry their own error, and a calculation returns at the first fault, so the error must
 * be looked at before the figures.
 */
#include "surveycalc.h"

#include "convertor/datum.h"
#include "geometry/geodesy.h"
#include "geometry/geometry.h"

#include <cmath>

namespace {

geometry::Spheroid spheroidOf(Datum datum)
{
    const Ellipsoid e = ellipsoidOf(datum);
    return {e.a, 1 / e.inverseFlattening};
}

// The plane a grid's points share: their zone (the national grid's), which must be one.
bool sameZone(const Zone &a, const Zone &b)
{
    // The width counts because each width has its own numbering: zone 20 is centred on 117° in
    // six-degree zones but on 60° in three-degree ones.
    return a.number == b.number && a.width == b.width;
}

}  // namespace

// A vertex that cannot be converted is left out, so the outline may have fewer points than the
// parcel and its indexes need not match.
std::vector<std::array<double, 2>> parcelOutline(const Parcel &parcel, Datum datum, const GridSystem &grid)
{
    std::vector<std::array<double, 2>> out;
    for (const ParcelVertex &v : parcel.vertices) {
        const PointResult p = gridToGeographic(datum, grid, v.easting, v.northing);
        if (p.error == PointError::None)
            out.push_back({p.lon, p.lat});
    }
    return out;
}

ParcelArea parcelArea(const Parcel &parcel, Datum datum, const GridSystem &grid)
{
    ParcelArea out;
    const std::size_t n = parcel.vertices.size();
    out.vertices = int(n);
    if (n < 3) {
        out.error = PointError::ParcelTooFewVertices;
        return out;
    }
    geometry::Ring plane;
    Zone zone;
    double east0 = 0;  // the first vertex's easting, zoned as the grid reads it
    for (std::size_t k = 0; k < n; ++k) {
        const ParcelVertex &v = parcel.vertices[k];
        // For the first vertex this wraps round to the last, so a ring that repeats its starting
        // point at the end is refused, with badVertex 0.
        const ParcelVertex &before = parcel.vertices[(k + n - 1) % n];
        if (v.easting == before.easting && v.northing == before.northing) {
            out.error = PointError::ParcelRepeatedVertex;
            out.badVertex = int(k);
            return out;
        }
        const PointResult p = gridToGeographic(datum, grid, v.easting, v.northing);
        if (p.error != PointError::None || (k > 0 && !sameZone(p.zone, zone))) {
            out.error = p.error != PointError::None ? p.error : PointError::DifferentZones;
            out.badVertex = int(k);
            return out;
        }
        // Each vertex is compared with the one before; as a mismatch returns at once, all share
        // the first one's zone.
        zone = p.zone;
        if (k == 0)
            east0 = p.easting;
        // Measured from the first vertex: the plane's own digits.
        plane.push_back({p.easting - east0, v.northing - parcel.vertices[0].northing});
    }
    // Must come before the area: the lobes of a figure of eight have opposite signs and would
    // cancel.
    if (!geometry::isSimple(plane)) {
        out.error = PointError::ParcelCrossesItself;
        return out;
    }
    // The sign only tells which way round the vertices run, and either way is accepted.
    out.planeArea = std::fabs(geometry::signedArea(plane));
    out.planePerimeter = geometry::perimeter(plane);
    // The boundary straight on the map, point by point on the ellipsoid.
    geometry::Ring onEllipsoid;
    // A straight map line is not a geodesic, so extra points keep the geodesic polygon close to
    // the drawn boundary. The offsets get the first vertex's coordinates back before conversion.
    for (const geometry::Point &p : geometry::densified(plane, parcelDensifyStep)) {
        const PointResult g = gridToGeographic(datum, grid, east0 + p.x, parcel.vertices[0].northing + p.y);
        if (g.error != PointError::None) {
            out.error = g.error;
            return out;
        }
        onEllipsoid.push_back({g.lon, g.lat});
    }
    const geometry::EllipsoidalFigures figures = geometry::geodesicPolygon(onEllipsoid, spheroidOf(datum));
    out.ellipsoidalArea = figures.area;
    out.ellipsoidalPerimeter = figures.perimeter;
    // Both units follow the ellipsoidal area, not the plane one.
    out.mu = out.ellipsoidalArea / squareMetresPerMu;
    out.hectares = out.ellipsoidalArea / squareMetresPerHectare;
    return out;
}

InverseProblem inverseProblem(Datum datum, const GridSystem &grid, double eastingA, double northingA, double eastingB,
                              double northingB)
{
    InverseProblem out;
    const GridFactors a = gridFactors(datum, grid, eastingA, northingA);
    const GridFactors b = gridFactors(datum, grid, eastingB, northingB);
    if (a.error != PointError::None || b.error != PointError::None) {
        out.error = a.error != PointError::None ? a.error : b.error;
        return out;
    }
    if (!sameZone(a.zone, b.zone)) {
        out.error = PointError::DifferentZones;
        return out;
    }
    // Eastings written without their zone take it from the grid: the differences are the
    // same either way.
    const double de = eastingB - eastingA, dn = northingB - northingA;
    out.gridDistance = std::hypot(de, dn);
    // Easting goes first, so the angle runs clockwise from grid north: de = -1, dn = 1 gives -45,
    // reported as 315.
    const double bearing = std::atan2(de, dn) * 180.0 / M_PI;
    out.gridBearing = bearing < 0 ? bearing + 360.0 : bearing;
    const geometry::GeodesicInverse g = geometry::geodesicInverse({a.lon, a.lat}, {b.lon, b.lat}, spheroidOf(datum));
    out.geodesicDistance = g.distance;
    out.azimuth = g.azimuthAtA;
    // Convergence and scale are those at A; B's are not reported.
    out.convergence = a.convergence;
    out.scaleFactor = a.scale;
    return out;
}

SheetOfPoint sheetOfPoint(Datum datum, double lon, double lat, int scale)
{
    SheetOfPoint out;
    out.sheet = geometry::mapSheet(lon, lat, scale);
    if (out.sheet.number.empty()) {
        // Written as a negated range so that a latitude that is NaN is also reported as a latitude
        // error.
        out.error = !(lat >= 0 && lat < 88) ? PointError::LatitudeRange : PointError::LongitudeRange;
        return out;
    }
    // The area of the whole sheet, from its four edges, wherever in it the point lies.
    out.area = geometry::quadrangleArea(out.sheet.west, out.sheet.south, out.sheet.east, out.sheet.north, spheroidOf(datum));
    return out;
}
