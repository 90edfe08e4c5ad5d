#ifndef GKCONVERT_SURVEY_PARCELFILES_H
#define GKCONVERT_SURVEY_PARCELFILES_H

#include "calcs/calclines.h"

#include <QString>

#include <vector>

// Parcels from the files surveyors keep them in, for the 测量计算 page: lines
// ("PARCEL VERTEX E N", calcs/calclines.h), tables (XLSX, XLS, ODS, CSV) with the
// columns 宗地号 or 地块号, 界址点号 or 点号, X and Y (the survey page's header rules: X
// north, Y east), and polygon layers of DXF, GeoPackage, Shapefile and KML (every
// polygon a parcel, named by its first text field that names it, or by its number).
// Longitudes and latitudes (KML, a geographic layer) are projected onto the grid given:
// its fixed zone, or each parcel's own 3-degree zone by its first vertex.

struct ParcelFileRead {
    bool ok = false;
    QString error;  // why the file could not be read
    std::vector<Parcel> parcels;
    std::vector<long long> sources;           // each parcel's first line, row or feature (1-based)
    std::vector<CalcLineProblem> problems;    // lines or rows that could not be read
};
ParcelFileRead readParcelFile(const QString &path, Datum datum, const GridSystem &grid);

// Whether a file's suffix names a polygon layer this reads: .dxf .gpkg .shp .kml.
bool isPolygonLayerFile(const QString &path);

#endif
