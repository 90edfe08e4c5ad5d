/*
 * Turns typed or file text into decimals, angles and local grid values. Wide text has its
 * full-width characters narrowed first, then plain decimals go through from_chars, while other
 * angle forms are passed to the angle parsers. The byte overloads skip the narrowing, except for
 * coordinate pairs, which are widened and join the wide path. Decimal text is limited to 63
 * characters everywhere, and numbers that are not finite are refused. Results come back through
 * pointers, so a caller checks the return value before using them.
 */
#include "fields.h"

#include "convertor/angles.h"

#include <QString>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace {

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
    // A text as long as the buffer is already refused, so a buffer of 64 takes at most 63
    // characters.
    if (std::size_t(text.size()) >= room)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        ushort c = text[i].unicode();
        // Narrowing is tried only on characters outside ASCII, and one that stays outside fails
        // the whole text. Each character gives one byte, so the length is the text's own.
        if (c >= 0x80) {
            c = narrowFullWidth(text[i]).unicode();
            if (c >= 0x80)
                return false;
        }
        buffer[i] = char(c);
    }
    *length = std::size_t(text.size());
    return true;
}

// A plain decimal number: digits, at most one point, a sign in front. Longitudes and
// latitudes of this form are read here, every other form by GeographicLib.
bool isPlainDecimal(const char *text, std::size_t length)
{
    // Reads text[0] before any length test, so the caller must pass at least one character.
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
    // At least one digit is needed: "5." and ".5" pass, while "+", "." and "1e5" do not.
    return digits;
}

}  // namespace

bool isWholeNumberText(QStringView text)
{
    text = text.trimmed();
    for (const QChar c : text) {
        const QChar n = narrowFullWidth(c);
        if (!(n >= QLatin1Char('0') && n <= QLatin1Char('9')))
            return false;
    }
    // Blank text passes the loop without a test, so it is refused here. Signs and points were
    // refused above.
    return !text.isEmpty();
}

PointError parseAngleText(QStringView text, double *degrees)
{
    return parseAngle(narrowedUtf8(text), degrees);
}

QChar narrowFullWidth(QChar c)
{
    const ushort u = c.unicode();
    // The full-width block repeats ASCII 0x21 to 0x7E in the same order, so a fixed shift is
    // enough: "５", 0xFF15, gives 0x14 + 0x21 = 0x35, "5". The wide space lies outside the block
    // and has its own case.
    if (u >= 0xFF01 && u <= 0xFF5E)
        return QChar(ushort(u - 0xFF01 + 0x21));
    if (u == 0x3000)
        return QLatin1Char(' ');
    return c;
}

