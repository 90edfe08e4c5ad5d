/*
 * Turns a survey table into common points, each holding source and target coordinates in the order
 * the transformation expects. Reading takes three steps, which readCommonPointTableFile runs in
 * this order: a first row of headings is moved out of the data, columns are matched to coordinates
 * by heading or else by position, and the rows are read through that match. The transformation's
 * input form and height trait decide which columns are needed in every step after the first. The
 * remaining functions describe the same data as a table to show: its headings, the coordinate
 * behind each column, and an empty table to start from.
 */
#include "commonpointtable.h"

#include "surveyio.h"

#include "textio/fields.h"
#include "textio/pointtext.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

// Gives the free functions here a tr() whose strings are looked up in the MainWindow translation
// context.
class Texts
{
    Q_DECLARE_TR_FUNCTIONS(MainWindow)
};

// Unknown means that the heading carries no mark; such a column can serve either side.
enum class Side {
    Unknown,
    Source,
    Target,
};

struct HeaderLook {
    ColumnRole role = ColumnRole::Other;
    Side side = Side::Unknown;
};

// Peels a heading down to the bare coordinate word before asking for its role: "源_x54" is marked
// as source, and losing the mark, the underscore and the digits leaves "x".
HeaderLook lookAtHeader(QString header)
{
    HeaderLook look;
    QString h;
    for (const QChar c : header)
        h += narrowFullWidth(c);
    h = h.trimmed().toLower();
    static const char *targetMarks[] = {"目标", "转换后", "新", "'", "′"};
    static const char *sourceMarks[] = {"源", "原", "转换前", "旧"};
    for (const char *mark : targetMarks) {
        if (h.contains(QString::fromUtf8(mark))) {
            look.side = Side::Target;
            h.remove(QString::fromUtf8(mark));
        }
    }
    for (const char *mark : sourceMarks) {
        if (h.contains(QString::fromUtf8(mark))) {
            // A target mark found earlier wins, but the source mark is still removed so that it
            // does not hide the role.
            if (look.side == Side::Unknown)
                look.side = Side::Source;
            h.remove(QString::fromUtf8(mark));
        }
    }
    // Datums' names and years: "北京54", "西安80", "国家2000", "cgcs2000", "wgs84".
    static const char *datumWords[] = {"cgcs", "wgs", "北京", "西安", "国家", "坐标系", "坐标"};
    // "坐标系" has to go before "坐标", or a stray "系" would remain. The years are left for the digit
    // filter below.
    for (const char *word : datumWords)
        h.remove(QString::fromUtf8(word));
    QString stripped;
    for (const QChar c : h) {
        if (!c.isDigit() && c != QLatin1Char('_') && c != QLatin1Char('-'))
            stripped += c;
    }
    look.role = roleOfHeader(stripped);
    if (look.role == ColumnRole::Other) {
        // What remains of "大地高", "正常高" and "高程异常".
        if (stripped.contains(QStringLiteral("大地高")) || stripped == QLatin1String("h"))
            look.role = ColumnRole::Height;
        else if (stripped.contains(QStringLiteral("正常高")) || stripped.contains(QStringLiteral("水准")))
            look.role = ColumnRole::Height;
    }
    return look;
}

// Compares the whole heading, unlike the side marks, which are found anywhere in it. "检核点" is the
// untranslated heading that commonPointHeaders writes.
bool isCheckHeader(const QString &header)
{
    const QString h = header.trimmed().toLower();
    return h == QStringLiteral("检核点") || h == QStringLiteral("检核") || h == QStringLiteral("检查点")
           || h == QLatin1String("check");
}

bool isNumberCell(const QString &cell, bool angles)
{
    double v = 0, w = 0;
    if (parseCellNumber(cell, &v))
        return true;
    // The parser wants a pair of angles, so "0" stands in for the second one and w is dropped.
    return angles && parseLonLatFields(QStringView(cell).trimmed(), QStringLiteral("0"), &v, &w) == PointError::None;
}

bool takesAngles(const Transformation &t)
{
    return inputForm(t) == PointInput::Geographic;
}

// The roles of one side's columns, in CommonPoint's order.
QVector<ColumnRole> sideRoles(const Transformation &t)
{
    if (inputForm(t) == PointInput::Geographic)
        return {ColumnRole::Longitude, ColumnRole::Latitude, ColumnRole::Height};
    if (inputForm(t) == PointInput::Xyz)
        return {ColumnRole::Northing, ColumnRole::Easting, ColumnRole::Height};  // headers X, Y, Z
    if ((sourceNumbers(t) == 2))
        return {ColumnRole::Easting, ColumnRole::Northing};
    return {ColumnRole::Easting, ColumnRole::Northing, ColumnRole::Height};
}

