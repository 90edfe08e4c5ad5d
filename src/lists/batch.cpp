/*
 * Converts lists of grid lines in groups and hands each line's outcome to a sink by its index. A
 * group is parsed, converted as a whole and then reported in order, so results keep the order of
 * the input. ResultCollector gathers text, encoded bytes and places as asked, with numbered
 * rejections and notes; the QStringList overload uses a small sink of its own.
 */
#include "batch.h"

#include "resultline.h"

#include "common/numbertext.h"
#include "convertor/job.h"
#include "textio/systemcodec.h"

#include <QTextCodec>

#include <algorithm>

void convertListLines(const ListLine *lines, std::size_t count, ResultSink &sink)
{
    // The batch page's job: its lines, the classic series, its result lines.
    static const Job job = [] {
        // Built once, on the first call, and shared by all later ones.
        JobOptions options;
        options.classic = true;
        return Job(options);
    }();
    // Lets the points live on the stack whatever the count: 600 lines go as 256, 256 and 88.
    constexpr std::size_t group = 256;
    PointResult points[group];
    char buffer[resultLineMaxLength];
    for (std::size_t first = 0; first < count; first += group) {
        const std::size_t n = std::min(group, count - first);
        for (std::size_t j = 0; j < n; ++j) {
            const ListLine &line = lines[first + j];
            PointResult &p = points[j];
            // The array is reused from group to group; without this a line would inherit the zone
            // and notes of an earlier one.
            p = PointResult();
            p.error = line.fault;
            if (line.fault != PointError::None)
                continue;
            const ParsedLine parsed = parseGridLine(line.text);
            p.error = parsed.error;
            p.easting = double(parsed.point.x);
            p.northing = double(parsed.point.y);
        }
        // Failed lines stay in their places, so points[j] still belongs to lines[first + j].
        job.convert(points, n);
        for (std::size_t j = 0; j < n; ++j) {
            const PointResult &p = points[j];
            if (p.error != PointError::None) {
                const ListLine &line = lines[first + j];
                // An offset goes only with a fault the line came with; a failure in parsing or
                // conversion reports -1.
                sink.rejected(first + j, p.error, line.fault != PointError::None ? line.offset : -1);
                continue;
            }
            if (p.zone.number != 0)
                sink.located(first + j, p.lon, p.lat);
            const char *end = writeResultLine(buffer, GeoPoint{p.lon, p.lat});
            sink.converted(first + j, buffer, int(end - buffer));
            if (p.notes)
                sink.noted(first + j, p.notes);
        }
    }
}

ResultCollector::ResultCollector(int keep)
    : keep(keep), utf8(systemCodec()->mibEnum() == 106), rejectedText(rejectedResultLine()),
      rejectedBytes(systemCodec()->fromUnicode(rejectedText)), terminator(resultLineTerminator())
{
}

// A null latin1 marks a rejected line: the text then takes rejectedText and the bytes take
// encoded.
void ResultCollector::addLine(const char *latin1, int length, const QByteArray &encoded)
{
    if (keep & Text) {
        // Text has separators between lines, bytes a terminator after each. Testing the count, not
        // the text, keeps the break after an empty first line.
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
    // Only results are reset; firstLineNumber stays, and must be set anew for a block that starts
    // elsewhere.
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
    // The list stops at maxRecorded while the count goes on, so notedCount may exceed its size.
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
        // ASCII (nearly every result line) is the same bytes in every code page: no
        // conversion, and no allocation per line, which threads contend for on Windows.
        if (utf8 || isAscii(line, length))
            bytes.append(line, length);
        else
            bytes += systemCodec()->fromUnicode(QString::fromUtf8(line, length));
        bytes.append(terminator.constData(), terminator.size());
    }
    ++lineCount;
}

void ResultCollector::rejected(std::size_t index, PointError error, qint64 offset)
{
    if (rejections.size() < maxRecorded)
        rejections.append(Rejection{firstLineNumber + qint64(index), error, offset});
    ++rejectedCount;
    // A rejected line still fills a line of output, which keeps output and input level.
    addLine(nullptr, 0, rejectedBytes);
}

void convertListBlock(const ListBlock &block, DecodedBlock *decoded, ResultCollector *collector)
{
    decodeListBlock(block, decoded);
    // Room for 24 bytes a line beyond what is already held, 24000 for 1000 lines; longer results
    // still fit, as appending grows the array.
    collector->bytes.reserve(collector->bytes.size() + int(decoded->lines.size()) * 24);
    convertListLines(decoded->lines.data(), decoded->lines.size(), *collector);
}

BatchResult convertListLines(const QStringList &lines)
{
    std::vector<ListLine> views;
    views.reserve(std::size_t(lines.size()));
    for (const QString &line : lines)
        views.push_back(ListLine{line});

    // Leaves located and noted as the base class has them, so places and notes do not reach the
    // batch.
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
            // Line numbers count from 1, and the list is capped while rejectedCount is not.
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
