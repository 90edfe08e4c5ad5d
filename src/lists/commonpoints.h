#ifndef GKCONVERT_LISTS_COMMONPOINTS_H
#define GKCONVERT_LISTS_COMMONPOINTS_H

#include "batch.h"
#include "listfile.h"

#include "adjustment/adjustment.h"
#include "convertor/conversion.h"

#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

// Lines of common points, for fitting a transformation, and lines of points to move by
// one, for applying it. Fields are separated by white space or by commas; full-width
// digits, signs, points and commas count as their ASCII forms.

// How many numbers one side of a point line holds: 3 for Helmert7 (X Y Z, longitude
// latitude height, or easting northing height), 2 for Similarity4, 3 for the height
// surfaces (easting northing h).
int sourceValues(const Transformation &t);

// One line of points: an optional name, the numbers, and the rest of the line.
struct PointLine {
    PointError error = PointError::None;
    QStringView name;  // empty when the line has none
    double values[6] = {};
    QStringView written[6];  // each number's text as it was
    QStringView rest;  // what follows the numbers, its separator included
};

// Reads count numbers from a line. The first field is a name when it is no number;
// with numericNames, also when the line holds exactly count + 1 numbers (point names
// such as 101). With angles, the numbers at angles[k] may be 度分秒 (longitudes and
// latitudes, in pairs: 0 and 1, then 3 and 4). With exact, nothing may follow the
// numbers.
PointLine readPointLine(QStringView line, int count, bool angles, bool numericNames, bool exact);

struct CommonPointRead {
    bool ok = false;
    QString error;  // "行 3：…" when not ok
    std::vector<CommonPoint> points;
};

// Common points, one a line: "[name] source... target...", 3 + 3 numbers for Helmert7,
// 2 + 2 for Similarity4, and "[name] easting northing h H" for the height surfaces.
// Empty lines and lines starting with "#" are skipped, and so is a first line without
// any number (a header). Any other line that is no common point refuses the list, with
// its line number and reason. check marks every point a check point.
CommonPointRead readCommonPoints(const std::vector<ListLine> &lines, const Transformation &t, bool check);

// How lines are moved: which way, what becomes of their heights (HeightHandling: with
// Keep, the third number is written back as it was), and a height surface that makes
// the results' ellipsoidal heights levelled ones (heights Transformed; conversion.h).
struct TransformLineOptions {
    TransformDirection direction = TransformDirection::Forward;
    HeightHandling heights = HeightHandling::Transformed;
    std::shared_ptr<const PreparedTransformation> heightSurface;
};

// Moves the points of lines[0, count) by t into sink: "[name] results [rest]", the name
// and the rest as they were; empty lines and lines starting with "#" (which the fits
// skip) come out as they were. Results: metres to 3 decimals, or longitude and latitude
// to 9 decimals; for the height surfaces the easting and northing as they were and the
// levelled height; for Similarity4 a third number is kept as it is, in the rest.
// Backward: the lines hold the target side's points, and the results are the source's.
void transformLines(const ListLine *lines, std::size_t count, const Transformation &t, ResultSink &sink,
                    const TransformLineOptions &how = TransformLineOptions());

// The same for one block of an input, decoded into decoded.
void transformBlock(const ListBlock &block, const Transformation &t, const TransformLineOptions &how,
                    DecodedBlock *decoded, ResultCollector *collector);

#endif
