/*
 * Serves the survey table to a view and carries out its edits. Input cells come from
 * points.columns, the columns after them are formatted on demand from rowResults, and one row more
 * than the table holds is shown for typing. A user's edit becomes a command pushed on history,
 * whose redo() and undo() come back through applyCells(), insertRowsAt(), takeRows(), putRows() or
 * swapResults(). The rule they share is that rowResults is either empty or has one entry per table
 * row. setTable(), setOptions() and setResults() change the model directly and make no undo step.
 */
#include "surveymodel.h"

#include "surveyedits.h"

#include "lists/gridline.h"
#include "survey/surveyio.h"

#include <QUndoStack>

#include <algorithm>

#include <QBrush>
#include <QColor>
#include <QCoreApplication>

namespace {

// Supplies tr() with the MainWindow context, under which the texts of this model are translated.
class SurveyTexts
{
    Q_DECLARE_TR_FUNCTIONS(MainWindow)
};

// The most characters of a cell the table paints.
constexpr int maxShownChars = 1000;

}  // namespace

SurveyModel::SurveyModel(QObject *parent)
    : QAbstractTableModel(parent), points(emptyTable(Direction::GridToGeographic)), history(new QUndoStack(this))
{
    // Each step keeps what it changed; a conversion keeps the results it replaced.
    history->setUndoLimit(50);
}

// Both directions that start from a grid get X and Y, with X as the northing and Y as the easting;
// GeographicToGrid gets longitude and latitude. The four columns have no rows, so the view shows
// just the blank row for typing.
SurveyTable SurveyModel::emptyTable(Direction direction)
{
    SurveyTable table;
    const bool grid = direction != Direction::GeographicToGrid;
    table.headers = grid ? QStringList{SurveyTexts::tr("点号"), "X", "Y", "H"}
                         : QStringList{SurveyTexts::tr("点号"), SurveyTexts::tr("经度"), SurveyTexts::tr("纬度"), "H"};
    table.roles = {ColumnRole::Name, grid ? ColumnRole::Northing : ColumnRole::Longitude,
                   grid ? ColumnRole::Easting : ColumnRole::Latitude, ColumnRole::Height};
    table.columns = QVector<QVector<QString>>(4);
    table.rolesByName = true;
    return table;
}

// With 3 points the view has rows 0 to 3, and row 3 is the blank one. Code that reads
// points.columns must therefore check a row against points.rowCount(), not against this count.
int SurveyModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : points.rowCount() + 1;
}

int SurveyModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : points.columnCount() + int(resultColumns(surveyOptions).size());
}

QVariant SurveyModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    const int column = index.column();
    if (!index.isValid() || row >= points.rowCount())
        return QVariant();
    // A footnote under the table is kept as it is, and shown as no point.
    if (points.isFootnote(row) && role == Qt::ForegroundRole)
        return QBrush(QColor(0x90, 0x90, 0x90));
    if (column < points.columnCount()) {
        const QString &cell = points.columns[column][row];
        // A cell of megabytes would cost every repaint its whole length.
        if (role == Qt::DisplayRole && cell.size() > maxShownChars)
            return cell.left(maxShownChars) + QChar(0x2026);
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return cell;
        return QVariant();
    }
    if (rowResults.empty())
        return QVariant();
    // The row number indexes the results directly, so they must cover footnote rows as well as
    // points.
    const RowResult &result = rowResults[size_t(row)];
    const ResultColumn r = resultColumns(surveyOptions).value(column - points.columnCount(), ResultColumn::Note);
    switch (role) {
    case Qt::DisplayRole:
        return resultCell(result, r, surveyOptions, dms);
    case Qt::ToolTipRole:
        if (r == ResultColumn::Note && result.error != PointError::None)
            return rowErrorText(points, result);
        return QVariant();
    case Qt::ForegroundRole:
        // A note on a row that was converted is drawn in a brownish orange, one on a row that
        // failed in red.
        if (r == ResultColumn::Note && (result.notes || result.error != PointError::None))
            return QBrush(result.ok ? QColor(0xb0, 0x60, 0x00) : QColor(0xc0, 0x00, 0x00));
        return QVariant();
    case Qt::TextAlignmentRole:
        return r != ResultColumn::Note ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default:
        return QVariant();
    }
}

