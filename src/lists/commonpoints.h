#ifndef GKCONVERT_LISTS_COMMONPOINTS_H
#define GKCONVERT_LISTS_COMMONPOINTS_H

#include "listfile.h"
#include "pointlines.h"

#include "adjustment/adjustment.h"

#include <QString>
#include <QStringView>

#include <vector>

// Lines of common points, for fitting a transformation, in the grammar of every line mode
// (pointlines.h).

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

#endif
