#ifndef GKCONVERT_UI_SURVEYPAGE_H
#define GKCONVERT_UI_SURVEYPAGE_H

#include "survey/surveytable.h"

#include <QWidget>

#include <memory>

struct Transformation;

class QItemSelectionModel;
class SurveyModel;
class GeoidChoice;
class SurveyParams;
class Ui_SurveyPage;

// The survey page (正反算): tables of points in any of the three datums, both
// directions; Excel, ODS, CSV and CASS lists in, tables, CAD and GIS files out. All on
// the GUI thread; long work shows a progress dialog that can cancel, and cancelling
// leaves the table as it was.
class SurveyPage : public QWidget
{
    Q_OBJECT

public:
    explicit SurveyPage(QWidget *parent = nullptr);
    ~SurveyPage() override;

    SurveyModel *model() const { return points; }
    // The table's selection: the row the user is on.
    QItemSelectionModel *selection() const;

public slots:
    // Asks for a file and opens it.
    void openPoints();
    // Opens a file: its sheet (asked when it has several), its columns (asked when the
    // header does not name them), then the table; on failure the previous table stays.
    void openFile(const QString &path);
    // The clipboard's cells (tab-separated, from Excel or an editor) as the table.
    void pastePoints();
    // Converts every row with the options shown.
    void convertPoints();
    // The selected rows, or all of them when none is, as tab-separated text with a
    // header row.
    void copyPoints();
    // Asks for a file and a format, and writes the table with its results.
    void savePoints();
    // Writes to the file and format of the last save, or asks as savePoints does.
    void saveAgain();
    // Cells from the clipboard into the table from the current cell on, as Excel pastes.
    void pasteIntoTable();
    // Empties the selected input cells.
    void clearSelectedCells();
    // Exchanges the table's two coordinate columns, as an undoable edit.
    void swapColumns();
    // Selects row of the table and shows it.
    void selectPoint(int row);
    // The list of the user's coordinate systems, a new one proposed from the page.
    void editGrids();
    // The transformation the 坐标转换 page holds (nullptr: none): what 使用转换参数 uses
    // while no parameter file is chosen.
    void setPageTransformation(const Transformation *t);

signals:
    // A conversion has given the table new results.
    void pointsConverted();

protected:
    void showEvent(QShowEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    JobOptions currentOptions() const;
    // The saved grids after the zone box's and the target box's own entries.
    void fillGridChoices();
    // Why the local grid typed in cannot be used; empty when it can (or none is chosen).
    QString localGridProblem(const JobOptions &options);
    void optionsChanged();
    bool adoptTable(SurveyTable table, const QString &path);
    bool writeTo(const QString &path, int format);
    void showRowMenu(const QPoint &at);
    void fitColumns();
    // Whether unsaved results may be given up, asking when there are any.
    bool mayDropResults(const QString &question);
    void updateSummary();
    bool offerSwap = false;  // most rows' note says 横纵坐标可能颠倒
    void warn(const QString &text);

    std::unique_ptr<Ui_SurveyPage> ui;
    // 使用转换参数: the parameter file or the 坐标转换 page's, and the heights.
    SurveyParams *params = nullptr;
    GeoidChoice *geoid = nullptr;
    QString sourcePath;  // the file the table came from; empty for pasted or typed points
    QString savedPath;   // the last save, and its format
    int savedFormat = -1;
    QString savedNote;   // what the status line says of the last save
    bool watchingWindow = false;
    SurveyModel *points;
};

#endif
