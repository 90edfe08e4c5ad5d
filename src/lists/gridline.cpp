/*
 * Cuts a list line at its first two U+0020 spaces and reads the pieces before and between them as
 * 64-bit integers. Each piece goes through the integer reader, which takes its digits one code
 * point at a time, and its error is mapped to one for x or y. Parsing stops at the first failure,
 * so a line with both fields bad reports x.
 */
#include "gridline.h"

#include "listtexts.h"


#include <QTextCodec>

#include <limits>

namespace {

// The digit value of the code point at text[i], advancing i past it; -1 when it is not
// a decimal digit. Digits outside the BMP arrive as surrogate pairs.
int takeDigit(QStringView text, qsizetype &i)
{
    const QChar c = text[i];
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
        ++i;
        return c.unicode() - '0';
    }
    uint ucs4 = c.unicode();
    qsizetype width = 1;
    // An unpaired surrogate stays a single unit, which is no decimal digit, so it ends in -1.
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        ucs4 = QChar::surrogateToUcs4(c, text[i + 1]);
        width = 2;
    }
    if (QChar::category(ucs4) != QChar::Number_DecimalDigit)
        return -1;
    i += width;
    return QChar::digitValue(ucs4);
}

}  // namespace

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
    // Blank text or a lone sign leaves with the default error, NotInteger.
    if (i == end)
        return result;

    // The magnitude may reach 2^63 for the most negative value.
    const std::uint64_t limit = negative ? std::uint64_t(1) << 63 : std::uint64_t(std::numeric_limits<std::int64_t>::max());
    const std::uint64_t limitTens = limit / 10;
    const int limitUnits = int(limit % 10);
    std::uint64_t magnitude = 0;
    bool overflow = false;
    while (i < end) {
        const int digit = takeDigit(text, i);
        if (digit < 0)
            return result;
        // Tested before multiplying, so magnitude cannot wrap: after 922337203685477580, a last
        // digit 8 fits only with a minus sign. Scanning continues after an overflow because a
        // later non-digit must still give NotInteger.
        if (magnitude > limitTens || (magnitude == limitTens && digit > limitUnits))
            overflow = true;
        else if (!overflow)
            magnitude = magnitude * 10 + std::uint64_t(digit);
    }
    if (overflow) {
        result.error = IntegerError::OutOfRange;
        return result;
    }
    // Negated while unsigned, since 2^63 has no positive signed counterpart.
    result.value = negative ? std::int64_t(0 - magnitude) : std::int64_t(magnitude);
    result.error = IntegerError::None;
    return result;
}

ParsedLine parseGridLine(QStringView line)
{
    ParsedLine result;
    if (line.isEmpty()) {
        result.error = PointError::Empty;
        return result;
    }
    const qsizetype firstSpace = line.indexOf(QLatin1Char(' '));
    if (firstSpace < 0) {
        result.error = PointError::NoSpace;
        return result;
    }
    // For "12  34" this finds the adjacent space, so y is empty and the line is BadY.
    qsizetype secondSpace = line.indexOf(QLatin1Char(' '), firstSpace + 1);
    if (secondSpace < 0)
        secondSpace = line.size();

    const IntegerParse x = parseInteger(line.left(firstSpace));
    if (x.error != IntegerError::None) {
        result.error = x.error == IntegerError::OutOfRange ? PointError::XOutOfRange : PointError::BadX;
        return result;
    }
    const IntegerParse y = parseInteger(line.mid(firstSpace + 1, secondSpace - firstSpace - 1));
    if (y.error != IntegerError::None) {
        result.error = y.error == IntegerError::OutOfRange ? PointError::YOutOfRange : PointError::BadY;
        return result;
    }
    result.point = GridPoint{x.value, y.value};
    return result;
}

