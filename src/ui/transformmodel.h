#ifndef GKCONVERT_UI_TRANSFORMMODEL_H
#define GKCONVERT_UI_TRANSFORMMODEL_H

#include "survey/commonpointtable.h"

#include <QAbstractTableModel>

#include <map>
#include <vector>

// The transformation page's common points: the name, each side's coordinates and the
// 检核点 check, taken from the columns of a table as read (its other columns are kept
// but not shown), and an empty row at the end to type a point into. Cells are edited in
// place; the check is a check box.
class CommonPointsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit CommonPointsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    // A new table of points for the model; its columns are found again.
    void setTable(SurveyTable table);
    // The model and input the columns are found for; a table without points takes the
    // new model's columns.
    void setTransformation(const Transformation &t);
    const SurveyTable &table() const { return points; }
    const CommonPointColumns &columns() const { return found; }
    bool columnsComplete() const { return found.complete(model); }
    const std::vector<bool> &checks() const { return check; }

signals:
    void pointsChanged();

private:
    // The table's column of a shown column, -1 for one the table lacks.
    int tableColumn(int shown) const;

    SurveyTable points;
    Transformation model;
    CommonPointColumns found;
    std::vector<bool> check;
};

// The residuals of the last fit, one row per common point: name, residuals, point
// error, test statistic, the 参与计算 check box and the point's state. Unticking a
// point keeps it out of the next fit; ticking one set aside keeps it in.
class ResidualsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit ResidualsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    void setReport(const FitReport &report, const std::vector<CommonPoint> &points, const std::vector<int> &rows);
    void clear();
    const FitReport &report() const { return fit; }
    const std::vector<CommonPoint> &points() const { return common; }
    // The column of the 参与计算 check box.
    int useColumn() const;

signals:
    // The user asked for point (a row of the common points' table) to be in the fit or out.
    void useChanged(int tableRow, bool use);

private:
    FitReport fit;
    std::vector<CommonPoint> common;
    std::vector<int> tableRows;
};

#endif