namespace {

// The longest text a decimal is read from; beyond, it is no number a user types.
constexpr std::size_t maxDecimalChars = 64;

// The plain form's start: a sign, then what from_chars reads.
std::from_chars_result readSigned(const char *begin, const char *end, double *value)
{
    // from_chars takes a minus sign but no plus, so the plus is stepped over here.
    if (begin != end && *begin == '+')
        ++begin;
    return std::from_chars(begin, end, *value, std::chars_format::general);
}

// The one decimal reader's plain form on ASCII text.
bool readPlainDecimal(const char *begin, const char *end, double *value, PointError *error)
{
    const auto parsed = readSigned(begin, end, value);
    if (parsed.ec == std::errc::result_out_of_range) {
        *error = PointError::NotFinite;
        return false;
    }
    // The whole text must be used up: "12m" stops at the m and is refused, as is empty text.
    if (parsed.ec != std::errc() || parsed.ptr != end || begin == end) {
        *error = PointError::FirstNotNumber;
        return false;
    }
    // from_chars also reads words such as "inf" and "nan" as values, so a successful parse can
    // still be no usable number.
    if (!std::isfinite(*value)) {
        *error = PointError::NotFinite;
        return false;
    }
    return true;
}

// The forms asked for, on ASCII text in buffer, then the plain form.
bool parseAsciiDecimal(char *buffer, std::size_t length, double *value, PointError *error, unsigned forms)
{
    const char *begin = buffer;
    // Text without a comma skips this block and may have an exponent. Once a comma is present,
    // only digits, grouping commas and one point are accepted.
    if ((forms & ThousandsGroups) && std::memchr(buffer, ',', length)) {
        // Only commas that group the digits before the point by three: "3,677,506.5".
        const auto digit = [](char c) { return c >= '0' && c <= '9'; };
        std::size_t i = buffer[0] == '+' || buffer[0] == '-' ? 1 : 0;
        // The digits are moved forward within the same buffer. out never passes i, so no character
        // is overwritten before it is read.
        std::size_t out = i, run = 0;
        bool groups = false, fine = true;
        for (; i < length && buffer[i] != '.' && fine; ++i) {
            if (digit(buffer[i])) {
                ++run;
                buffer[out++] = buffer[i];
            } else {
                // The first group may have one to three digits, each later one exactly three.
                // "3,677,506.5" has runs of 1, 3 and 3 and leaves "3677506.5".
                fine = buffer[i] == ',' && run > 0 && (groups ? run == 3 : run <= 3);
                groups = true;
                run = 0;
            }
        }
        // The last group has no comma after it, so it is checked here: "12,34" fails with a run of
        // 2. groups also refuses text whose only comma stands after the point.
        fine = fine && groups && run == 3;
        if (fine && i < length) {
            buffer[out++] = buffer[i++];  // the point, then its digits only
            for (; i < length && fine; ++i) {
                fine = digit(buffer[i]);
                buffer[out++] = buffer[i];
            }
        }
        if (!fine) {
            *error = PointError::FirstNotNumber;
            return false;
        }
        length = out;
    }
    return readPlainDecimal(begin, buffer + length, value, error);
}

}  // namespace

bool parseDecimal(QStringView text, double *value, PointError *error, unsigned forms)
{
    // Without this flag a space at either end makes the text fail, since from_chars skips none and
    // must reach the end.
    if (forms & AroundSpaces)
        text = text.trimmed();
    char buffer[maxDecimalChars];
    std::size_t length = 0;
    if (!toAscii(text, buffer, sizeof buffer, &length)) {
        *error = PointError::FirstNotNumber;
        return false;
    }
    return parseAsciiDecimal(buffer, length, value, error, forms);
}

bool parseDecimal(std::string_view text, double *value, PointError *error)
{
    // As long as the text of any other form may be.
    if (text.size() >= maxDecimalChars) {
        *error = PointError::FirstNotNumber;
        return false;
    }
    return readPlainDecimal(text.data(), text.data() + text.size(), value, error);
}

const char *readDecimalAt(const char *begin, const char *end, double *value)
{
    const auto parsed = readSigned(begin, end, value);
    // Text may follow the number, unlike in parseDecimal: from "12.5,30" it returns a pointer to
    // the comma, where the caller can go on. The length limit counts a leading plus as well.
    if (parsed.ec != std::errc() || std::size_t(parsed.ptr - begin) >= maxDecimalChars || !std::isfinite(*value))
        return nullptr;
    return parsed.ptr;
}

bool isWholeNumberText(std::string_view text)
{
    // Only spaces and tabs are trimmed here, and full-width digits are not recognised, as this
    // text is taken as bytes.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    for (const char c : text) {
        if (!(c >= '0' && c <= '9'))
            return false;
    }
    return !text.empty();
}

PointError parseAngleText(std::string_view text, double *degrees)
{
    return parseAngle(text, degrees);
}

PointError parseDdMmssText(QStringView text, double *degrees)
{
    return parseDdMmss(narrowedUtf8(text.trimmed()), degrees);
}

PointError parseLonLatFields(std::string_view first, std::string_view second, double *lon, double *lat)
{
    // Passing QStrings picks the QStringView overload. The temporaries live until the call
    // returns, so the views on them stay valid.
    return parseLonLatFields(QString::fromLatin1(first.data(), int(first.size())),
                             QString::fromLatin1(second.data(), int(second.size())), lon, lat);
}