// Counts the target's columns only; the source needs one for each of sideRoles. A levelled-height
// model has a single target, the height, so three source roles make four columns in all.
int sideCount(const Transformation &t)
{
    return (transformationTraits(t) & LevelledHeight) ? 1 : int(sideRoles(t).size());
}

// Tests whether the digits above the millions are a zone number, as in an easting written with its
// zone in front: 38500123.4 gives 38.
bool looksZoned(double v)
{
    Zone zone;
    return v >= 1e6 && chineseZoneOfNumber(std::int64_t(std::floor(v / 1e6)), &zone);
}

}  // namespace

// The name and check columns are optional and do not count here. Callers must have this hold
// before they read rows, since an unset column is negative and would be used as an index.
bool CommonPointColumns::complete(const Transformation &t) const
{
    const int sources = int(sideRoles(t).size());
    for (int k = 0; k < sources; ++k) {
        if (source[k] < 0)
            return false;
    }
    for (int k = 0; k < sideCount(t); ++k) {
        if (target[k] < 0)
            return false;
    }
    return true;
}

void adoptHeaderRow(SurveyTable *table)
{
    const bool named = std::any_of(table->headers.begin(), table->headers.end(),
                                   [](const QString &h) { return !h.trimmed().isEmpty(); });
    // Any heading already present leaves the table alone, so a second call takes no further row. A
    // single row is kept as data.
    if (table->rowCount() < 2 || named)
        return;
    bool text = false;
    for (int c = 0; c < table->columnCount(); ++c) {
        const QString &first = table->columns[c][0];
        bool numbersBelow = false;
        for (int row = 1; row < std::min(table->rowCount(), 20) && !numbersBelow; ++row)
            numbersBelow = isNumberCell(table->columns[c][row], true);
        // Only text above numbers proves a heading. A column of point names has text throughout
        // and says nothing, so a table whose first row is "P1" and numbers loses no point. Angles
        // are allowed because the transformation is not known here.
        if (numbersBelow && !first.trimmed().isEmpty() && !isNumberCell(first, true))
            text = true;
    }
    if (!text)
        return;
    // Each column gives up its first cell, even one that is blank or a number, so that all columns
    // stay equally long.
    table->headers.clear();
    for (int c = 0; c < table->columnCount(); ++c)
        table->headers << table->columns[c].takeFirst();
}

