#ifndef GKCONVERT_LISTS_COMMONPOINTS_H
#define GKCONVERT_LISTS_COMMONPOINTS_H

#include "listfile.h"
#include "pointlines.h"

#include "adjustment/adjustment.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// Lines of common points, for fitting a transformation, in the grammar of every line mode
// (pointlines.h).

struct CommonPointRead {
    bool ok = false;
    QString error;  // "行 3：…" when not ok
    bool unreadable = false;  // the file itself could not be read (error says why)
    std::vector<CommonPoint> points;
    // Each point's name and numbers as its line wrote them, in the order read.
    std::vector<QStringList> written;
};

// Common points, one a line: "[name] source... target...", 3 + 3 numbers for Helmert7,
// 2 + 2 for Similarity4, and "[name] easting northing h H" for the height surfaces.
// Empty lines and lines starting with "#" are skipped, and so is a first line without
// any number (a header). Any other line that is no common point refuses the list, with
// its line number and reason. check marks every point a check point.
CommonPointRead readCommonPoints(const std::vector<ListLine> &lines, const Transformation &t, bool check);

// More common points than any survey holds: a file beyond it is no list of them.
constexpr std::size_t maxCommonPoints = 100000;

// Whether a file of common points is a table (a workbook, or a CSV with its header), which
// the survey tables' reader takes (survey/commonpointtable.h), rather than lines: by its
// suffix. The command line and the transformation page choose their reader by it.
bool isCommonPointTableFile(const QString &path);

// Reads a file of lines of common points ("-": standard input, refused when it was
// closed) as readCommonPoints does. Refused (unreadable) when it cannot be read, or is
// no list of common points: a line too long for one, more than maxCommonPoints points
// or a million lines.
CommonPointRead readCommonPointFile(const QString &path, const Transformation &t, bool check, bool stdinClosed);

#endif
