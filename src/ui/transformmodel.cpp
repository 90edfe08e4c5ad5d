/*
 * Two table models for fitting a transformation: one holds the common points as they are edited,
 * the other shows the report of a fit. The first finds its shown columns in the stored table
 * through a column lookup, which is made again whenever the table or the kind of transformation
 * changes, and keeps the check marks in a list beside the rows. The second keeps the report, its
 * points and their table rows as three lists in the same order. It never changes them on a click
 * but signals the wish, and waits for a new report.
 */
#include "transformmodel.h"

#include "common/numbertext.h"
#include "textio/pointtext.h"
#include "textio/transformfile.h"

#include <QBrush>
#include <QColor>
#include <QCoreApplication>

#include <cmath>

namespace {

class Texts
{
    Q_DECLARE_TR_FUNCTIONS(MainWindow)
};

QString metres(double value)
{
    return std::isfinite(value) ? QString::fromStdString(decimalsText(value, 4)) : QStringLiteral("—");
}

}  // namespace

CommonPointsModel::CommonPointsModel(QObject *parent) : QAbstractTableModel(parent)
{
    points = emptyCommonPointTable(model);
    found = findCommonPointColumns(points, model);
}

int CommonPointsModel::rowCount(const QModelIndex &parent) const
{
    // One row more than the points: the blank last row, where a new point is typed.
    return parent.isValid() ? 0 : points.rowCount() + 1;
}

int CommonPointsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(commonPointHeaders(model).size());
}

// Maps a shown column to one of the stored table, or a negative number when the table has none.
// Column 0 is the name and the slots follow, so with six slots shown 1 to 6 read slots 0 to 5, and
// shown 7, the check column, gives -1.
int CommonPointsModel::tableColumn(int shown) const
{
    if (shown == 0)
        return found.name;
    const QVector<CommonPointSlot> values = commonPointSlots(model);
    if (shown > values.size())
        return -1;
    const CommonPointSlot slot = values[shown - 1];
    return slot.target ? found.target[slot.index] : found.source[slot.index];
}

QVariant CommonPointsModel::data(const QModelIndex &index, int role) const
{
    // The blank row has no entry in the columns or in check, so it must leave before either is
    // indexed.
    if (!index.isValid() || index.row() >= points.rowCount())
        return QVariant();
    const int row = index.row();
    if (index.column() == columnCount() - 1) {
        if (role == Qt::CheckStateRole)
            return check[std::size_t(row)] ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    }
    const int column = tableColumn(index.column());
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return column >= 0 ? QVariant(points.columns[column][row]) : QVariant();
    if (role == Qt::TextAlignmentRole && index.column() > 0)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return QVariant();
}

QVariant CommonPointsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section < points.rowCount() ? QVariant(section + 1) : QVariant(QStringLiteral("*"));
    const QStringList headers = commonPointHeaders(model);
    const int column = tableColumn(section);
    // The file's own header beside the role it was taken for.
    if (column >= 0 && section < headers.size() - 1 && !points.headers.value(column).isEmpty()
        && points.headers.value(column) != headers[section])
        return QStringLiteral("%1（%2）").arg(headers[section], points.headers.value(column));
    return headers.value(section);
}

Qt::ItemFlags CommonPointsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == columnCount() - 1)
        return index.row() < points.rowCount() ? flags | Qt::ItemIsUserCheckable : flags;
    // A value column the table lacks has nowhere to store text and stays read-only; the name
    // column is editable even then, since setData can add it.
    return tableColumn(index.column()) >= 0 || index.column() == 0 ? flags | Qt::ItemIsEditable : flags;
}

bool CommonPointsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid())
        return false;
    const int row = index.row();
    if (role == Qt::CheckStateRole && index.column() == columnCount() - 1 && row < points.rowCount()) {
        check[std::size_t(row)] = value.toInt() == Qt::Checked;
        emit dataChanged(index, index);
        emit pointsChanged();
        return true;
    }
    if (role != Qt::EditRole)
        return false;
    int column = tableColumn(index.column());
    if (column < 0 && index.column() == 0) {
        // A name typed into a table without names: the table gains its column.
        beginResetModel();
        points.headers << commonPointHeaders(model).first();
        points.roles << ColumnRole::Name;
        // Filled with one empty text per existing row, so that the new column is as long as the
        // others.
        points.columns.append(QVector<QString>(points.rowCount()));
        found.name = column = points.columnCount() - 1;
        endResetModel();
    }
    if (column < 0)
        return false;
    // Typing in the blank row makes it a point, and the row inserted for the views is the new
    // blank below it. With 5 points, text in row 5 announces row 6, and the model then has 7 rows.
    // Empty text adds nothing.
    if (row == points.rowCount()) {
        if (value.toString().isEmpty())
            return false;
        beginInsertRows(QModelIndex(), row + 1, row + 1);
        for (QVector<QString> &c : points.columns)
            c.append(QString());
        // check must grow with the columns, as both are indexed by the same row.
        check.push_back(false);
        endInsertRows();
    }
    points.columns[column][row] = value.toString();
    emit dataChanged(index, index);
    emit pointsChanged();
    return true;
}

