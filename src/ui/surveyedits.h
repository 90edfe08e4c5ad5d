#ifndef GKCONVERT_UI_SURVEYEDITS_H
#define GKCONVERT_UI_SURVEYEDITS_H

#include "survey/surveytable.h"

#include <QString>
#include <QUndoCommand>
#include <QVector>

#include <vector>

class SurveyModel;

// The survey table's edits as undoable commands on its model: cells changed (typed,
// pasted, cleared), rows inserted and removed, and a conversion's results.

struct CellChange {
    int row;
    int column;
    QString before;
    QString after;
};

class CellsCommand : public QUndoCommand
{
public:
    CellsCommand(SurveyModel *model, QVector<CellChange> changes, const QString &text);
    void undo() override;
    void redo() override;

private:
    SurveyModel *model;
    QVector<CellChange> changes;
    int rowsBefore;  // rows the table had: cells past them made rows
};

class RowsCommand : public QUndoCommand
{
public:
    // Inserts count empty rows at row, or (count < 0) removes the rows listed.
    RowsCommand(SurveyModel *model, int row, int count, const QString &text);
    RowsCommand(SurveyModel *model, QVector<int> rows, const QString &text);
    void undo() override;
    void redo() override;

private:
    SurveyModel *model;
    int at = 0;
    int count = 0;
    // Removed rows, top to bottom: their row numbers and cells, and their results.
    QVector<int> rows;
    QVector<QVector<QString>> cells;
    std::vector<RowResult> results;
};

class ResultsCommand : public QUndoCommand
{
public:
    ResultsCommand(SurveyModel *model, std::vector<RowResult> results, const JobOptions &options, const QString &text);
    void undo() override;
    void redo() override;

private:
    SurveyModel *model;
    std::vector<RowResult> other;  // the results not shown now
    JobOptions otherOptions;
};

#endif
