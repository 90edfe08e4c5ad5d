#include "numbertext.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

char *writeShortestDecimal(char *first, double value)
{
    char *out = first;
    if (std::isnan(value)) {
        std::memcpy(out, "nan", 3);
        return out + 3;
    }
    if (std::signbit(value)) {
        *out++ = '-';
        value = -value;
    }
    if (std::isinf(value)) {
        std::memcpy(out, "inf", 3);
        return out + 3;
    }
    if (value == 0.0) {
        std::memcpy(out, "0.0", 3);
        return out + 3;
    }

    // to_chars in scientific form without a precision yields the shortest round-trip
    // digits; they are laid out anew below.
    char sci[shortestDecimalMaxLength];
    const auto res = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
    const char *end = res.ptr;
    const char *e = static_cast<const char *>(std::memchr(sci, 'e', end - sci));
    char digits[20];
    int ndigits = 0;
    for (const char *p = sci; p < e; ++p) {
        if (*p != '.')
            digits[ndigits++] = *p;
    }
    int exponent = 0;
    std::from_chars(e + 1 + (e[1] == '+'), end, exponent);

    if (exponent >= -4 && exponent < 16) {
        if (exponent < 0) {
            *out++ = '0';
            *out++ = '.';
            for (int i = -1; i > exponent; --i)
                *out++ = '0';
            std::memcpy(out, digits, ndigits);
            out += ndigits;
        } else {
            const int intDigits = exponent + 1;
            for (int i = 0; i < intDigits; ++i)
                *out++ = i < ndigits ? digits[i] : '0';
            *out++ = '.';
            if (ndigits > intDigits) {
                std::memcpy(out, digits + intDigits, ndigits - intDigits);
                out += ndigits - intDigits;
            } else {
                *out++ = '0';
            }
        }
        return out;
    }

    *out++ = digits[0];
    if (ndigits > 1) {
        *out++ = '.';
        std::memcpy(out, digits + 1, ndigits - 1);
        out += ndigits - 1;
    }
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10)
        *out++ = '0';
    return std::to_chars(out, out + 4, magnitude).ptr;
}

std::string shortestDecimal(double value)
{
    char buffer[shortestDecimalMaxLength];
    return std::string(buffer, writeShortestDecimal(buffer, value));
}

std::string spreadsheetDecimal(double value)
{
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15).ptr;
    return std::string(buffer, end);
}

double roundTo6ByText(double value)
{
    if (!std::isfinite(value))
        return value;
    // Enough for DBL_MAX in fixed notation with six decimals.
    char text[400];
    const auto res = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    double rounded = 0.0;
    std::from_chars(text, res.ptr, rounded);
    return rounded;
}

namespace {

// Below this magnitude a value times 10^6 keeps a fraction that the FMA split can see.
constexpr double fastLimit = 4.0e9;
constexpr double scale = 1e6;

// value * 10^6 rounded to the nearest integer, halfway cases to even, decided on the
// exact product: the FMA recovers the rounding error of the multiplication, so a
// product that rounded onto an exact half is not mistaken for a tie. |value| must be
// below fastLimit.
double scaledUnits(double value)
{
    const double product = value * scale;
    const double error = std::fma(value, scale, -product);
    double units = std::nearbyint(product);
    if (std::fabs(product - units) == 0.5 && error != 0.0)
        units = error > 0.0 ? product + 0.5 : product - 0.5;
    return units;
}

}  // namespace

double roundTo6(double value)
{
    if (!(std::fabs(value) < fastLimit))
        return roundTo6ByText(value);
    // units is an integer below 2^53 and 10^6 is exact, so the correctly rounded
    // quotient is the double nearest the six-decimal value. copysign keeps the sign of
    // small negatives that round to zero, as the text path does ("-0.000000").
    return std::copysign(scaledUnits(value) / scale, value);
}

