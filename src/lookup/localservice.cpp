#include "localservice.h"

#include "lookup.h"

#include "common/platform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

// How long a service that listens takes to accept on this machine, at most: a refused
// connection comes back at once.
constexpr int answerWaitMs = 500;

// How often a service just started is asked whether it answers yet.
constexpr int answerPollMs = 50;

LocalService *windowService = nullptr;

// Whether something accepts connections on the port now.
bool listening(int port, int waitMs)
{
    QTcpSocket probe;
    probe.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    return probe.waitForConnected(waitMs);
}

}  // namespace

LocalService::LocalService(const QString &base, const QString &program) : base(base), program(program)
{
    const QUrl url(base);
    host = url.host();
    port = url.port(80);
}

LocalService::~LocalService()
{
    if (windowService == this)
        windowService = nullptr;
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
    if (listening(port, answerWaitMs))
        return false;  // a service answers already
    process.setProgram(program);
    process.setArguments({QStringLiteral("--port"), QString::number(port), QStringLiteral("--parent"),
                          QString::number(QCoreApplication::applicationPid())});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(5000))
        return false;
    platform::endChildWithThisProcess(process.processId());
    return true;
}

void LocalService::serveTheWindow()
{
    windowService = this;
}

bool LocalService::answersWithin(int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms) {
        if (listening(port, answerWaitMs))
            return true;
        if (!started())
            return false;  // it ended: its port taken, its files missing
        // The window keeps painting, as during a lookup, and takes no input.
        QEventLoop pause;
        QTimer::singleShot(answerPollMs, &pause, &QEventLoop::quit);
        pause.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return false;
}

LookupResult lookupFromTheWindow(const QString &base, double lat, double lon)
{
    QElapsedTimer spent;
    spent.start();
    const LookupResult first = lookupNearestPlace(base, lat, lon, lookupTimeoutMs);
    LocalService *service = windowService;
    if (first.failure != LookupFailure::Unreachable || !service || service->address() != base)
        return first;
    // Started here, or by another window meanwhile: asked again once it answers.
    service->start();
    const int left = lookupTimeoutMs - int(spent.elapsed());
    if (left <= 0 || !service->answersWithin(left))
        return first;
    return lookupNearestPlace(base, lat, lon, std::max(1, lookupTimeoutMs - int(spent.elapsed())));
}

QString LocalService::besideProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("regeo-service"), {QCoreApplication::applicationDirPath()});
}
