#ifndef GKCONVERT_TEXTIO_GRIDFILE_H
#define GKCONVERT_TEXTIO_GRIDFILE_H

#include "convertor/gausskruger.h"

#include <QByteArray>
#include <QString>

// A coordinate system of the user's own: a local grid with its name and its datum, kept
// as a small JSON file and shared by the window's pages and the command line:
//   name                the name it goes by (1 to 100 characters, no control characters)
//   datum               the datum's key, "beijing1954", "xian1980" or "cgcs2000"
//   central_meridian    degrees
//   scale               k0 on the central meridian; or, in its place,
//   projection_height   m, with reference_latitude (degrees): k0 = 1 + H / R0 at that
//                       latitude, fixed once written
//   false_easting       m, 500000 when absent
//   false_northing      m, 0 when absent
// Its k0 is the definition's: whatever points it serves, the grid stays the same.

struct SavedGrid {
    Datum datum = Datum::Cgcs2000;
    // Its name is the grid's; a scale from a height has its reference latitude.
    LocalGridDefinition definition;
};

// The longest name a grid goes by, in characters.
constexpr int maxGridNameLength = 100;

// The grid the definition fixes, with its name.
LocalGrid localGridOf(const SavedGrid &grid);

// What is wrong with a grid as the window's dialog or a file gives it, in Chinese; empty
// when it serves.
QString savedGridProblem(const SavedGrid &grid);

// The file's JSON: the height and latitude when the scale comes from them, else scale.
QByteArray savedGridJson(const SavedGrid &grid);

struct GridFile {
    bool ok = false;
    QString error;  // why the file is refused, in Chinese
    SavedGrid grid;
};

// Reads a grid's JSON; every value is checked against the bounds of a local grid.
GridFile parseGridJson(const QByteArray &json);
// The same from a regular file of at most 1 MiB.
GridFile readGridFile(const QString &path);


// A line that tells what the grid is: "CGCS2000，中央子午线 117°15′00″，投影面 60 m（B₀
// 31°50′20.59″），k₀ = 1.0000094176，东偏 50000 m，北偏 -3000000 m".
QString savedGridSummary(const SavedGrid &grid);

#endif
