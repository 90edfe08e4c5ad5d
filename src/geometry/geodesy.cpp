/*
 * Wraps GeographicLib's geodesics for areas, perimeters and distances, and computes a quadrangle's
 * area in closed form. Points hold longitude in x and latitude in y, while the library takes
 * latitude first, so each call swaps them. A ring straight on a map goes through densified before
 * its points are carried to the ellipsoid.
 */
#include "geodesy.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/PolygonArea.hpp>

#include <algorithm>
#include <cmath>

namespace geometry {

Ring densified(const Ring &ring, double step)
{
    Ring out;
    const std::size_t n = ring.size();
    for (std::size_t k = 0; k < n; ++k) {
        const Point &a = ring[k], &b = ring[(k + 1) % n];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        // An edge of length 0 would give no pieces; the lower bound of 1 keeps its corner.
        const int pieces = std::clamp(int(std::ceil(length / step)), 1, maxPiecesPerEdge);
        for (int i = 0; i < pieces; ++i) {
            // t stops short of 1, as the next edge adds the shared corner: length 25 at step 10
            // gives 3 pieces, t = 0, 1/3, 2/3.
            const double t = double(i) / pieces;
            out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
        }
    }
    return out;
}

EllipsoidalFigures geodesicPolygon(const Ring &lonLat, Spheroid e)
{
    const GeographicLib::Geodesic geodesic(e.a, e.f);
    GeographicLib::PolygonArea polygon(geodesic);
    for (const Point &p : lonLat)
        polygon.AddPoint(p.y, p.x);
    EllipsoidalFigures figures;
    // Signed (counter-clockwise positive), then its size: a ring either way round bounds
    // the same small region (unsigned, a clockwise ring would be taken for the rest of
    // the earth).
    polygon.Compute(false, true, figures.perimeter, figures.area);
    figures.area = std::fabs(figures.area);
    return figures;
}

GeodesicInverse geodesicInverse(Point a, Point b, Spheroid e)
{
    const GeographicLib::Geodesic geodesic(e.a, e.f);
    GeodesicInverse out;
    double azi1 = 0, azi2 = 0;
    geodesic.Inverse(a.y, a.x, b.y, b.x, out.distance, azi1, azi2);
    // GeographicLib's azimuths run from -180 to 180: -90 becomes 270.
    const auto wrapped = [](double azimuth) { return azimuth < 0 ? azimuth + 360.0 : azimuth; };
    out.azimuthAtA = wrapped(azi1);
    out.azimuthAtB = wrapped(azi2);
    return out;
}

double quadrangleArea(double west, double south, double east, double north, Spheroid s)
{
    const double e2 = s.f * (2 - s.f), e = std::sqrt(e2), b = s.a * (1 - s.f);
    // Odd in latitude, so a quadrangle across the equator adds its two parts.
    const auto zone = [&](double latitude) {
        const double sine = std::sin(latitude * M_PI / 180.0);
        return sine / (2 * (1 - e2 * sine * sine)) + std::atanh(e * sine) / (2 * e);
    };
    return b * b * (east - west) * M_PI / 180.0 * (zone(north) - zone(south));
}

}  // namespace geometry
