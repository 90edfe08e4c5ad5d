/*
 * Converts lines that begin with a coordinate pair between longitude and latitude and grid
 * coordinates, from one grid to another, or between the web forms the options name, and writes the
 * text after the pair back unchanged. convertDatumLines turns the options into one request for the
 * whole call, splits each line to suit its angle form, lets convertFields parse and convert it,
 * and formats the result in a stack buffer. splitCoordinateLine sorts commas into separators and
 * decimal commas. A line that fails is rejected with its reason and the run goes on.
 */
#include "datumlines.h"

#include "listtexts.h"

#include "common/numbertext.h"
#include "textio/fields.h"
#include "convertor/conversion.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>

namespace {

// Leaves commas out, since splitCoordinateLine has to tell a separating comma from a decimal one.
inline bool isSeparatorSpace(QChar c)
{
    const ushort u = c.unicode();
    if (u < 0x80)
        return u == ' ' || (u >= '\t' && u <= '\r');
    return u == 0x3000 || c.isSpace();
}

inline bool isComma(QChar c)
{
    return c.unicode() == ',' || c.unicode() == 0xFF0C;
}

// Whether a field starts as a coordinate would: a digit, a sign or a point.
bool startsLikeNumber(QStringView text)
{
    if (text.isEmpty())
        return false;
    // Narrowed first, so full-width digits and signs count like their ASCII forms.
    const QChar c = narrowFullWidth(text[0]);
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') || c == QLatin1Char('-')
           || c == QLatin1Char('.');
}




}  // namespace


// Tries a comma at the end of the first field, then one standing between the fields, then one
// inside the first field; otherwise white space parts them. The views point into the text of line,
// which must outlive them. On an error first and second are left unset.
CoordinateFields splitCoordinateLine(QStringView line)
{
    CoordinateFields fields;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n && isSeparatorSpace(line[i]))
        ++i;
    if (i == n) {
        fields.error = PointError::Empty;
        return fields;
    }
    const auto fieldEnd = [&](qsizetype from) {
        while (from < n && !isSeparatorSpace(line[from]))
            ++from;
        return from;
    };
    qsizetype firstEnd = fieldEnd(i);
    qsizetype next = firstEnd;
    // True once a separating comma is found, so no other is looked for. In "120.5, 33.2,5" the
    // comma left in the second field then leads to DecimalComma.
    bool comma = false;
    if (firstEnd > i && isComma(line[firstEnd - 1])) {
        --firstEnd;  // "120.5, 33.2"
        comma = true;
    }
    QStringView first = line.mid(i, firstEnd - i);
    while (next < n && isSeparatorSpace(line[next]))
        ++next;
    if (!comma && next < n && isComma(line[next])) {  // "120.5 , 33.2"
        comma = true;
        ++next;
        while (next < n && isSeparatorSpace(line[next]))
            ++next;
    }
    // "120.5,33.2 P1": a comma inside the first field separates the coordinates when
    // what follows is no number; before a number it is a decimal comma, "120,5 33,2".
    const bool commaInFirst = !comma && next < n && (first.contains(QLatin1Char(',')) || first.contains(QChar(0xFF0C)))
                              && !startsLikeNumber(line.mid(next));
    QStringView second;
    // "120,5 33,2" comes this way too: both fields keep their commas and the line is refused
    // below.
    if (next < n && !commaInFirst) {
        qsizetype secondEnd = fieldEnd(next);
        // A comma at the end of the second field belongs to the rest: "120.5 33.2, P1".
        if (secondEnd > next && isComma(line[secondEnd - 1]))
            --secondEnd;
        second = line.mid(next, secondEnd - next);
        // Starts right behind the second value, at its comma or white space, so it can be written
        // back as it stands.
        fields.rest = line.mid(secondEnd);
    } else if (!comma) {
        // One comma between the fields, without white space: "120.5,33.2".
        const qsizetype at = [&] {
            for (qsizetype k = 0; k < first.size(); ++k) {
                if (isComma(first[k]))
                    return k;
            }
            return qsizetype(-1);
        }();
        if (at > 0) {
            qsizetype end = at + 1;
            while (end < first.size() && !isComma(first[end]))
                ++end;
            second = first.mid(at + 1, end - at - 1);
            // end counts from the start of first, so i, the white space skipped before it, is
            // added to get a position in line.
            fields.rest = line.mid(i + end);
            first = first.left(at);
        }
    }
    if (second.isEmpty()) {
        fields.error = first.isEmpty() ? PointError::Empty : PointError::NoSecondField;
        return fields;
    }
    // A comma still inside a field is no separator, so the line is refused before the number can
    // be misread.
    for (const QChar c : first)
        if (isComma(c)) {
            fields.error = PointError::DecimalComma;
            return fields;
        }
    for (const QChar c : second)
        if (isComma(c)) {
            fields.error = PointError::DecimalComma;
            return fields;
        }
    fields.first = first;
    fields.second = second;
    return fields;
}



