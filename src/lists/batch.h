#ifndef GKCONVERT_LISTS_BATCH_H
#define GKCONVERT_LISTS_BATCH_H

#include "gridline.h"
#include "listfile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstddef>
#include <vector>

// The batch run: list lines in, one result line per line out, in order.
//
// Every result line is exactly formatResultLine(convertGridPoint(p).point) for the
// line's point p, or rejectedResultLine() with the reason when the line is rejected:
// by parseGridLine, as not text or too long, or because the point lies on no ellipsoid
// (convertGridPoint's range). Points are converted several at a time by
// convertGridPoints; a value that lies within batchTolerance of a rounding boundary is
// recomputed by convertGridPoint before it is rounded, so the two can never round
// apart.

struct Rejection {
    qint64 lineNumber;  // 1-based within the list or the input
    PointError error;
    qint64 offset = -1;  // input offset of the first byte that is not text, for NotText
};

// Receives the outcome of every line of a run, in line order.
class ResultSink
{
public:
    virtual ~ResultSink() = default;
    // The result line of lines[index], ASCII, without terminator.
    virtual void converted(std::size_t index, const char *text, int length) = 0;
    // The same for a result line in UTF-8, which may hold more than ASCII.
    virtual void convertedUtf8(std::size_t index, const char *text, int length) = 0;
    // lines[index] was rejected; offset as in Rejection.
    virtual void rejected(std::size_t index, PointError error, qint64 offset) = 0;
    // The result of lines[index], given before this call, carries notes (PointNote bits).
    virtual void noted(std::size_t, unsigned) {}
    // lines[index] lies at (lon, lat), degrees: given just before converted() for every
    // point in one of the zone ranges; not for those outside both, which have no place.
    virtual void located(std::size_t, double, double) {}
};

struct LocatedLine {
    qint64 lineNumber;  // 1-based
    double lon;         // degrees, unrounded
    double lat;
};

struct LineNote {
    qint64 lineNumber;  // 1-based
    unsigned notes;     // PointNote bits
};

// Converts lines[0, count) in order.
void convertListLines(const ListLine *lines, std::size_t count, ResultSink &sink);

// Collects the result lines of a run, as the result box shows them and the result file
// holds them, with the first maxRecorded rejections and the count of all.
class ResultCollector : public ResultSink
{
public:
    enum Keep { Text = 1, Bytes = 2, Places = 4 };
    explicit ResultCollector(int keep);

    // Numbers later lines from here on: their index plus first is their line number.
    qint64 firstLineNumber = 1;

    QString text;      // the lines joined by LF (Text)
    QByteArray bytes;  // each line and its terminator, in the default encoding (Bytes)
    qint64 lineCount = 0;
    static constexpr int maxRecorded = 100;
    QVector<Rejection> rejections;
    qint64 rejectedCount = 0;
    QVector<LineNote> notes;  // the first maxRecorded
    qint64 notedCount = 0;
    std::vector<LocatedLine> places;  // every located line (Places)

    // Forgets every line, keeping the memory for the next run.
    void clear();

    void converted(std::size_t index, const char *text, int length) override;
    void convertedUtf8(std::size_t index, const char *text, int length) override;
    void rejected(std::size_t index, PointError error, qint64 offset) override;
    void noted(std::size_t index, unsigned notes) override;
    void located(std::size_t index, double lon, double lat) override;

private:
    void addLine(const char *latin1, int length, const QByteArray &encoded);
    int keep;
    bool utf8;  // the default encoding is UTF-8, the usual case
    QString rejectedText;
    QByteArray rejectedBytes;
    QByteArray terminator;
};

// Converts the lines of one block of an input into collector; decoded is the working
// memory, kept between calls.
void convertListBlock(const ListBlock &block, DecodedBlock *decoded, ResultCollector *collector);

struct BatchResult {
    QStringList results;          // one line per source line, in order
    QVector<Rejection> rejected;  // the first ResultCollector::maxRecorded, in line order
    qint64 rejectedCount = 0;
};

// Converts every line: each yields its result line, or rejectedResultLine() when it is
// rejected, so every result keeps the line number of its source. A point outside both
// zone ranges gives "0.0 0.0".
BatchResult convertListLines(const QStringList &lines);

#endif