// Headings are tried first and count only if they yield all the coordinates; otherwise the columns
// are taken by position.
CommonPointColumns findCommonPointColumns(const SurveyTable &table, const Transformation &t)
{
    CommonPointColumns found;
    const QVector<ColumnRole> roles = sideRoles(t);
    const bool heights = (transformationTraits(t) & LevelledHeight);
    // Which column a side's role stands in; the height models' target is the second
    // height column (H beside h).
    const auto slot = [&](Side side, ColumnRole role) -> int * {
        const int k = int(roles.indexOf(role));
        if (k < 0)
            return nullptr;
        // Both heights share one role, so the side tells them apart: the source's is source[2],
        // and the target's is the only target value.
        if (heights && role == ColumnRole::Height)
            return side == Side::Target ? &found.target[0] : &found.source[2];
        if (heights)
            return side == Side::Source ? &found.source[k] : nullptr;
        return side == Side::Source ? &found.source[k] : &found.target[k];
    };
    if (!table.headers.isEmpty()) {
        QVector<HeaderLook> looks;
        for (const QString &h : table.headers)
            looks << lookAtHeader(h);
        for (int c = 0; c < looks.size(); ++c) {
            if (isCheckHeader(table.headers[c]))
                found.check = c;
            else if (looks[c].role == ColumnRole::Name && found.name < 0)
                found.name = c;
        }
        // Columns marked with their side first, then the others in order.
        for (const bool marked : {true, false}) {
            // Marked columns go first so that an unmarked one further left cannot take a place
            // that a heading names outright.
            for (int c = 0; c < looks.size(); ++c) {
                const HeaderLook &look = looks[c];
                if ((look.side != Side::Unknown) != marked || look.role == ColumnRole::Other
                    || look.role == ColumnRole::Name || look.role == ColumnRole::Code)
                    continue;
                // An unmarked column takes the source's place if free, else the target's: easting,
                // northing, easting, northing becomes source columns 0 and 1, target columns 2 and
                // 3. For two unmarked heights, the left one is therefore the source.
                for (const Side side : {Side::Source, Side::Target}) {
                    if (marked && look.side != side)
                        continue;
                    int *at = slot(side, look.role);
                    if (at && *at < 0) {
                        *at = c;
                        // Without this, one unmarked column would fill both sides.
                        break;
                    }
                }
            }
        }
        if (found.complete(t))
            return found;
        // Drops the partial match, name and check included, so that it does not mix with the
        // places assigned below.
        found = CommonPointColumns();
    }

    // By position, as the command line reads its lines: a name first when the first
    // column holds no number, or when the rows hold one number more than the model's
    // (point names such as 101).
    const bool angles = takesAngles(t);
    int column = 0;
    const int columns = table.columnCount();
    const int needed = int(roles.size()) + sideCount(t);
    // Counts the unbroken run of numbers from the first column. With four coordinates needed, a
    // row starting with 101 and holding five numbers has 101 as its name.
    const auto numbersInRow = [&](int row) {
        int count = 0;
        for (int c = 0; c < columns && isNumberCell(table.columns[c][row], angles); ++c)
            ++count;
        return count;
    };
    if (columns > 0 && table.rowCount() > 0
        && (!isNumberCell(table.columns[0][0], angles)
            || (numbersInRow(0) == needed + 1 && isWholeNumberText(table.columns[0][0])))) {
        found.name = 0;
        column = 1;
    }
    // The coordinates stay unset here, which the caller learns from complete().
    if (columns - column < needed)
        return found;
    int at = column;
    for (int k = 0; k < int(roles.size()); ++k)
        found.source[k] = at++;
    for (int k = 0; k < sideCount(t); ++k)
        found.target[k] = at++;
    // Without a full match by heading, a check column is accepted only right after the last
    // coordinate and under its own heading.
    if (at < columns && table.headers.size() > at && isCheckHeader(table.headers[at]))
        found.check = at;
    // Grid pairs as Chinese tables write them: X (north) before Y (east).
    const bool grid = !angles && !(inputForm(t) == PointInput::Xyz);
    if (grid && table.rowCount() > 0) {
        double first = 0, second = 0;
        // The first row decides for the whole table: if only the second number carries a zone, it
        // is the easting and the pair is swapped. The target pair follows the source's order
        // without a test of its own; a height model has no such pair.
        if (parseCellNumber(table.columns[found.source[0]][0], &first)
            && parseCellNumber(table.columns[found.source[1]][0], &second) && !looksZoned(first) && looksZoned(second)) {
            std::swap(found.source[0], found.source[1]);
            if (!heights)
                std::swap(found.target[0], found.target[1]);
        }
    }
    return found;
}

// The order has to agree with commonPointSlots: the point name first, then one heading for each
// slot, and the check column last.
QStringList commonPointHeaders(const Transformation &t)
{
    QStringList headers{Texts::tr("点名")};
    const bool heights = (transformationTraits(t) & LevelledHeight);
    if (heights) {
        headers << Texts::tr("X（北）") << Texts::tr("Y（东）") << Texts::tr("大地高 h") << Texts::tr("正常高 H");
    } else {
        for (const QString &side : {Texts::tr("源"), Texts::tr("目标")}) {
            if (inputForm(t) == PointInput::Geographic)
                headers << side + Texts::tr("经度") << side + Texts::tr("纬度") << side + Texts::tr("大地高");
            else if (inputForm(t) == PointInput::Xyz)
                headers << side + QStringLiteral("X") << side + QStringLiteral("Y") << side + QStringLiteral("Z");
            else {
                headers << side + Texts::tr("X（北）") << side + Texts::tr("Y（东）");
                if (!(sourceNumbers(t) == 2))
                    headers << side + Texts::tr("大地高");
            }
        }
    }
    headers << Texts::tr("检核点");
    return headers;
}

// Each slot holds the side and the index into that side's values. Grid coordinates are stored
// easting first but shown north first, hence index 1 before 0.
QVector<CommonPointSlot> commonPointSlots(const Transformation &t)
{
    if ((transformationTraits(t) & LevelledHeight))
        return {{false, 1}, {false, 0}, {false, 2}, {true, 0}};
    const bool grid = inputForm(t) == PointInput::Grid;
    QVector<CommonPointSlot> shown;
    for (const bool target : {false, true}) {
        if (grid)
            shown << CommonPointSlot{target, 1} << CommonPointSlot{target, 0};
        else
            shown << CommonPointSlot{target, 0} << CommonPointSlot{target, 1};
        if (!(sourceNumbers(t) == 2))
            shown << CommonPointSlot{target, 2};
    }
    return shown;
}

