#ifndef GKCONVERT_LISTS_RESULTLINE_H
#define GKCONVERT_LISTS_RESULTLINE_H

#include "common/geotypes.h"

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

// The line terminator of result files: CR LF on Windows, LF elsewhere.
const char *resultLineTerminator();

// Writes a result file in pieces, so that no second copy of a long result is held.
//
// A regular file (or a new one) is written beside its target and renamed over it only
// by commit, once every byte is on disk: a write that fails or is cancelled leaves any
// earlier file as it was. A replaced file keeps its permissions; a symbolic link keeps
// pointing where it did and its target is replaced. A target that exists and is not a
// regular file (a device, a FIFO), or that lies under /dev or /proc (/dev/stdout), is
// written directly, in append mode, and never replaced. Errors are given in Chinese.
class ResultFileWriter
{
public:
    ResultFileWriter() = default;
    ~ResultFileWriter();
    ResultFileWriter(const ResultFileWriter &) = delete;
    ResultFileWriter &operator=(const ResultFileWriter &) = delete;

    // Opens name (relative names are in the current directory) for writing.
    bool open(const QString &name);
    bool write(const char *data, qsizetype size);
    bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    // Makes what was written the file's content.
    bool commit();
    // Discards what was written; any earlier file stays.
    void cancel();

    // Why the last call failed.
    QString error() const { return errorText; }

private:
    bool fail(const QString &text, int errorNumber);

    int fd = -1;
    bool direct = false;
    QByteArray targetPath;
    QByteArray tempPath;
    QString errorText;
};

struct WriteResult {
    bool ok = false;
    QString error;  // the reason, in Chinese, when not ok
};

// Creates or replaces the file name (relative names are in the current directory) with
// the result lines, each followed by the platform's line terminator, in the system's
// default text encoding; as ResultFileWriter, so a failed write leaves any earlier
// file untouched.
WriteResult writeResultFile(const QString &name, const QStringList &lines);

#endif