void CommonPointsModel::setTable(SurveyTable table)
{
    beginResetModel();
    points = std::move(table);
    found = findCommonPointColumns(points, model);
    // Marks start cleared and are read from the file's check column when there is one. Later ticks
    // change only check, not the text in that column.
    check.assign(std::size_t(points.rowCount()), false);
    for (int row = 0; row < points.rowCount() && found.check >= 0; ++row)
        check[std::size_t(row)] = isCheckMark(points.columns[found.check][row]);
    endResetModel();
    emit pointsChanged();
}

void CommonPointsModel::setTransformation(const Transformation &t)
{
    // With the same model and input the new transformation is not even stored, and the views are
    // not reset.
    if (t.model == model.model && t.input == model.input)
        return;
    beginResetModel();
    model = t;
    // A table without rows is made anew for the new model; one with rows keeps its columns, which
    // are only searched again, and its check marks.
    if (points.rowCount() == 0)
        points = emptyCommonPointTable(model);
    found = findCommonPointColumns(points, model);
    endResetModel();
    emit pointsChanged();
}

ResidualsModel::ResidualsModel(QObject *parent) : QAbstractTableModel(parent) {}

int ResidualsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(fit.points.size());
}

// The column of the tick box, after the name, the residuals, the point error and the statistic.
// Three residuals give 1 + 3 + 2 = 6, with the status in column 7 and 8 columns in all.
int ResidualsModel::useColumn() const
{
    return 1 + int(residualNames(fit.transformation).size()) + 2;
}

int ResidualsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || fit.points.empty() ? 0 : useColumn() + 2;
}

QVariant ResidualsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || std::size_t(index.row()) >= fit.points.size())
        return QVariant();
    const FitPoint &p = fit.points[std::size_t(index.row())];
    const CommonPoint &c = common[std::size_t(index.row())];
    const int components = int(residualNames(fit.transformation).size());
    const int column = index.column();
    const bool unusable = p.error != PointError::None;
    // Check points and unusable points get no box at all, rather than an empty one.
    if (role == Qt::CheckStateRole && column == useColumn() && !c.check && !unusable)
        return p.used ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::ForegroundRole) {
        // Tested before the check point's green, so an unusable check point shows red.
        if (p.setAside || unusable)
            return QBrush(QColor(0xc0, 0x00, 0x00));
        if (c.check)
            return QBrush(QColor(0x1a, 0x8a, 0x3a));
        return QVariant();
    }
    if (role == Qt::TextAlignmentRole && column > 0 && column < useColumn())
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return QVariant();
    if (column == 0)
        return pointLabel(c);
    // An unusable point shows only its name and the reason; its residuals are not read.
    if (unusable)
        return column == useColumn() + 1 ? Texts::tr("无法使用：%1").arg(pointErrorText(p.error)) : QVariant();
    if (column <= components)
        return metres(p.residual[column - 1]);
    if (column == components + 1)
        return metres(p.pointError);
    if (column == components + 2)
        return std::isfinite(p.statistic) ? QString::fromStdString(decimalsText(p.statistic, 2)) : QStringLiteral("—");
    // The first state that fits wins, so a check point is never reported as unused. A used point
    // fails its test only above the critical value: 2.5 against 2.0 fails, 2.0 against 2.0 does
    // not, and a statistic that is not finite counts as no failure.
    if (column == useColumn() + 1) {
        if (c.check)
            return Texts::tr("检核点");
        if (p.setAside)
            return Texts::tr("剔除（粗差）");
        if (!p.used)
            return Texts::tr("不参与");
        return std::isfinite(p.statistic) && p.statistic > p.critical ? Texts::tr("参与（未通过检验）") : Texts::tr("参与");
    }
    return QVariant();
}

QVariant ResidualsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QVariant();
    QStringList headers{Texts::tr("点名")};
    headers << residualHeaders(fit.transformation);
    headers << Texts::tr("点位误差") << Texts::tr("统计量") << Texts::tr("参与计算") << Texts::tr("状态");
    return headers.value(section);
}

Qt::ItemFlags ResidualsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const std::size_t row = std::size_t(index.row());
    if (index.column() == useColumn() && row < common.size() && !common[row].check
        && fit.points[row].error == PointError::None)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool ResidualsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != useColumn() || !(flags(index) & Qt::ItemIsUserCheckable))
        return false;
    // The signal carries the row in the points table, not the one shown here: with tableRows 0, 2,
    // 5 a click in row 1 sends 2. The box itself keeps its state until setReport brings another.
    emit useChanged(tableRows[std::size_t(index.row())], value.toInt() == Qt::Checked);
    return true;
}

// The three lists must match entry by entry, since one row number indexes them all. They are
// replaced within one reset, so the views never see a mixture.
void ResidualsModel::setReport(const FitReport &report, const std::vector<CommonPoint> &points, const std::vector<int> &rows)
{
    beginResetModel();
    fit = report;
    common = points;
    tableRows = rows;
    endResetModel();
}

void ResidualsModel::clear()
{
    beginResetModel();
    // An empty report leaves no rows and no columns, so the headers go as well.
    fit = FitReport();
    common.clear();
    tableRows.clear();
    endResetModel();
}
