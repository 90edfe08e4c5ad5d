#ifndef GKCONVERT_LISTS_LISTS_H
#define GKCONVERT_LISTS_LISTS_H

#include "common/geotypes.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

#include <cstdint>

class QDateTime;
class QFile;

// Texts of the batch conversion: list files and edited text in, result lines and the
// result file out. Free functions without state; nothing here knows of widgets.

struct ListReadResult {
    bool ok = false;
    QStringList lines;  // valid when ok
    QString error;      // the reason, in Chinese, when not ok
};

// Reads a list file in the system's default text encoding and splits it into lines at
// LF, CR LF and CR. Lines come without their terminator and are otherwise unchanged
// (empty lines stay); a final terminator adds no empty line. A file that cannot be
// opened or read, or whose bytes are not text in the default encoding, gives ok false
// and the reason; a readable empty file gives ok true and no lines.
ListReadResult readListFile(const QString &path);

struct ListTextResult {
    bool ok = false;
    QString text;   // the whole decoded file, when ok
    QString error;  // the reason, in Chinese, when not ok
};

// Opens file (named already) for reading, with the failures and reasons of
// readListFile.
bool openListFile(QFile &file, QString *error);

// Decodes raw bytes of a list file in the system's default text encoding; invalid
// bytes make it fail with the reason. A byte-order mark is dropped only atStart, so a
// file may be decoded in pieces cut after a line feed.
ListTextResult decodeListBytes(const char *data, qsizetype size, bool atStart);
ListTextResult decodeListBytes(const QByteArray &bytes);

// Splits text into lines at LF, CR LF and CR, as readListFile does.
QStringList splitListText(QStringView text);
// The same lines as views into text, which must outlive them.
QVector<QStringView> splitListViews(QStringView text);

// The edit-mode source of a batch run. text is the plain text of the list box (its
// paragraphs joined by LF). Every LF-separated piece yields one line: an empty piece,
// or one that holds no space once the white space at its ends is removed, becomes
// "0 0"; any other piece stays as it is, spaces included.
QStringList normaliseEditedText(const QString &text);

enum class IntegerError {
    None,
    NotInteger,  // empty, or not a decimal integer
    OutOfRange,  // a decimal integer beyond 64 bits
};

struct IntegerParse {
    std::int64_t value = 0;
    IntegerError error = IntegerError::NotInteger;
};

// Reads text as a decimal integer: white space around it (any Unicode white space) is
// ignored, a leading "+" or "-" is accepted, and every Unicode decimal digit counts as
// a digit (the full-width 0 to 9 among them).
IntegerParse parseInteger(QStringView text);

enum class LineError {
    None,
    Empty,       // the line is empty
    NoSpace,     // fewer than two space-separated fields
    BadX,        // the first field is not a decimal integer
    BadY,        // the second field is not a decimal integer
    XOutOfRange, // the first field is beyond 64 bits
    YOutOfRange, // the second field is beyond 64 bits
};

struct ParsedLine {
    GridPoint point;
    LineError error = LineError::None;
};

// Reads one list line: fields are separated by single spaces (U+0020), so two spaces
// in a row give an empty field; x is the first field, y the second, each read by
// parseInteger; further fields are ignored.
ParsedLine parseGridLine(QStringView line);

// A short Chinese reason for a rejected line, for messages.
QString lineErrorText(LineError error);

// The result line of a rejected source line, which keeps the line's place.
QString rejectedResultLine();

// Room that writeResultLine needs.
constexpr int resultLineMaxLength = 2 * 32 + 1;

// Writes the result line of g ("lon lat", each roundTo6 then shortestDecimal) at out
// and returns one past its last character.
char *writeResultLine(char *out, const GeoPoint &g);

// The result line of g, for example "120.420391 33.221934".
QString formatResultLine(const GeoPoint &g);

struct Rejection {
    int lineNumber;  // 1-based within the list
    LineError error;
};

struct BatchResult {
    QStringList results;          // one line per source line, in order
    QVector<Rejection> rejected;  // in line order
};

// Receives the outcome of every line of a batch conversion, in line order.
class ResultSink
{
public:
    virtual ~ResultSink() = default;
    // The result line of lines[index], ASCII, without terminator.
    virtual void converted(int index, const char *text, int length) = 0;
    // lines[index] was rejected by parseGridLine.
    virtual void rejected(int index, LineError error) = 0;
};

// Converts lines[0, count) in order: parseGridLine, the conversion of convertGridPoint
// and formatResultLine for each line, or a rejection. Points are converted several at
// a time, with the same results to the last bit.
void convertListViews(const QStringView *lines, int count, ResultSink &sink);

// Converts every line: each yields its result line, or rejectedResultLine() when
// parseGridLine rejects it, so every result keeps the line number of its source. A
// point outside both zone ranges gives "0.0 0.0".
BatchResult convertListLines(const QStringList &lines);

// "Output" + yyyyMMdd + " " + HHmmss + ".txt" for the local time t.
QString resultFileName(const QDateTime &t);

struct WriteResult {
    bool ok = false;
    QString error;  // the reason, in Chinese, when not ok
};

// The line terminator of result files: CR LF on Windows, LF elsewhere.
const char *resultLineTerminator();

// The bytes of a result file: every line followed by the platform's line terminator,
// in the system's default text encoding.
QByteArray encodeResultLines(const QStringList &lines);

// Creates or replaces the file name (relative names are in the current directory) with
// the result lines. The file is written beside the target and renamed over it only
// when every byte is on disk, so a failed write leaves any earlier file untouched.
WriteResult writeResultFile(const QString &name, const QStringList &lines);

// Same as writeResultFile, for contents already encoded.
WriteResult writeResultBytes(const QString &name, const QByteArray &content);

#endif
