/*
 * Reads lines of points, either as source and target numbers for fitting a transformation or as
 * points to be moved by one. Both uses go through readPointLine, which cuts a line into fields,
 * decides whether the first is a name and parses the numbers, keeping views into the line instead
 * of copies. readCommonPoints stops at the first bad line and reports it as text, while
 * transformLines hands a bad line to the sink as rejected and goes on. transformBlock decodes a
 * block of input and runs transformLines over it with a collector as the sink.
 */
#include "commonpoints.h"

#include "listtexts.h"

#include "common/numbertext.h"
#include "convertor/angles.h"
#include "convertor/conversion.h"
#include "textio/fields.h"
#include "textio/pointtext.h"

#include <string>

namespace {

// The comma counts as a separator here, so a decimal comma also splits a number in two;
// readPointLine looks for that afterwards.
inline bool isSeparator(QChar c)
{
    const ushort u = c.unicode();
    if (u < 0x80)
        return u == ' ' || u == ',' || (u >= '\t' && u <= '\r');
    return u == 0xFF0C || u == 0x3000 || c.isSpace();
}

// Half-open range of positions in the line. splitFields produces no empty ones, since a field
// starts at a character that is no separator.
struct Field {
    qsizetype start;
    qsizetype end;
};

// The fields of a line, up to max of them; *next is where the text after the last one
// starts.
int splitFields(QStringView line, Field *fields, int max, qsizetype *next)
{
    int count = 0;
    qsizetype i = 0;
    const qsizetype n = line.size();
    // A run of separators counts as one, so "1,,2" gives two fields and an empty column leaves no
    // trace.
    while (count < max) {
        while (i < n && isSeparator(line[i]))
            ++i;
        if (i == n)
            break;
        const qsizetype start = i;
        while (i < n && !isSeparator(line[i]))
            ++i;
        fields[count++] = Field{start, i};
    }
    *next = i;
    // A count below max means the line ran out, and *next is then its length.
    return count;
}

// Tests by parsing. An angle text counts just where the caller allows one, so the same field can
// be a number on a geographic line and a name on a plane one.
bool isNumber(QStringView field, bool angles)
{
    double value = 0;
    PointError error = PointError::None;
    if (parseDecimal(field, &value, &error))
        return true;
    return angles && parseAngleText(field, &value) == PointError::None;
}

// Whether value k of a line is an angle: the longitudes and latitudes of geographic
// lines, three numbers a side.
inline bool isAngle(bool angles, int k)
{
    // k runs on across both sides: 0, 1, 3 and 4 are angles, 2 and 5 are heights.
    return angles && k % 3 != 2;
}

// Which input the lines of a transformation take angles in.
bool takesAngles(const Transformation &t)
{
    return inputForm(t) == PointInput::Geographic;
}

}  // namespace

int sourceValues(const Transformation &t)
{
    return modelInfo(t.model).planeOnly ? 2 : 3;
}