namespace {

constexpr char digitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                              "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                              "8081828384858687888990919293949596979899";

constexpr std::uint64_t powersOfTen[] = {1ull,
                                         10ull,
                                         100ull,
                                         1000ull,
                                         10000ull,
                                         100000ull,
                                         1000000ull,
                                         10000000ull,
                                         100000000ull,
                                         1000000000ull,
                                         10000000000ull,
                                         100000000000ull,
                                         1000000000000ull,
                                         10000000000000ull,
                                         100000000000000ull,
                                         1000000000000000ull,
                                         10000000000000000ull,
                                         100000000000000000ull,
                                         1000000000000000000ull,
                                         10000000000000000000ull};

// The number of decimal digits of v (1 for 0): from its bit length, log10(2) being
// 1233 / 4096 closely enough below 2^64.
int digitCount(std::uint64_t v)
{
    const int guess = ((64 - __builtin_clzll(v | 1)) * 1233) >> 12;
    return guess + ((v | 1) >= powersOfTen[guess] ? 1 : 0);
}

// Writes count digits of v, zeros first where it has fewer, so that the last ends at
// end: two at a time, as to_chars does.
template <typename Unsigned>
void writeDigits(char *end, Unsigned v, int count)
{
    for (; count >= 2; count -= 2) {
        const unsigned pair = unsigned(v % 100) * 2;
        v /= 100;
        *--end = digitPairs[pair + 1];
        *--end = digitPairs[pair];
    }
    if (count > 0)
        *--end = char('0' + v % 10);
}

// In 32 bits where the value fits, whose products are the cheaper.
void writeDigits64(char *end, std::uint64_t v, int count)
{
    if (v <= UINT32_MAX)
        writeDigits(end, std::uint32_t(v), count);
    else
        writeDigits(end, v, count);
}

// Up to eight digits of v < 10^8, count of them, at out: the eight written as two
// halves of two pairs each, independent of one another, then the leading zeros dropped
// by one unaligned copy.
void writeUpToEight(char *out, std::uint32_t v, int count)
{
    const std::uint32_t high = v / 10000, low = v % 10000;
    char eight[16] = {};
    std::memcpy(eight, digitPairs + 2 * (high / 100), 2);
    std::memcpy(eight + 2, digitPairs + 2 * (high % 100), 2);
    std::memcpy(eight + 4, digitPairs + 2 * (low / 100), 2);
    std::memcpy(eight + 6, digitPairs + 2 * (low % 100), 2);
    std::memcpy(out, eight + 8 - count, 8);
}

// The units of 10^-decimals written with the point: the whole part and the fraction
// apart, each divided by a constant, which the compiler turns into products.
template <int decimals>
char *writeUnits(char *out, std::uint64_t units)
{
    const std::uint64_t whole = units / powersOfTen[decimals];
    const int count = digitCount(whole);
    if (whole < 100000000)
        writeUpToEight(out, std::uint32_t(whole), count);
    else
        writeDigits64(out + count, whole, count);
    out += count;
    if constexpr (decimals > 0) {
        *out++ = '.';
        const std::uint64_t fraction = units % powersOfTen[decimals];
        if constexpr (decimals <= 9)
            writeDigits(out + decimals, std::uint32_t(fraction), decimals);
        else
            writeDigits(out + decimals, fraction, decimals);
        out += decimals;
    }
    return out;
}

template <std::size_t... decimals>
constexpr auto unitWriters(std::index_sequence<decimals...>)
{
    return std::array<char *(*)(char *, std::uint64_t), sizeof...(decimals)>{writeUnits<int(decimals)>...};
}

// writeFixed, and without the sign of a value that rounds to zero where signedZero is
// false: one function, so that both inline it.
inline char *fixedDecimals(char *first, double value, int decimals, bool signedZero)
{
    static const double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    static constexpr auto writers = unitWriters(std::make_index_sequence<std::size(powers)>());
    const double scale = powers[decimals];
    const double product = value * scale;
    // Below 2^52 the product keeps the fraction that decides the rounding, and the FMA
    // gives its error exactly, as in scaledUnits; beyond, the library formats (and no
    // value rounds to zero).
    if (!(std::fabs(product) < 0x1p52))
        return std::to_chars(first, first + fixedMaxLength, value, std::chars_format::fixed, decimals).ptr;
    // Rounded to the nearest integer, halfway cases to even, by the addition of 2^52, whose
    // sum has no fraction left: nearbyint without the call. The FMA's exact error is asked
    // for at a halfway case only.
    const double magnitude = std::fabs(product);
    double units = (magnitude + 0x1p52) - 0x1p52;
    if (std::fabs(magnitude - units) == 0.5) {
        const double error = std::fma(std::fabs(value), scale, -magnitude);
        if (error != 0.0)
            units = error > 0.0 ? magnitude + 0.5 : magnitude - 0.5;
    }

    char *out = first;
    if (std::signbit(value) && (signedZero || units != 0.0))
        *out++ = '-';
    // Millimetres, the commonest, without the call through the table.
    if (decimals == 3)
        return writeUnits<3>(out, std::uint64_t(units));
    return writers[std::size_t(decimals)](out, std::uint64_t(units));
}

}  // namespace

char *writeFixed(char *first, double value, int decimals)
{
    return fixedDecimals(first, value, decimals, true);
}

char *writeDecimals(char *first, double value, int decimals)
{
    return fixedDecimals(first, value, decimals, false);
}

bool roundTo6IsStable(double value, double margin)
{
    if (!(std::fabs(value) < fastLimit))
        return false;
    // The rounding changes only at halfway points and, for results of zero, its sign at
    // zero. The product is off the exact one by half a unit in its last place at most;
    // the slack covers that and the rounding of the two subtractions.
    const double units = value * scale;
    const double slack = margin * scale + std::fabs(units) * 0x1p-50 + 0x1p-60;
    const double toHalfway = std::fabs(units - (std::floor(units) + 0.5));
    return toHalfway > slack && std::fabs(units) > slack;
}

