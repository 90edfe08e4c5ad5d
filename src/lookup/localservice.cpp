#include "localservice.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QUrl>

namespace {

// How long a service that listens takes to accept on this machine, at most: a refused
// connection comes back at once.
constexpr int answerWaitMs = 500;

}  // namespace

LocalService::LocalService(const QString &base, const QString &program) : program(program)
{
    const QUrl url(base);
    host = url.host();
    port = url.port(80);
}

LocalService::~LocalService()
{
    // The service keeps nothing to write: it is ended at once, on both systems (a console
    // program on Windows takes no close request).
    if (started()) {
        process.kill();
        process.waitForFinished(5000);
    }
}

bool LocalService::start()
{
    if (started())
        return true;
    if ((host != QLatin1String("127.0.0.1") && host != QLatin1String("localhost")) || program.isEmpty()
        || !QFileInfo(program).isExecutable())
        return false;
    QTcpSocket probe;
    probe.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    if (probe.waitForConnected(answerWaitMs))
        return false;  // a service answers already
    process.setProgram(program);
    process.setArguments({QStringLiteral("--port"), QString::number(port)});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    return process.waitForStarted(5000);
}

QString LocalService::besideProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("regeo-service"), {QCoreApplication::applicationDirPath()});
}
