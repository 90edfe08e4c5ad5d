#include "serviceprocess.h"

#include "testplatform.h"

#include <QRegularExpression>

ServiceProcess::~ServiceProcess()
{
    if (service.state() != QProcess::NotRunning) {
        service.kill();
        service.waitForFinished(10000);
    }
}

QString ServiceProcess::program()
{
    return QStringLiteral(SERVICE_PROGRAM);
}

QByteArray ServiceProcess::output()
{
    errors += service.readAllStandardError();
    return errors;
}

bool ServiceProcess::start(const QStringList &arguments)
{
    errors.clear();
    boundPort = 0;
    service.setReadChannel(QProcess::StandardError);
    service.start(program(), QStringList{"--port", "0"} + arguments);
    if (!service.waitForStarted(10000))
        return false;
    const QRegularExpression listening(QStringLiteral("listening on http://[^:]+:(\\d+)"));
    while (service.state() == QProcess::Running) {
        const QRegularExpressionMatch match = listening.match(QString::fromUtf8(output()));
        if (match.hasMatch()) {
            boundPort = quint16(match.captured(1).toUInt());
            return boundPort != 0;
        }
        // Until it says where it listens, or ends: a sanitized service beside a loaded
        // machine can take more than any fixed time to read its outlines (ctest's
        // time-out guards against a hang).
        if (!service.waitForReadyRead(-1) && service.state() != QProcess::Running)
            return false;
    }
    return false;
}

bool ServiceProcess::stop()
{
    testplatform::askToStop(service);
    return service.waitForFinished(10000);
}
