#include "surveymodel.h"

#include "lists/gridline.h"
#include "survey/surveyio.h"

#include <QBrush>
#include <QColor>
#include <QCoreApplication>

namespace {

class SurveyTexts
{
    Q_DECLARE_TR_FUNCTIONS(MainWindow)
};

// The most characters of a cell the table paints.
constexpr int maxShownChars = 1000;

}  // namespace

SurveyModel::SurveyModel(QObject *parent)
    : QAbstractTableModel(parent), points(emptyTable(Direction::GridToGeographic))
{
}

SurveyTable SurveyModel::emptyTable(Direction direction)
{
    SurveyTable table;
    const bool grid = direction == Direction::GridToGeographic;
    table.headers = grid ? QStringList{SurveyTexts::tr("点号"), "X", "Y", "H"}
                         : QStringList{SurveyTexts::tr("点号"), SurveyTexts::tr("经度"), SurveyTexts::tr("纬度"), "H"};
    table.roles = {ColumnRole::Name, grid ? ColumnRole::Northing : ColumnRole::Longitude,
                   grid ? ColumnRole::Easting : ColumnRole::Latitude, ColumnRole::Height};
    table.columns = QVector<QVector<QString>>(4);
    table.rolesByName = true;
    return table;
}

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
        if (r == ResultColumn::Note && result.notes)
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

bool SurveyModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.column() >= points.columnCount())
        return false;
    const int row = index.row();
    if (row == points.rowCount()) {
        if (value.toString().isEmpty())
            return false;
        // A point typed into the last row: the table grows, and a new empty row follows.
        beginInsertRows(QModelIndex(), row + 1, row + 1);
        for (QVector<QString> &column : points.columns)
            column.append(QString());
        if (!rowResults.empty())
            rowResults.push_back(RowResult());
        endInsertRows();
    }
    points.columns[index.column()][row] = value.toString();
    emit dataChanged(index, index);
    if (!rowResults.empty()) {
        rowResults[size_t(row)] = convertRow(points, row, surveyOptions);
        emit dataChanged(this->index(row, points.columnCount()), this->index(row, points.columnCount() + int(resultColumns(surveyOptions).size()) - 1));
    }
    emit pointsChanged();
    return true;
}

void SurveyModel::setTable(SurveyTable table)
{
    beginResetModel();
    points = std::move(table);
    rowResults.clear();
    endResetModel();
    emit pointsChanged();
}

void SurveyModel::setOptions(const SurveyOptions &options, bool showDms)
{
    const bool directionChanged = options.direction != surveyOptions.direction;
    const bool sameResults = sameConversion(options, surveyOptions);
    if (sameResults) {
        // Only how angles are shown.
        dms = showDms;
        if (points.rowCount() > 0)
            emit dataChanged(index(0, points.columnCount()), index(points.rowCount() - 1, points.columnCount() + 1));
        return;
    }
    beginResetModel();
    surveyOptions = options;
    dms = showDms;
    rowResults.clear();
    // A table that holds no point yet takes the columns of the new direction.
    if (directionChanged && points.rowCount() == 0)
        points = emptyTable(options.direction);
    endResetModel();
    emit pointsChanged();
}

void SurveyModel::setResults(std::vector<RowResult> results, const SurveyOptions &resolved)
{
    surveyOptions = resolved;
    setResults(std::move(results));
}

void SurveyModel::setResults(std::vector<RowResult> results)
{
    rowResults = std::move(results);
    if (points.rowCount() > 0)
        emit dataChanged(index(0, points.columnCount()), index(points.rowCount() - 1, points.columnCount() + int(resultColumns(surveyOptions).size()) - 1));
    emit pointsChanged();
}
