/*
 * Carries coordinate lists from raw bytes to saved results. Bytes are decoded with the locale's
 * codec and split into lines, each line is parsed into a grid point or a line error, good points
 * are converted in groups, and the result text is encoded with the same codec and saved. Failures
 * travel in the returned structs, as an ok flag with a message or as an error code. Lines held as
 * views point into the caller's text, which must outlive them.
 */
#include "lists.h"

#include "common/numbertext.h"
#include "convertor/convertor.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextCodec>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Everything the user reads passes through the translation lookup, under the window's
// context, like the window's own texts.
QString tr(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

#ifdef Q_OS_WIN
// Result files are opened without QIODevice::Text, so nothing translates line ends later: these
// exact characters reach the disk.
const char lineTerminator[] = "\r\n";
#else
const char lineTerminator[] = "\n";
#endif

QString codecName(const QTextCodec *codec)
{
    return QString::fromLatin1(codec->name());
}

// The digit value of the code point at text[i], advancing i past it; -1 when it is not
// a decimal digit. Digits outside the BMP arrive as surrogate pairs.
int takeDigit(QStringView text, qsizetype &i)
{
    // The caller must make sure that i is below text.size().
    const QChar c = text[i];
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
        ++i;
        return c.unicode() - '0';
    }
    uint ucs4 = c.unicode();
    qsizetype width = 1;
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        ucs4 = QChar::surrogateToUcs4(c, text[i + 1]);
        width = 2;
    }
    // i has not moved yet, so a caller that gets -1 still stands on the offending character.
    if (QChar::category(ucs4) != QChar::Number_DecimalDigit)
        return -1;
    i += width;
    return QChar::digitValue(ucs4);
}

bool isAscii(const char *data, qsizetype size)
{
    // Eight bytes at a time: lists are nearly always plain ASCII, and this decides it
    // at memory speed.
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        // memcpy is used because data need not be aligned for a 64-bit read. The mask picks the
        // top bit of all eight bytes, so byte order does not matter.
        std::uint64_t word;
        std::memcpy(&word, data + i, sizeof word);
        if (word & 0x8080808080808080ULL)
            return false;
    }
    for (; i < size; ++i) {
        if (data[i] & 0x80)
            return false;
    }
    return true;
}

}  // namespace

// atStart says whether data begins the text; otherwise the codec is told not to look for a byte
// order mark. Every call starts with a fresh state, so a piece must not end inside a multi-byte
// character: the leftover bytes would count as an error. size must fit an int.
ListTextResult decodeListBytes(const char *data, qsizetype size, bool atStart)
{
    ListTextResult result;
    QTextCodec *codec = QTextCodec::codecForLocale();
    // Every locale encoding but UTF-16 agrees with ASCII on ASCII bytes.
    constexpr int utf16BigEndian = 1013;
    constexpr int utf16LittleEndian = 1014;
    const int mib = codec->mibEnum();
    // UTF-16 has to be kept off the shortcut: "1" is the bytes 0x31 and 0x00, which both pass
    // isAscii but would come out as two characters.
    if (mib != utf16BigEndian && mib != utf16LittleEndian && isAscii(data, size)) {
        result.text = QString::fromLatin1(data, int(size));
        result.ok = true;
        return result;
    }
    QTextCodec::ConverterState state(atStart ? QTextCodec::DefaultConversion : QTextCodec::IgnoreHeader);
    result.text = codec->toUnicode(data, int(size), &state);
    // remainingChars catches a character cut off at the end, which invalidChars alone would miss.
    // The text is cleared so that a partial decoding never gets out.
    if (state.invalidChars > 0 || state.remainingChars > 0) {
        result.text.clear();
        result.error = tr("文件内容不是系统默认编码（%1）的文本").arg(codecName(codec));
        return result;
    }
    result.ok = true;
    return result;
}

ListTextResult decodeListBytes(const QByteArray &bytes)
{
    return decodeListBytes(bytes.constData(), bytes.size(), true);
}

