#ifndef GKCONVERT_SURVEY_COMMONPOINTTABLE_H
#define GKCONVERT_SURVEY_COMMONPOINTTABLE_H

#include "surveytable.h"

#include "adjustment/adjustment.h"

#include <QString>
#include <QStringList>

#include <vector>

// Common points (公共点) from a survey table as spreadsheets hold them: a point name, the
// coordinates in the source system, the same point's in the target system, and perhaps a
// column marking check points (检核点). No widgets here.
//
// Headers name each side's columns as surveyors write them: "X54", "X2000", "源X", "目标X",
// "X'", "北京54Y"... A header's role is what roleOfHeader gives once the marks of a side
// (源, 原, 旧, 目标, 新, ' and ′), a datum's name and digits are taken off; a column marked
// as the target's goes to the target, one marked as the source's to the source, and an
// unmarked one to the first side that still lacks that role. Without such headers the
// columns are taken by position in the order of the command line's lines: name (when
// the first column is no number), then the source's and the target's numbers; on grid
// input a pair whose first value looks like a northing and whose second like a zoned
// easting is read as X (north), Y (east), as Chinese tables write it.

struct CommonPointColumns {
    int name = -1;
    // Columns of CommonPoint::source and target in their order: easting, northing and
    // height (grid); longitude, latitude, height; X, Y, Z. Height surfaces: easting,
    // northing and h in source, H in target[0]. -1 where the model needs none.
    int source[3] = {-1, -1, -1};
    int target[3] = {-1, -1, -1};
    int check = -1;  // the 检核点 column, when there is one

    // Whether every column the model needs was found.
    bool complete(const Transformation &t) const;
};

// Moves a first row of text that names the columns (a header not recognised as one of
// plain survey points) into the headers. Nothing changes when the table has named
// headers already, or when the first row holds a number in every column that has
// numbers further down.
void adoptHeaderRow(SurveyTable *table);

CommonPointColumns findCommonPointColumns(const SurveyTable &table, const Transformation &t);

// The headers of the columns the model needs, in the page's order, as the page shows
// them: "点名", "源X（北）", "源Y（东）", "源大地高", "目标X（北）"... and "检核点"; the
// same headers name the columns of a table made to type points into
// (emptyCommonPointTable), where findCommonPointColumns finds them again.
QStringList commonPointHeaders(const Transformation &t);
// Which coordinate each value column of those headers holds (all but the first and the
// last): a side and an index into CommonPoint's source or target. Grid pairs are shown
// X (north) before Y (east).
struct CommonPointSlot {
    bool target = false;
    int index = 0;
};
QVector<CommonPointSlot> commonPointSlots(const Transformation &t);
SurveyTable emptyCommonPointTable(const Transformation &t);

// Whether a check cell marks a check point: anything but empty, "0", "否", "no" and
// "false".
bool isCheckMark(const QString &cell);

struct CommonPointRows {
    std::vector<CommonPoint> points;
    std::vector<int> rows;  // the table row of each point
    // The first row that could not be read (-1: none), and why.
    int badRow = -1;
    int badColumn = -1;
    PointError error = PointError::None;
};

// The table's points: rows with every needed cell empty are skipped; the first row with
// a cell that is no number stops the reading and is named. check[row], when given,
// overrides the check column.
CommonPointRows commonPointsOfTable(const SurveyTable &table, const CommonPointColumns &columns,
                                    const Transformation &t, const std::vector<bool> *check = nullptr);

// The common points of a table file as the transformation page reads them: its first
// sheet, the columns found by their headers or their positions, a 检核点 column; with
// allCheck every point is a check point. Refused (ok false) with the reason in Chinese:
// the file cannot be read, the model's columns are not there, or a row's cell is no
// number ("第 3 行：…").
struct CommonPointTable {
    bool ok = false;
    QString error;
    std::vector<CommonPoint> points;
};
CommonPointTable readCommonPointTableFile(const QString &path, const Transformation &t, bool allCheck);

#endif
