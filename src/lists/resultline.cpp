/*
 * Turns converted points into text lines, names the file of a run and writes the lines out through
 * a SafeFileWriter. Formatting goes through a caller's buffer, with no allocation until a QString
 * is wanted. Names taken are remembered for the life of the process, and writing a file neither
 * consults nor changes that memory.
 */
#include "resultline.h"

#include "listfile.h"
#include "listtexts.h"

#include "common/numbertext.h"
#include "textio/systemcodec.h"

#include <QDateTime>
#include <QDir>
#include <QSet>
#include <QFile>
#include <QTextCodec>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>

#include "common/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Result files end their lines as the system's text files do.
static const char *const lineTerminator = platform::lineEnd();

QString rejectedResultLine()
{
    return ListTexts::tr("格式错误");
}

char *writeResultLine(char *out, const GeoPoint &g)
{
    out = writeRoundedTo6(out, g.lon);
    *out++ = ' ';
    return writeRoundedTo6(out, g.lat);
}

QString formatResultLine(const GeoPoint &g)
{
    char buffer[resultLineMaxLength];
    const char *end = writeResultLine(buffer, g);
    // The length comes from the returned end pointer, so the buffer needs no terminating zero.
    return QString::fromLatin1(buffer, int(end - buffer));
}

QString resultFileName(const QDateTime &t)
{
    const QDate d = t.date();
    const QTime c = t.time();
    return QString::asprintf("Output%04d%02d%02d %02d%02d%02d.txt", d.year(), d.month(), d.day(), c.hour(),
                             c.minute(), c.second());
}

QString takeResultFileName(const QDateTime &t)
{
    static QSet<QString> taken;  // absolute paths, as the current folder may change between runs
    const QString plain = resultFileName(t);
    QString name = plain;
    // Each suffix replaces the last four characters of plain, ".txt", so suffixes never pile up: a
    // third call within one second in the same folder finds plain and " (2)" taken and gets "
    // (3)". Only the set is asked, not the disk.
    for (int k = 2; taken.contains(QDir::current().absoluteFilePath(name)); ++k)
        name = plain.chopped(4) + QStringLiteral(" (%1).txt").arg(k);
    taken.insert(QDir::current().absoluteFilePath(name));
    return name;
}

const char *resultLineTerminator()
{
    return lineTerminator;
}

WriteResult writeResultFile(const QString &name, const QStringList &lines)
{
    WriteResult result;
    SafeFileWriter file;
    if (!file.open(name)) {
        result.error = file.error();
        return result;
    }
    QTextCodec *codec = systemCodec();
    const QLatin1String terminator(lineTerminator);
    // A few thousand lines at a time: bounded memory, few calls.
    constexpr int linesPerWrite = 4096;
    // 10000 lines go out as 4096, 4096 and 1808; an empty list skips the loop and still commits an
    // empty file.
    for (int first = 0; first < lines.size(); first += linesPerWrite) {
        QString text;
        for (int i = first; i < lines.size() && i < first + linesPerWrite; ++i) {
            text += lines[i];
            text += terminator;
        }
        // A block ends after a whole line, so no surrogate pair is split between two conversions.
        if (!file.write(codec->fromUnicode(text))) {
            result.error = file.error();
            return result;
        }
    }
    if (!file.commit()) {
        result.error = file.error();
        return result;
    }
    result.ok = true;
    return result;
}