// On success the file is left open for the caller to read and *error is untouched. Existence and
// folder are tested before open() so that each gets its own message.
bool openListFile(QFile &file, QString *error)
{
    const QFileInfo info(file.fileName());
    if (!info.exists()) {
        *error = tr("文件不存在");
        return false;
    }
    if (info.isDir()) {
        *error = tr("所选路径是文件夹，不是文件");
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.error() == QFileDevice::PermissionsError
                     ? tr("没有读取权限")
                     : tr("无法打开文件（%1）").arg(file.errorString());
        return false;
    }
    return true;
}

ListReadResult readListFile(const QString &path)
{
    ListReadResult result;
    QFile file(path);
    if (!openListFile(file, &result.error))
        return result;
    const QByteArray bytes = file.readAll();
    // readAll() returns whatever it got before an error, so without this test a truncated list
    // would pass for a complete one.
    if (file.error() != QFileDevice::NoError) {
        result.error = tr("读取文件出错（%1）").arg(file.errorString());
        return result;
    }
    const ListTextResult text = decodeListBytes(bytes);
    if (!text.ok) {
        result.error = text.error;
        return result;
    }
    result.lines = splitListText(text.text);
    result.ok = true;
    return result;
}

namespace {

// Calls take(start, length) for every line of text, split at LF, CR LF and CR.
template<typename Take>
void forEachLine(QStringView text, Take take)
{
    const qsizetype size = text.size();
    const QChar *data = text.data();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const ushort c = data[i].unicode();
        if (c == '\n' || c == '\r') {
            take(start, i - start);
            // CR LF is one line end: for "a\r\nb" the CR closes "a" and the LF is skipped, else an
            // empty line would appear between them.
            if (c == '\r' && i + 1 < size && data[i + 1] == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    // Only text after the last line end is still due. "a\n" gives one line and empty text none,
    // while "a\n\nb" keeps its empty middle line.
    if (start < size)
        take(start, size - start);
}

}  // namespace

QStringList splitListText(QStringView text)
{
    QStringList lines;
    forEachLine(text, [&](qsizetype start, qsizetype length) { lines.append(text.mid(start, length).toString()); });
    return lines;
}

QVector<QStringView> splitListViews(QStringView text)
{
    QVector<QStringView> lines;
    // Sixteen characters a line is only a guess to save reallocations; shorter lines make the
    // vector grow.
    lines.reserve(int(text.size() / 16));
    forEachLine(text, [&](qsizetype start, qsizetype length) { lines.append(text.mid(start, length)); });
    return lines;
}

// Puts "0 0" in place of each line without an inner space, so line positions are kept. Unlike
// forEachLine it splits at LF alone and keeps the last piece even when empty: "1 2\n" gives "1 2"
// and "0 0". Accepted lines are passed on untrimmed.
QStringList normaliseEditedText(const QString &text)
{
    const QString placeholder = QStringLiteral("0 0");
    QStringList lines;
    const QVector<QStringRef> pieces = text.splitRef(QLatin1Char('\n'));
    lines.reserve(pieces.size());
    for (const QStringRef &piece : pieces) {
        if (piece.isEmpty() || !piece.trimmed().contains(QLatin1Char(' ')))
            lines.append(placeholder);
        else
            lines.append(piece.toString());
    }
    return lines;
}

// Accepts surrounding white space, one optional sign and decimal digits of any script. Empty text,
// a lone sign or a stray character returns early with the error that the result starts with.
IntegerParse parseInteger(QStringView text)
{
    IntegerParse result;
    qsizetype i = 0;
    qsizetype end = text.size();
    while (i < end && text[i].isSpace())
        ++i;
    while (end > i && text[end - 1].isSpace())
        --end;

    bool negative = false;
    if (i < end && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i == end)
        return result;

    // The magnitude may reach 2^63 for the most negative value.
    const std::uint64_t limit = negative ? std::uint64_t(1) << 63 : std::uint64_t(std::numeric_limits<std::int64_t>::max());
    // Splitting the limit lets the loop test for overflow before multiplying. For positive values
    // limitTens is 922337203685477580 and limitUnits 7; for negative ones the units are 8.
    const std::uint64_t limitTens = limit / 10;
    const int limitUnits = int(limit % 10);
    std::uint64_t magnitude = 0;
    bool overflow = false;
    while (i < end) {
        const int digit = takeDigit(text, i);
        if (digit < 0)
            return result;
        // Overflow does not end the loop, because a later non-digit must still make the text a
        // non-integer rather than out of range. Once the flag is set the magnitude stays frozen,
        // so a following small digit cannot resume the sum.
        if (magnitude > limitTens || (magnitude == limitTens && digit > limitUnits))
            overflow = true;
        else if (!overflow)
            magnitude = magnitude * 10 + std::uint64_t(digit);
    }
    if (overflow) {
        result.error = IntegerError::OutOfRange;
        return result;
    }
    // Negating while unsigned avoids signed overflow: a magnitude of 2^63 becomes the smallest
    // int64 value, which has no positive counterpart.
    result.value = negative ? std::int64_t(0 - magnitude) : std::int64_t(magnitude);
    result.error = IntegerError::None;
    return result;
}

// x is the text before the first space and y runs to the second space or the end; anything after
// that is ignored, so "12 34 note" gives 12 and 34. The line is not trimmed: a leading space
// leaves x empty and gives BadX. x is checked first, so a line with both fields bad reports x.
ParsedLine parseGridLine(QStringView line)
{
    ParsedLine result;
    if (line.isEmpty()) {
        result.error = LineError::Empty;
        return result;
    }
    const qsizetype firstSpace = line.indexOf(QLatin1Char(' '));
    if (firstSpace < 0) {
        result.error = LineError::NoSpace;
        return result;
    }
    qsizetype secondSpace = line.indexOf(QLatin1Char(' '), firstSpace + 1);
    if (secondSpace < 0)
        secondSpace = line.size();

    const IntegerParse x = parseInteger(line.left(firstSpace));
    if (x.error != IntegerError::None) {
        result.error = x.error == IntegerError::OutOfRange ? LineError::XOutOfRange : LineError::BadX;
        return result;
    }
    const IntegerParse y = parseInteger(line.mid(firstSpace + 1, secondSpace - firstSpace - 1));
    if (y.error != IntegerError::None) {
        result.error = y.error == IntegerError::OutOfRange ? LineError::YOutOfRange : LineError::BadY;
        return result;
    }
    result.point = GridPoint{x.value, y.value};
    return result;
}

QString lineErrorText(LineError error)
{
    switch (error) {
    case LineError::None:
        break;
    case LineError::Empty:
        return tr("空行");
    case LineError::NoSpace:
        return tr("缺少空格分隔的纵坐标");
    case LineError::BadX:
        return tr("横坐标不是整数");
    case LineError::BadY:
        return tr("纵坐标不是整数");
    case LineError::XOutOfRange:
        return tr("横坐标数值过大");
    case LineError::YOutOfRange:
        return tr("纵坐标数值过大");
    }
    return QString();
}

QString rejectedResultLine()
{
    return tr("格式错误");
}

// Adds no terminating zero of its own; the length is known only from the returned pointer. out
// must have room for resultLineMaxLength characters.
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
    return QString::fromLatin1(buffer, int(end - buffer));
}

// Calls the sink exactly once for each line, in list order, with a zero-based index. 130 lines run
// as groups of 64, 64 and 2.
void convertListViews(const QStringView *lines, int count, ResultSink &sink)
{
    // Large enough for the conversion to overlap points, small enough to stay in cache.
    constexpr int group = 64;
    GridPoint points[group];
    GridConversion conversions[group];
    LineError errors[group];
    char buffer[resultLineMaxLength];
    for (int first = 0; first < count; first += group) {
        const int n = std::min(group, count - first);
        int valid = 0;
        for (int j = 0; j < n; ++j) {
            const ParsedLine parsed = parseGridLine(lines[first + j]);
            // errors has an entry for each line, while points is packed with the valid ones only.
            // For good, bad, good, the points fill slots 0 and 1, and the loop below hands
            // conversion 1 to the third line through next.
            errors[j] = parsed.error;
            if (parsed.error == LineError::None)
                points[valid++] = parsed.point;
        }
        convertGridPoints(points, conversions, valid);
        int next = 0;
        for (int j = 0; j < n; ++j) {
            if (errors[j] != LineError::None) {
                sink.rejected(first + j, errors[j]);
                continue;
            }
            // The buffer is reused for the next line, so a sink must copy the text before it
            // returns.
            const char *end = writeResultLine(buffer, conversions[next++].point);
            sink.converted(first + j, buffer, int(end - buffer));
        }
    }
}

namespace {

// Appends without looking at the position, which works because convertListViews reports lines in
// order. The batch is borrowed and must outlive the sink.
class ListSink : public ResultSink
{
public:
    explicit ListSink(BatchResult *batch) : batch(batch) {}
    void converted(int, const char *text, int length) override
    {
        batch->results.append(QString::fromLatin1(text, length));
    }
    void rejected(int index, LineError error) override
    {
        // Rejections carry one-based line numbers: index 2 is stored as 3. The placeholder line
        // below keeps results in step with the source lines.
        batch->rejected.append(Rejection{index + 1, error});
        batch->results.append(rejectedLine);
    }

private:
    BatchResult *batch;
    const QString rejectedLine = rejectedResultLine();
};

}  // namespace

BatchResult convertListLines(const QStringList &lines)
{
    // The views refer to the strings in lines, which stay alive throughout the call, so no source
    // text is copied.
    QVector<QStringView> views;
    views.reserve(lines.size());
    for (const QString &line : lines)
        views.append(line);
    BatchResult batch;
    batch.results.reserve(lines.size());
    ListSink sink(&batch);
    convertListViews(views.constData(), views.size(), sink);
    return batch;
}

// Fields are zero-padded, so names sort by time. Two calls within the same second give the same
// name.
QString resultFileName(const QDateTime &t)
{
    const QDate d = t.date();
    const QTime c = t.time();
    return QString::asprintf("Output%04d%02d%02d %02d%02d%02d.txt", d.year(), d.month(), d.day(), c.hour(),
                             c.minute(), c.second());
}

const char *resultLineTerminator()
{
    return lineTerminator;
}

QByteArray encodeResultLines(const QStringList &lines)
{
    qsizetype total = 0;
    // Two is the longest terminator's length, so the reserved room suffices on either platform.
    for (const QString &line : lines)
        total += line.size() + 2;
    QString text;
    text.reserve(int(total));
    const QLatin1String terminator(lineTerminator);
    for (const QString &line : lines) {
        text += line;
        text += terminator;
    }
    // One call for the joined text, since a codec that writes a header would repeat it on each
    // separate call.
    return QTextCodec::codecForLocale()->fromUnicode(text);
}

WriteResult writeResultBytes(const QString &name, const QByteArray &content)
{
    WriteResult result;
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = tr("无法创建文件（%1）").arg(file.errorString());
        return result;
    }
    // A short write counts as a failure too. QSaveFile works on a temporary file, so cancelling
    // leaves an existing file of that name as it was.
    if (file.write(content) != content.size()) {
        result.error = tr("写入失败（%1）").arg(file.errorString());
        file.cancelWriting();
        return result;
    }
    // The new content takes the file's name only here, so ok must wait for commit() to succeed.
    if (!file.commit()) {
        result.error = tr("保存失败（%1）").arg(file.errorString());
        return result;
    }
    result.ok = true;
    return result;
}

WriteResult writeResultFile(const QString &name, const QStringList &lines)
{
    return writeResultBytes(name, encodeResultLines(lines));
}
