#ifndef GKCONVERT_TESTS_MODALHELPER_H
#define GKCONVERT_TESTS_MODALHELPER_H

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>

// Waits, from queued calls, for the next modal widget of type T and hands it to act,
// which must close it. Stops looking after timeoutMs.
template<typename T>
void onNextModal(std::function<void(T *)> act, int timeoutMs = 10000)
{
    auto *timer = new QTimer;
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act, waited, timeoutMs] {
        if (auto *widget = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(widget);
            return;
        }
        *waited += 10;
        if (*waited > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
}

struct SeenBox {
    bool shown = false;
    QString title;
    QString text;
};

// Records and closes the next message box.
inline void closeNextMessageBox(SeenBox *seen)
{
    *seen = SeenBox();
    onNextModal<QMessageBox>([seen](QMessageBox *box) {
        seen->shown = true;
        seen->title = box->windowTitle();
        seen->text = box->text();
        box->accept();
    });
}

#endif
