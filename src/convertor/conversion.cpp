/*
 * Takes one point through a prepared transformation or through a projection between two systems,
 * and gathers place, height, error and notes in one PointResult. A request with a transformation
 * leaves convert at once for transformed, where the target system, the web maps and the
 * deformation are not consulted. Otherwise web input is brought back before the projection, and
 * web output and deformation are worked out from its finished result.
 */
#include "conversion.h"

#include <cmath>
#include <utility>

namespace {

PointResult transformed(const ConversionRequest &request, double first, double second, double third)
{
    const PreparedTransformation &prepared = *request.transformation;
    const Transformation &t = prepared.transformation();
    const bool gridInput = inputForm(t) == PointInput::Grid;
    unsigned notes = NoNote;
    // Swaps only when the second value alone reads as a zoned easting, so an ambiguous pair stays
    // as given. From here on first is the easting, which the zoned test below relies on.
    if (request.swapWhenSwapped && gridInput && readsAsZonedEasting(second) && !readsAsZonedEasting(first)) {
        std::swap(first, second);
        notes |= AxesSwapped;
    }
    const TransformedPoint moved = prepared.apply(first, second, third);
    PointResult result;
    if (moved.error != PointError::None) {
        result.error = moved.error;
        result.notes = moved.notes | notes;
        return result;
    }
    switch (t.model) {
    case TransformModel::Helmert7:
    case TransformModel::Translation3:
        switch (t.input) {
        case PointInput::Grid:
            result = moved.target;
            // A grid that is not local gives a zoned result only if the input easting carried its
            // zone number.
            result.zoned = t.grid.isLocal || first >= double(zoneFactor);
            break;
        case PointInput::Geographic:
        case PointInput::Xyz: {
            // Where the point lies on the target's national grid, for the files that hold both.
            const PointResult grid = geographicToGrid(prepared.targetDatum(), nationalGrid(), moved.target.lon, moved.target.lat);
            // A point the national grid cannot hold is no failure: the result then has longitude
            // and latitude but no grid coordinates.
            if (grid.error == PointError::None)
                result = grid;
            result.lon = moved.target.lon;
            result.lat = moved.target.lat;
            if (t.input == PointInput::Xyz)
                result.geocentric = Geocentric{moved.first, moved.second, moved.third};
            break;
        }
        }
        // For X Y Z the third value is Z, so it is stored without being marked as a height.
        result.hasHeight = t.input != PointInput::Xyz;
        result.height = moved.third;
        if (result.hasHeight && request.heights == HeightHandling::Keep) {
            result.height = third;
        } else if (result.hasHeight && request.heightSurface) {
            // The surface takes the target's grid (a local one as it is), its eastings
            // zoned or not as its origin was fitted.
            const PreparedTransformation &surface = *request.heightSurface;
            const bool zoned = surface.transformation().height.originEasting >= double(zoneFactor);
            // A surface fitted on eastings without zone needs the prefix taken off: in zone 39, 39
            // times zoneFactor is subtracted. Zone number 0 means there is no prefix to remove.
            const double easting = zoned || result.zone.number == 0 ? result.easting
                                                                    : result.easting - result.zone.number * double(zoneFactor);
            const TransformedPoint levelled = surface.apply(easting, result.northing, result.height);
            // A refusal by the surface drops the whole point, so no ellipsoidal height passes for
            // a levelled one.
            if (levelled.error != PointError::None) {
                PointResult refused;
                refused.error = levelled.error;
                return refused;
            }
            result.height = levelled.third;
            notes |= levelled.notes;
        }
        break;
    case TransformModel::HeightPlane:
    case TransformModel::HeightQuadratic: {
        // The plane stays: the point lies where its own grid puts it.
        CoordinateSystem geographic = request.from;
        // Same datum and grid, only geographic, so convertPoint does nothing but find the
        // longitude and latitude.
        geographic.geographic = true;
        const PointResult place = convertPoint(request.from, geographic, first, second);
        if (place.error == PointError::None) {
            result = place;
        } else {
            // The height holds without a place, so the plane coordinates are returned as they
            // came.
            result.easting = first;
            result.northing = second;
        }
        result.hasHeight = true;
        result.height = moved.third;
        break;
    }
    case TransformModel::Similarity4:
        // A plane result, on a grid the parameters do not name: no place.
        result.easting = moved.first;
        result.northing = moved.second;
        // The floor takes the zone from the prefix: 39.5 times zoneFactor gives 39.
        if (readsAsZonedEasting(moved.first))
            chineseZoneOfNumber(int(std::floor(moved.first / double(zoneFactor))), &result.zone);
        result.height = third;
        break;
    }
    result.error = PointError::None;
    // Replaces any notes that came with the place lookups; those of the transformation, the swap
    // and the surface remain.
    result.notes = moved.notes | notes;
    return result;
}

}  // namespace

ConversionRequest between(const CoordinateSystem &from, const CoordinateSystem &to)
{
    ConversionRequest request;
    request.from = from;
    request.to = to;
    return request;
}

PointResult convert(const ConversionRequest &request, double first, double second, double third)
{
    if (request.transformation)
        return transformed(request, first, second, third);
    const CoordinateSystem &from = request.from;
    const CoordinateSystem &to = request.to;
    // Nothing is projected here, so the zone stays empty; two different datums go on to
    // convertPoint.
    if (from.geographic && to.geographic && from.datum == to.datum) {
        const WebPoint moved = convertWeb(request.webInput, request.webOutput, first, second);
        PointResult result;
        result.error = moved.error;
        result.lon = result.webLon = moved.lon;
        result.lat = result.webLat = moved.lat;
        result.zone = Zone{};
        return result;
    }
    const bool onCgcs = from.datum == Datum::Cgcs2000;
    if (from.geographic && onCgcs && request.webInput != WebSystem::Wgs84) {
        const WebPoint plain = convertWeb(request.webInput, WebSystem::Cgcs2000, first, second);
        if (plain.error != PointError::None) {
            PointResult result;
            result.error = plain.error;
            return result;
        }
        first = plain.lon;
        second = plain.lat;
    }
    PointResult result = convertPoint(from, to, first, second);
    // Tested before the error, so a pair that failed in the given order can still succeed in the
    // other. If the second try fails too, the first result and its note stand.
    if (request.swapWhenSwapped && (result.notes & AxesSwapped)) {
        const PointResult swapped = convertPoint(from, to, second, first);
        if (swapped.error == PointError::None) {
            result = swapped;
            result.notes |= AxesSwapped;
        }
    }
    if (result.error != PointError::None)
        return result;
    if (onCgcs && request.webOutput != WebSystem::Wgs84) {
        const WebPoint shown = convertWeb(WebSystem::Cgcs2000, request.webOutput, result.lon, result.lat);
        result.webLon = shown.lon;
        result.webLat = shown.lat;
    }
    if (request.deformation) {
        result.deformation = lengthDeformation(to.geographic ? from.datum : to.datum, result, third);
        // Negated so that a NaN deformation is noted as well; a value exactly at the limit is not.
        if (!(std::fabs(result.deformation) <= deformationLimit))
            result.notes |= LargeDeformation;
    }
    return result;
}
