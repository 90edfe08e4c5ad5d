#include "numbertext.h"

#include <charconv>
#include <cmath>
#include <cstring>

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

double roundTo6(double value)
{
    // Scaled values below 2^52 keep a fraction that the split below can see exactly.
    constexpr double fastLimit = 4.0e9;
    constexpr double scale = 1e6;
    if (!(std::fabs(value) < fastLimit))
        return roundTo6ByText(value);

    // value * 10^6 exactly equals product + error: the FMA recovers the rounding error
    // of the multiplication, so ties are decided on the exact value, not on the rounded
    // product.
    const double product = value * scale;
    const double error = std::fma(value, scale, -product);
    double units = std::nearbyint(product);
    const double fraction = product - units;
    if (std::fabs(fraction) == 0.5 && error != 0.0) {
        // nearbyint broke a tie that is not a tie in the exact value.
        units = error > 0.0 ? product + 0.5 : product - 0.5;
    }
    // units is an integer below 2^53 and 10^6 is exact, so the correctly rounded
    // quotient is the double nearest the six-decimal value. copysign keeps the sign of
    // small negatives that round to zero, as the text path does ("-0.000000").
    return std::copysign(units / scale, value);
}
