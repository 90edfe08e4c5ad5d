/*
 * Implements the steps a pipeline is made of, each a class hidden behind a function that returns
 * it as a shared constant operation. A step changes the point it is given and nothing in itself,
 * and whatever does not depend on the point is worked out in its constructor. Steps rely on fields
 * that earlier ones filled in: a height surface reads easting and northing whatever form the point
 * is in, and the zone number decides how an easting is read. Some steps convert a point and fail
 * it when they cannot; others only add a note or a second set of coordinates and let it pass.
 */
#include "operations.h"

#include "convertor.h"
#include "transformation.h"

#include "common/numbertext.h"
#include "geometry/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr double pi = 3.141592653589793238462643383279502884;

std::string number(double value)
{
    return shortestDecimal(value);
}

std::string ellipsoidParameters(Datum datum)
{
    const Ellipsoid e = ellipsoidOf(datum);
    return "+a=" + number(e.a) + " +rf=" + number(e.inverseFlattening);
}

// Lets a void method stop with "return fail(...)". The notes are added to those the point has, and
// its coordinates are not touched.
void fail(PointResult &p, PointError error, unsigned notes = NoNote)
{
    p.error = error;
    p.notes |= notes;
}

// The easting as a plane step reads it: zoned, or without the zone number when its
// reference (a surface's origin, an area's corners) was written so.
double eastingLike(const PointResult &p, bool zonedReference)
{
    // Zone number 0 means there is nothing to take off. For zone 20, an easting of 20 * zoneFactor
    // + 500000 becomes 500000 when the reference was written without its zone.
    return zonedReference || p.zone.number == 0 ? p.easting : p.easting - p.zone.number * double(zoneFactor);
}

// Plane results beyond any grid's, or heights beyond any survey's, are no point of the earth.
bool beyondEarth(double first, double second, double height)
{
    // Written as a negated "within" so that a NaN, which fails every comparison, counts as beyond.
    // A value exactly at a limit still passes.
    return !(std::fabs(first) <= maxPlaneCoordinate && std::fabs(second) <= maxPlaneCoordinate
             && std::fabs(height) <= maxResultHeight);
}

// The Gauss-Krüger projection on one datum and grid. Both ways work on a separate result and copy
// it over only on success, so a failed point keeps the coordinates it came with.
class ProjectionStep final : public Operation
{
public:
    ProjectionStep(Datum datum, const GridSystem &grid, ProjectionMode mode, bool zonedProj)
        : datum(datum), grid(grid), mode(mode), zonedProj(zonedProj)
    {
        // The zone number is the index, so a point's grid is found without building one for each
        // point. Entry 0 is only filler: forward asks for a number above 0.
        for (int zone = 0; zone < int(std::size(ownZones)); ++zone) {
            ownZones[zone] = grid;
            ownZones[zone].zone.fixedZone = zone;
        }
    }
    const char *key() const override { return "tmerc"; }
    Form source() const override { return Form::Geographic; }
    Form target() const override { return Form::Grid; }
    Datum sourceDatum() const override { return datum; }

    void forward(PointResult &p) const override
    {
        // The point's own zone: one grid per zone, made once.
        const GridSystem &onto = mode == ProjectionMode::OwnZone && !grid.isLocal && p.zone.number > 0
                                         && p.zone.number < int(std::size(ownZones))
                                     ? ownZones[p.zone.number]
                                     : grid;
        const PointResult r = geographicToGrid(datum, onto, p.lon, p.lat);
        if (r.error != PointError::None)
            return fail(p, r.error, r.notes);
        p.easting = r.easting;
        p.northing = r.northing;
        p.zone = r.zone;
        p.pointScale = r.pointScale;
        // The old OutsideZone note is cleared before the new notes are added. One raised by this
        // projection therefore stays, while one from the grid the point has left goes.
        if (mode == ProjectionMode::Zones) {
            // A point that changes zone left its old one: no news.
            p.notes &= ~unsigned(OutsideZone);
            p.zoned = true;
        }
        p.notes |= r.notes;
    }

    void inverse(PointResult &p) const override
    {
        const PointResult r = gridToGeographic(datum, grid, p.easting, p.northing);
        if (r.error != PointError::None)
            return fail(p, r.error, r.notes);
        p.lon = r.lon;
        p.lat = r.lat;
        p.zone = r.zone;
        p.pointScale = r.pointScale;
        // Easting, zone and zoned come from the same result. Later steps take the zone number off
        // the easting by these fields, so the three must agree.
        p.easting = r.easting;
        p.zoned = r.zoned;
        p.notes |= r.notes;
    }

