#ifndef GKCONVERT_CONVERTOR_CONVERSION_H
#define GKCONVERT_CONVERTOR_CONVERSION_H

#include "gausskruger.h"
#include "transformation.h"
#include "webmap.h"

#include <memory>

// The one conversion of a point that every mode of the command line and every page of
// the window asks for: between two systems of one datum, or by a transformation to
// another, with the checks and notes the tool makes on the way. The modes read their
// lines and cells into numbers and hand them here; what comes back is a PointResult
// with both ends, which they write.

struct ConversionRequest {
    // The input's system and the result's, on one datum (DatumsDiffer otherwise). Grid
    // to grid goes through longitude and latitude, so a point changes zone or moves
    // between the national grid and a local one.
    CoordinateSystem from;
    CoordinateSystem to;
    // Web maps, on CGCS2000 (taken as WGS84 for them). webInput: geographic input in
    // that web map's system, brought back before it is projected. webOutput: the
    // result's place also in that system, in webLon and webLat. With both systems
    // geographic, the point goes straight from webInput to webOutput, and lon and lat
    // are webOutput's too.
    WebSystem webInput = WebSystem::Wgs84;
    WebSystem webOutput = WebSystem::Wgs84;
    // A pair that looks swapped (AxesSwapped) is converted the other way round when that
    // succeeds, and noted: for tables whose headers did not say which column is which.
    bool swapWhenSwapped = false;
    // The length deformation at a grid result, for the height given as third (mm/km,
    // noted LargeDeformation beyond deformationLimit).
    bool deformation = false;
    // A transformation instead of `to`: the input is in its source form (grid, longitude
    // and latitude, or X Y Z, each with a height as third; the plane and the height
    // models take grid coordinates), `from` the system the input's grid lies on (for the
    // place of a height model's point). The result lies on the transformation's target:
    // grid points in their own zone, zoned as they were written; the height in height.
    std::shared_ptr<const PreparedTransformation> transformation;
    // What a transformation that joins datums does with a grid or geographic point's
    // height (see HeightHandling; the transformation's own heights are what its common
    // points held, the default of the pages and the command line); the others' results
    // are as their model says.
    HeightHandling heights = HeightHandling::Transformed;
    // A height surface after such a transformation (heights Transformed): the result's
    // ellipsoidal height on the target made the levelled height H = h - zeta at the
    // result's easting and northing on the target's grid (the national one for
    // geographic and X Y Z input), zoned as the surface's origin is.
    std::shared_ptr<const PreparedTransformation> heightSurface;
};

// The request between two systems, with nothing else asked.
ConversionRequest between(const CoordinateSystem &from, const CoordinateSystem &to);

// Converts one point (first, second: easting and northing, or longitude and latitude in
// degrees, or X and Y; third: the height, or Z).
PointResult convert(const ConversionRequest &request, double first, double second, double third = 0.0);

#endif
