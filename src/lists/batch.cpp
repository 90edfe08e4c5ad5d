#include "batch.h"

#include "resultline.h"

#include "common/numbertext.h"
#include "convertor/convertor.h"
#include "textio/systemcodec.h"

#include <QTextCodec>

#include <algorithm>

namespace {

// The longest northing of any point, with room, m: an easting beyond it is no northing.
constexpr std::int64_t maxNorthingMetres = 10003000;

}  // namespace

void convertListLines(const ListLine *lines, std::size_t count, ResultSink &sink)
{
    // Large enough for the conversion to overlap points, small enough to stay in cache.
    constexpr std::size_t group = 64;
    GridPoint points[group];
    GridConversion conversions[group];
    PointError errors[group];
    char buffer[resultLineMaxLength];
    for (std::size_t first = 0; first < count; first += group) {
        const std::size_t n = std::min(group, count - first);
        std::size_t valid = 0;
        for (std::size_t j = 0; j < n; ++j) {
            const ListLine &line = lines[first + j];
            errors[j] = line.fault;
            if (line.fault != PointError::None)
                continue;
            const ParsedLine parsed = parseGridLine(line.text);
            errors[j] = parsed.error;
            if (parsed.error == PointError::None)
                points[valid++] = parsed.point;
        }
        convertGridPoints(points, conversions, valid);
        std::size_t next = 0;
        for (std::size_t j = 0; j < n; ++j) {
            if (errors[j] != PointError::None) {
                sink.rejected(first + j, errors[j], lines[first + j].offset);
                continue;
            }
            const GridPoint &p = points[next];
            GridConversion c = conversions[next++];
            // Where the batch value could round otherwise than the plain one, the plain
            // one decides.
            if (c.kind != ZoneKind::Outside && c.error == PointError::None
                && !(roundTo6IsStable(c.point.lon, batchTolerance) && roundTo6IsStable(c.point.lat, batchTolerance)))
                c = convertGridPoint(p);
            if (c.error != PointError::None) {
                sink.rejected(first + j, c.error, -1);
                continue;
            }
            if (c.kind != ZoneKind::Outside)
                sink.located(first + j, c.point.lon, c.point.lat);
            const char *end = writeResultLine(buffer, c.point);
            sink.converted(first + j, buffer, int(end - buffer));
            // "0.0 0.0" is the line's result all the same; a pair whose northing reads as
            // a zoned easting and whose easting as a northing is named, so that it is not
            // taken for a point abroad.
            if (c.kind == ZoneKind::Outside && zoneKindOf(p.y) != ZoneKind::Outside && p.x >= 0 && p.x <= maxNorthingMetres)
                sink.noted(first + j, AxesSwapped);
        }
    }
}

ResultCollector::ResultCollector(int keep)
    : keep(keep), utf8(systemCodec()->mibEnum() == 106), rejectedText(rejectedResultLine()),
      rejectedBytes(systemCodec()->fromUnicode(rejectedText)), terminator(resultLineTerminator())
{
}

void ResultCollector::addLine(const char *latin1, int length, const QByteArray &encoded)
{
    if (keep & Text) {
        if (lineCount > 0)
            text += QLatin1Char('\n');
        if (latin1)
            text += QLatin1String(latin1, length);
        else
            text += rejectedText;
    }
    if (keep & Bytes) {
        if (latin1)
            bytes.append(latin1, length);
        else
            bytes += encoded;
        bytes += terminator;
    }
    ++lineCount;
}

void ResultCollector::clear()
{
    text.resize(0);
    bytes.resize(0);
    lineCount = 0;
    rejections.clear();
    rejectedCount = 0;
    notes.clear();
    notedCount = 0;
    places.clear();
}

void ResultCollector::located(std::size_t index, double lon, double lat)
{
    if (keep & Places)
        places.push_back(LocatedLine{firstLineNumber + qint64(index), lon, lat});
}

void ResultCollector::noted(std::size_t index, unsigned bits)
{
    if (notes.size() < maxRecorded)
        notes.append(LineNote{firstLineNumber + qint64(index), bits});
    ++notedCount;
}

void ResultCollector::converted(std::size_t, const char *line, int length)
{
    addLine(line, length, QByteArray());
}

void ResultCollector::convertedUtf8(std::size_t, const char *line, int length)
{
    if (keep & Text) {
        if (lineCount > 0)
            text += QLatin1Char('\n');
        text += QString::fromUtf8(line, length);
    }
    if (keep & Bytes) {
        if (utf8)
            bytes.append(line, length);
        else
            bytes += systemCodec()->fromUnicode(QString::fromUtf8(line, length));
        bytes += terminator;
    }
    ++lineCount;
}

void ResultCollector::rejected(std::size_t index, PointError error, qint64 offset)
{
    if (rejections.size() < maxRecorded)
        rejections.append(Rejection{firstLineNumber + qint64(index), error, offset});
    ++rejectedCount;
    addLine(nullptr, 0, rejectedBytes);
}

void convertListBlock(const ListBlock &block, DecodedBlock *decoded, ResultCollector *collector)
{
    decodeListBlock(block, decoded);
    collector->bytes.reserve(collector->bytes.size() + int(decoded->lines.size()) * 24);
    convertListLines(decoded->lines.data(), decoded->lines.size(), *collector);
}

BatchResult convertListLines(const QStringList &lines)
{
    std::vector<ListLine> views;
    views.reserve(std::size_t(lines.size()));
    for (const QString &line : lines)
        views.push_back(ListLine{line});

    class ListSink : public ResultSink
    {
    public:
        explicit ListSink(BatchResult *batch) : batch(batch) {}
        void converted(std::size_t, const char *text, int length) override
        {
            batch->results.append(QString::fromLatin1(text, length));
        }
        void convertedUtf8(std::size_t, const char *text, int length) override
        {
            batch->results.append(QString::fromUtf8(text, length));
        }
        void rejected(std::size_t index, PointError error, qint64 offset) override
        {
            if (batch->rejected.size() < ResultCollector::maxRecorded)
                batch->rejected.append(Rejection{qint64(index) + 1, error, offset});
            ++batch->rejectedCount;
            batch->results.append(rejectedLine);
        }

    private:
        BatchResult *batch;
        const QString rejectedLine = rejectedResultLine();
    };

    BatchResult batch;
    batch.results.reserve(lines.size());
    ListSink sink(&batch);
    convertListLines(views.data(), views.size(), sink);
    return batch;
}
