#ifndef GKCONVERT_COMMON_NUMBERTEXT_H
#define GKCONVERT_COMMON_NUMBERTEXT_H

#include <string>

// The text form of a double used wherever a number is shown, written or sent.
//
// The digits are the shortest that read back as exactly the same double (the nearest
// such string when there are several). With E the power of ten of the first digit:
// for -4 <= E < 16 they are written positionally with at least one fractional digit
// ("117.0", "0.0001"); otherwise as a mantissa, "e", a sign and an exponent of at least
// two digits ("5e-06", "1.5e+16"). Negative values, -0.0 included, start with "-".
// NaN and infinities come out as "nan", "inf" and "-inf".
std::string shortestDecimal(double value);

// Writes shortestDecimal(value) at first and returns one past its last character.
// The buffer needs room for shortestDecimalMaxLength characters; nothing is allocated.
constexpr int shortestDecimalMaxLength = 32;
char *writeShortestDecimal(char *first, double value);

// value rounded to six decimal places: the double's exact value is rounded to the
// nearest multiple of 0.000001, halfway cases to the even last digit, and the result is
// the double nearest that decimal. It equals what a correctly rounding "%.6f" read back
// gives. NaN and infinities are returned unchanged.
double roundTo6(double value);

// Writes shortestDecimal(roundTo6(value)) at first and returns one past its end, without
// the detour through a double in the common case: a multiple of 10^-6 with at most 15
// significant digits is its own shortest form.
char *writeRoundedTo6(char *first, double value);

// Whether every double within margin of value (margin in the value's own units, for
// example degrees) has the same roundTo6 as value, to the bit, sign of zero included.
// False near a halfway case, near zero, for NaN and infinities, and for magnitudes of
// 4e9 and more. Lets a fast approximation of a value that is known to lie within margin
// of the exact one be rounded in its stead.
bool roundTo6IsStable(double value, double margin);

// Writes value with exactly decimals digits after the point (0 to 15), correctly
// rounded, halfway cases to even: what a correctly rounding "%.*f" gives, and
// std::to_chars in fixed form. Returns one past the last character; the buffer needs
// room for fixedMaxLength characters (DBL_MAX has 309 digits before the point), which
// the writer may use past the number's end. NaN and infinities come out as "nan", "inf"
// and "-inf".
constexpr int fixedMaxLength = 330;
char *writeFixed(char *first, double value, int decimals);

// writeFixed for coordinates: the same digits, but a value that rounds to zero is
// written without a sign ("0.000", never "-0.000"), since a coordinate has no negative
// zero to tell.
char *writeDecimals(char *first, double value, int decimals);
std::string decimalsText(double value, int decimals);
// The number writeDecimals shows: the double nearest the decimal it writes, so that a
// typed cell holds what a text cell shows (zero without a sign). NaN and infinities are
// returned unchanged.
double roundedDecimal(double value, int decimals);

// The angle in degrees, minutes and seconds, for example 120°25′13.40615″ (U+00B0,
// U+2032, U+2033, in UTF-8), with secondDecimals decimals of a second (0 to 9; 5 is
// 0.3 mm on the ground). The whole angle is rounded, halfway cases to even, so seconds
// that round up to 60 carry into the minutes, and minutes into the degrees. Minutes and
// seconds take two digits. A negative angle starts with "-", unless it rounds to zero.
// NaN and infinities come out as "nan", "inf" and "-inf"; angles of 10^6 degrees and
// more in decimal degrees. Returns one past the last character; the buffer needs room
// for dmsMaxLength characters.
constexpr int dmsMaxLength = 48;
char *writeDms(char *first, double degrees, int secondDecimals);
std::string dmsText(double degrees, int secondDecimals);
// The calculator's form of degrees, minutes and seconds, DD.MMSS: 117°15′30.12″ is
// "117.153012" with two decimals of the second; rounded once, as dmsText.
std::string ddmmssText(double degrees, int secondDecimals);

// A number as a spreadsheet shows it: rounded to 15 significant digits, trailing zeros
// dropped (what "%.15g" gives). When the shortest decimal that reads back as the same
// double has at most 15 digits, this is that decimal (40539188.965, 0.1); a double of
// 9.87's neighbourhood that needs 16 or 17 comes out as 9.87, as spreadsheets show it.
std::string spreadsheetDecimal(double value);

// roundTo6 by formatting with six fractional digits and reading the text back; the
// reference that the fast path of roundTo6 is held against.
double roundTo6ByText(double value);

#endif
