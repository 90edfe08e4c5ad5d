/*
 * Turns edits of the survey table into undo steps that call back into SurveyModel. Constructing a
 * command changes nothing: QUndoStack::push() runs redo() at once, and that makes the first
 * change. Steps are undone in reverse order, so the row numbers kept in a step still fit when it
 * is reversed.
 */
#include "surveyedits.h"

#include "surveymodel.h"

CellsCommand::CellsCommand(SurveyModel *model, QVector<CellChange> changes, const QString &text)
    : QUndoCommand(text), model(model), changes(std::move(changes)), rowsBefore(model->table().rowCount())
{
}

void CellsCommand::redo()
{
    model->applyCells(changes, true, rowsBefore);
}

void CellsCommand::undo()
{
    model->applyCells(changes, false, rowsBefore);
}

RowsCommand::RowsCommand(SurveyModel *model, int row, int count, const QString &text)
    : QUndoCommand(text), model(model), at(row), count(count)
{
}

// The count of -1 marks a removal; redo() then fills cells and results, which undo() puts back.
RowsCommand::RowsCommand(SurveyModel *model, QVector<int> rows, const QString &text)
    : QUndoCommand(text), model(model), count(-1), rows(std::move(rows))
{
}

void RowsCommand::redo()
{
    if (count > 0) {
        model->insertRowsAt(at, count);
        return;
    }
    model->takeRows(rows, &cells, &results);
}

void RowsCommand::undo()
{
    if (count > 0) {
        QVector<int> inserted;
        for (int k = 0; k < count; ++k)
            inserted << at + k;
        QVector<QVector<QString>> none;
        std::vector<RowResult> noResults;
        model->takeRows(inserted, &none, &noResults);
        return;
    }
    model->putRows(rows, cells, results);
}

ResultsCommand::ResultsCommand(SurveyModel *model, std::vector<RowResult> results, const JobOptions &options,
                               const QString &text)
    : QUndoCommand(text), model(model), other(std::move(results)), otherOptions(options)
{
}

void ResultsCommand::redo()
{
    // The swap leaves the replaced results and options in this command, so undo() is the same call
    // again.
    model->swapResults(&other, &otherOptions);
}

void ResultsCommand::undo()
{
    model->swapResults(&other, &otherOptions);
}
