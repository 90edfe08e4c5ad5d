#include "mapsheet.h"

#include <cmath>
#include <cstdio>

namespace geometry {

namespace {

// Sizes in half arc-seconds, in which every sheet of the series is a whole number.
constexpr double halfSeconds = 7200.0;  // per degree

struct SheetSize {
    int scale;
    char letter;
    double width, height;  // half arc-seconds
};

constexpr SheetSize sizes[] = {
    {1000000, 0, 6 * 7200, 4 * 7200}, {500000, 'B', 3 * 7200, 2 * 7200},  {250000, 'C', 10800, 7200},
    {100000, 'D', 3600, 2400},         {50000, 'E', 1800, 1200},           {25000, 'F', 900, 600},
    {10000, 'G', 450, 300},            {5000, 'H', 225, 150},
};

// The rows of 1:1,000,000 sheets: A to V, 0° to 88°.
constexpr int millionRows = 22;

}  // namespace

bool isSheetScale(int scale)
{
    for (const SheetSize &s : sizes) {
        if (s.scale == scale)
            return true;
    }
    return false;
}

MapSheet mapSheet(double lon, double lat, int scale)
{
    MapSheet sheet;
    const SheetSize *size = nullptr;
    for (const SheetSize &s : sizes) {
        if (s.scale == scale)
            size = &s;
    }
    if (!size || !(lat >= 0.0 && lat < 4.0 * millionRows) || !(lon >= -180.0 && lon < 180.0))
        return sheet;
    const double x = (lon + 180.0) * halfSeconds, y = lat * halfSeconds;
    const int row = int(std::floor(y / sizes[0].height));
    const int column = int(std::floor(x / sizes[0].width)) + 1;
    const double north = (row + 1) * sizes[0].height, west = (column - 1) * sizes[0].width;
    char number[32];
    std::snprintf(number, sizeof number, "%c%02d", char('A' + row), column);
    double south = north - sizes[0].height, eastEdge = west + sizes[0].width, northEdge = north, westEdge = west;
    std::string name = number;
    if (size->letter) {
        // Rows from the north, columns from the west; an edge goes to the sheet north and
        // east of it.
        const int r = std::max(1, int(std::ceil((north - y) / size->height)));
        const int c = int(std::floor((x - west) / size->width)) + 1;
        std::snprintf(number, sizeof number, "%c%03d%03d", size->letter, r, c);
        name += number;
        northEdge = north - (r - 1) * size->height;
        south = northEdge - size->height;
        westEdge = west + (c - 1) * size->width;
        eastEdge = westEdge + size->width;
    }
    sheet.number = name;
    sheet.west = westEdge / halfSeconds - 180.0;
    sheet.east = eastEdge / halfSeconds - 180.0;
    sheet.south = south / halfSeconds;
    sheet.north = northEdge / halfSeconds;
    return sheet;
}

}  // namespace geometry