    std::string proj() const override
    {
        double meridian = 0, k = 1, x0 = 0, y0 = 0;
        if (grid.isLocal) {
            meridian = grid.local.centralMeridian;
            k = grid.local.scale;
            x0 = grid.local.falseEasting;
            y0 = grid.local.falseNorthing;
        } else {
            Zone zone;
            if (!chineseZoneOfNumber(grid.zone.fixedZone, &zone))
                return std::string();  // a zone for each point: no one PROJ step
            meridian = centralMeridian(zone);
            // The zone number goes into the false easting: with zonedProj, zone 20 gives 20 *
            // zoneFactor + zoneFalseEasting, otherwise zoneFalseEasting alone.
            x0 = (zonedProj ? zone.number * double(zoneFactor) : 0.0) + zoneFalseEasting;
        }
        return "+proj=tmerc +lat_0=0 +lon_0=" + number(meridian) + " +k=" + number(k) + " +x_0=" + number(x0)
               + " +y_0=" + number(y0) + " " + ellipsoidParameters(datum);
    }

private:
    Datum datum;
    GridSystem grid;
    ProjectionMode mode;
    bool zonedProj;
    GridSystem ownZones[chinaThreeDegreeZones.last + 1];
};

// Adds a point's other coordinates beside those it has, without changing its form. There is
// nothing to undo, so the inverse does the same as the forward.
class LocateStep final : public Operation
{
public:
    LocateStep(Datum datum, const GridSystem &grid, Form at) : datum(datum), grid(grid), at(at) {}
    const char *key() const override { return "locate"; }
    Form source() const override { return at; }
    Form target() const override { return at; }
    Datum sourceDatum() const override { return datum; }
    bool changesCoordinates() const override { return false; }

    void forward(PointResult &p) const override { find(p); }
    void inverse(PointResult &p) const override { find(p); }

private:
    void find(PointResult &p) const
    {
        if (at == Form::Geographic) {
            const PointResult r = geographicToGrid(datum, grid, p.lon, p.lat);
            // No failure of the point: its own result is good without the second pair. Neither the
            // error nor the notes of this lookup are passed on.
            if (r.error != PointError::None)
                return;
            p.easting = r.easting;
            p.northing = r.northing;
            p.zone = r.zone;
            p.pointScale = r.pointScale;
            return;
        }
        const PointResult r = gridToGeographic(datum, grid, p.easting, p.northing);
        if (r.error != PointError::None)
            return;
        p.lon = r.lon;
        p.lat = r.lat;
        p.zone = r.zone;
        p.pointScale = r.pointScale;
        p.easting = r.easting;
        p.zoned = r.zoned;
    }
    Datum datum;
    GridSystem grid;
    Form at;
};

// The batch page's series: see classicSeries().
class ClassicSeriesStep final : public Operation
{
public:
    const char *key() const override { return "classic"; }
    Form source() const override { return Form::Geographic; }
    Form target() const override { return Form::Grid; }
    Datum sourceDatum() const override { return Datum::Beijing1954; }

    void forward(PointResult &p) const override { exact->forward(p); }
    void inverse(PointResult &p) const override { inverse(&p, 1); }

