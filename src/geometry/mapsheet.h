#ifndef GKCONVERT_GEOMETRY_MAPSHEET_H
#define GKCONVERT_GEOMETRY_MAPSHEET_H

#include <string>

// The national numbering of topographic map sheets (GB/T 13989): a 1:1,000,000 sheet is
// 6° of longitude by 4° of latitude, named by its row letter from the equator (A for 0°
// to 4°) and its column from 180° W (31 for 0° to 6° E): J50. A sheet of a larger scale
// is that sheet's number, the scale's letter (B 1:500,000 ... H 1:5,000), then its row
// from the north and its column from the west within the 1:1,000,000 sheet, three digits
// each: J50G003040.

namespace geometry {

// The scales of the series, largest sheet first.
constexpr int sheetScales[] = {1000000, 500000, 250000, 100000, 50000, 25000, 10000, 5000};

// Whether scale is one of the series'.
bool isSheetScale(int scale);

struct MapSheet {
    std::string number;  // empty when the point lies on no sheet of the series (south or west of its rows)
    double west = 0.0, south = 0.0, east = 0.0, north = 0.0;  // degrees
};

// The sheet at scale that the point (degrees) lies in. A point on a sheet's edge belongs
// to the sheet north and east of it, as its 1:1,000,000 sheet's row and column do. The
// series numbers the northern hemisphere east and west of Greenwich; a point south of the
// equator, or a scale not of the series, gives an empty number.
MapSheet mapSheet(double lon, double lat, int scale);

}  // namespace geometry

#endif