PointError parseLonLatFields(QStringView first, QStringView second, double *lon, double *lat)
{
    char a[64], b[64];
    std::size_t la = 0, lb = 0;
    // The lengths are tested before isPlainDecimal, which reads the first character. Both fields
    // must be plain; if either is not, both go to parseLonLat together.
    if (toAscii(first, a, sizeof a, &la) && toAscii(second, b, sizeof b, &lb) && la > 0 && lb > 0
        && isPlainDecimal(a, la) && isPlainDecimal(b, lb)) {
        const char *ea = a + la, *eb = b + lb;
        // The results need no check: the form is already verified, and 63 characters without an
        // exponent cannot overflow a double.
        std::from_chars(a + (a[0] == '+'), ea, *lon);
        std::from_chars(b + (b[0] == '+'), eb, *lat);
        return PointError::None;
    }
    const LonLat angles = parseLonLat(narrowedUtf8(first), narrowedUtf8(second));
    *lon = angles.lon;
    *lat = angles.lat;
    // The plain path above checks no range, so a latitude out of range is let through here too,
    // and both paths leave that test to the caller.
    return angles.error == PointError::LatitudeRange ? PointError::None : angles.error;
}

LocalGridProblem readLocalGridField(LocalGridField field, QStringView text, LocalGridDefinition *definition)
{
    const QString typed = text.trimmed().toString();
    double value = 0;
    PointError error = PointError::None;
    bool read = false;
    LocalGridProblem problem = LocalGridProblem::None;
    switch (field) {
    case LocalGridField::CentralMeridian:
        read = parseAngleText(typed, &value) == PointError::None;
        // The value is stored before read is looked at, here and in the cases below, so after a
        // failure the definition may hold 0 in this field. The returned problem tells whether to
        // use it.
        definition->centralMeridian = value;
        problem = LocalGridProblem::CentralMeridian;
        break;
    case LocalGridField::ReferenceLatitude:
        read = parseAngleText(typed, &value) == PointError::None;
        definition->referenceLatitude = value;
        problem = LocalGridProblem::ReferenceLatitude;
        break;
    case LocalGridField::Scale:
        read = parseDecimal(typed, &value, &error);
        definition->scale = value;
        problem = LocalGridProblem::Scale;
        break;
    case LocalGridField::ProjectionHeight:
        read = parseDecimal(typed, &value, &error);
        definition->projectionHeight = value;
        // Typing a projection height switches the definition to fromHeight; no other field sets or
        // clears it here.
        definition->fromHeight = true;
        problem = LocalGridProblem::ProjectionHeight;
        break;
    case LocalGridField::FalseEasting:
        read = parseDecimal(typed, &value, &error);
        definition->falseEasting = value;
        problem = LocalGridProblem::FalseOrigin;
        break;
    case LocalGridField::FalseNorthing:
        read = parseDecimal(typed, &value, &error);
        definition->falseNorthing = value;
        problem = LocalGridProblem::FalseOrigin;
        break;
    }
    if (!read)
        return problem;
    // Only this field's bound: the others may not be set yet.
    LocalGridDefinition alone;
    // The height and the reference latitude are checked with fromHeight set, the scale and the
    // rest without it.
    alone.fromHeight = field == LocalGridField::ProjectionHeight || field == LocalGridField::ReferenceLatitude;
    alone.centralMeridian = field == LocalGridField::CentralMeridian ? value : 0.0;
    // Fields not being read get neutral values, 1 for the scale and 0 for the others, so a problem
    // found comes from the typed one. For a scale of 0.9996 only the scale differs from these.
    alone.scale = field == LocalGridField::Scale ? value : 1.0;
    alone.projectionHeight = field == LocalGridField::ProjectionHeight ? value : 0.0;
    alone.referenceLatitude = field == LocalGridField::ReferenceLatitude ? value : 0.0;
    alone.falseEasting = field == LocalGridField::FalseEasting ? value : 0.0;
    alone.falseNorthing = field == LocalGridField::FalseNorthing ? value : 0.0;
    return localGridProblem(alone);
}