    // Gathers the points without error into packed arrays, converts them together and writes each
    // result back through where. The one-point inverse calls this with a count of 1, so both take
    // the same path.
    void inverse(PointResult *points, std::size_t count) const override
    {
        // Large enough for the conversion to overlap points, small enough to stay in cache.
        constexpr std::size_t group = 64;
        GridPoint grid[group];
        GridConversion conversions[group];
        std::size_t where[group];
        for (std::size_t first = 0; first < count; first += group) {
            // The last group may be short: 150 points go as 64, 64 and 22.
            const std::size_t n = std::min(group, count - first);
            std::size_t valid = 0;
            for (std::size_t j = 0; j < n; ++j) {
                const PointResult &p = points[first + j];
                if (p.error != PointError::None)
                    continue;
                // Fractions of a metre are cut off toward zero, so 123.9 becomes 123. If the
                // middle one of three points has failed, grid holds the first and third, and where
                // holds 0 and 2.
                grid[valid] = GridPoint{wholeMetres(p.easting), wholeMetres(p.northing)};
                where[valid++] = first + j;
            }
            convertGridPoints(grid, conversions, valid);
            for (std::size_t j = 0; j < valid; ++j) {
                // A copy, so that the plain conversion below can replace it.
                GridConversion c = conversions[j];
                // Where the batch value could round otherwise than the plain one, the
                // plain one decides.
                if (c.kind != ZoneKind::Outside && c.error == PointError::None
                    && !(roundTo6IsStable(c.point.lon, batchTolerance) && roundTo6IsStable(c.point.lat, batchTolerance)))
                    c = convertGridPoint(grid[j]);
                PointResult &p = points[where[j]];
                if (c.error != PointError::None) {
                    p.error = c.error;
                    continue;
                }
                p.lon = c.point.lon;
                p.lat = c.point.lat;
                // A point outside the zones gets number 0, which the other steps read as no zone.
                p.zone = Zone{c.kind == ZoneKind::SixDegree ? ZoneWidth::Six : ZoneWidth::Three,
                              c.kind == ZoneKind::Outside ? 0 : int(zoneNumberOf(grid[j].x))};
                // (0, 0) is the line's result all the same; a pair whose northing reads as
                // a zoned easting and whose easting as a northing is named, so that it is
                // not taken for a point abroad.
                if (c.kind == ZoneKind::Outside && zoneKindOf(grid[j].y) != ZoneKind::Outside && grid[j].x >= 0
                    && grid[j].x <= maxNorthingMetres)
                    p.notes |= AxesSwapped;
            }
        }
    }

private:
    // The list's whole metres back from the point: any beyond 64 bits' reach lies far
    // outside every zone and beyond the pole, as a value that large does.
    static std::int64_t wholeMetres(double v) { return std::int64_t(std::clamp(v, -9.2e18, 9.2e18)); }
    // The longest northing of any point, with room, m: an easting beyond it is no northing.
    static constexpr std::int64_t maxNorthingMetres = 10003000;
    // The forward way uses the ordinary projection; only the inverse goes by the series.
    OperationPtr exact = projection(Datum::Beijing1954, nationalGrid(), ProjectionMode::Zones);
};

// Passes between longitude, latitude and height and geocentric X Y Z on one datum's ellipsoid.
class CartesianStep final : public Operation
{
public:
    explicit CartesianStep(Datum datum) : datum(datum) {}
    const char *key() const override { return "cart"; }
    Form source() const override { return Form::Geographic; }
    Form target() const override { return Form::Geocentric; }
    Datum sourceDatum() const override { return datum; }

    void forward(PointResult &p) const override
    {
        if (const PointError error = lonLatError(p.lon, p.lat); error != PointError::None)
            return fail(p, error);
        p.geocentric = toGeocentric(datum, p.lon, p.lat, p.height);
    }
    void inverse(PointResult &p) const override
    {
        double h = 0;
        fromGeocentric(datum, p.geocentric, &p.lon, &p.lat, &h);
        // Longitude and latitude are already overwritten here, while the height waits in h, so a
        // point that fails keeps its old height. The negated comparison also catches a NaN.
        if (!(std::fabs(h) <= maxResultHeight))
            return fail(p, PointError::BeyondEarth);
        p.height = h;
        p.hasHeight = true;
    }
    std::string proj() const override { return "+proj=cart " + ellipsoidParameters(datum); }

private:
    Datum datum;
};

