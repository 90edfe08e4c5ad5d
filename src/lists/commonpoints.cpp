/*
 * Turns a text file or standard input into common points, in two passes. The first stores the
 * lines as text and refuses input that is too long, in lines or in a single line; the second
 * parses each line by the layout the transformation calls for and stops at the first bad one. Line
 * numbers tie the passes together: skipped lines stay as empty entries, so an index plus one is
 * the line number in the source. Callers must look at ok first, since a refused result may still
 * hold the points read before the bad line.
 */
#include "commonpoints.h"

#include "listtexts.h"

#include "common/numbertext.h"
#include "convertor/angles.h"
#include "textio/fields.h"
#include "textio/pointtext.h"

#include <QFileInfo>

#include <string>

namespace {

// More lines, comments and empty ones included, than any list of common points has.
constexpr std::size_t maxCommonPointLines = 1000000;

// The views in lines borrow the characters of texts, so they are valid only while those strings
// live and stay unmodified.
struct ReadLines {
    bool ok = false;
    QString error;
    std::vector<QString> texts;
    std::vector<ListLine> lines;  // pointing into texts
};

ReadLines readLines(const QString &path, bool stdinClosed)
{
    ReadLines read;
    ListReader reader;
    // Makes a block without any line end finish the input, where the reader would otherwise read
    // on in search of one.
    reader.stopAtLongLine();
    const bool isStdin = path == QLatin1String("-");
    if (isStdin ? (stdinClosed || !reader.openStandardInput()) : !reader.open(path, ListReader::Accept::FileOrPipe)) {
        read.error = isStdin && stdinClosed ? ListTexts::tr("标准输入已关闭") : reader.error();
        return read;
    }
    ListBlock block;
    DecodedBlock decoded;
    std::vector<PointError> faults;
    std::size_t content = 0;
    while (reader.next(&block)) {
        decodeListBlock(block, &decoded);
        for (const ListLine &line : decoded.lines) {
            // No common point is that long: what follows is no list of them (/dev/zero
            // through a pipe would be read for ever).
            if (line.fault == PointError::TooLong) {
                // Each earlier line, skipped or not, added one entry to texts, so its size plus
                // one is the number of this line.
                read.error = ListTexts::tr("第 %1 行超过 %2 字节，不是公共点文件").arg(read.texts.size() + 1).arg(maxListLineBytes);
                return read;
            }
            // Comments and empty lines, which the reader skips, are kept as empty lines:
            // their numbers count, their text does not.
            const QStringView trimmed = line.text.trimmed();
            // A faulted line comes with empty text; testing the fault first keeps it from passing
            // for an empty line and escaping the content count.
            const bool skipped = line.fault == PointError::None && (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')));
            // Copied because the view points into decoded, which the next block overwrites.
            read.texts.push_back(skipped ? QString() : line.text.toString());
            faults.push_back(line.fault);
            content += !skipped;
        }
        if (content > maxCommonPoints + 1000) {
            read.error = ListTexts::tr("超过 %1 行，不是公共点文件").arg(maxCommonPoints);
            return read;
        }
        // Stops input made of comments or empty lines, which never raises content.
        if (read.texts.size() > maxCommonPointLines) {
            read.error = ListTexts::tr("超过 %1 行（含注释与空行），不是公共点文件").arg(maxCommonPointLines);
            return read;
        }
    }
    // next() returns false at the end and on failure alike; without this test a partly read file
    // would pass as complete.
    if (reader.failed()) {
        read.error = reader.error();
        return read;
    }
    for (std::size_t i = 0; i < read.texts.size(); ++i)
        read.lines.push_back(ListLine{QStringView(read.texts[i]), faults[i], -1});
    read.ok = true;
    return read;
}

}  // namespace


CommonPointRead readCommonPoints(const std::vector<ListLine> &lines, const Transformation &t, bool check)
{
    CommonPointRead read;
    const int side = sourceNumbers(t);
    const bool heights = transformationTraits(t) & LevelledHeight;
    // Numbers per line: with heights 4, split 3 source and 1 target; otherwise side for each half,
    // so side 3 gives 6, with values 0 to 2 source and 3 to 5 target.
    const int count = heights ? 4 : 2 * side;
    const bool angles = inputForm(t) == PointInput::Geographic;
    bool seenPoint = false;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const ListLine &line = lines[index];
        const QString where = ListTexts::tr("第 %1 行：").arg(index + 1);
        if (line.fault != PointError::None) {
            read.error = where + pointErrorText(line.fault);
            return read;
        }
        if (isCommentLine(line.text))
            continue;
        const PointLine point = readPointLine(line.text, count, angles, true, true);
        if (point.error != PointError::None) {
            // A first line without a number is a header.
            if (!seenPoint) {
                // Set even when the line turns out to be a header, so at most one is passed over;
                // a second line without numbers is refused.
                seenPoint = true;
                if (!holdsNumber(line.text, angles))
                    continue;
            }
            const QString reason = point.error == PointError::ExtraFields
                                       ? ListTexts::tr("%1 个坐标之后还有别的内容").arg(count)
                                   : point.error == PointError::TooFewNumbers
                                       ? ListTexts::tr("应有 %1 个坐标（源%2个、目标%3个），前面可有点名")
                                             .arg(count)
                                             .arg(heights ? 3 : side)
                                             .arg(heights ? 1 : side)
                                       : pointErrorText(point.error);
            read.error = where + reason;
            return read;
        }
        seenPoint = true;
        CommonPoint p;
        p.name = point.name.toString().toStdString();
        p.line = qint64(index + 1);
        p.check = check;
        const int sourceCount = heights ? 3 : side;
        for (int k = 0; k < sourceCount; ++k)
            p.source[k] = point.values[k];
        for (int k = 0; k < count - sourceCount; ++k)
            p.target[k] = point.values[sourceCount + k];
        read.points.push_back(p);
        QStringList written{point.name.toString()};
        for (int k = 0; k < count; ++k)
            written << point.written[k].toString();
        // Pushed together with the point, so written[i] always belongs to points[i].
        read.written.push_back(written);
    }
    // A list without any points also ends here, as ok with points empty.
    read.ok = true;
    return read;
}


bool isCommonPointTableFile(const QString &path)
{
    // Lower-casing makes "A.XLSX" count as a table; "-" has no suffix, so standard input counts as
    // lines.
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("xlsx") || suffix == QLatin1String("xls") || suffix == QLatin1String("ods")
           || suffix == QLatin1String("csv");
}

CommonPointRead readCommonPointFile(const QString &path, const Transformation &t, bool check, bool stdinClosed)
{
    const ReadLines lines = readLines(path, stdinClosed);
    if (!lines.ok) {
        CommonPointRead refused;
        refused.error = lines.error;
        // Set for failures of the input as a whole; a bad line found by readCommonPoints leaves it
        // false.
        refused.unreadable = true;
        return refused;
    }
    return readCommonPoints(lines.lines, t, check);
}
