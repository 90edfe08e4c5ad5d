/*
 * Keeps one table of result cells and serves it both to a view, as text with each column's
 * decimals, and to a save, as a sheet with numbers rounded to the same places. setTable replaces
 * headers, rows and decimals together, so counts, cells and sheet come from one result.
 */
#include "calcmodel.h"

#include "common/numbertext.h"

void CalcModel::setTable(const QStringList &newHeaders, std::vector<QVariantList> newRows, const std::vector<int> &newDecimals)
{
    beginResetModel();
    headers = newHeaders;
    rows = std::move(newRows);
    decimals = newDecimals;
    endResetModel();
}

int CalcModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows.size());
}

int CalcModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : headers.size();
}

// A cell missing from a short row is an invalid QVariant and comes out as empty text; a column
// beyond decimals counts as -1. With 2 places 3.14159 shows as 3.14, with -1 by QVariant's own
// conversion.
QString CalcModel::shown(int row, int column) const
{
    const QVariant &cell = rows[std::size_t(row)].value(column);
    const int places = column < int(decimals.size()) ? decimals[std::size_t(column)] : -1;
    if (cell.userType() == QMetaType::Double && places >= 0)
        return QString::fromStdString(decimalsText(cell.toDouble(), places));
    return cell.toString();
}

QVariant CalcModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows.size()))
        return QVariant();
    if (role == Qt::DisplayRole)
        return shown(index.row(), index.column());
    if (role == Qt::TextAlignmentRole && rows[std::size_t(index.row())].value(index.column()).userType() == QMetaType::Double)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return QVariant();
}

QVariant CalcModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return headers.value(section);
    return section + 1;
}

PlainSheet CalcModel::plainSheet(const QString &name) const
{
    // Cells are taken per header, so a short row is filled out with invalid cells and each saved
    // row is as long as the headers.
    PlainSheet sheet{name, headers, {}, decimals};
    for (int r = 0; r < int(rows.size()); ++r) {
        QVariantList cells;
        for (int c = 0; c < headers.size(); ++c) {
            const QVariant &cell = rows[std::size_t(r)].value(c);
            if (cell.userType() == QMetaType::Double && c < int(decimals.size()) && decimals[std::size_t(c)] >= 0)
                cells << roundedDecimal(cell.toDouble(), decimals[std::size_t(c)]);
            else
                cells << cell;
        }
        sheet.rows.push_back(cells);
    }
    return sheet;
}