// A similarity in space: the forward is the translation plus scale times the rotated point. The
// matrix, its inverse and the scale are worked out once in the constructor, and each point then
// costs only a few multiplications.
class HelmertStep final : public Operation
{
public:
    HelmertStep(const HelmertParameters &p, Datum from, Datum to, bool translationOnly)
        : p(p), from(from), to(to), translationOnly(translationOnly)
    {
        helmertMatrix(p, rotation);
        // The exact matrix is orthogonal; the small-angle one is not, and is inverted as it is.
        const auto &r = rotation;
        // The determinant, expanded along the first row; the inverse below divides by it.
        const double det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1])
                           - r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0])
                           + r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                // The cofactor of r[j][i], over the determinant.
                const int a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, d = (i + 2) % 3;
                // Taking the indices in a cycle gives the cofactors their signs without a separate
                // factor. For i = 0 and j = 1 it yields r[2][1] * r[0][2] - r[2][2] * r[0][1],
                // which is the minor already negated.
                back[i][j] = (r[a][c] * r[b][d] - r[a][d] * r[b][c]) / det;
            }
        }
        // Parts per million as a factor: 2.5 ppm gives 1.0000025.
        scale = 1 + p.scalePpm * 1e-6;
    }
    const char *key() const override { return "helmert"; }
    Form source() const override { return Form::Geocentric; }
    Form target() const override { return Form::Geocentric; }
    Datum sourceDatum() const override { return from; }
    Datum targetDatum() const override { return to; }
    unsigned traits() const override { return JoinsDatums; }

    void forward(PointResult &point) const override
    {
        const Geocentric s = point.geocentric;
        const auto &r = rotation;
        point.geocentric = {p.tx + scale * (r[0][0] * s.x + r[0][1] * s.y + r[0][2] * s.z),
                            p.ty + scale * (r[1][0] * s.x + r[1][1] * s.y + r[1][2] * s.z),
                            p.tz + scale * (r[2][0] * s.x + r[2][1] * s.y + r[2][2] * s.z)};
    }
    void inverse(PointResult &point) const override
    {
        const Geocentric s = point.geocentric;
        const auto &q = back;
        // Undone in the opposite order: the translation comes off first, then the scale, and the
        // rotation is turned back last.
        const double x = (s.x - p.tx) / scale, y = (s.y - p.ty) / scale, z = (s.z - p.tz) / scale;
        point.geocentric = {q[0][0] * x + q[0][1] * y + q[0][2] * z, q[1][0] * x + q[1][1] * y + q[1][2] * z,
                            q[2][0] * x + q[2][1] * y + q[2][2] * z};
    }
    std::string proj() const override
    {
        const std::string translation = "+proj=helmert +x=" + number(p.tx) + " +y=" + number(p.ty) + " +z=" + number(p.tz);
        // The flag matters only to this text. Forward and inverse use the matrix and the scale
        // either way.
        if (translationOnly)
            return translation;
        return translation + " +rx=" + number(p.rx) + " +ry=" + number(p.ry) + " +rz=" + number(p.rz)
               + " +s=" + number(p.scalePpm) + " +convention="
               + (p.convention == RotationConvention::CoordinateFrame ? "coordinate_frame" : "position_vector")
               + (p.exact ? " +exact" : "");
    }

private:
    HelmertParameters p;
    Datum from, to;
    bool translationOnly;
    double rotation[3][3];
    double back[3][3];
    double scale;
};

// A shift, turn and scale in the plane. The results are on a plane of their own, so the step
// reports them as Placeless.
class PlaneSimilarityStep final : public Operation
{
public:
    PlaneSimilarityStep(const SimilarityParameters &p, Datum datum)
        : p(p), datum(datum), scale(1 + p.scalePpm * 1e-6), cosine(std::cos(p.rotation / arcSecondsPerRadian)),
          sine(std::sin(p.rotation / arcSecondsPerRadian))
    {
    }
    const char *key() const override { return "helmert"; }
    Form source() const override { return Form::Grid; }
    Form target() const override { return Form::Plane; }
    Datum sourceDatum() const override { return datum; }
    unsigned traits() const override { return Placeless; }

    void forward(PointResult &point) const override
    {
        const double e = point.easting, n = point.northing;
        // A positive rotation turns the point clockwise, from north toward east. With a quarter
        // turn, scale 1 and no shift, (100, 0) becomes (0, -100), and the inverse brings it back
        // to (100, 0).
        done(point, p.dx + scale * (e * cosine + n * sine), p.dy + scale * (-e * sine + n * cosine));
    }
    void inverse(PointResult &point) const override
    {
        const double a = (point.easting - p.dx) / scale;
        const double b = (point.northing - p.dy) / scale;
        done(point, a * cosine - b * sine, a * sine + b * cosine);
    }
    // PROJ's plane Helmert is EPSG 9621 with the scale as a factor, not in ppm.
    std::string proj() const override
    {
        return "+proj=helmert +x=" + number(p.dx) + " +y=" + number(p.dy) + " +s=" + number(1 + p.scalePpm * 1e-6)
               + " +theta=" + number(p.rotation);
    }

private:
    static void done(PointResult &point, double e, double n)
    {
        // The height takes no part in the similarity, but one beyond the limit fails the point
        // here too.
        if (!std::isfinite(e) || !std::isfinite(n) || beyondEarth(e, n, point.height))
            return fail(point, PointError::BeyondEarth);
        point.easting = e;
        point.northing = n;
        // The zone the point came with says nothing about the new easting, so it is cleared first
        // and set again only if the result itself reads as zoned.
        point.zone = Zone{};
        // A plane of zoned eastings names the zone of its results.
        if (readsAsZonedEasting(e))
            chineseZoneOfNumber(int(std::floor(e / double(zoneFactor))), &point.zone);
    }
    SimilarityParameters p;
    Datum datum;
    double scale, cosine, sine;
};

