#include "datumlines.h"

#include "listtexts.h"

#include "convertor/angles.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>

namespace {

// Full-width forms of ASCII (U+FF01 to U+FF5E) and the ideographic space, as Chinese
// input methods type them, in their ASCII forms.
QChar narrow(QChar c)
{
    const ushort u = c.unicode();
    if (u >= 0xFF01 && u <= 0xFF5E)
        return QChar(ushort(u - 0xFF01 + 0x21));
    if (u == 0x3000)
        return QLatin1Char(' ');
    return c;
}

bool isSeparatorSpace(QChar c)
{
    return c.isSpace() || c.unicode() == 0x3000;
}

bool isComma(QChar c)
{
    return narrow(c) == QLatin1Char(',');
}

QString narrowed(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        out += narrow(c);
    return out;
}

char *writeFixed(char *out, double value, int decimals)
{
    if (value == 0.0)
        value = 0.0;  // no "-0.000"
    return std::to_chars(out, out + 64, value, std::chars_format::fixed, decimals).ptr;
}

LineError angleError(AngleError e)
{
    switch (e) {
    case AngleError::None:
        break;
    case AngleError::NotAngle:
        return LineError::NotAngle;
    case AngleError::MinutesRange:
        return LineError::MinutesRange;
    case AngleError::NotFinite:
        return LineError::NotFinite;
    case AngleError::Hemisphere:
        return LineError::Hemispheres;
    case AngleError::LatitudeRange:
        return LineError::LatitudeRange;
    }
    return LineError::None;
}

LineError gridError(GridError e)
{
    switch (e) {
    case GridError::None:
        break;
    case GridError::NotFinite:
        return LineError::NotFinite;
    case GridError::LatitudeRange:
        return LineError::LatitudeRange;
    case GridError::LongitudeRange:
        return LineError::LongitudeRange;
    case GridError::NoZone:
        return LineError::NoZone;
    case GridError::ZoneOutside:
        return LineError::ZoneOutside;
    case GridError::BeyondQuadrant:
        return LineError::BeyondQuadrant;
    case GridError::BeyondEllipsoid:
        return LineError::BeyondEllipsoid;
    }
    return LineError::None;
}

}  // namespace

CoordinateFields splitCoordinateLine(QStringView line)
{
    CoordinateFields fields;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n && isSeparatorSpace(line[i]))
        ++i;
    if (i == n) {
        fields.error = LineError::Empty;
        return fields;
    }
    const auto fieldEnd = [&](qsizetype from) {
        while (from < n && !isSeparatorSpace(line[from]))
            ++from;
        return from;
    };
    qsizetype firstEnd = fieldEnd(i);
    qsizetype next = firstEnd;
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
    QStringView second;
    if (next < n) {
        qsizetype secondEnd = fieldEnd(next);
        // A comma at the end of the second field belongs to the rest: "120.5 33.2, P1".
        if (secondEnd > next && isComma(line[secondEnd - 1]))
            --secondEnd;
        second = line.mid(next, secondEnd - next);
        fields.rest = line.mid(secondEnd);
    } else if (!comma) {
        // No white space between the fields: one comma may separate them, "120.5,33.2".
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
            fields.rest = line.mid(i + end);
            first = first.left(at);
        }
    }
    if (second.isEmpty()) {
        fields.error = first.isEmpty() ? LineError::Empty : LineError::NoSecondField;
        return fields;
    }
    for (const QChar c : first)
        if (isComma(c)) {
            fields.error = LineError::DecimalComma;
            return fields;
        }
    for (const QChar c : second)
        if (isComma(c)) {
            fields.error = LineError::DecimalComma;
            return fields;
        }
    fields.first = narrowed(first);
    fields.second = narrowed(second);
    return fields;
}

