#include "datumlines.h"

#include "listtexts.h"

#include "common/numbertext.h"
#include "convertor/angles.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>

namespace {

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

// The field as UTF-8 with full-width forms narrowed, for GeographicLib.
std::string narrowedUtf8(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        out += narrowFullWidth(c);
    return out.toStdString();
}

// The field in ASCII, full-width forms narrowed, into buffer; false when it holds
// anything else or more than fits.
bool toAscii(QStringView text, char *buffer, std::size_t room, std::size_t *length)
{
    if (std::size_t(text.size()) >= room)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const ushort c = narrowFullWidth(text[i]).unicode();
        if (c >= 0x80)
            return false;
        buffer[i] = char(c);
    }
    *length = std::size_t(text.size());
    return true;
}

// A plain decimal number: digits, at most one point, a sign in front. The forward
// direction reads these itself and leaves every other form to GeographicLib.
bool isPlainDecimal(const char *text, std::size_t length)
{
    std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    bool digits = false, point = false;
    for (; i < length; ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            digits = true;
        else if (text[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

char *writeCoordinate(char *out, double value, int decimals)
{
    if (value == 0.0)
        value = 0.0;  // no "-0.000"
    return writeFixed(out, value, decimals);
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

}  // namespace

QChar narrowFullWidth(QChar c)
{
    const ushort u = c.unicode();
    if (u >= 0xFF01 && u <= 0xFF5E)
        return QChar(ushort(u - 0xFF01 + 0x21));
    if (u == 0x3000)
        return QLatin1Char(' ');
    return c;
}

LineError lineErrorOf(GridError e)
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
    fields.first = first;
    fields.second = second;
    return fields;
}

bool parseDecimal(QStringView text, double *value, LineError *error)
{
    char buffer[64];
    std::size_t length = 0;
    if (!toAscii(text, buffer, sizeof buffer, &length)) {
        *error = LineError::FirstNotNumber;
        return false;
    }
    const char *begin = buffer;
    const char *end = buffer + length;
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

LineError parseLonLatFields(QStringView first, QStringView second, double *lon, double *lat)
{
    char a[64], b[64];
    std::size_t la = 0, lb = 0;
    if (toAscii(first, a, sizeof a, &la) && toAscii(second, b, sizeof b, &lb) && la > 0 && lb > 0
        && isPlainDecimal(a, la) && isPlainDecimal(b, lb)) {
        const char *ea = a + la, *eb = b + lb;
        std::from_chars(a + (a[0] == '+'), ea, *lon);
        std::from_chars(b + (b[0] == '+'), eb, *lat);
        return std::fabs(*lat) <= 90.0 ? LineError::None : LineError::LatitudeRange;
    }
    const LonLat angles = parseLonLat(narrowedUtf8(first), narrowedUtf8(second));
    *lon = angles.lon;
    *lat = angles.lat;
    return angleError(angles.error);
}

void convertDatumLines(const ListLine *lines, std::size_t count, const DatumLineOptions &options, ResultSink &sink)
{
    std::string out;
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
        // Two coordinates, each of any length a double can have, and an EPSG code.
        char buffer[2 * fixedMaxLength + 32];
        char *end = buffer;
        Zone zone;
        unsigned notes = NoNote;
        if (options.forward) {
            double lon = 0, lat = 0;
            const LineError error = parseLonLatFields(fields.first, fields.second, &lon, &lat);
            if (error != LineError::None) {
                sink.rejected(index, error, -1);
                continue;
            }
            const GridResult grid = geographicToGrid(options.datum, lon, lat, options.zone);
            if (grid.error != GridError::None) {
                sink.rejected(index, lineErrorOf(grid.error), -1);
                if (grid.notes)
                    sink.noted(index, grid.notes);
                continue;
            }
            end = writeCoordinate(end, grid.easting, 3);
            *end++ = ' ';
            end = writeCoordinate(end, grid.northing, 3);
            zone = grid.zone;
            notes = grid.notes;
        } else {
            double easting = 0, northing = 0;
            LineError error = LineError::None;
            if (!parseDecimal(fields.first, &easting, &error)) {
                sink.rejected(index, error, -1);
                continue;
            }
            if (!parseDecimal(fields.second, &northing, &error)) {
                sink.rejected(index, error == LineError::FirstNotNumber ? LineError::SecondNotNumber : error, -1);
                continue;
            }
            const GeographicResult geo = gridToGeographic(options.datum, easting, northing, options.zoneForUnzoned);
            if (geo.error != GridError::None) {
                sink.rejected(index, lineErrorOf(geo.error), -1);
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
                end = writeCoordinate(end, geo.lon, 9);
                *end++ = ' ';
                end = writeCoordinate(end, geo.lat, 9);
            }
            zone = geo.zone;
            notes = geo.notes;
        }
        if (options.epsg) {
            std::memcpy(end, " EPSG:", 6);
            end = std::to_chars(end + 6, end + 20, zoneEpsg(options.datum, zone)).ptr;
        }
        if (fields.rest.isEmpty()) {
            sink.convertedUtf8(index, buffer, int(end - buffer));
        } else {
            // The rest is the line's own text, as it was.
            out.assign(buffer, end);
            out += fields.rest.toUtf8().toStdString();
            sink.convertedUtf8(index, out.data(), int(out.size()));
        }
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
