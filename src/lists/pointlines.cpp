#include "pointlines.h"

#include "common/numbertext.h"
#include "convertor/angles.h"
#include "textio/fields.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace {

inline bool isSeparator(QChar c)
{
    const ushort u = c.unicode();
    if (u < 0x80)
        return u <= ' ' ? u == ' ' || (u >= '\t' && u <= '\r') : u == ',';
    return u == 0xFF0C || u == 0x3000 || c.isSpace();
}

inline bool isSpace(QChar c)
{
    return c.unicode() != ',' && c.unicode() != 0xFF0C && isSeparator(c);
}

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
    const QChar *text = line.data();
    while (count < max) {
        while (i < n && isSeparator(text[i]))
            ++i;
        if (i == n)
            break;
        const qsizetype start = i;
        while (i < n && !isSeparator(text[i]))
            ++i;
        fields[count++] = Field{start, i};
    }
    *next = i;
    return count;
}

bool isNumber(QStringView field, bool angles)
{
    double value = 0;
    PointError error = PointError::None;
    if (parseDecimal(field, &value, &error))
        return true;
    return angles && parseAngleText(field, &value) == PointError::None;
}

// Whether a field is meant for a number, readable or not: a number, or one too large or
// not finite ("1e400", "nan"), which is no name.
bool isMeantAsNumber(QStringView field)
{
    double value = 0;
    PointError error = PointError::None;
    return parseDecimal(field, &value, &error) || error == PointError::NotFinite;
}

// Whether value k of a line is an angle: the longitudes and latitudes of geographic
// lines, three numbers a side.
inline bool isAngle(bool angles, int k)
{
    return angles && k % 3 != 2;
}

// Whether a line of longitude and latitude reads as degrees, minutes and seconds
// parted by spaces, "117 15 30.5 31 50 20": whole degrees and minutes, minutes and
// seconds under 60, six numbers in all.
bool looksLikeSpacedAngles(double lon, double lat, QStringView rest)
{
    double v[4];
    int found = 0;
    qsizetype i = 0;
    while (found < 4) {
        while (i < rest.size() && isSpace(rest[i]))
            ++i;
        qsizetype end = i;
        while (end < rest.size() && !isSpace(rest[end]))
            ++end;
        PointError error = PointError::None;
        if (end == i || !parseDecimal(rest.mid(i, end - i), &v[found], &error))
            return false;
        ++found;
        i = end;
    }
    const auto whole = [](double x, double below) { return x >= 0 && x < below && x == std::floor(x); };
    const auto part = [](double x) { return x >= 0 && x < 60; };
    return whole(lon, 181) && whole(lat, 60) && part(v[0]) && whole(v[1], 91) && whole(v[2], 60) && part(v[3]);
}

// A line of angles written three numbers each: its name, the first six fields after it,
// and the rest; Empty or TooFewNumbers when the line holds fewer.
PointLine readSpacedAngles(QStringView line)
{
    PointLine out;
    Field fields[8];
    qsizetype next = 0;
    const int found = splitFields(line, fields, 7, &next);
    const auto text = [&](int k) { return line.mid(fields[k].start, fields[k].end - fields[k].start); };
    const int first = found > 0 && !isMeantAsNumber(text(0)) ? 1 : 0;
    if (found - first < 6) {
        out.error = found == 0 ? PointError::Empty : PointError::TooFewNumbers;
        return out;
    }
    if (first == 1)
        out.name = text(0);
    std::string parts[6];
    for (int k = 0; k < 6; ++k)
        parts[k] = text(first + k).toUtf8().toStdString();
    out.error = parseSpacedDms(parts[0], parts[1], parts[2], &out.values[0]);
    if (out.error == PointError::None)
        out.error = parseSpacedDms(parts[3], parts[4], parts[5], &out.values[1]);
    out.count = 2;
    out.written[0] = line.mid(fields[first].start, fields[first + 2].end - fields[first].start);
    out.written[1] = line.mid(fields[first + 3].start, fields[first + 5].end - fields[first + 3].start);
    out.rest = out.afterTwo = line.mid(fields[first + 5].end);
    return out;
}

}  // namespace

bool isCommentLine(QStringView line)
{
    for (const QChar c : line) {
        if (!isSpace(c))
            return c == QLatin1Char('#');
    }
    return true;
}

bool holdsNumber(QStringView line, bool angles)
{
    Field fields[16];
    qsizetype next = 0;
    const int found = splitFields(line, fields, 16, &next);
    for (int k = 0; k < found; ++k) {
        if (isNumber(line.mid(fields[k].start, fields[k].end - fields[k].start), angles))
            return true;
    }
    return false;
}