char *writeRoundedTo6(char *first, double value)
{
    // From 10^-4 up the shortest form is positional; below, it takes an exponent.
    if (!(std::fabs(value) < fastLimit) || std::fabs(value) < 1e-4)
        return writeShortestDecimal(first, roundTo6(value));
    const double units = scaledUnits(value);
    std::uint64_t magnitude = std::uint64_t(std::fabs(units));
    if (magnitude < 100)  // rounds below 10^-4
        return writeShortestDecimal(first, roundTo6(value));

    char digits[24];
    char *end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
    const int count = int(end - digits);  // at least 3
    // Six fractional digits, less the trailing zeros, but at least one.
    int fractional = 6;
    while (fractional > 1 && digits[count - 7 + fractional] == '0')
        --fractional;

    char *out = first;
    if (units < 0)
        *out++ = '-';
    if (count > 6) {
        std::memcpy(out, digits, size_t(count - 6));
        out += count - 6;
    } else {
        *out++ = '0';
    }
    *out++ = '.';
    for (int i = 0; i < fractional; ++i) {
        const int index = count - 6 + i;
        *out++ = index >= 0 ? digits[index] : '0';
    }
    return out;
}

double roundedDecimal(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    char text[fixedMaxLength];
    const char *end = writeDecimals(text, value, decimals);
    double rounded = 0;
    std::from_chars(text, end, rounded);
    return rounded;
}

std::string decimalsText(double value, int decimals)
{
    char buffer[fixedMaxLength];
    return std::string(buffer, writeDecimals(buffer, value, decimals));
}

char *writeDms(char *first, double degrees, int secondDecimals)
{
    // Far beyond any angle, where whole units of a 10^-9 second no longer fit 64 bits.
    if (!std::isfinite(degrees) || std::fabs(degrees) >= 1e6)
        return writeDecimals(first, degrees, 9);
    secondDecimals = std::clamp(secondDecimals, 0, 9);
    std::int64_t scale = 1;
    for (int i = 0; i < secondDecimals; ++i)
        scale *= 10;
    // The whole angle in units of the last decimal of a second, rounded once.
    const double units = std::nearbyint(std::fabs(degrees) * (3600.0 * double(scale)));
    const std::int64_t total = std::int64_t(units);
    const std::int64_t perMinute = 60 * scale;
    const std::int64_t perDegree = 3600 * scale;
    const std::int64_t d = total / perDegree;
    const std::int64_t m = total % perDegree / perMinute;
    const std::int64_t s = total % perMinute;

    char *out = first;
    if (degrees < 0 && total != 0)
        *out++ = '-';
    out = std::to_chars(out, out + 24, d).ptr;
    const auto two = [&out](std::int64_t v) {
        *out++ = char('0' + v / 10);
        *out++ = char('0' + v % 10);
    };
    std::memcpy(out, "\u00B0", 2);  // °
    out += 2;
    two(m);
    std::memcpy(out, "\u2032", 3);  // ′
    out += 3;
    two(s / scale);
    if (secondDecimals > 0) {
        *out++ = '.';
        std::int64_t fraction = s % scale;
        for (int i = secondDecimals - 1; i >= 0; --i) {
            out[i] = char('0' + fraction % 10);
            fraction /= 10;
        }
        out += secondDecimals;
    }
    std::memcpy(out, "\u2033", 3);  // ″
    return out + 3;
}

std::string ddmmssText(double degrees, int secondDecimals)
{
    if (!std::isfinite(degrees) || std::fabs(degrees) >= 1e6)
        return decimalsText(degrees, 9);
    secondDecimals = std::clamp(secondDecimals, 0, 9);
    std::int64_t scale = 1;
    for (int i = 0; i < secondDecimals; ++i)
        scale *= 10;
    const std::int64_t total = std::int64_t(std::nearbyint(std::fabs(degrees) * (3600.0 * double(scale))));
    const std::int64_t d = total / (3600 * scale);
    const std::int64_t m = total % (3600 * scale) / (60 * scale);
    const std::int64_t s = total % (60 * scale);
    std::string out = degrees < 0 && total != 0 ? "-" : "";
    out += std::to_string(d) + '.';
    out += char('0' + m / 10);
    out += char('0' + m % 10);
    std::string seconds = std::to_string(s);
    out += std::string(std::size_t(2 + secondDecimals) - std::min(seconds.size(), std::size_t(2 + secondDecimals)), '0') + seconds;
    return out;
}

std::string dmsText(double degrees, int secondDecimals)
{
    char buffer[dmsMaxLength];
    return std::string(buffer, writeDms(buffer, degrees, secondDecimals));
}
