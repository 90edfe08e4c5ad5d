#ifndef GKCONVERT_UI_STEPPROGRESS_H
#define GKCONVERT_UI_STEPPROGRESS_H

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

// Long work done in steps on the GUI thread: a window-modal progress dialog with a
// cancel button, for the pages' loads, conversions and saves. step() shows how far the
// work has come, lets the window paint and the button work, and says whether to go on.
// Not shown (and never cancelled) when shown is false, so that short work costs nothing.
// A total of 0 or less: work whose end is not known, shown as a busy bar.
class StepProgress
{
public:
    StepProgress(QWidget *parent, const QString &label, bool shown = true);
    ~StepProgress();
    StepProgress(const StepProgress &) = delete;
    StepProgress &operator=(const StepProgress &) = delete;

    bool step(qint64 done, qint64 total);
    bool cancelled() const;
    // step() as a callback for the survey files' reading and writing.
    std::function<bool(qint64, qint64)> callback();

private:
    std::unique_ptr<QProgressDialog> dialog;
};

#endif