SurveyTable emptyCommonPointTable(const Transformation &t)
{
    SurveyTable table;
    table.headers = commonPointHeaders(t);
    // Columns and roles get one entry per heading, which keeps the three lists equally long; the
    // columns hold no rows yet.
    table.columns = QVector<QVector<QString>>(table.headers.size());
    table.roles = QVector<ColumnRole>(table.headers.size(), ColumnRole::Other);
    table.rolesByName = true;
    return table;
}

// Anything except a blank or one of the listed refusals is a mark, so "1", "是" and "√" all count.
bool isCheckMark(const QString &cell)
{
    const QString c = cell.trimmed().toLower();
    return !(c.isEmpty() || c == QLatin1String("0") || c == QStringLiteral("否") || c == QLatin1String("no")
             || c == QLatin1String("false"));
}

// Needs columns for which complete() holds. Stops at the first unreadable cell and reports its row
// and column, counted from 0; the points read before it stay in the result.
CommonPointRows commonPointsOfTable(const SurveyTable &table, const CommonPointColumns &columns,
                                    const Transformation &t, const std::vector<bool> *check)
{
    CommonPointRows read;
    const bool angles = takesAngles(t);
    const int sources = int(sideRoles(t).size());
    const int targets = sideCount(t);
    for (int row = 0; row < table.rowCount(); ++row) {
        // Source columns come first, then the target's, so k below sources tells the side and k -
        // sources is the target index.
        QVector<int> cells;
        for (int k = 0; k < sources; ++k)
            cells << columns.source[k];
        for (int k = 0; k < targets; ++k)
            cells << columns.target[k];
        bool empty = true;
        for (const int c : cells)
            empty = empty && table.columns[c][row].trimmed().isEmpty();
        // A row without any coordinate is skipped even if it has a name. Points and table rows can
        // therefore drift apart, which is why read.rows keeps the row of each point.
        if (empty)
            continue;
        CommonPoint p;
        p.line = row + 1;
        if (columns.name >= 0)
            p.name = table.columns[columns.name][row].trimmed().toStdString();
        for (int k = 0; k < cells.size(); ++k) {
            const QString &cell = table.columns[cells[k]][row];
            double *value = k < sources ? &p.source[k] : &p.target[k - sources];
            bool ok = parseCellNumber(cell, value);
            // Longitudes and latitudes may be written as 度分秒.
            if (!ok && angles && k % 3 != 2) {
                // A geographic side has three columns, so k 2 and 5 are heights and must be plain
                // numbers. For the angles, "0" fills the pair and other is dropped.
                double other = 0;
                ok = parseLonLatFields(QStringView(cell).trimmed(), QStringLiteral("0"), value, &other) == PointError::None;
            }
            if (!ok) {
                read.badRow = row;
                read.badColumn = cells[k];
                read.error = cell.trimmed().isEmpty() ? PointError::TooFewNumbers : PointError::FirstNotNumber;
                return read;
            }
        }
        // A given check list is indexed by table row, not by point, and overrides the check
        // column. Rows beyond its end fall back to that column, or to no check without one.
        p.check = check && std::size_t(row) < check->size() ? (*check)[std::size_t(row)]
                  : columns.check >= 0                      ? isCheckMark(table.columns[columns.check][row])
                                                            : false;
        read.points.push_back(p);
        read.rows.push_back(row);
    }
    return read;
}

CommonPointTable readCommonPointTableFile(const QString &path, const Transformation &t, bool allCheck)
{
    CommonPointTable read;
    SurveyRead table = readSurveyFile(path, 0, SurveyProgress());
    if (!table.ok) {
        read.error = table.error;
        return read;
    }
    // Has to come before the columns are searched, which relies on the headings and on the first
    // row being data.
    adoptHeaderRow(&table.table);
    const CommonPointColumns columns = findCommonPointColumns(table.table, t);
    if (!columns.complete(t)) {
        read.error = Texts::tr("表中找不到所需的两套坐标列。列的顺序应为：%1").arg(commonPointHeaders(t).join(QStringLiteral("、")));
        return read;
    }
    // Sized after the heading row is gone, so there is one entry per data row. With allCheck every
    // point becomes a check point, whatever the check column says.
    const std::vector<bool> checks(allCheck ? std::size_t(table.table.rowCount()) : 0, true);
    const CommonPointRows rows = commonPointsOfTable(table.table, columns, t, allCheck ? &checks : nullptr);
    // badRow is negative unless a cell failed; it counts from 0, so the message adds 1. The points
    // read before the failure are not passed on.
    if (rows.badRow >= 0) {
        read.error = Texts::tr("第 %1 行：%2").arg(rows.badRow + 1).arg(pointErrorText(rows.error));
        return read;
    }
    read.points = rows.points;
    read.ok = true;
    return read;
}
