#ifndef GKCONVERT_LOOKUP_LOCALSERVICE_H
#define GKCONVERT_LOOKUP_LOCALSERVICE_H

#include <QProcess>
#include <QString>

// The nearest-place service beside the window: when the window asks a service on this
// machine (127.0.0.1 or localhost) and nothing answers on its port, the window starts
// regeo-service there, and stops it again when this goes (the window closing). It also
// ends when the window's process ends in any other way (killed, crashed): the service
// is told its parent (--parent) on POSIX, and joins a job of the window's on Windows. A
// service elsewhere, one already answering, or no program to start, is left as it is.
class LocalService
{
public:
    // base: the service's address, "http://127.0.0.1:8765"; program: regeo-service.
    LocalService(const QString &base, const QString &program);
    ~LocalService();
    LocalService(const LocalService &) = delete;
    LocalService &operator=(const LocalService &) = delete;

    // Starts the service when it is needed; whether it was started.
    bool start();
    bool started() const { return process.state() != QProcess::NotRunning; }

    // The window's service, which the window's lookups start again when they find
    // nothing listening (lookup.h: lookupFromTheWindow): another window's service, which
    // this window had found answering, has gone with its window.
    void serveTheWindow();
    // Waits, the window painted but taking no input, until the service answers or ms
    // have passed.
    bool answersWithin(int ms);
    const QString &address() const { return base; }
    qint64 processId() const { return process.processId(); }

    // regeo-service beside the running program (regeo-service.exe on Windows); empty when
    // there is none.
    static QString besideProgram();

private:
    QString base;
    QString host;
    int port = 0;
    QString program;
    QProcess process;
};

#endif
