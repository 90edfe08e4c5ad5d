#ifndef GKCONVERT_TESTS_SUPPORT_SERVICEPROCESS_H
#define GKCONVERT_TESTS_SUPPORT_SERVICEPROCESS_H

#include <QProcess>
#include <QString>
#include <QStringList>

// regeo-service of this build, started on a port the system picks (--port 0); the port
// is read from the line the service prints once it listens.
class ServiceProcess
{
public:
    ~ServiceProcess();

    // Starts the service with the extra arguments and waits until it listens; false
    // (with output() saying why) when it does not within ten seconds.
    bool start(const QStringList &arguments = {});
    // Asks it to stop (SIGTERM; ends it on Windows) and waits for the exit; false when it
    // does not end within ten seconds.
    bool stop();

    quint16 port() const { return boundPort; }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(boundPort); }
    QProcess &process() { return service; }
    // What the service wrote to its standard error so far.
    QByteArray output();

    static QString program();

private:
    QProcess service;
    QByteArray errors;
    quint16 boundPort = 0;
};

#endif
