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

// Set on a window one of the helpers acts on, so that the guard leaves it to them.
const char *const claimedProperty = "gkconvertTestClaimed";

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
        widget->setProperty(claimedProperty, true);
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

QStringList unexpected;

class UnexpectedDialogGuard : public QObject
{
public:
    UnexpectedDialogGuard() { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto *dialog = qobject_cast<QDialog *>(object);
        // A progress dialog does not stop the work it shows.
        if (!dialog || !dialog->isWindow() || dialog->windowModality() == Qt::NonModal
            || qobject_cast<QProgressDialog *>(dialog))
            return false;
        // Decided once every filter has seen the event: a helper installed after this
        // one claims the dialog in its own filter.
        QPointer<QDialog> shown(dialog);
        QMetaObject::invokeMethod(
            this,
            [shown] {
                if (!shown || !shown->isVisible() || shown->property(claimedProperty).toBool())
                    return;
                QString what = shown->windowTitle();
                if (auto *box = qobject_cast<QMessageBox *>(shown.data()))
                    what += QStringLiteral("：") + box->text();
                unexpected << what;
                qWarning("closed a dialog no test waited for: %s", qPrintable(what));
                shown->reject();
            },
            Qt::QueuedConnection);
        return false;
    }
};

}  // namespace

void closeUnexpectedDialogs()
{
    // One for the program, left to the end: it watches the application, not a test.
    static UnexpectedDialogGuard *guard = new UnexpectedDialogGuard;
    Q_UNUSED(guard);
}

QStringList takeUnexpectedDialogs()
{
    QStringList taken;
    taken.swap(unexpected);
    return taken;
}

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
