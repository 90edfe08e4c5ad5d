#ifndef GKCONVERT_TEXTIO_FIELDS_H
#define GKCONVERT_TEXTIO_FIELDS_H

#include "common/pointerror.h"
#include "convertor/gausskruger.h"

#include <QChar>
#include <QStringView>

#include <string_view>

// Coordinates read from the fields of a line or the cells of a table, as users type
// them.

// Full-width forms of ASCII (U+FF01 to U+FF5E) and the ideographic space, as Chinese
// input methods type them, in their ASCII forms; any other character as it is.
QChar narrowFullWidth(QChar c);

// What a decimal may hold beyond a plain number, as a table's cells do.
enum DecimalForms : unsigned {
    PlainDecimal = 0,
    AroundSpaces = 1,     // white space around it, any Unicode space
    ThousandsGroups = 2,  // commas grouping three digits before the point: "3,677,506.5"
};
// The forms of a table's cells.
constexpr unsigned cellForms = AroundSpaces | ThousandsGroups;

// The one reader of the decimals users type: "3677506.25", "-1.5e3", "+5", full-width
// forms counting as ASCII, the same in every locale (no locale's decimal comma, no
// hexadecimal, no NaN or infinity), and the forms asked for. FirstNotNumber or NotFinite
// (beyond what a double holds, 1e400) is the reason it is not one.
bool parseDecimal(QStringView text, double *value, PointError *error, unsigned forms = PlainDecimal);
// The same on ASCII text, as the lines' fast path holds it: the plain form.
bool parseDecimal(std::string_view text, double *value, PointError *error);
// The plain form read from the start of ASCII text up to where the number stops:
// one past its last character when a decimal that parseDecimal takes whole stands
// there, nullptr otherwise (no number, one beyond a double, or too long to be one).
// A field read so is the field parseDecimal reads when the character after it is a
// separator or the text ends there.
const char *readDecimalAt(const char *begin, const char *end, double *value);

// Whether a field is written as a whole number ("101", white space around it allowed,
// full-width digits counting), as point names that are numbers are; a coordinate has
// its decimals. The rule by which a first number is a point's name.
bool isWholeNumberText(QStringView text);
bool isWholeNumberText(std::string_view text);

// An angle as a user types it, decimal degrees or 度分秒 (convertor/angles.h), full-width
// forms counting as ASCII.
PointError parseAngleText(QStringView text, double *degrees);
PointError parseAngleText(std::string_view text, double *degrees);
// An angle written DD.MMSS (convertor/angles.h: parseDdMmss) as a user types it: full-
// width forms counting as ASCII, white space around it allowed.
PointError parseDdMmssText(QStringView text, double *degrees);

// The fields of a local grid's definition as a user types them.
enum class LocalGridField {
    CentralMeridian,    // decimal degrees or 度分秒
    Scale,
    ProjectionHeight,
    ReferenceLatitude,  // decimal degrees or 度分秒
    FalseEasting,
    FalseNorthing,
};
// Reads one field into definition (a projection height sets fromHeight) with the one decimal
// reader, the same in every locale, and checks it against its bound: None, or what is
// wrong with it (a text that is no number is the field's problem too).
LocalGridProblem readLocalGridField(LocalGridField field, QStringView text, LocalGridDefinition *definition);

// Reads a longitude and a latitude: plain decimals directly, any other form (度分秒,
// hemisphere letters) through GeographicLib's DMS. Full-width forms count as ASCII.
// The reason when they are no angles; their ranges are the engine's to check, after it
// has looked whether the two are swapped.
PointError parseLonLatFields(QStringView first, QStringView second, double *lon, double *lat);
PointError parseLonLatFields(std::string_view first, std::string_view second, double *lon, double *lat);

#endif