QVariant SurveyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section < points.rowCount() ? QVariant(section + 1) : QVariant(QStringLiteral("*"));
    if (section < points.columnCount()) {
        const QString header = points.headers.value(section);
        const ColumnRole columnRole = points.roles.value(section);
        if (header.isEmpty())
            return columnRole == ColumnRole::Other ? SurveyTexts::tr("列%1").arg(section + 1) : roleName(columnRole);
        return header;
    }
    return resultHeaders(surveyOptions).value(section - points.columnCount());
}

Qt::ItemFlags SurveyModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return index.column() < points.columnCount() ? flags | Qt::ItemIsEditable : flags;
}

// An unchanged text returns false, so closing an editor without a change adds no undo step. Typing
// in the blank last row has an empty text as its before value, and applyCells() then adds the row.
bool SurveyModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.column() >= points.columnCount())
        return false;
    const int row = index.row();
    const QString before = row < points.rowCount() ? points.columns[index.column()][row] : QString();
    if (value.toString() == before)
        return false;
    history->push(new CellsCommand(this, {CellChange{row, index.column(), before, value.toString()}},
                                   SurveyTexts::tr("编辑单元格")));
    return true;
}

// Cells past the last input column are dropped, while rows past the end make the table grow. Only
// cells that differ are recorded: three lines pasted into the blank row of a 3-row table, the last
// of them empty, give changes in rows 3 and 4 and a table of 5 rows.
void SurveyModel::pasteCells(int row, int column, const QVector<QStringList> &cells)
{
    QVector<CellChange> changes;
    for (int r = 0; r < cells.size(); ++r) {
        for (int c = 0; c < cells[r].size() && column + c < points.columnCount(); ++c) {
            const int at = row + r;
            const QString before = at < points.rowCount() ? points.columns[column + c][at] : QString();
            if (cells[r][c] != before)
                changes << CellChange{at, column + c, before, cells[r][c]};
        }
    }
    if (!changes.isEmpty())
        history->push(new CellsCommand(this, changes, SurveyTexts::tr("粘贴单元格")));
}

// Result cells, the blank last row and cells that are already empty are passed over, so a
// selection of nothing else adds no undo step.
void SurveyModel::clearCells(const QModelIndexList &indexes)
{
    QVector<CellChange> changes;
    for (const QModelIndex &index : indexes) {
        if (index.row() < points.rowCount() && index.column() < points.columnCount()
            && !points.columns[index.column()][index.row()].isEmpty())
            changes << CellChange{index.row(), index.column(), points.columns[index.column()][index.row()], QString()};
    }
    if (!changes.isEmpty())
        history->push(new CellsCommand(this, changes, SurveyTexts::tr("清除单元格")));
}

// The swap is a list of ordinary cell changes, two for each row whose values differ, so it is
// undone and its rows are reconverted like typed cells. False means a missing column; a table
// where the two columns are equal still gives true.
bool SurveyModel::swapCoordinateColumns()
{
    const bool grid = surveyOptions.direction != Direction::GeographicToGrid;
    const int a = points.columnOf(grid ? ColumnRole::Easting : ColumnRole::Longitude);
    const int b = points.columnOf(grid ? ColumnRole::Northing : ColumnRole::Latitude);
    if (a < 0 || b < 0)
        return false;
    QVector<CellChange> changes;
    for (int row = 0; row < points.rowCount(); ++row) {
        const QString &x = points.columns[a][row], &y = points.columns[b][row];
        if (x == y)
            continue;
        changes << CellChange{row, a, x, y} << CellChange{row, b, y, x};
    }
    if (!changes.isEmpty())
        history->push(new CellsCommand(this, changes, SurveyTexts::tr("交换X/Y列")));
    return true;
}

