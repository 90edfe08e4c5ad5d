#include "modalhelper.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>

namespace {

class ShowWatcher : public QObject
{
public:
    ShowWatcher(std::function<bool(QWidget *)> matches, std::function<void(QWidget *)> act)
        : matches(std::move(matches)), act(std::move(act))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() != QEvent::Show || !object->isWidgetType())
            return false;
        QWidget *widget = static_cast<QWidget *>(object);
        if (!widget->isWindow() || !matches(widget))
            return false;
        qApp->removeEventFilter(this);
        QPointer<QWidget> shown(widget);
        QMetaObject::invokeMethod(
            this,
            [this, shown] {
                if (shown)
                    act(shown);
                deleteLater();
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    std::function<bool(QWidget *)> matches;
    std::function<void(QWidget *)> act;
};

}  // namespace

void onNextWindow(const std::function<bool(QWidget *)> &matches, const std::function<void(QWidget *)> &act)
{
    new ShowWatcher(matches, act);
}

void closeNextMessageBox(SeenBox *seen)
{
    *seen = SeenBox();
    onNextModal<QMessageBox>([seen](QMessageBox *box) {
        seen->shown = true;
        seen->title = box->windowTitle();
        seen->text = box->text();
        box->accept();
    });
}

void chooseInNextFileDialog(const QString &path)
{
    onNextModal<QFileDialog>([path](QFileDialog *dialog) {
        // Whole and in the system's form: on Windows the dialog takes a path from the
        // root only with its drive.
        dialog->findChild<QLineEdit *>("fileNameEdit")->setText(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
        static_cast<QDialog *>(dialog)->accept();
    });
}

void cancelNextProgress(bool *seen)
{
    onNextModal<QProgressDialog>([seen](QProgressDialog *progress) {
        if (seen)
            *seen = true;
        progress->cancel();
    });
}