bool parseMetres(const QString &text, double *value, LineError *error)
{
    const QByteArray ascii = text.toLatin1();
    const char *begin = ascii.constData();
    const char *end = begin + ascii.size();
    if (begin != end && *begin == '+')
        ++begin;
    const auto parsed = std::from_chars(begin, end, *value, std::chars_format::general);
    if (parsed.ec == std::errc::result_out_of_range) {
        *error = LineError::NotFinite;
        return false;
    }
    if (parsed.ec != std::errc() || parsed.ptr != end || begin == end) {
        *error = LineError::FirstNotNumber;
        return false;
    }
    if (!std::isfinite(*value)) {
        *error = LineError::NotFinite;
        return false;
    }
    return true;
}

void convertDatumLines(const ListLine *lines, std::size_t count, const DatumLineOptions &options, ResultSink &sink)
{
    for (std::size_t index = 0; index < count; ++index) {
        const ListLine &line = lines[index];
        if (line.fault != LineError::None) {
            sink.rejected(index, line.fault, line.offset);
            continue;
        }
        const CoordinateFields fields = splitCoordinateLine(line.text);
        if (fields.error != LineError::None) {
            sink.rejected(index, fields.error, -1);
            continue;
        }
        char buffer[160];
        char *end = buffer;
        Zone zone;
        unsigned notes = NoNote;
        if (options.forward) {
            const LonLat angles = parseLonLat(fields.first.toStdString(), fields.second.toStdString());
            if (angles.error != AngleError::None) {
                sink.rejected(index, angleError(angles.error), -1);
                continue;
            }
            const GridResult grid = geographicToGrid(options.datum, angles.lon, angles.lat, options.zone);
            if (grid.error != GridError::None) {
                sink.rejected(index, gridError(grid.error), -1);
                continue;
            }
            end = writeFixed(end, grid.easting, 3);
            *end++ = ' ';
            end = writeFixed(end, grid.northing, 3);
            zone = grid.zone;
            notes = grid.notes;
        } else {
            double easting = 0, northing = 0;
            LineError error = LineError::None;
            if (!parseMetres(fields.first, &easting, &error)) {
                sink.rejected(index, error, -1);
                continue;
            }
            if (!parseMetres(fields.second, &northing, &error)) {
                sink.rejected(index, error == LineError::FirstNotNumber ? LineError::SecondNotNumber : error, -1);
                continue;
            }
            const GeographicResult geo = gridToGeographic(options.datum, easting, northing, options.zoneForUnzoned);
            if (geo.error != GridError::None) {
                sink.rejected(index, gridError(geo.error), -1);
                if (geo.notes)
                    sink.noted(index, geo.notes);
                continue;
            }
            if (options.dms) {
                const std::string lon = formatDms(geo.lon);
                const std::string lat = formatDms(geo.lat);
                end = std::copy(lon.begin(), lon.end(), end);
                *end++ = ' ';
                end = std::copy(lat.begin(), lat.end(), end);
            } else {
                end = writeFixed(end, geo.lon, 9);
                *end++ = ' ';
                end = writeFixed(end, geo.lat, 9);
            }
            zone = geo.zone;
            notes = geo.notes;
        }
        if (options.epsg) {
            std::memcpy(end, " EPSG:", 6);
            end = std::to_chars(end + 6, end + 20, zoneEpsg(options.datum, zone)).ptr;
        }
        // The result is ASCII but for the signs of degrees, minutes and seconds; the
        // rest is the line's own text.
        QString result = options.dms && !options.forward ? QString::fromUtf8(buffer, int(end - buffer))
                                                         : QString::fromLatin1(buffer, int(end - buffer));
        result += fields.rest;
        sink.converted(index, result);
        if (notes)
            sink.noted(index, notes);
    }
}

void convertDatumBlock(const ListBlock &block, const DatumLineOptions &options, DecodedBlock *decoded,
                       ResultCollector *collector)
{
    decodeListBlock(block, decoded);
    collector->bytes.reserve(collector->bytes.size() + int(decoded->lines.size()) * 40);
    convertDatumLines(decoded->lines.data(), decoded->lines.size(), options, *collector);
}

QString gridNoteText(unsigned notes)
{
    QStringList parts;
    if (notes & OutsideZone)
        parts << ListTexts::tr("超出本带范围");
    if (notes & AxesSwapped)
        parts << ListTexts::tr("横纵坐标可能颠倒");
    return parts.join(QStringLiteral("；"));
}