void SurveyModel::insertEmptyRows(int row, int count)
{
    if (count > 0 && row >= 0 && row <= points.rowCount())
        history->push(new RowsCommand(this, row, count, SurveyTexts::tr("插入行")));
}

// takeRows() and putRows() need row numbers that are valid, ascending and distinct. A selection of
// 5, 2, 5 becomes 2, 5, and the view's blank last row is dropped because it is not in the table.
void SurveyModel::removeTableRows(QVector<int> rows)
{
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](int r) { return r < 0 || r >= points.rowCount(); }), rows.end());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (!rows.isEmpty())
        history->push(new RowsCommand(this, rows, SurveyTexts::tr("删除行")));
}

void SurveyModel::convertedTo(std::vector<RowResult> results, const JobOptions &resolved)
{
    history->push(new ResultsCommand(this, std::move(results), resolved, SurveyTexts::tr("转换")));
}

// Writes the after texts (forward) or the before texts of one edit. Going forward, the table grows
// before the cells are written; going back, the cells are written before the added rows are cut
// off. The changed rows are then converted again if there are results.
void SurveyModel::applyCells(const QVector<CellChange> &changes, bool forward, int rowsBefore)
{
    int most = points.rowCount() - 1;
    for (const CellChange &c : changes)
        most = std::max(most, c.row);
    // The row numbers announced are the view's, which has the blank row too: typing in row 3 of a
    // 3-row table turns the blank row into a point and inserts row 4 as the new blank one.
    if (forward && most >= points.rowCount()) {
        // Cells typed or pasted past the end: the table grows, and a new empty row follows.
        beginInsertRows(QModelIndex(), points.rowCount() + 1, most + 1);
        for (QVector<QString> &column : points.columns)
            column.resize(most + 1);
        if (!rowResults.empty())
            rowResults.resize(size_t(most + 1));
        endInsertRows();
    }
    int first = points.rowCount(), last = -1;
    for (const CellChange &c : changes) {
        if (c.row < points.rowCount()) {
            points.columns[c.column][c.row] = forward ? c.after : c.before;
            first = std::min(first, c.row);
            last = std::max(last, c.row);
        }
    }
    if (!forward && rowsBefore < points.rowCount()) {
        beginRemoveRows(QModelIndex(), rowsBefore + 1, points.rowCount());
        for (QVector<QString> &column : points.columns)
            column.resize(rowsBefore);
        if (!rowResults.empty())
            rowResults.resize(size_t(rowsBefore));
        endRemoveRows();
        // The rows just cut off must be neither announced as changed nor converted.
        last = std::min(last, rowsBefore - 1);
    }
    points.footnotes = trailingFootnotes(points);
    if (last >= first) {
        emit dataChanged(index(first, 0), index(last, points.columnCount() - 1));
        reconvertRows(first, last);
    }
    unsaved = true;
    emit pointsChanged();
}

// Converts the whole span, including unchanged rows between two edited ones, with the options
// stored in the model. These are the resolved ones after a conversion, so a single edited row uses
// the same local grid scale as the rest.
void SurveyModel::reconvertRows(int first, int last)
{
    if (rowResults.empty() || last < first)
        return;
    for (int row = first; row <= last && size_t(row) < rowResults.size(); ++row)
        rowResults[size_t(row)] = convertRow(points, row, surveyOptions);
    emit dataChanged(index(first, points.columnCount()), index(last, columnCount() - 1));
}

// The new rows get blank results when results exist, which keeps both lists the same length. A row
// equal to points.rowCount() appends.
void SurveyModel::insertRowsAt(int row, int count)
{
    beginInsertRows(QModelIndex(), row, row + count - 1);
    for (QVector<QString> &column : points.columns)
        column.insert(row, count, QString());
    if (!rowResults.empty())
        rowResults.insert(rowResults.begin() + row, size_t(count), RowResult());
    points.footnotes = trailingFootnotes(points);
    endInsertRows();
    unsaved = true;
    emit pointsChanged();
}

