#ifndef GKCONVERT_CONVERTOR_GRIDSHIFT_H
#define GKCONVERT_CONVERTOR_GRIDSHIFT_H

#include "operation.h"

#include <string>
#include <vector>

// The user's grids, applied by PROJ itself so that a result is what PROJ's vgridshift and
// hgridshift give on the same file: a geoid's (or quasi-geoid's) height anomaly N, and a
// horizontal shift of longitude and latitude (NTv2, GeoTIFF). Nothing here falls back:
// a grid that is not found or not read is refused before any point, and a point that
// the grid does not cover is BeyondGrid, never passed through unchanged.

// The name that stands for the geoid PROJ's data ships (EGM96, 15′ grid).
constexpr const char *egm96Name = "egm96";
constexpr const char *egm96File = "egm96_15.gtx";

// Where a grid named by the user was found, or every place it was looked for.
struct GridLookup {
    bool found = false;
    std::string path;                 // the file found, as PROJ is to open it
    std::vector<std::string> looked;  // the places tried, in order
};

// Finds a grid file: egm96Name is egm96File in PROJ's data; any other name is a file,
// its path as given (a relative one taken in besideFolder first, when not empty, then
// in the current folder), and a bare file name also in PROJ's data folders.
GridLookup findGridFile(const std::string &given, const std::string &besideFolder = std::string());

// Whether a grid found is PROJ's EGM96, whose heights are over WGS84's ellipsoid, which
// CGCS2000's is taken for, not over Krasovsky's or IAG 1975's.
bool isEgm96Grid(const std::string &path);

// Whether PROJ reads the file as a grid of the kind (vertical: one band of heights;
// horizontal: a shift); false with PROJ's reason.
enum class GridKind { Vertical, Horizontal };
bool gridReadable(const std::string &path, GridKind kind, std::string *reason);

// Heights over the geoid on its grid: forward H = h - N (PROJ's vgridshift), inverse
// h = H + N, the plane and the place kept. The point's longitude and latitude are read at
// any form that holds them (a grid point's located ones). at: the form of the point it
// follows. A point the grid does not cover is BeyondGrid.
OperationPtr geoidHeights(const std::string &path, Datum datum, Form at);
// The same on grid points that hold no longitude and latitude yet (a job's input): each
// located on grid first, a point that cannot be failing with the reason.
OperationPtr geoidHeightsOnGrid(const std::string &path, Datum datum, const GridSystem &grid);

// The user's horizontal grid between two datums (PROJ's hgridshift): forward adds the
// shift the grid gives, inverse takes it off (PROJ's iteration). A point the grid does
// not cover is BeyondGrid.
OperationPtr horizontalShift(const std::string &path, Datum from, Datum to);

#endif
