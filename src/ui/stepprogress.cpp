#include "stepprogress.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <algorithm>

namespace {

class Texts
{
    Q_DECLARE_TR_FUNCTIONS(MainWindow)
};

// The dialog's range: steps are shown in thousandths of the whole.
constexpr int resolution = 1000;

}  // namespace

StepProgress::StepProgress(QWidget *parent, const QString &label, bool shown)
{
    if (!shown)
        return;
    dialog = std::make_unique<QProgressDialog>(label, Texts::tr("取消"), 0, resolution, parent);
    dialog->setWindowTitle(Texts::tr("请稍候"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->show();
}

StepProgress::~StepProgress() = default;

bool StepProgress::step(qint64 done, qint64 total)
{
    if (!dialog)
        return true;
    // Work whose end is not known (a fit setting blunders aside) shows a busy bar.
    if (total <= 0)
        dialog->setRange(0, 0);
    else
        dialog->setValue(int(std::clamp<qint64>(done * resolution / total, 0, resolution)));
    QCoreApplication::processEvents();
    return !dialog->wasCanceled();
}

bool StepProgress::cancelled() const
{
    return dialog && dialog->wasCanceled();
}

std::function<bool(qint64, qint64)> StepProgress::callback()
{
    return [this](qint64 done, qint64 total) { return step(done, total); };
}