// Turns ellipsoidal heights into levelled ones by the height anomaly of a fitted surface. It needs
// easting and northing whatever form the point is in, so a step before it must have set them when
// the form is not Grid.
class HeightSurfaceStep final : public Operation
{
public:
    // The surface's own origin tells how its eastings were written: from zoneFactor upward they
    // carry a zone number, and the points' eastings are then read with theirs.
    HeightSurfaceStep(TransformModel model, const HeightSurface &surface, Datum datum, Form at)
        : model(model), surface(surface), datum(datum), zonedOrigin(surface.originEasting >= double(zoneFactor)), at(at)
    {
    }
    const char *key() const override { return "height-surface"; }
    Form source() const override { return at; }
    Form target() const override { return at; }
    Datum sourceDatum() const override { return datum; }
    unsigned traits() const override { return LevelledHeight; }

    // With an ellipsoidal height of 50 m and an anomaly of 12 m the result is 38 m, and the
    // inverse adds the 12 m again. The plane position is not moved, so both ways evaluate the
    // surface at the same place.
    void forward(PointResult &p) const override { moved(p, -zeta(p)); }
    void inverse(PointResult &p) const override { moved(p, zeta(p)); }

private:
    double zeta(const PointResult &p) const
    {
        return heightAnomaly(model, surface, eastingLike(p, zonedOrigin), p.northing);
    }
    static void moved(PointResult &p, double by)
    {
        const double h = p.height + by;
        // Easting and northing are checked together with the new height, since the anomaly was
        // computed from them.
        if (!std::isfinite(h) || beyondEarth(p.easting, p.northing, h))
            return fail(p, PointError::BeyondEarth);
        p.height = h;
        p.hasHeight = true;
    }
    TransformModel model;
    HeightSurface surface;
    Datum datum;
    bool zonedOrigin;
    Form at;
};

// Moves longitude and latitude between web-map systems. With alongside the shifted pair is only
// noted in webLon and webLat, and the point's own coordinates stay.
class WebShiftStep final : public Operation
{
public:
    WebShiftStep(WebSystem from, WebSystem to, bool alongside, Form at)
        : from(from), to(to), alongside(alongside), at(at)
    {
    }
    const char *key() const override { return "web"; }
    Form source() const override { return at; }
    Form target() const override { return at; }
    // A real shift has no PROJ text, so a pipeline that holds one has none either. One that runs
    // alongside is simply left out of the text.
    bool changesCoordinates() const override { return !alongside; }
    Datum sourceDatum() const override { return Datum::Cgcs2000; }

    void forward(PointResult &p) const override { shift(p, from, to); }
    void inverse(PointResult &p) const override { shift(p, to, from); }

private:
    void shift(PointResult &p, WebSystem a, WebSystem b) const
    {
        const WebPoint moved = convertWeb(a, b, p.lon, p.lat);
        // Alongside, a failed shift does not spoil the point, whose own result stands without it.
        if (moved.error != PointError::None && !alongside)
            return fail(p, moved.error);
        p.webLon = moved.lon;
        p.webLat = moved.lat;
        if (!alongside) {
            p.lon = moved.lon;
            p.lat = moved.lat;
        }
    }
    WebSystem from, to;
    bool alongside;
    Form at;
};

// The mean radius of the earth, R1 of GRS 80 (Moritz, Geodetic Reference System 1980,
// 2000), m: the sphere an area of longitudes and latitudes is measured on.
constexpr double meanEarthRadius = 6371008.8;

// An area's corners on a plane: as they are, or longitudes and latitudes on the mean
// earth sphere flattened about the area's centre.
struct FlatArea {
    bool geographic = false;
    double lon = 0.0, lat = 0.0, cosine = 1.0;
    geometry::Ring corners;