namespace {

// The height in the rest of a line: its first field as a number, else 0.
double heightOf(QStringView rest)
{
    // Commas are skipped as well: the rest ", 12.5 P1" gives 12.5. " P1 12.5" gives 0, because its
    // first field is no number.
    qsizetype i = 0;
    while (i < rest.size() && (isSeparatorSpace(rest[i]) || isComma(rest[i])))
        ++i;
    qsizetype end = i;
    while (end < rest.size() && !isSeparatorSpace(rest[end]) && !isComma(rest[end]))
        ++end;
    double h = 0;
    PointError error = PointError::None;
    return end > i && parseDecimal(rest.mid(i, end - i), &h, &error) ? h : 0.0;
}

// Whether a line of longitude and latitude reads as degrees, minutes and seconds
// parted by spaces, "117 15 30.5 31 50 20": whole degrees and minutes, minutes and
// seconds under 60, six numbers in all.
bool looksLikeSpacedAngles(double lon, double lat, QStringView rest)
{
    // Takes the four numbers after the pair. For "117 15 30.5 31 50 20" lon is 117, lat is 15, in
    // truth the minutes of the longitude, and v becomes 30.5, 31, 50 and 20.
    double v[4];
    int found = 0;
    qsizetype i = 0;
    while (found < 4) {
        while (i < rest.size() && isSeparatorSpace(rest[i]))
            ++i;
        qsizetype end = i;
        while (end < rest.size() && !isSeparatorSpace(rest[end]))
            ++end;
        PointError error = PointError::None;
        if (end == i || !parseDecimal(rest.mid(i, end - i), &v[found], &error))
            return false;
        ++found;
        i = end;
    }
    const auto whole = [](double x, double below) { return x >= 0 && x < below && x == std::floor(x); };
    const auto part = [](double x) { return x >= 0 && x < 60; };
    // The upper bounds are exclusive, so degrees reach 180 and 90. Negative values fail, which
    // leaves angles written with a minus unrecognised. Fields after the fourth in the rest are not
    // looked at, so a name may follow.
    return whole(lon, 181) && whole(lat, 60) && part(v[0]) && whole(v[1], 91) && whole(v[2], 60) && part(v[3]);
}

// The one conversion the options ask for.
ConversionRequest requestOf(const DatumLineOptions &options)
{
    ConversionRequest request;
    // web takes precedence over datum, forward and regrid: both sides become geographic on
    // CGCS2000, and webInput and webOutput carry the difference between them.
    request.from.datum = request.to.datum = options.web ? Datum::Cgcs2000 : options.datum;
    request.from.geographic = options.web || options.forward;
    request.to.geographic = options.web || !options.forward;
    request.from.grid = request.to.grid = options.grid;
    // From grid to grid the datum stays and the target grid changes. Going forward the input is no
    // grid coordinate, so regrid has no effect there.
    if (options.regrid && !options.web && !options.forward) {
        request.to.geographic = false;
        request.to.grid = options.toGrid;
    }
    if (options.web) {
        request.webInput = options.webFrom;
        request.webOutput = options.webTo;
    }
    request.deformation = options.deformation;
    return request;
}

// The fields of a line of angles written three numbers each: the first six fields,
// and the rest after them; Empty or TooFewNumbers when the line holds fewer.
PointError splitSpacedAngles(QStringView line, std::string parts[6], QStringView *rest)
{
    // White space alone parts the fields; a comma stays in the field it touches and reaches the
    // angle parser.
    qsizetype i = 0;
    for (int k = 0; k < 6; ++k) {
        while (i < line.size() && isSeparatorSpace(line[i]))
            ++i;
        qsizetype end = i;
        while (end < line.size() && !isSeparatorSpace(line[end]))
            ++end;
        // A line of five fields stops at k = 5 with TooFewNumbers, having filled parts[0] to
        // parts[4]. rest is not set in that case.
        if (end == i)
            return k == 0 ? PointError::Empty : PointError::TooFewNumbers;
        parts[k] = line.mid(i, end - i).toUtf8().toStdString();
        i = end;
    }
    *rest = line.mid(i);
    return PointError::None;
}

// A longitude and a latitude in one of the forms that are not GeographicLib's.
PointError readAngles(AngleForm form, const std::string parts[6], double *lon, double *lat)
{
    // DdMmss packs an angle into one field, so parts[0] and parts[1] hold the pair. The spaced
    // form takes three parts for each angle.
    PointError error = form == AngleForm::DdMmss ? parseDdMmss(parts[0], lon)
                                                 : parseSpacedDms(parts[0], parts[1], parts[2], lon);
    if (error == PointError::None)
        error = form == AngleForm::DdMmss ? parseDdMmss(parts[1], lat) : parseSpacedDms(parts[3], parts[4], parts[5], lat);
    // The range is checked after both angles have parsed, so a reading error takes precedence over
    // a range error.
    return error != PointError::None ? error : lonLatError(*lon, *lat);
}

// Chooses the reader by side and form, then runs the one conversion. parts is read for geographic
// input in the DdMmss and SpacedDms forms and must be filled by then; fields.first and
// fields.second serve the other cases. Reading errors come back in a PointResult, like those of
// the conversion.
PointResult convertFields(const CoordinateFields &fields, const ConversionRequest &request, AngleForm form,
                          const std::string *parts)
{
    PointResult failed;
    double a = 0, b = 0;
    if (request.from.geographic && (form == AngleForm::DdMmss || form == AngleForm::SpacedDms)) {
        failed.error = readAngles(form, parts, &a, &b);
        if (failed.error != PointError::None)
            return failed;
        // The rest is read as a height when a deformation is asked for. Otherwise 0 is passed and
        // the rest stays plain text.
        return convert(request, a, b, request.deformation ? heightOf(fields.rest) : 0.0);
    }
    if (request.from.geographic) {
        failed.error = parseLonLatFields(fields.first, fields.second, &a, &b);
        if (failed.error != PointError::None)
            return failed;
    } else {
        if (!parseDecimal(fields.first, &a, &failed.error))
            return failed;
        if (!parseDecimal(fields.second, &b, &failed.error)) {
            // Both fields go through the same parser, so its error is changed here to name the
            // second one.
            if (failed.error == PointError::FirstNotNumber)
                failed.error = PointError::SecondNotNumber;
            return failed;
        }
    }
    PointResult point = convert(request, a, b, request.deformation ? heightOf(fields.rest) : 0.0);
    // The pair has already been converted as degrees, 117 and 15 in "117 15 30.5 31 50 20". The
    // note changes no number; it marks that the line may have been meant as degrees, minutes and
    // seconds.
    if (request.from.geographic && looksLikeSpacedAngles(a, b, fields.rest))
        point.notes |= SpacedAngles;
    return point;
}

}  // namespace

