#include "pointerror.h"

#include <cmath>

PointError lonLatError(double lon, double lat)
{
    if (!std::isfinite(lon) || !std::isfinite(lat))
        return PointError::NotFinite;
    if (std::fabs(lat) > 90.0)
        return PointError::LatitudeRange;
    if (std::fabs(lon) > 180.0)
        return PointError::LongitudeRange;
    return PointError::None;
}