    geometry::Point at(double x, double y) const
    {
        if (!geographic)
            return {x, y};
        // Metres in one degree of a great circle, about 111195. At latitude 60 the cosine halves a
        // degree of longitude to about 55598 m, while a degree of latitude keeps its full length.
        const double metres = meanEarthRadius * pi / 180.0;
        return {(x - lon) * cosine * metres, (y - lat) * metres};
    }
};

// Lays the corners out in metres, so that distances can be measured as on a plane. Points compared
// with them must go through the same FlatArea's at().
FlatArea flattened(const std::vector<AreaCorner> &area, bool geographic)
{
    FlatArea flat;
    flat.geographic = geographic;
    // Has to come before the centre, which divides by the number of corners.
    if (area.empty())
        return flat;
    if (geographic) {
        for (const AreaCorner &c : area) {
            // The centre is the plain mean of the corners: (110, 30) and (112, 32) give (111, 31).
            flat.lon += c[0] / double(area.size());
            flat.lat += c[1] / double(area.size());
        }
        // Centre and cosine must be final before the loop below, because at() uses both for each
        // corner.
        flat.cosine = std::cos(flat.lat * pi / 180.0);
    }
    for (const AreaCorner &c : area)
        flat.corners.push_back(flat.at(c[0], c[1]));
    return flat;
}

// Notes the points that lie too far outside the area the parameters were fitted on. It never fails
// a point or moves it, and the check is the same both ways.
class FitAreaStep final : public Operation
{
public:
    // The margin grows with the area's longest chord but never falls below the minimum, so a small
    // area keeps some room. Whether the corners' eastings carry a zone number is judged by the
    // first corner alone.
    FitAreaStep(const std::vector<AreaCorner> &area, Form form, Datum datum, Form at)
        : form(form), at(at), datum(datum), flat(flattened(area, form != Form::Grid)), measured(flat.corners),
          margin(std::max(minimumFitAreaMargin, fitAreaMargin * geometry::longestChord(flat.corners))),
          zonedCorners(!area.empty() && area.front()[0] >= double(zoneFactor))
    {
    }
    const char *key() const override { return "area"; }
    Form source() const override { return at; }
    Form target() const override { return at; }
    Datum sourceDatum() const override { return datum; }
    bool changesCoordinates() const override { return false; }

    void forward(PointResult &p) const override { check(p); }
    void inverse(PointResult &p) const override { check(p); }

private:
    void check(PointResult &p) const
    {
        // Without corners there is no area to be outside of, so no point is noted.
        if (flat.corners.empty())
            return;
        double x = p.lon, y = p.lat;
        if (form == Form::Grid) {
            x = eastingLike(p, zonedCorners);
            y = p.northing;
        } else if (form == Form::Geocentric) {
            double h = 0;
            // Corners for geocentric points are longitudes and latitudes, so the point is
            // converted to compare. The height is not used, and the point itself stays as it was.
            fromGeocentric(datum, p.geocentric, &x, &y, &h);
        }
        if (measured.distanceOutside(flat.at(x, y)) > margin)
            p.notes |= BeyondFitArea;
    }
    // The form the area is checked in. It may differ from at, the form of the passing points: a
    // height surface has grid corners even where the points are geographic.
    Form form;
    Form at;
    Datum datum;
    // Must stay declared before measured and margin. Members are initialised in the order of
    // declaration, and both are built from flat.corners.
    FlatArea flat;
    geometry::Area measured;
    double margin;
    bool zonedCorners;
};

// Records the length deformation at the point for its height, in either direction, and leaves the
// coordinates alone.
class DeformationStep final : public Operation
{
public:
    DeformationStep(Datum datum, Form at) : datum(datum), at(at) {}
    const char *key() const override { return "deformation"; }
    Form source() const override { return at; }
    Form target() const override { return at; }
    Datum sourceDatum() const override { return datum; }
    bool changesCoordinates() const override { return false; }

    void forward(PointResult &p) const override { measure(p); }
    void inverse(PointResult &p) const override { measure(p); }

private:
    void measure(PointResult &p) const
    {
        p.deformation = lengthDeformation(datum, p, p.height);
        // Only a note, never an error. Negated so that a deformation that comes out as NaN is
        // noted too.
        if (!(std::fabs(p.deformation) <= deformationLimit))
            p.notes |= LargeDeformation;
    }
    Datum datum;
    Form at;
};