// Gives the sink one outcome for each line, under the line's own index. The text passed on is
// overwritten or freed later, so a sink must take what it needs before it returns.
void convertDatumLines(const ListLine *lines, std::size_t count, const DatumLineOptions &options, ResultSink &sink)
{
    std::string out;
    const ConversionRequest request = requestOf(options);
    // Angles of the forms the common reader does not know, read field by field.
    const bool angled = request.from.geographic && (options.angles == AngleForm::DdMmss || options.angles == AngleForm::SpacedDms);
    for (std::size_t index = 0; index < count; ++index) {
        const ListLine &line = lines[index];
        if (line.fault != PointError::None) {
            sink.rejected(index, line.fault, line.offset);
            continue;
        }
        CoordinateFields fields;
        std::string parts[6];
        // splitCoordinateLine would take the degrees and minutes of the longitude for the pair, so
        // this form has its own splitter. first and second stay unset and convertFields works from
        // parts.
        if (angled && options.angles == AngleForm::SpacedDms) {
            fields.error = splitSpacedAngles(line.text, parts, &fields.rest);
        } else {
            fields = splitCoordinateLine(line.text);
            if (angled && fields.error == PointError::None) {
                parts[0] = fields.first.toUtf8().toStdString();
                parts[1] = fields.second.toUtf8().toStdString();
            }
        }
        if (fields.error != PointError::None) {
            sink.rejected(index, fields.error, -1);
            continue;
        }
        PointResult point = convertFields(fields, request, options.angles, parts);
        if (point.error != PointError::None) {
            // The rejection comes before its notes, since a note refers to an outcome already
            // given.
            sink.rejected(index, point.error, -1);
            if (point.notes)
                sink.noted(index, point.notes);
            continue;
        }
        // Two coordinates, each of any length a double can have, an EPSG code and a
        // deformation.
        char buffer[3 * fixedMaxLength + 32];
        // Points to where the next character goes. No terminating zero is written, so the length
        // is end - buffer.
        char *end = buffer;
        // Must agree with requestOf: this is true exactly when request.to.geographic is false. If
        // the two differed, the wrong pair of result fields would be written.
        const bool gridResult = !options.web && (options.forward || options.regrid);
        if (gridResult) {
            end = writeDecimals(end, point.easting, 3);
            *end++ = ' ';
            end = writeDecimals(end, point.northing, 3);
        } else if (options.dms) {
            end = writeDms(end, point.lon, dmsSecondDecimals);
            *end++ = ' ';
            end = writeDms(end, point.lat, dmsSecondDecimals);
        } else {
            end = writeDecimals(end, point.lon, 9);
            *end++ = ' ';
            end = writeDecimals(end, point.lat, 9);
        }
        // The zone belongs to the grid side, which is the source grid when the results are
        // longitude and latitude and the target grid otherwise. A local grid gets no code. The
        // prefix takes 6 characters and the number has room for 14, which the 32 spare bytes of
        // the buffer cover.
        if (options.epsg && !(request.to.geographic ? request.from.grid : request.to.grid).isLocal) {
            std::memcpy(end, " EPSG:", 6);
            end = std::to_chars(end + 6, end + 20, zoneEpsg(options.datum, point.zone)).ptr;
        }
        if (options.deformation) {
            *end++ = ' ';
            end = writeDecimals(end, point.deformation, 2);
        }
        // Without a rest the buffer goes straight to the sink, which spares the copy into out.
        if (fields.rest.isEmpty()) {
            sink.convertedUtf8(index, buffer, int(end - buffer));
        } else {
            // The rest is the line's own text, as it was.
            out.assign(buffer, end);
            out += fields.rest.toUtf8().toStdString();
            sink.convertedUtf8(index, out.data(), int(out.size()));
        }
        // Comes after the result, because noted() refers to a line already given.
        if (point.notes)
            sink.noted(index, point.notes);
    }
}

// Indexes start at 0 in each block, and the collector's firstLineNumber, not set in this function,
// turns them into line numbers. decoded holds the lines while they are converted, so it must not
// be reused before this returns.
void convertDatumBlock(const ListBlock &block, const DatumLineOptions &options, DecodedBlock *decoded,
                       ResultCollector *collector)
{
    decodeListBlock(block, decoded);
    // An estimate of 40 bytes a line on top of what is held; longer results make the array grow as
    // usual.
    collector->bytes.reserve(collector->bytes.size() + int(decoded->lines.size()) * 40);
    convertDatumLines(decoded->lines.data(), decoded->lines.size(), options, *collector);
}
