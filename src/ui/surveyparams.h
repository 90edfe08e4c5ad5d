#ifndef GKCONVERT_UI_SURVEYPARAMS_H
#define GKCONVERT_UI_SURVEYPARAMS_H

#include "convertor/job.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QWidget;
class Ui_SurveyPage;

// What 正反算's 使用转换参数 applies: a parameter file chosen (remembered over a restart,
// named when it has gone), else the 坐标转换 page's transformation; and what becomes of
// the heights (moved, kept as levelled, or levelled by a height surface's file). It
// works the page's widgets for them: useParamsCheckBox, paramsFileBtn, paramsFileLabel
// and heightsComboBox; changed is called whenever the options they give change.
class SurveyParams : public QObject
{
    Q_OBJECT

public:
    SurveyParams(QWidget *owner, Ui_SurveyPage *form, std::function<void()> onChange);

    // The transformation in use, when 使用转换参数 is ticked, and its heights, into the
    // options; nothing when it is not.
    void fill(JobOptions *options) const;
    // Whether a transformation is chosen, and whether it has a heights' choice.
    bool chosen() const { return bool(current()); }
    bool heightsApply() const;

    // Asks for a parameter file and uses it.
    void choose();
    // Uses a parameter file's transformation; false (with a warning) when it cannot be read.
    bool use(const QString &path);
    // The 坐标转换 page's transformation, which serves while no file is chosen.
    void setPageTransformation(const Transformation *t);

private:
    const std::shared_ptr<const Transformation> &current() const;
    QString currentName() const;
    void showSource();
    void adopt(const QString &path, const Transformation &t);
    void restore();
    // The heights' choice: a height surface asks for its parameter file (false when none
    // is taken, and the choice goes back).
    void heightsChosen(int index);
    bool useHeightSurfaceFile(const QString &path, bool quiet);
    int heightsIndexFor(HeightHandling heights) const;
    void warn(const QString &text);

    QWidget *page;
    Ui_SurveyPage *ui;
    std::function<void()> changed;
    std::shared_ptr<const Transformation> file;  // the parameter file chosen
    QString fileName;
    std::shared_ptr<const Transformation> pageTransformation;
    std::shared_ptr<const Transformation> heightSurface;
    QString heightSurfaceName;
    int lastHeights = 0;
};

#endif
