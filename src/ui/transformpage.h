#ifndef GKCONVERT_UI_TRANSFORMPAGE_H
#define GKCONVERT_UI_TRANSFORMPAGE_H

#include "adjustment/adjustment.h"
#include "textio/fitreport.h"

#include <QString>
#include <QWidget>

#include <map>
#include <memory>
#include <vector>

class CommonPointsModel;
struct SurveyTable;
class ResidualsModel;
class Ui_TransformPage;

// The transformation page (坐标转换): common points in a table, a seven- or
// four-parameter transformation or a height surface fitted on them with the fit's
// residuals, blunders and accuracy, and parameter files saved and loaded. The fit is
// the command line's (fitTransformation), so that both give the same numbers.
class TransformPage : public QWidget
{
    Q_OBJECT

public:
    explicit TransformPage(QWidget *parent = nullptr);
    ~TransformPage() override;

    CommonPointsModel *commonPoints() const { return common; }
    ResidualsModel *residuals() const { return fitted; }
    // The transformation the page holds, fitted or loaded; false when it holds none.
    bool hasTransformation() const { return holds; }
    const Transformation &transformation() const { return held; }

public slots:
    // Asks for a file of common points and opens it.
    void openCommonPoints();
    // Opens a file of common points (through the survey tables' reader); on failure the
    // previous points stay.
    void openFile(const QString &path);
    // The clipboard's cells as the common points.
    void pasteCommonPoints();
    // Fits the chosen model on the points and shows the parameters and residuals.
    void computeParams();
    // Asks for a file and writes the parameter file of the last fit.
    void saveParams();
    // Asks for a file and writes the report of the last fit: PDF, XLSX or text, by the
    // suffix chosen.
    void exportReport();
    // Asks for a parameter file and takes its transformation and systems.
    void loadParams();
    // Takes the transformation and systems of a parameter file; false (with a warning)
    // when it cannot be read.
    bool loadParamsFile(const QString &path);

signals:
    // The page holds a new transformation (fitted or loaded), or none.
    void transformationChanged();

protected:
    void showEvent(QShowEvent *event) override;
    // The window's close: asked about first when the page holds work that is nowhere
    // else (common points edited or pasted, parameters fitted and not saved).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What of the page's work is nowhere else: a question naming it, or empty.
    QString unsavedWork() const;
    // What the report says beside the fit: the page's 项目, 单位 and 限差, the points'
    // file, now. False, with a warning, when the limit typed is no positive number.
    bool reportContext(ReportContext *context);
    // The saved grids after the zone box's own entries.
    void fillGridChoices();
    // The model, input and systems chosen, without parameters.
    Transformation chosenModel() const;
    QString gridProblem() const;
    void optionsChanged();
    void adoptTable(SurveyTable &&table);
    // The parameters with their units and, after a fit, their standard errors.
    void showParameters(const Transformation &t, const std::vector<double> &standardErrors = {});
    void showReport();
    void setUse(int row, bool use);
    void warn(const QString &text);

    std::unique_ptr<Ui_TransformPage> ui;
    CommonPointsModel *common;
    ResidualsModel *fitted;
    std::map<int, CommonPoint::Use> uses;  // by row of the common points' table
    bool holds = false;
    Transformation held;
    QString pointsFile;  // the file the common points came from; empty for pasted ones
    bool pointsEdited = false;  // typed, edited or pasted since the points were opened from a file
    bool fitUnsaved = false;    // fitted since the last save of the parameters
    bool watchingWindow = false;
};

#endif
