#include "lookup.h"

#include "textio/utf8.h"

#include "common/numbertext.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTextCodec>
#include <QTimer>
#include <QUrl>

#include <cmath>

namespace {

// The lookup's texts are shown by the window, so they are looked up under its context,
// where lupdate finds them too.
class LookupTexts
{
    Q_DECLARE_TR_FUNCTIONS(MainWindow)
};

LookupResult badReply()
{
    LookupResult result;
    result.failure = LookupFailure::BadReply;
    return result;
}

// Errors below 100 are those of the connection itself; HTTP error statuses come as
// content and server errors, and their bodies are read like any other.
bool isTransportError(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError && int(error) < 100;
}

// A reply's text as the status bar may show it: without control and format characters
// (the bidirectional overrides among them, which reversed the distance after a name) or
// line breaks.
QString shownText(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        if (category != QChar::Other_Control && category != QChar::Other_Format && category != QChar::Separator_Line
            && category != QChar::Separator_Paragraph)
            shown += c;
    }
    return shown;
}

}  // namespace

QString numberText(double value)
{
    return QString::fromStdString(shortestDecimal(value));
}

QString lookupUrl(const QString &base, double lat, double lon)
{
    return base + QStringLiteral("/regeocoding?l=") + numberText(lat) + QLatin1Char(',') + numberText(lon)
           + QStringLiteral("&type=010");
}

LookupResult parsePlaceReply(const QByteArray &body)
{
    if (!isValidUtf8(body))
        return badReply();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return badReply();
    const QJsonValue list = document.object().value(QLatin1String("addrList"));
    if (!list.isArray() || list.toArray().isEmpty())
        return badReply();
    const QJsonValue first = list.toArray().first();
    if (!first.isObject())
        return badReply();
    const QJsonObject entry = first.toObject();
    const QJsonValue admName = entry.value(QLatin1String("admName"));
    const QJsonValue name = entry.value(QLatin1String("name"));
    const QJsonValue distance = entry.value(QLatin1String("distance"));
    if (!admName.isString() || !name.isString())
        return badReply();

    LookupResult result;
    // No place: whatever the distance says, there is nothing to show it for.
    if (admName.toString().isEmpty() && name.toString().isEmpty())
        return result;
    if (distance.isString()) {
        // Kept as written, unless it is a number no distance can be.
        result.place.distance = shownText(distance.toString());
        bool number = false;
        const double metres = result.place.distance.toDouble(&number);
        if (number && !(metres >= 0))
            result.place.distance.clear();
    } else if (distance.isDouble()) {
        const double metres = distance.toDouble();
        if (!std::isfinite(metres))
            return badReply();
        // Integers are exact in a double up to 2^53; beyond that plain decimal would
        // show digits the reply never held. No distance is negative: none is shown.
        if (!(metres >= 0))
            result.place.distance.clear();
        else if (std::trunc(metres) == metres && metres < 9007199254740992.0)
            result.place.distance = QString::number(qint64(metres));
        else
            result.place.distance = numberText(metres);
    } else {
        return badReply();
    }
    result.place.position = shownText(admName.toString() + name.toString());
    if (result.place.position.isEmpty())
        result.place.position = LookupTexts::tr("（无名称）");
    return result;
}

LookupResult lookupNearestPlace(const QString &base, double lat, double lon, int timeoutMs)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(lookupUrl(base, lat, lon)));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // No compressed replies: Qt inflates a body whole before the size limit sees it (a
    // reply of 2 MB inflated to 2 GB). With the encoding named, Qt leaves bodies as they
    // come, so a compressed one is a bad reply within maxReplyBytes.
    request.setRawHeader("Accept-Encoding", "identity");

    QNetworkReply *reply = manager.get(request);
    QByteArray body;
    bool tooLarge = false;
    bool timedOut = false;

    // The window must stay painted but take no input while it waits, and no second
    // conversion may start: a local loop that leaves user input queued does both on
    // the one GUI thread.
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, reply, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        body += reply->read(maxReplyBytes + 1 - body.size());
        if (body.size() > maxReplyBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(timeoutMs);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    deadline.stop();

    if (!tooLarge && !timedOut)
        body += reply->read(maxReplyBytes + 1 - body.size());
    const QNetworkReply::NetworkError error = reply->error();
    delete reply;

    LookupResult result;
    if (tooLarge || body.size() > maxReplyBytes) {
        result.failure = LookupFailure::TooLarge;
    } else if (timedOut) {
        result.failure = LookupFailure::Timeout;
    } else if (error == QNetworkReply::ConnectionRefusedError || error == QNetworkReply::HostNotFoundError) {
        result.failure = LookupFailure::Unreachable;
    } else if (error == QNetworkReply::TimeoutError) {
        result.failure = LookupFailure::Timeout;
    } else if (isTransportError(error) || error == QNetworkReply::ProtocolFailure) {
        result.failure = LookupFailure::ConnectionLost;
    } else {
        result = parsePlaceReply(body);
    }
    return result;
}

QString placeMessage(const NearestPlace &place)
{
    if (place.position.isEmpty())
        return LookupTexts::tr("未找到位置点");
    if (place.distance.isEmpty())
        return LookupTexts::tr("最近位置: ") + place.position;
    return LookupTexts::tr("最近位置: ") + place.position + LookupTexts::tr("  距离该点约") + place.distance
           + LookupTexts::tr("米");
}

QString lookupStatusText(const LookupResult &result)
{
    switch (result.failure) {
    case LookupFailure::None:
        return placeMessage(result.place);
    case LookupFailure::Unreachable:
        return LookupTexts::tr("位置查询失败：无法连接服务");
    case LookupFailure::Timeout:
        return LookupTexts::tr("位置查询失败：服务无应答");
    case LookupFailure::ConnectionLost:
        return LookupTexts::tr("位置查询失败：连接中断");
    case LookupFailure::TooLarge:
        return LookupTexts::tr("位置查询失败：应答过大");
    case LookupFailure::BadReply:
        break;
    }
    return LookupTexts::tr("位置查询失败：应答无法识别");
}
