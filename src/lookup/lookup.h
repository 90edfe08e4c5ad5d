#ifndef GKCONVERT_LOOKUP_LOOKUP_H
#define GKCONVERT_LOOKUP_LOOKUP_H

#include <QByteArray>
#include <QString>

// The nearest named place to a point, as a reverse-geocoding service reports it.
struct NearestPlace {
    QString position;  // "admName" followed directly by "name"
    QString distance;  // "distance" as text, in metres
};

enum class LookupFailure {
    None,
    Unreachable,     // no connection could be made
    Timeout,         // no complete reply within lookupTimeoutMs
    ConnectionLost,  // the connection broke before the reply was complete
    TooLarge,        // the body exceeded maxReplyBytes
    BadReply,        // the body is not the expected UTF-8 JSON
};

struct LookupResult {
    LookupFailure failure = LookupFailure::None;
    NearestPlace place;  // valid when failure is None
};

// The window's lookups end after this long, connect to last byte.
constexpr int lookupTimeoutMs = 5000;
// A body longer than this is not read further.
constexpr int maxReplyBytes = 1024 * 1024;

// shortestDecimal(value) as a QString: every number the window shows or sends.
QString numberText(double value);

// The address of the service: fixed at build time for the window (the unit
// servicebase.cpp); tests link a unit of their own.
QString serviceBase();

// base + "/regeocoding?l=" + lat + "," + lon + "&type=010", both numbers by
// shortestDecimal, latitude first, nothing escaped.
QString lookupUrl(const QString &base, double lat, double lon);

// Reads a reply body: UTF-8 JSON whose "addrList"[0] holds the strings "admName" and
// "name" and a "distance" that is a number or a string. A string distance is kept as
// it is, an integral number is written in plain decimal, any other number by
// shortestDecimal; a negative one, as a number or a string, is left out. Control and
// format characters (bidirectional overrides) and line breaks are taken out of the
// texts; names that held nothing else read （无名称）. When both names are empty the
// place is empty, whatever the distance (missing, null or of any type). Anything else
// gives BadReply.
LookupResult parsePlaceReply(const QByteArray &body);

// Sends one plain-HTTP GET of lookupUrl(base, lat, lon) and reads the body, whatever
// the status code. Blocks the calling thread until the reply is read or timeoutMs ends
// the whole request; events other than user input (painting, sockets) are still
// handled. Redirects are not followed.
LookupResult lookupNearestPlace(const QString &base, double lat, double lon, int timeoutMs);

// A lookup against base, ending after lookupTimeoutMs; when nothing listens there and
// base is the window's own service's (localservice.h: LocalService::serveTheWindow), that
// service is started then and there and asked, within the same time in all.
LookupResult lookupFromTheWindow(const QString &base, double lat, double lon);

// The window's lookup: against serviceBase(), as lookupFromTheWindow. Inline, so that the
// program's choice of serviceBase() is resolved where the call is made.
inline LookupResult lookupNearestPlace(double lat, double lon)
{
    return lookupFromTheWindow(serviceBase(), lat, lon);
}

// "最近位置: " + position + "  距离该点约" + distance + "米" ("最近位置: " + position
// without a distance), or "未找到位置点" when the position is empty.
QString placeMessage(const NearestPlace &place);

// The status-bar text of a lookup: placeMessage, or why the lookup failed.
QString lookupStatusText(const LookupResult &result);

#endif