// Rounds a result in the middle of a chain to the decimals it would be written with, so that the
// steps after it start from the same numbers as a second pass reading them from a list.
class WrittenPrecisionStep final : public Operation
{
public:
    WrittenPrecisionStep(Datum datum, int decimals) : datum(datum), decimals(decimals) {}
    const char *key() const override { return "precision"; }
    Form source() const override { return Form::Grid; }
    Form target() const override { return Form::Grid; }
    Datum sourceDatum() const override { return datum; }
    // The rounding does alter the point, but it is kept out of the PROJ text, where the middle
    // result therefore keeps all its digits.
    bool changesCoordinates() const override { return false; }

    void forward(PointResult &p) const override { round(p); }
    void inverse(PointResult &p) const override { round(p); }

private:
    void round(PointResult &p) const
    {
        // Rounds the number as it is written. For an easting shown without its zone, the zone's
        // part is taken off first and put back afterwards: 500000.12345 in zone 20 is rounded to
        // 500000.123, and 20 * zoneFactor is added again.
        const double zone = p.zoned ? 0.0 : p.zone.number * double(zoneFactor);
        p.easting = roundedDecimal(p.easting - zone, decimals) + zone;
        p.northing = roundedDecimal(p.northing, decimals);
        p.height = roundedDecimal(p.height, decimals);
    }
    Datum datum;
    int decimals;
};

}  // namespace

OperationPtr projection(Datum datum, const GridSystem &grid, ProjectionMode mode, bool zonedProj)
{
    return std::make_shared<ProjectionStep>(datum, grid, mode, zonedProj);
}

OperationPtr locate(Datum datum, const GridSystem &grid, Form at)
{
    return std::make_shared<LocateStep>(datum, grid, at);
}

OperationPtr classicSeries()
{
    // One instance serves all jobs, as the step holds no options and is never changed. It is built
    // at the first call, and the language makes that happen once even with several threads.
    static const OperationPtr series = std::make_shared<ClassicSeriesStep>();
    return series;
}

OperationPtr cartesian(Datum datum)
{
    return std::make_shared<CartesianStep>(datum);
}

OperationPtr helmert(const HelmertParameters &p, Datum from, Datum to)
{
    return std::make_shared<HelmertStep>(p, from, to, false);
}

OperationPtr translation(const TranslationParameters &p, Datum from, Datum to)
{
    // Rotations and scale keep their defaults; the last argument below leaves them out of the PROJ
    // text.
    HelmertParameters shift;
    shift.tx = p.tx;
    shift.ty = p.ty;
    shift.tz = p.tz;
    return std::make_shared<HelmertStep>(shift, from, to, true);
}

OperationPtr planeSimilarity(const SimilarityParameters &p, Datum datum)
{
    return std::make_shared<PlaneSimilarityStep>(p, datum);
}

OperationPtr heightSurface(TransformModel model, const HeightSurface &surface, Datum datum, Form at)
{
    return std::make_shared<HeightSurfaceStep>(model, surface, datum, at);
}

OperationPtr webShift(WebSystem from, WebSystem to, bool alongside, Form at)
{
    return std::make_shared<WebShiftStep>(from, to, alongside, at);
}

// For points that arrive in the corners' own form; the overload below takes the two forms
// separately.
OperationPtr fitArea(const std::vector<AreaCorner> &area, Form corners, Datum datum)
{
    return std::make_shared<FitAreaStep>(area, corners, datum, corners);
}

OperationPtr fitArea(const std::vector<AreaCorner> &area, Form corners, Datum datum, Form at)
{
    return std::make_shared<FitAreaStep>(area, corners, datum, at);
}

OperationPtr deformation(Datum datum, Form at)
{
    return std::make_shared<DeformationStep>(datum, at);
}

OperationPtr writtenPrecision(Datum datum, int decimals)
{
    return std::make_shared<WrittenPrecisionStep>(datum, decimals);
}

// Measures one point against an area with the same flattening as FitAreaStep, but leaves the
// judgement to the caller. Nothing is adjusted for zones here: x has to be written as the corners
// are, with the zone number or without. Both lengths are in metres when the corners are longitudes
// and latitudes.
AreaMeasure measureArea(const std::vector<AreaCorner> &area, bool geographic, double x, double y)
{
    const FlatArea flat = flattened(area, geographic);
    return AreaMeasure{geometry::distanceOutside(flat.corners, flat.at(x, y)), geometry::longestChord(flat.corners)};
}
