#ifndef GKCONVERT_TESTS_SUPPORT_MODALHELPER_H
#define GKCONVERT_TESTS_SUPPORT_MODALHELPER_H

#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

// Acts on the next window of type T as soon as it is shown: message boxes, file
// dialogs and progress dialogs, which block the code under test in their own loops.
// act runs from a queued call, inside that loop, and must close or cancel the window.
void onNextWindow(const std::function<bool(QWidget *)> &matches, const std::function<void(QWidget *)> &act);

template<typename T>
void onNextModal(std::function<void(T *)> act)
{
    onNextWindow([](QWidget *w) { return qobject_cast<T *>(w) != nullptr; },
                 [act](QWidget *w) { act(qobject_cast<T *>(w)); });
}

struct SeenBox {
    bool shown = false;
    QString title;
    QString text;
};

// Records and closes the next message box.
void closeNextMessageBox(SeenBox *seen);

// Answers the next file dialog with path, typed into its name field as a user would
// (selectFile leaves a focused name field as it is).
void chooseInNextFileDialog(const QString &path);

// Cancels the next progress dialog as soon as it shows.
void cancelNextProgress(bool *seen = nullptr);

// From the first call on, closes every modal dialog that none of the helpers above was
// waiting for, as soon as it shows: a test that the code under test surprises with a
// box fails, where it would otherwise wait in the box's loop until ctest ends it.
// takeUnexpectedDialogs gives what was closed (title and text) since it was last asked.
void closeUnexpectedDialogs();
QStringList takeUnexpectedDialogs();

#endif
