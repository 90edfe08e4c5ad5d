#ifndef GKCONVERT_LISTS_DATUMLINES_H
#define GKCONVERT_LISTS_DATUMLINES_H

#include "batch.h"
#include "gridline.h"
#include "listfile.h"

#include "convertor/angles.h"
#include "convertor/gausskruger.h"
#include "convertor/webmap.h"
#include "textio/fields.h"

#include <QString>
#include <QStringView>

#include <cstddef>

// Lines of the datum modes: two coordinates with decimals in, on any of the three
// datums, either direction, whatever else the line holds copied after the result.

// A line split into its two coordinates and the rest.
//
// Fields are separated by white space. A line without white space between its fields
// may use one comma instead ("120.5,33.2"); a comma beside white space counts as part
// of the separator ("120.5, 33.2"). A comma inside a field is a decimal mark, which is
// refused ("120,5 33,2" is two fields, not four). Full-width digits, signs, points and
// commas count as their ASCII forms.
struct CoordinateFields {
    PointError error = PointError::None;
    QStringView first;
    QStringView second;
    QStringView rest;  // everything after the second field, its separator included
};
CoordinateFields splitCoordinateLine(QStringView line);

struct DatumLineOptions {
    Datum datum = Datum::Beijing1954;
    bool forward = false;      // longitude and latitude to grid; else grid to geographic
    // The national grid's zones (forward: the width or a fixed zone; inverse: the zone
    // of eastings written without one), or a local grid.
    GridSystem grid;
    // Zone change (换带): grid lines (inverse, on grid) onto another grid of the datum,
    // the national grid's zones as toGrid's choice picks them or a local grid; written as
    // grid results are.
    bool regrid = false;
    GridSystem toGrid;
    bool dms = false;          // angles out as degrees-minutes-seconds
    // How input angles are written (forward and web): decimal degrees or 度分秒 with marks
    // (Decimal, Dms: both read either), DD.MMSS, or three numbers each (the line's first
    // six fields, the rest after them).
    AngleForm angles = AngleForm::Decimal;
    bool epsg = false;         // the zone's EPSG code after the coordinates
    bool deformation = false;  // the length deformation in mm/km after the coordinates
    // Web-map coordinates instead: longitude and latitude of web in, of webTo out (the
    // datum and the grid do not apply).
    bool web = false;
    WebSystem webFrom = WebSystem::Wgs84;
    WebSystem webTo = WebSystem::Gcj02;
};

// Seconds of 度分秒 output to this many decimals: 0.3 mm, finer than the grid's
// millimetre, so a round trip through them keeps it.
constexpr int dmsSecondDecimals = 5;

// The result of a line: with web, "lon lat" of webTo in degrees to 9 decimals or as
// degrees-minutes-seconds, then the rest. Otherwise "lon lat" in degrees to 9 decimals (about 0.1 mm) or as
// degrees-minutes-seconds, or "easting northing" in metres to 3 decimals (forward and
// regrid, the easting zoned on the national grid); then, with epsg, " EPSG:n" of the
// result's zone (national grid only); then, with deformation, the point's length
// deformation in mm/km to 2 decimals, for the height in the line's third field (0 when
// it holds no number), noted LargeDeformation beyond deformationLimit; then the rest of
// the line as it was.
//
// Converts lines[0, count) into sink: each line gives its result with its notes, or is
// rejected with its reason (the value cannot be computed: bad fields, no zone, a zone
// outside China's, a point on no ellipsoid).
void convertDatumLines(const ListLine *lines, std::size_t count, const DatumLineOptions &options, ResultSink &sink);

// The same for one block of an input, decoded into decoded.
void convertDatumBlock(const ListBlock &block, const DatumLineOptions &options, DecodedBlock *decoded,
                       ResultCollector *collector);


#endif