// Copies the rows out in full before removing the first one. The results list stays empty when the
// table is not converted.
void SurveyModel::takeRows(const QVector<int> &rows, QVector<QVector<QString>> *cells, std::vector<RowResult> *results)
{
    cells->clear();
    results->clear();
    for (const int row : rows) {
        QVector<QString> line;
        for (const QVector<QString> &column : points.columns)
            line << column[row];
        *cells << line;
        if (!rowResults.empty())
            results->push_back(rowResults[size_t(row)]);
    }
    beginResetModel();
    // Removing from the bottom up keeps the remaining numbers right: for rows 1 and 3, taking row
    // 1 first would move row 3 to 2.
    for (int k = rows.size() - 1; k >= 0; --k) {
        for (QVector<QString> &column : points.columns)
            column.remove(rows[k]);
        if (!rowResults.empty())
            rowResults.erase(rowResults.begin() + rows[k]);
    }
    points.footnotes = trailingFootnotes(points);
    endResetModel();
    unsaved = true;
    emit pointsChanged();
}

// The reverse of takeRows(): inserting from the top down brings each row back to its old number.
// Rows whose results were not kept get blank ones if the table has results now.
void SurveyModel::putRows(const QVector<int> &rows, const QVector<QVector<QString>> &cells,
                          const std::vector<RowResult> &results)
{
    beginResetModel();
    for (int k = 0; k < rows.size(); ++k) {
        for (int c = 0; c < points.columnCount(); ++c)
            points.columns[c].insert(rows[k], cells[k].value(c));
        if (!rowResults.empty())
            rowResults.insert(rowResults.begin() + rows[k], size_t(k) < results.size() ? results[size_t(k)] : RowResult());
    }
    points.footnotes = trailingFootnotes(points);
    endResetModel();
    unsaved = true;
    emit pointsChanged();
}

// The options go with the results they belong to. The whole model is reset because the options
// also decide which result columns there are.
void SurveyModel::swapResults(std::vector<RowResult> *results, JobOptions *options)
{
    beginResetModel();
    std::swap(rowResults, *results);
    std::swap(surveyOptions, *options);
    endResetModel();
    unsaved = true;
    emit pointsChanged();
}

void SurveyModel::setTable(SurveyTable table)
{
    beginResetModel();
    points = std::move(table);
    rowResults.clear();
    // The old steps hold row and column numbers of the table that is gone.
    history->clear();
    unsaved = false;
    endResetModel();
    emit pointsChanged();
}

void SurveyModel::setOptions(const JobOptions &options, bool showDms)
{
    const bool directionChanged = options.direction != surveyOptions.direction;
    const bool sameResults = sameConversion(options, surveyOptions);
    if (sameResults) {
        // Only how results are shown: angles (度分秒, DD.MMSS), decimals.
        dms = showDms;
        // Only these two fields are copied: the stored options may hold values resolved for the
        // table, such as a local grid's scale, and the results are kept with them.
        surveyOptions.decimals = options.decimals;
        surveyOptions.angles = options.angles;
        if (points.rowCount() > 0)
            emit dataChanged(index(0, points.columnCount()), index(points.rowCount() - 1, columnCount() - 1));
        return;
    }
    beginResetModel();
    surveyOptions = options;
    dms = showDms;
    // Results of other options are gone, and with them the steps that led to them.
    if (!rowResults.empty())
        history->clear();
    rowResults.clear();
    // A table that holds no point yet takes the columns of the new direction.
    if (directionChanged && points.rowCount() == 0)
        points = emptyTable(options.direction);
    endResetModel();
    emit pointsChanged();
}

void SurveyModel::setResults(std::vector<RowResult> results, const JobOptions &resolved)
{
    surveyOptions = resolved;
    setResults(std::move(results));
}

// Takes either an empty list or one entry for each table row; data() indexes it without checking
// its length.
void SurveyModel::setResults(std::vector<RowResult> results)
{
    rowResults = std::move(results);
    if (points.rowCount() > 0)
        emit dataChanged(index(0, points.columnCount()), index(points.rowCount() - 1, points.columnCount() + int(resultColumns(surveyOptions).size()) - 1));
    emit pointsChanged();
}
