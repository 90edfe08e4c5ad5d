#ifndef GKCONVERT_LISTS_RESULTLINE_H
#define GKCONVERT_LISTS_RESULTLINE_H

#include "common/geotypes.h"
#include "textio/safefile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QDateTime;

// Result lines and result files out.

// The result line of a rejected source line, which keeps the line's place.
QString rejectedResultLine();

// Room that writeResultLine needs.
constexpr int resultLineMaxLength = 2 * 32 + 1;

// Writes the result line of g ("lon lat", each roundTo6 then shortestDecimal) at out
// and returns one past its last character.
char *writeResultLine(char *out, const GeoPoint &g);

// The result line of g, for example "120.420391 33.221934".
QString formatResultLine(const GeoPoint &g);

// "Output" + yyyyMMdd + " " + HHmmss + ".txt" for the local time t.
QString resultFileName(const QDateTime &t);
// The name a run at t writes its result file to, in the current folder:
// resultFileName(t), unless a run of this process took that file already (two runs within
// one second), then that name with " (2)", " (3)"... before ".txt", so that a run never
// replaces the lines of another of the same session. A file of an earlier session of
// that name is replaced, as before. The name is taken by the call.
QString takeResultFileName(const QDateTime &t);

// The line terminator of result files: CR LF on Windows, LF elsewhere.
const char *resultLineTerminator();

struct WriteResult {
    bool ok = false;
    QString error;  // the reason, in Chinese, when not ok
};

// Creates or replaces the file name (relative names are in the current directory) with
// the result lines, each followed by the platform's line terminator, in the system's
// default text encoding; as SafeFileWriter, so a failed write leaves any earlier
// file untouched.
WriteResult writeResultFile(const QString &name, const QStringList &lines);

#endif