// The views in the result point into the text of line, which must outlive them. count may be at
// most 6, the size of values and written. After an error the numbers may be partly filled.
PointLine readPointLine(QStringView line, int count, bool angles, bool numericNames, bool exact)
{
    PointLine out;
    constexpr int most = 8;
    Field fields[most];
    qsizetype next = 0;
    // Two fields more than the numbers: one for a name and one to show that the line goes on. With
    // count 6 that makes 8, the size of fields.
    const int found = splitFields(line, fields, std::min(most, count + 2), &next);
    const auto text = [&](int k) { return line.mid(fields[k].start, fields[k].end - fields[k].start); };
    if (found == 0) {
        out.error = PointError::Empty;
        return out;
    }
    // The first field is read once: as the first number, or found to be a name.
    double firstValue = 0;
    PointError firstError = PointError::None;
    const bool firstIsDecimal = parseDecimal(text(0), &firstValue, &firstError);
    int first = 0;
    // With numericNames and count 6, a line of exactly seven fields that starts with 101 takes 101
    // as its name. If it starts with 101.5, that stays the first number and the seventh field
    // falls into the rest.
    if (!(firstIsDecimal || isNumber(text(0), isAngle(angles, 0)))
        || (numericNames && found == count + 1 && next == line.size() && firstIsDecimal && isWholeNumberText(text(0))))
        first = 1;
    if (found - first < count) {
        out.error = PointError::TooFewNumbers;
        // The plainer reason when a field is no number: say which.
        for (int k = first; k < found; ++k) {
            // With count 3, "P1 500 abc" gives SecondNotNumber, while "500 600" stays
            // TooFewNumbers because both fields are numbers.
            if (!isNumber(text(k), isAngle(angles, k - first))) {
                out.error = k == first ? PointError::FirstNotNumber : PointError::SecondNotNumber;
                break;
            }
        }
        return out;
    }
    // A line whose fields are parted by white space takes a comma between two digits
    // for a decimal comma ("3687980,616"), not for a separator: read as two numbers it
    // would shift every value after it. Lines of commas alone ("E,N,h") are CSV.
    const auto isDigit = [](QChar c) { return narrowFullWidth(c).isDigit(); };
    const auto isComma = [](QChar c) { return c.unicode() == ',' || c.unicode() == 0xFF0C; };
    // The line is trimmed first, so that white space at the ends of a CSV line does not make it a
    // spaced one.
    bool spaced = false;
    for (const QChar c : line.trimmed())
        spaced = spaced || (c != QLatin1Char(',') && c.unicode() != 0xFF0C && isSeparator(c));
    // In "P1 3687980,616 500" the field 3687980 ends at a comma with digits on both sides, so the
    // line is refused. "500, 600" passes, as a space follows the comma. The loop starts at first
    // because commas after a name do not matter.
    for (int k = first; spaced && k < std::min(found, first + count); ++k) {
        const qsizetype end = fields[k].end;
        if (end + 1 < line.size() && isComma(line[end]) && isDigit(line[end + 1]) && end > fields[k].start
            && isDigit(line[end - 1])) {
            out.error = PointError::DecimalComma;
            return out;
        }
    }
    if (first == 1)
        out.name = text(0);
    for (int k = 0; k < count; ++k)
        out.written[k] = text(first + k);
    for (int k = 0; k < count; ++k) {
        // Longitude and latitude are parsed as a pair, so k moves past the latitude as well. The
        // height after them takes the decimal path below.
        if (isAngle(angles, k) && k % 3 == 0) {
            out.error = parseLonLatFields(out.written[k], out.written[k + 1], &out.values[k], &out.values[k + 1]);
            if (out.error != PointError::None)
                return out;
            ++k;
            continue;
        }
        // Reuses the number parsed while looking for a name. With first at 1 that value would
        // belong to the name, hence the test.
        if (k == 0 && first == 0 && firstIsDecimal) {
            out.values[0] = firstValue;
            continue;
        }
        if (!parseDecimal(out.written[k], &out.values[k], &out.error)) {
            // SecondNotNumber stands for any number after the first, not just the second.
            if (out.error == PointError::FirstNotNumber && k > 0)
                out.error = PointError::SecondNotNumber;
            return out;
        }
    }
    // Starts at the separator, so the rest can be put back behind the results with its spacing
    // unchanged.
    out.rest = line.mid(fields[first + count - 1].end);
    // Separators at the end are no extra field: "1 2 3 ," still passes for three numbers.
    if (exact) {
        for (const QChar c : out.rest) {
            if (!isSeparator(c)) {
                out.error = PointError::ExtraFields;
                return out;
            }
        }
    }
    return out;
}

