#include "pointlines.h"

#include "common/numbertext.h"
#include "convertor/angles.h"
#include "textio/fields.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>

// The grammar is written once, over the two texts a line comes in: UTF-16 (QStringView),
// and the ASCII bytes of a block that holds nothing else, read as they are (the common
// case, without decoding).

namespace {

inline ushort unitOf(QChar c)
{
    return c.unicode();
}

inline ushort unitOf(char c)
{
    return uchar(c);
}

// The ASCII separators: white space and the comma.
constexpr bool asciiSeparators[128] = {
    false, false, false, false, false, false, false, false, false, true,  true,  true,  true,  true,  false, false,
    false, false, false, false, false, false, false, false, false, false, false, false, false, false, false, false,
    true,  false, false, false, false, false, false, false, false, false, false, false, true,  false, false, false,
};

inline bool isSeparatorUnit(ushort u)
{
    if (u < 0x80)
        return asciiSeparators[u];
    return u == 0xFF0C || u == 0x3000 || QChar(u).isSpace();
}

inline bool isSeparator(QChar c)
{
    return isSeparatorUnit(c.unicode());
}

// A byte of an ASCII line: a byte of 0x80 and more is never there.
inline bool isSeparator(char c)
{
    return asciiSeparators[uchar(c) & 0x7F];
}

template <typename C>
inline bool isSpace(C c)
{
    const ushort u = unitOf(c);
    return u != ',' && u != 0xFF0C && isSeparatorUnit(u);
}

template <typename C>
inline bool isComma(C c)
{
    const ushort u = unitOf(c);
    return u == ',' || u == 0xFF0C;
}

inline QChar narrowed(ushort u)
{
    return narrowFullWidth(QChar(u));
}

inline QStringView sub(QStringView v, qsizetype start, qsizetype length)
{
    return v.mid(start, length);
}

inline std::string_view sub(std::string_view v, qsizetype start, qsizetype length)
{
    return v.substr(std::size_t(start), std::size_t(length));
}

inline QStringView sub(QStringView v, qsizetype start)
{
    return v.mid(start);
}

inline std::string_view sub(std::string_view v, qsizetype start)
{
    return v.substr(std::size_t(start));
}

inline QStringView trimmedOf(QStringView v)
{
    return v.trimmed();
}

inline std::string_view trimmedOf(std::string_view v)
{
    while (!v.empty() && isSpace(v.front()))
        v.remove_prefix(1);
    while (!v.empty() && isSpace(v.back()))
        v.remove_suffix(1);
    return v;
}

inline std::string utf8Of(QStringView v)
{
    return v.toUtf8().toStdString();
}

inline std::string utf8Of(std::string_view v)
{
    return std::string(v);
}

// DD.MMSS as the field holds it; an ASCII field is its own narrow form.
inline PointError ddMmssOf(QStringView v, double *degrees)
{
    return parseDdMmssText(v, degrees);
}

inline PointError ddMmssOf(std::string_view v, double *degrees)
{
    return parseDdMmss(v, degrees);
}

inline void appendUtf8(std::string *out, QStringView v)
{
    const QByteArray bytes = v.toUtf8();
    out->append(bytes.constData(), std::size_t(bytes.size()));
}

inline void appendUtf8(std::string *out, std::string_view v)
{
    out->append(v);
}

struct Field {
    qsizetype start;
    qsizetype end;
};

// The fields of a line, up to max of them; *next is where the text after the last one
// starts.
template <typename View>
int splitFields(View line, Field *fields, int max, qsizetype *next)
{
    int count = 0;
    qsizetype i = 0;
    const qsizetype n = qsizetype(line.size());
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
    return count;
}

template <typename View>
bool isNumber(View field, bool angles)
{
    double value = 0;
    PointError error = PointError::None;
    if (parseDecimal(field, &value, &error))
        return true;
    return angles && parseAngleText(field, &value) == PointError::None;
}

// Whether a field is meant for a number, readable or not: a number, or one too large or
// not finite ("1e400", "nan"), which is no name.
template <typename View>
bool isMeantAsNumber(View field)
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
template <typename View>
bool looksLikeSpacedAngles(double lon, double lat, View rest)
{
    double v[4];
    int found = 0;
    qsizetype i = 0;
    const qsizetype n = qsizetype(rest.size());
    while (found < 4) {
        while (i < n && isSpace(rest[i]))
            ++i;
        qsizetype end = i;
        while (end < n && !isSpace(rest[end]))
            ++end;
        PointError error = PointError::None;
        if (end == i || !parseDecimal(sub(rest, i, end - i), &v[found], &error))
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
template <typename View>
PointLineOf<View> readSpacedAngles(View line)
{
    PointLineOf<View> out;
    Field fields[8];
    qsizetype next = 0;
    const int found = splitFields(line, fields, 7, &next);
    const auto text = [&](int k) { return sub(line, fields[k].start, fields[k].end - fields[k].start); };
    const int first = found > 0 && !isMeantAsNumber(text(0)) ? 1 : 0;
    if (found - first < 6) {
        out.error = found == 0 ? PointError::Empty : PointError::TooFewNumbers;
        return out;
    }
    if (first == 1)
        out.name = text(0);
    std::string parts[6];
    for (int k = 0; k < 6; ++k)
        parts[k] = utf8Of(text(first + k));
    out.error = parseSpacedDms(parts[0], parts[1], parts[2], &out.values[0]);
    if (out.error == PointError::None)
        out.error = parseSpacedDms(parts[3], parts[4], parts[5], &out.values[1]);
    out.count = 2;
    out.written[0] = sub(line, fields[first].start, fields[first + 2].end - fields[first].start);
    out.written[1] = sub(line, fields[first + 3].start, fields[first + 5].end - fields[first + 3].start);
    out.rest = out.afterTwo = sub(line, fields[first + 5].end);
    return out;
}

// The reason a line with too few numbers gives: which field is no number. On a line of
// two coordinates, a first field taken for a name before too few numbers was meant as
// the first of them.
template <typename View>
PointError fewNumbersReason(View line, const Field *fields, int found, int first, int count, bool angles,
                            PointError firstError)
{
    const int from = first == 1 && count == 2 && found >= count ? 0 : first;
    for (int k = from; k < found; ++k) {
        if (!isNumber(sub(line, fields[k].start, fields[k].end - fields[k].start), isAngle(angles, k - from))) {
            if (k != from)
                return PointError::SecondNotNumber;
            return k == 0 && firstError != PointError::None ? firstError : PointError::FirstNotNumber;
        }
    }
    return PointError::TooFewNumbers;
}

// A line whose fields are parted by white space takes a comma between two digits for a
// decimal comma ("3687980,616"), not for a separator: read as two numbers it would shift
// every value after it. Lines of commas alone ("E,N,h") are CSV. On a line of two
// coordinates, one comma may part them when no number follows them ("40539189,3677506 P1").
template <typename View>
bool hasDecimalComma(View line, const Field *fields, int found, int first, int count)
{
    const qsizetype n = qsizetype(line.size());
    const auto isDigit = [&](qsizetype at) { return narrowed(unitOf(line[at])).isDigit(); };
    const auto startsLikeNumber = [&](qsizetype at) {
        if (at >= n)
            return false;
        const QChar c = narrowed(unitOf(line[at]));
        return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('.');
    };
    const auto isSpaced = [&] {
        for (const auto c : trimmedOf(line)) {
            if (isSpace(c))
                return true;
        }
        return false;
    };
    for (int k = first; k < std::min(found, first + count); ++k) {
        const qsizetype end = fields[k].end;
        if (!(end + 1 < n && isComma(line[end]) && isDigit(end + 1) && end > fields[k].start && isDigit(end - 1)
              && isSpaced()))
            continue;
        if (count == 2 && k == first) {
            qsizetype after = end;
            while (after < n && !isSpace(line[after]))
                ++after;
            while (after < n && isSpace(line[after]))
                ++after;
            if (!startsLikeNumber(after))
                continue;
        }
        return true;
    }
    return false;
}

// The commonest line read at once: count plain numbers first, each followed by white
// space or the end, and an optional third. Reads what readLine reads field by field, or
// returns false for every other line: a name first, commas after the numbers, too few.
bool readPlainLine(std::string_view line, int count, bool optionalThird, PointLineOf<std::string_view> *out)
{
    const char *at = line.data();
    const char *const end = at + line.size();
    // A number whose field ends where it does, or nullptr.
    const auto number = [&](double *value) -> const char * {
        while (at < end && isSeparator(*at))
            ++at;
        const char *stop = at < end ? readDecimalAt(at, end, value) : nullptr;
        return stop && (stop == end || isSeparator(*stop)) ? stop : nullptr;
    };
    for (int k = 0; k < count; ++k) {
        const char *stop = number(&out->values[k]);
        // A comma after a number may be a decimal comma: the field by field reading decides.
        if (!stop || (stop < end && *stop == ','))
            return false;
        out->written[k] = std::string_view(at, std::size_t(stop - at));
        at = stop;
    }
    out->count = count;
    out->rest = out->afterTwo = std::string_view(at, std::size_t(end - at));
    if (optionalThird && count == 2) {
        if (const char *stop = number(&out->values[2])) {
            out->written[2] = std::string_view(at, std::size_t(stop - at));
            out->count = 3;
            out->rest = std::string_view(stop, std::size_t(end - stop));
        }
    }
    return true;
}

template <typename View>
PointLineOf<View> readLine(View line, int count, bool angles, bool numericNames, bool exact, bool optionalThird)
{
    PointLineOf<View> out;
    if constexpr (std::is_same_v<View, std::string_view>) {
        if (!angles && !numericNames && !exact) {
            if (readPlainLine(line, count, optionalThird, &out))
                return out;
            out = PointLineOf<View>();
        }
    }
    constexpr int most = 9;
    Field fields[most];
    qsizetype next = 0;
    const int found = splitFields(line, fields, std::min(most, count + 2 + int(optionalThird)), &next);
    const auto text = [&](int k) { return sub(line, fields[k].start, fields[k].end - fields[k].start); };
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
        || (numericNames && found == count + 1 && next == qsizetype(line.size()) && firstIsDecimal
            && isWholeNumberText(text(0))))
        first = 1;
    if (found - first < count) {
        out.error = fewNumbersReason(line, fields, found, first, count, angles, firstError);
        return out;
    }
    if (hasDecimalComma(line, fields, found, first, count)) {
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
    out.rest = out.afterTwo = sub(line, fields[first + count - 1].end);
    PointError ignored = PointError::None;
    if (optionalThird && count == 2 && found > first + 2 && parseDecimal(text(first + 2), &out.values[2], &ignored)) {
        out.written[2] = text(first + 2);
        out.count = 3;
        out.rest = sub(line, fields[first + 2].end);
    }
    if (exact) {
        for (const auto c : out.rest) {
            if (!isSeparator(c)) {
                out.error = PointError::ExtraFields;
                return out;
            }
        }
    }
    return out;
}

// A line of longitude and latitude in the form given.
template <typename View>
PointLineOf<View> readLonLat(View text, AngleForm form, int count, bool optionalThird)
{
    if (form == AngleForm::SpacedDms)
        return readSpacedAngles(text);
    if (form == AngleForm::DdMmss) {
        PointLineOf<View> read = readLine(text, 2, true, false, false, optionalThird);
        for (int k = 0; k < 2 && read.error == PointError::None; ++k)
            read.error = ddMmssOf(read.written[k], &read.values[k]);
        if (read.error == PointError::None)
            read.error = lonLatError(read.values[0], read.values[1]);
        return read;
    }
    return readLine(text, count, true, false, false, optionalThird);
}

template <typename View>
bool isComment(View line)
{
    for (const auto c : line) {
        if (!isSpace(c))
            return unitOf(c) == '#';
    }
    return true;
}

}  // namespace

bool isCommentLine(QStringView line)
{
    return isComment(line);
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

PointLine readLonLatLine(QStringView line, AngleForm form)
{
    return readLonLat(line, form, 2, false);
}

PointLine readPointLine(QStringView line, int count, bool angles, bool numericNames, bool exact, bool optionalThird)
{
    return readLine(line, count, angles, numericNames, exact, optionalThird);
}

PointLineOf<std::string_view> readPointLine(std::string_view line, int count, bool angles, bool numericNames,
                                            bool exact, bool optionalThird)
{
    return readLine(line, count, angles, numericNames, exact, optionalThird);
}

LineJob::LineJob(const JobOptions &given) : options(given), pipeline(given)
{
    const Transformation *t = options.transformation.get();
    // A geoid needs the height it gives anew.
    numbers = t ? sourceNumbers(*t) : options.geoid.empty() ? 2 : 3;
    writtenPlane = t && (transformationTraits(*t) & LevelledHeight) && options.direction != Direction::GridToGrid;
    heightWritten = (t || !options.geoid.empty()) && numbers == 3 && pipeline.input() != Form::Geocentric;
    // The EPSG codes are the national grid's, at the results' grid end.
    const bool zoneChange = options.direction == Direction::GridToGrid;
    if (!t)
        nationalResult = zoneChange ? !options.target.isLocal : !options.localGrid;
    else
        nationalResult = inputForm(*t) == PointInput::Grid && !(pipeline.traits() & Placeless)
                         && (zoneChange ? !options.target.isLocal : !t->grid.isLocal);
}

template <typename View>
void LineJob::convertLine(View text, std::size_t index, ResultSink &sink, std::string *out) const
{
    // Comments and empty lines, which the fits skip, stay as they are.
    if (isComment(text)) {
        out->clear();
        appendUtf8(out, text);
        sink.convertedUtf8(index, out->data(), int(out->size()));
        return;
    }
    const bool geographic = pipeline.input() == Form::Geographic;
    // A third number is read where it serves: a height for the length deformation, or a
    // plane transformation's, which keeps it.
    const bool optionalThird = numbers == 2 && (options.deformation || options.transformation);
    // Made in place: a line costs too little for its reading to be copied.
    const PointLineOf<View> point = geographic ? readLonLat(text, options.angles, numbers, optionalThird)
                                               : readLine(text, numbers, false, false, false, optionalThird);
    if (point.error != PointError::None) {
        sink.rejected(index, point.error, -1);
        return;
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
        return;
    }
    write(point, moved, out);
    sink.convertedUtf8(index, out->data(), int(out->size()));
    if (moved.notes)
        sink.noted(index, moved.notes);
}

void LineJob::convert(const ListLine *lines, std::size_t count, ResultSink &sink) const
{
    std::string out;
    for (std::size_t index = 0; index < count; ++index) {
        const ListLine &line = lines[index];
        if (line.fault != PointError::None)
            sink.rejected(index, line.fault, line.offset);
        else
            convertLine(line.text, index, sink, &out);
    }
}

template <typename View>
void LineJob::write(const PointLineOf<View> &line, const PointResult &p, std::string *out) const
{
    out->clear();
    if (!line.name.empty()) {
        appendUtf8(out, line.name);
        *out += ' ';
    }
    // Three coordinates, each of any length a double can have, an EPSG code and a
    // deformation.
    char buffer[4 * fixedMaxLength + 32];
    char *end = buffer;
    if (writtenPlane) {
        // The plane stays as it was written.
        appendUtf8(out, line.written[0]);
        *out += ' ';
        appendUtf8(out, line.written[1]);
    } else if (pipeline.input() == Form::Geocentric) {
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
    if (heightWritten && pipeline.keepsHeights()) {
        *out += ' ';
        appendUtf8(out, line.written[2]);
    }
    appendUtf8(out, heightWritten ? line.rest : line.afterTwo);
}

void LineJob::convertBlock(const ListBlock &block, DecodedBlock *decoded, ResultCollector *collector) const
{
    // ASCII lines are read as they are; any other block is decoded first.
    thread_local std::vector<AsciiListLine> ascii;
    if (asciiLines(block, &ascii)) {
        collector->bytes.reserve(collector->bytes.size() + int(ascii.size()) * 40);
        std::string out;
        for (std::size_t index = 0; index < ascii.size(); ++index) {
            const AsciiListLine &line = ascii[index];
            if (line.fault != PointError::None)
                collector->rejected(index, line.fault, line.offset);
            else
                convertLine(line.text, index, *collector, &out);
        }
        return;
    }
    decodeListBlock(block, decoded);
    collector->bytes.reserve(collector->bytes.size() + int(decoded->lines.size()) * 40);
    convert(decoded->lines.data(), decoded->lines.size(), *collector);
}
