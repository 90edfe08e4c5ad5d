/*
 * Checks a longitude and latitude against the globe's limits and sorts detailed point errors into
 * the few kinds that are named and counted. Both functions depend only on their arguments. A
 * result of the first can go straight into the second: longitude 200 gives LongitudeRange, which
 * falls under Range.
 */
#include "pointerror.h"

#include <cmath>

PointError lonLatError(double lon, double lat)
{
    // Tested first because NaN compares false with everything and would pass both range checks
    // below.
    if (!std::isfinite(lon) || !std::isfinite(lat))
        return PointError::NotFinite;
    // The limits themselves are valid, so 90 passes and 90.5 does not. When both values are out of
    // range, the latitude is the one reported.
    if (std::fabs(lat) > 90.0)
        return PointError::LatitudeRange;
    if (std::fabs(lon) > 180.0)
        return PointError::LongitudeRange;
    return PointError::None;
}

ErrorKind errorKind(PointError error)
{
    // With no default label, a compiler can warn about an enumerator that is missing here.
    switch (error) {
    case PointError::None:
        return ErrorKind::None;
    case PointError::Empty:
    case PointError::NoSpace:
    case PointError::BadX:
    case PointError::BadY:
    case PointError::XOutOfRange:
    case PointError::YOutOfRange:
    case PointError::NotText:
    case PointError::TooLong:
    case PointError::CellTooLong:
    case PointError::NulByte:
    case PointError::NoSecondField:
    case PointError::DecimalComma:
    case PointError::FirstNotNumber:
    case PointError::SecondNotNumber:
    case PointError::NotFinite:
    case PointError::NotAngle:
    case PointError::MinutesRange:
    case PointError::Hemispheres:
    case PointError::TooFewNumbers:
    case PointError::ExtraFields:
        return ErrorKind::Format;
    case PointError::NoZone:
        return ErrorKind::NoZone;
    case PointError::ZoneOutside:
        return ErrorKind::Abroad;
    case PointError::LatitudeRange:
    case PointError::LongitudeRange:
    case PointError::NegativeEasting:
    case PointError::BeyondQuadrant:
    case PointError::BeyondEllipsoid:
    case PointError::BeyondZoneEasting:
    case PointError::BeyondLocalGrid:
    case PointError::BeyondEarth:
    case PointError::BeyondGrid:
        return ErrorKind::Range;
    case PointError::DatumsDiffer:
    case PointError::ClassicNeedsWholeMetres:
    case PointError::TooFewPoints:
    case PointError::DegeneratePoints:
    case PointError::NothingToFit:
    case PointError::DifferentZones:
    case PointError::ParcelTooFewVertices:
    case PointError::ParcelRepeatedVertex:
    case PointError::ParcelCrossesItself:
    case PointError::ParcelLinesApart:
    case PointError::ParcelHasHoles:
        return ErrorKind::Other;
    }
    // Reached only by a value that matches no case above.
    return ErrorKind::Other;
}
