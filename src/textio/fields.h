#ifndef GKCONVERT_TEXTIO_FIELDS_H
#define GKCONVERT_TEXTIO_FIELDS_H

#include "common/pointerror.h"
#include "convertor/gausskruger.h"

#include <QChar>
#include <QStringView>

// Coordinates read from the fields of a line or the cells of a table, as users type
// them.

// Full-width forms of ASCII (U+FF01 to U+FF5E) and the ideographic space, as Chinese
// input methods type them, in their ASCII forms; any other character as it is.
QChar narrowFullWidth(QChar c);

// Reads a decimal number ("3677506.25", "-1.5e3", full-width forms counting as ASCII);
// FirstNotNumber or NotFinite is the reason it is not one.
bool parseDecimal(QStringView text, double *value, PointError *error);

// The fields of a local grid's definition as a user types them.
enum class LocalGridField {
    CentralMeridian,    // decimal degrees or 度分秒
    Scale,
    ProjectionHeight,
    ReferenceLatitude,  // decimal degrees or 度分秒
    FalseEasting,
    FalseNorthing,
};
// Reads one field into spec (a projection height sets fromHeight) with the one decimal
// reader, the same in every locale, and checks it against its bound: None, or what is
// wrong with it (a text that is no number is the field's problem too).
LocalGridProblem readLocalGridField(LocalGridField field, QStringView text, LocalGridSpec *spec);

// Reads a longitude and a latitude: plain decimals directly, any other form (度分秒,
// hemisphere letters) through GeographicLib's DMS. Full-width forms count as ASCII.
// The reason when they are no angles; their ranges are the engine's to check, after it
// has looked whether the two are swapped.
PointError parseLonLatFields(QStringView first, QStringView second, double *lon, double *lat);

#endif
