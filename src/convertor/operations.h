#ifndef GKCONVERT_CONVERTOR_OPERATIONS_H
#define GKCONVERT_CONVERTOR_OPERATIONS_H

#include "operation.h"
#include "webmap.h"

#include <array>
#include <vector>

// The operations a pipeline is built of. Each forward and inverse undo each other, to
// rounding; the notes each makes are those of the conversion it stands for.

// Gauss-Krueger on a datum, forward from longitude and latitude to the grid (PROJ's
// tmerc), inverse back (gausskruger.h: geographicToGrid and gridToGeographic, their
// checks and notes). The grid's method serves its inverse: the classic series of
// GetLatLon2 on Beijing 1954's zones, or GeographicLib's exact projection.
enum class ProjectionMode {
    Zones,    // the grid's zone choice picks the zone
    OwnZone,  // the zone the point came from (an earlier inverse step), its easting
              // written zoned or not as it came: a transformation's results stay in
              // their zone
};
// zonedProj: PROJ's step for a fixed zone (proj()) has the zone number in its false easting.
OperationPtr projection(Datum datum, const GridSystem &grid, ProjectionMode mode = ProjectionMode::Zones,
                        bool zonedProj = true);

// The other end of a point, for the files that hold both: at Geographic, its grid
// coordinates on the grid (its zones); at Grid, its longitude and latitude. Nothing else
// changes, no note is made, and a point it cannot convert keeps its values without an
// error. Forward and inverse alike.
OperationPtr locate(Datum datum, const GridSystem &grid, Form at);

// The classic series of the batch page (convertor.h: convertGridPoint), inverse only in
// effect: a zoned easting in whole metres to longitude and latitude on Krasovsky 1940,
// several points at a time (convertGridPoints) with the plain series deciding wherever
// the two could round apart at six decimals. A zone number outside both ranges gives
// (0, 0) and zone number 0, no error, and is noted AxesSwapped when the pair reads as
// swapped. Its forward is the exact projection of the point's zone.
OperationPtr classicSeries();

// Longitude, latitude and ellipsoidal height to geocentric X Y Z on the datum's
// ellipsoid, and back (PROJ's cart; GeographicLib's Geocentric). A height beyond
// maxResultHeight coming back is BeyondEarth.
OperationPtr cartesian(Datum datum);

// The seven-parameter similarity of geocentric coordinates, X' = T + (1 + s 1e-6) R X
// (transformation.h: HelmertParameters, its conventions and matrices), joining from to
// to; the inverse of the small-angle form is its true inverse.
struct HelmertParameters;
OperationPtr helmert(const HelmertParameters &p, Datum from, Datum to);
// The geocentric translation alone (PROJ's helmert with x, y, z only).
struct TranslationParameters;
OperationPtr translation(const TranslationParameters &p, Datum from, Datum to);

// EPSG 9621 on the plane (transformation.h: SimilarityParameters): grid to Plane, its
// results checked against maxPlaneCoordinate; a result that reads as a zoned easting names
// its zone. datum: the one the grid is taken on.
struct SimilarityParameters;
OperationPtr planeSimilarity(const SimilarityParameters &p, Datum datum);

// A height anomaly surface: forward H = h - zeta(E, N), inverse h = H + zeta, the plane
// kept; the easting taken zoned or not as the surface's origin is. at: the form of the
// point it follows, which holds grid coordinates (a geographic one located on the grid).
struct HeightSurface;
enum class TransformModel;
OperationPtr heightSurface(TransformModel model, const HeightSurface &surface, Datum datum, Form at = Form::Grid);

// A web map's shift of longitude and latitude (webmap.h), on CGCS2000 taken as WGS84.
// alongside: the point stays, and the shifted place goes to webLon and webLat only, at a
// point of the form given (a grid point holds its longitude and latitude too).
OperationPtr webShift(WebSystem from, WebSystem to, bool alongside, Form at = Form::Geographic);

// The check of a point against the area of the common points a transformation was
// fitted on: nothing moves, a point beyond it by more than fitAreaMargin of its span
// (and by more than minimumFitAreaMargin, for an area of one point or a line) is noted
// BeyondFitArea. The corners are longitude and latitude on datum (corners
// Geographic; Geocentric points are taken to it) or the plane's easting and northing as
// written (corners Grid). at: the form of the point it follows, when another than the
// corners' (a located point holds both).
using AreaCorner = std::array<double, 2>;
OperationPtr fitArea(const std::vector<AreaCorner> &area, Form corners, Datum datum);
OperationPtr fitArea(const std::vector<AreaCorner> &area, Form corners, Datum datum, Form at);

// The length deformation at a grid point for its height (gausskruger.h:
// lengthDeformation), noted LargeDeformation beyond deformationLimit; nothing moves. It
// reads the point's latitude and scale, which both ends of a projection hold: at is the
// form of the point it follows.
OperationPtr deformation(Datum datum, Form at = Form::Grid);

// Grid coordinates and the height rounded as a result line writes them, to decimals:
// a chain takes its middle result as the two passes would, so that it equals them.
OperationPtr writtenPrecision(Datum datum, int decimals);


#endif