PointLine readPointLine(QStringView line, int count, bool angles, bool numericNames, bool exact, bool optionalThird)
{
    PointLine out;
    constexpr int most = 9;
    Field fields[most];
    qsizetype next = 0;
    const int found = splitFields(line, fields, std::min(most, count + 2 + int(optionalThird)), &next);
    const auto text = [&](int k) { return line.mid(fields[k].start, fields[k].end - fields[k].start); };
    if (found == 0) {
        out.error = PointError::Empty;
        return out;
    }
    // The first field is read once: as the first number, or found to be a name. A field
    // meant as a number that cannot be one (1e400, 120°60′) is no name: its reason stands.
    double firstValue = 0;
    PointError firstError = PointError::None;
    const bool firstIsDecimal = parseDecimal(text(0), &firstValue, &firstError);
    if (!firstIsDecimal && firstError == PointError::FirstNotNumber && isAngle(angles, 0)) {
        double angle = 0;
        firstError = parseAngleText(text(0), &angle);
        if (firstError == PointError::NotAngle)
            firstError = PointError::FirstNotNumber;
    }
    int first = 0;
    if ((!firstIsDecimal && firstError == PointError::FirstNotNumber)
        || (numericNames && found == count + 1 && next == line.size() && firstIsDecimal && isWholeNumberText(text(0))))
        first = 1;
    if (found - first < count) {
        out.error = PointError::TooFewNumbers;
        // The plainer reason when a field is no number: say which. On a line of two
        // coordinates, a first field taken for a name before too few numbers was meant
        // as the first of them.
        const int from = first == 1 && count == 2 && found >= count ? 0 : first;
        for (int k = from; k < found; ++k) {
            if (!isNumber(text(k), isAngle(angles, k - from))) {
                out.error = k == from ? (k == 0 && firstError != PointError::None ? firstError : PointError::FirstNotNumber)
                                      : PointError::SecondNotNumber;
                break;
            }
        }
        return out;
    }
    // A line whose fields are parted by white space takes a comma between two digits
    // for a decimal comma ("3687980,616"), not for a separator: read as two numbers it
    // would shift every value after it. Lines of commas alone ("E,N,h") are CSV. On a
    // line of two coordinates, one comma may part them when no number follows them
    // ("40539189,3677506 P1").
    const auto isDigit = [](QChar c) { return narrowFullWidth(c).isDigit(); };
    const auto isComma = [](QChar c) { return c.unicode() == ',' || c.unicode() == 0xFF0C; };
    const auto startsLikeNumber = [&](qsizetype at) {
        if (at >= line.size())
            return false;
        const QChar c = narrowFullWidth(line[at]);
        return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('.');
    };
    const auto isSpaced = [&] {
        for (const QChar c : line.trimmed()) {
            if (isSpace(c))
                return true;
        }
        return false;
    };
    for (int k = first; k < std::min(found, first + count); ++k) {
        const qsizetype end = fields[k].end;
        if (!(end + 1 < line.size() && isComma(line[end]) && isDigit(line[end + 1]) && end > fields[k].start
              && isDigit(line[end - 1]) && isSpaced()))
            continue;
        if (count == 2 && k == first) {
            qsizetype after = end;
            while (after < line.size() && !isSpace(line[after]))
                ++after;
            while (after < line.size() && isSpace(line[after]))
                ++after;
            if (!startsLikeNumber(after))
                continue;
        }
        out.error = PointError::DecimalComma;
        return out;
    }
    if (first == 1)
        out.name = text(0);
    for (int k = 0; k < count; ++k)
        out.written[k] = text(first + k);
    for (int k = 0; k < count; ++k) {
        if (isAngle(angles, k) && k % 3 == 0) {
            out.error = parseLonLatFields(out.written[k], out.written[k + 1], &out.values[k], &out.values[k + 1]);
            if (out.error != PointError::None)
                return out;
            ++k;
            continue;
        }
        if (k == 0 && first == 0 && firstIsDecimal) {
            out.values[0] = firstValue;
            continue;
        }
        if (!parseDecimal(out.written[k], &out.values[k], &out.error)) {
            if (out.error == PointError::FirstNotNumber && k > 0)
                out.error = PointError::SecondNotNumber;
            return out;
        }
    }
    out.count = count;
    out.rest = out.afterTwo = line.mid(fields[first + count - 1].end);
    PointError ignored = PointError::None;
    if (optionalThird && count == 2 && found > first + 2 && parseDecimal(text(first + 2), &out.values[2], &ignored)) {
        out.written[2] = text(first + 2);
        out.count = 3;
        out.rest = line.mid(fields[first + 2].end);
    }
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

LineJob::LineJob(const JobOptions &given) : options(given), pipeline(given)
{
    const Transformation *t = options.transformation.get();
    numbers = t ? sourceNumbers(*t) : 2;
    writtenPlane = t && (transformationTraits(*t) & LevelledHeight) && options.direction != Direction::GridToGrid;
    heightWritten = t && numbers == 3 && pipeline.input() != Form::Geocentric;
    // The EPSG codes are the national grid's, at the results' grid end.
    const bool zoneChange = options.direction == Direction::GridToGrid;
    if (!t)
        nationalResult = zoneChange ? !options.target.isLocal : !options.localGrid;
    else
        nationalResult = inputForm(*t) == PointInput::Grid && !(pipeline.traits() & Placeless)
                         && (zoneChange ? !options.target.isLocal : !t->grid.isLocal);
}

void LineJob::convert(const ListLine *lines, std::size_t count, ResultSink &sink) const
{
    std::string out;
    const bool geographic = pipeline.input() == Form::Geographic;
    // A third number is read where it serves: a height for the length deformation, or a
    // plane transformation's, which keeps it.
    const bool optionalThird = numbers == 2 && (options.deformation || options.transformation);
    for (std::size_t index = 0; index < count; ++index) {
        const ListLine &line = lines[index];
        if (line.fault != PointError::None) {
            sink.rejected(index, line.fault, line.offset);
            continue;
        }
        // Comments and empty lines, which the fits skip, stay as they are.
        if (isCommentLine(line.text)) {
            const QByteArray same = line.text.toUtf8();
            sink.convertedUtf8(index, same.constData(), int(same.size()));
            continue;
        }
        PointLine point;
        if (geographic && options.angles == AngleForm::SpacedDms) {
            point = readSpacedAngles(line.text);
        } else if (geographic && options.angles == AngleForm::DdMmss) {
            point = readPointLine(line.text, 2, true, false, false, optionalThird);
            for (int k = 0; k < 2 && point.error == PointError::None; ++k)
                point.error = parseDdMmss(point.written[k].toUtf8().toStdString(), &point.values[k]);
            if (point.error == PointError::None)
                point.error = lonLatError(point.values[0], point.values[1]);
        } else {
            point = readPointLine(line.text, numbers, geographic, false, false, optionalThird);
        }
        if (point.error != PointError::None) {
            sink.rejected(index, point.error, -1);
            continue;
        }
        const double third = point.count > 2 ? point.values[2] : 0.0;
        PointResult moved = pipeline.convert(point.values[0], point.values[1], third);
        if (geographic && options.angles != AngleForm::SpacedDms
            && looksLikeSpacedAngles(point.values[0], point.values[1], point.afterTwo))
            moved.notes |= SpacedAngles;
        if (moved.error != PointError::None) {
            sink.rejected(index, moved.error, -1);
            if (moved.notes)
                sink.noted(index, moved.notes);
            continue;
        }
        write(point, moved, &out);
        sink.convertedUtf8(index, out.data(), int(out.size()));
        if (moved.notes)
            sink.noted(index, moved.notes);
    }
}

void LineJob::write(const PointLine &line, const PointResult &p, std::string *out) const
{
    out->clear();
    if (!line.name.isEmpty())
        *out += line.name.toUtf8().toStdString() + ' ';
    // Three coordinates, each of any length a double can have, an EPSG code and a
    // deformation.
    char buffer[4 * fixedMaxLength + 32];
    char *end = buffer;
    const Form input = pipeline.input();
    if (writtenPlane) {
        // The plane stays as it was written.
        *out += line.written[0].toUtf8().toStdString() + ' ' + line.written[1].toUtf8().toStdString();
    } else if (input == Form::Geocentric) {
        end = writeDecimals(end, p.geocentric.x, 3);
        *end++ = ' ';
        end = writeDecimals(end, p.geocentric.y, 3);
        *end++ = ' ';
        end = writeDecimals(end, p.geocentric.z, 3);
    } else if (pipeline.gridResults()) {
        end = writeDecimals(end, pipeline.traits() & Placeless ? p.easting : writtenEasting(p), 3);
        *end++ = ' ';
        end = writeDecimals(end, p.northing, 3);
    } else if (options.dms) {
        end = writeDms(end, p.lon, dmsSecondDecimals);
        *end++ = ' ';
        end = writeDms(end, p.lat, dmsSecondDecimals);
    } else {
        end = writeDecimals(end, p.lon, 9);
        *end++ = ' ';
        end = writeDecimals(end, p.lat, 9);
    }
    if (options.epsg && nationalResult) {
        std::memcpy(end, " EPSG:", 6);
        end = std::to_chars(end + 6, end + 20, zoneEpsg(pipeline.resultDatum(), p.zone)).ptr;
    }
    if (options.deformation) {
        *end++ = ' ';
        end = writeDecimals(end, p.deformation, 2);
    }
    if (heightWritten && !pipeline.keepsHeights()) {
        *end++ = ' ';
        end = writeDecimals(end, p.height, 3);
    }
    out->append(buffer, end);
    if (heightWritten && pipeline.keepsHeights())
        *out += ' ' + line.written[2].toUtf8().toStdString();
    const QStringView rest = heightWritten ? line.rest : line.afterTwo;
    if (!rest.isEmpty())
        *out += rest.toUtf8().toStdString();
}

void LineJob::convertBlock(const ListBlock &block, DecodedBlock *decoded, ResultCollector *collector) const
{
    decodeListBlock(block, decoded);
    collector->bytes.reserve(collector->bytes.size() + int(decoded->lines.size()) * 40);
    convert(decoded->lines.data(), decoded->lines.size(), *collector);
}
