#ifndef GKCONVERT_UI_CALCMODEL_H
#define GKCONVERT_UI_CALCMODEL_H

#include "survey/plaintable.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>

#include <vector>

// The survey calculations page's results as a table: its headers and rows, numbers as
// doubles with the decimals their column shows, read-only. What the page saves is the
// same rows (plainSheet).
class CalcModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    // Replaces the table: headers, rows of cells (a double a number, shown with its
    // column's decimals; a string as it is), and each column's decimals (-1 for text).
    void setTable(const QStringList &headers, std::vector<QVariantList> rows, const std::vector<int> &decimals);
    void clear() { setTable({}, {}, {}); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The table as a sheet to save: numbers rounded as they are shown.
    PlainSheet plainSheet(const QString &name) const;

private:
    QString shown(int row, int column) const;

    QStringList headers;
    std::vector<QVariantList> rows;
    std::vector<int> decimals;
};

#endif