// The first refused line ends the reading. points then still holds what was read before it, so
// callers have to look at ok first.
CommonPointRead readCommonPoints(const std::vector<ListLine> &lines, const Transformation &t, bool check)
{
    CommonPointRead read;
    const int side = sourceValues(t);
    const bool heights = modelInfo(t.model).levelledHeight;
    // The height surfaces have a single target number, H, after easting, northing and h. The other
    // models give as many target numbers as source numbers.
    const int count = heights ? 4 : 2 * side;
    const bool angles = takesAngles(t);
    bool seenPoint = false;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const ListLine &line = lines[index];
        // Skipped lines are counted too, so the number matches the line's place in the list.
        const QString where = ListTexts::tr("第 %1 行：").arg(index + 1);
        if (line.fault != PointError::None) {
            read.error = where + pointErrorText(line.fault);
            return read;
        }
        const QStringView trimmed = line.text.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        const PointLine point = readPointLine(line.text, count, angles, true, true);
        if (point.error != PointError::None) {
            // A first line without a number is a header.
            if (!seenPoint) {
                bool anyNumber = false;
                Field fields[16];
                qsizetype next = 0;
                const int found = splitFields(line.text, fields, 16, &next);
                for (int k = 0; k < found && !anyNumber; ++k)
                    anyNumber = isNumber(line.text.mid(fields[k].start, fields[k].end - fields[k].start), angles);
                // Set for a header too, so a second line without numbers is refused. As the first
                // line, "name X Y" is skipped, but "P1 500 abc" is refused because 500 is a
                // number.
                seenPoint = true;
                if (!anyNumber)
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
    }
    read.ok = true;
    return read;
}

// Gives the sink one outcome for each line, converted or rejected, under the line's own index, so
// results stay aligned with the input. The text passed on lies in memory reused or freed by the
// next pass of the loop, so a sink must take what it needs before it returns.
void transformLines(const ListLine *lines, std::size_t count, const Transformation &t, ResultSink &sink,
                    const TransformLineOptions &how)
{
    const bool angles = takesAngles(t);
    const bool heights = modelInfo(t.model).levelledHeight;
    const bool plane = modelInfo(t.model).planeOnly;
    ConversionRequest request;
    // Prepared once, before the loop, and shared by all lines of the call.
    request.transformation = std::make_shared<const PreparedTransformation>(t, how.direction);
    request.from = CoordinateSystem{request.transformation->sourceDatum(), false, t.grid};
    request.heights = how.heights;
    request.heightSurface = how.heightSurface;
    // A kept height is written from its text, not from the parsed value, so "12.50" stays "12.50"
    // and is not rounded to 3 decimals.
    const bool keepHeights = how.heights == HeightHandling::Keep && hasHeightChoice(t);
    std::string out;
    for (std::size_t index = 0; index < count; ++index) {
        const ListLine &line = lines[index];
        if (line.fault != PointError::None) {
            sink.rejected(index, line.fault, line.offset);
            continue;
        }
        // Comments and empty lines, which the fits skip, stay as they are.
        const QStringView trimmed = line.text.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'))) {
            const QByteArray same = line.text.toUtf8();
            sink.convertedUtf8(index, same.constData(), int(same.size()));
            continue;
        }
        // Further fields may follow the numbers here, so counting them cannot tell a numeric name
        // from a coordinate. "101 1 2 3" therefore reads 101 as the first coordinate and leaves "
        // 3" in the rest. Plane models read two numbers, which puts a third into the rest as well.
        PointLine point = readPointLine(line.text, plane ? 2 : 3, angles, false, false);
        if (point.error != PointError::None) {
            sink.rejected(index, point.error, -1);
            continue;
        }
        const PointResult moved = convert(request, point.values[0], point.values[1], plane ? 0.0 : point.values[2]);
        if (moved.error != PointError::None) {
            // The rejection goes first, because a note refers to an outcome already given.
            sink.rejected(index, moved.error, -1);
            if (moved.notes)
                sink.noted(index, moved.notes);
            continue;
        }
        out.clear();
        if (!point.name.isEmpty())
            out += point.name.toUtf8().toStdString() + ' ';
        char buffer[3 * fixedMaxLength + 8];
        char *end = buffer;
        if (heights) {
            // The plane coordinates stay as they were written.
            out += point.written[0].toUtf8().toStdString() + ' ' + point.written[1].toUtf8().toStdString() + ' ';
            end = writeDecimals(end, moved.height, 3);
        } else {
            // The result in the input's form: X Y Z, longitude latitude h, or easting
            // (zoned as written) northing h.
            const bool xyz = inputForm(t) == PointInput::Xyz;
            const double a = xyz ? moved.geocentric.x : angles ? moved.lon : writtenEasting(moved);
            const double b = xyz ? moved.geocentric.y : angles ? moved.lat : moved.northing;
            // Nine decimals of a degree are about 0.1 mm on the ground, finer than the 3 decimals
            // used for metres.
            const int decimals = angles ? 9 : 3;
            end = writeDecimals(end, a, decimals);
            *end++ = ' ';
            end = writeDecimals(end, b, decimals);
            // For plane models a third number is already in the rest, and a kept height is
            // appended as text below; writing one here would double it.
            if (!plane && !keepHeights) {
                *end++ = ' ';
                end = writeDecimals(end, xyz ? moved.geocentric.z : moved.height, 3);
            }
        }
        out.append(buffer, end);
        if (keepHeights)
            out += ' ' + point.written[2].toUtf8().toStdString();
        // No space is added, since the rest brings its own separator.
        if (!point.rest.isEmpty())
            out += point.rest.toUtf8().toStdString();
        sink.convertedUtf8(index, out.data(), int(out.size()));
        if (moved.notes)
            sink.noted(index, moved.notes);
    }
}

// Line indexes start at 0 in each block. The collector adds its firstLineNumber to them, which is
// not set in this function.
void transformBlock(const ListBlock &block, const Transformation &t, const TransformLineOptions &how,
                    DecodedBlock *decoded, ResultCollector *collector)
{
    decodeListBlock(block, decoded);
    // 40 bytes a line is an estimate that spares regrowing: 1000 lines reserve 40000 bytes beyond
    // those already held. Longer results still fit, as the array grows.
    collector->bytes.reserve(collector->bytes.size() + int(decoded->lines.size()) * 40);
    transformLines(decoded->lines.data(), decoded->lines.size(), t, *collector, how);
}
