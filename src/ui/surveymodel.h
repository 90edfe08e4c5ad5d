#ifndef GKCONVERT_UI_SURVEYMODEL_H
#define GKCONVERT_UI_SURVEYMODEL_H

#include "survey/surveytable.h"

#include <QAbstractTableModel>
#include <QModelIndexList>

#include <vector>

class QUndoStack;
struct CellChange;

// The survey page's table: the input columns as read, then the result columns, then a
// note column, and an empty row at the end to type a point into. Input cells are
// editable, result cells are not. The view asks only for the cells on screen, so a
// million rows cost what is visible.
class SurveyModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit SurveyModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    // A new table; any results are dropped.
    void setTable(SurveyTable table);
    const SurveyTable &table() const { return points; }

    // How results are computed and shown. Changing them drops the results.
    void setOptions(const JobOptions &options, bool dms);
    const JobOptions &options() const { return surveyOptions; }
    bool showsDms() const { return dms; }

    // Results for every row, in the table's order (empty: not converted).
    void setResults(std::vector<RowResult> results);
    // The same, with the options as resolved for the table (a local grid's scale), which
    // edits of single rows then use too.
    void setResults(std::vector<RowResult> results, const JobOptions &resolved);
    const std::vector<RowResult> &results() const { return rowResults; }

    // The first column of the results.
    int resultColumn() const { return points.columnCount(); }

    // A table to type points into: 点号, X, Y, H, or 点号, 经度, 纬度, H.
    static SurveyTable emptyTable(Direction direction);

    // Edits that can be undone: typing a cell (setData), cells pasted from the top left
    // one at (row, column) on, cells cleared, rows inserted and removed, and a
    // conversion's results. A new table starts a new history.
    QUndoStack *undoStack() const { return history; }
    void pasteCells(int row, int column, const QVector<QStringList> &cells);
    void clearCells(const QModelIndexList &indexes);
    void insertEmptyRows(int row, int count);
    void removeTableRows(QVector<int> rows);
    // Exchanges the cells of the two coordinate columns of the direction (X and Y, or
    // longitude and latitude), every row, as one undoable edit; false when the table
    // has not both.
    bool swapCoordinateColumns();
    void convertedTo(std::vector<RowResult> results, const JobOptions &resolved);
    // Whether the results have changed since they were last saved (markSaved).
    bool hasUnsavedResults() const { return !rowResults.empty() && unsaved; }
    void markSaved() { unsaved = false; }

    // For the undo commands.
    void applyCells(const QVector<CellChange> &changes, bool forward, int rowsBefore);
    void insertRowsAt(int row, int count);
    void takeRows(const QVector<int> &rows, QVector<QVector<QString>> *cells, std::vector<RowResult> *results);
    void putRows(const QVector<int> &rows, const QVector<QVector<QString>> &cells, const std::vector<RowResult> &results);
    void swapResults(std::vector<RowResult> *results, JobOptions *options);

signals:
    // The rows or their results changed.
    void pointsChanged();

private:
    void reconvertRows(int first, int last);

    SurveyTable points;
    QUndoStack *history;
    bool unsaved = false;
    std::vector<RowResult> rowResults;
    JobOptions surveyOptions;
    bool dms = false;
};

#endif
