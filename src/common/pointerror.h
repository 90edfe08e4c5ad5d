#ifndef GKCONVERT_COMMON_POINTERROR_H
#define GKCONVERT_COMMON_POINTERROR_H

// Why a point was not converted, and what a converted one carries beside its values:
// one vocabulary for the engine, the list lines, the survey rows and the map, so that a
// reason found anywhere reaches the user in the same words.

enum class PointError {
    None,
    // Reading a line or a cell:
    Empty,            // the line is empty
    NoSpace,          // fewer than two space-separated fields (the batch page's lines)
    BadX,             // the first field is not a decimal integer
    BadY,             // the second field is not a decimal integer
    XOutOfRange,      // the first field is beyond 64 bits
    YOutOfRange,      // the second field is beyond 64 bits
    NotText,          // the bytes are not text in the expected encoding
    TooLong,          // longer than any coordinate line
    CellTooLong,      // a table's cell of more than a megabyte of text
    NulByte,          // a NUL byte, which no text holds
    NoSecondField,    // fewer than two fields
    DecimalComma,     // a field holds a comma: "120,5 33,2" is two fields, not four
    FirstNotNumber,   // the first coordinate is not a decimal number
    SecondNotNumber,  // the second coordinate is not a decimal number
    NotFinite,        // NaN, infinite, or beyond what a number can hold (1e400)
    NotAngle,         // not decimal degrees nor degrees-minutes-seconds
    MinutesRange,     // minutes or seconds of 60 or more
    Hemispheres,      // both angles given the same kind of hemisphere letter
    TooFewNumbers,    // fewer numbers than a point of the line's kind holds
    ExtraFields,      // more fields than a common point's line holds
    // The values as a point:
    LatitudeRange,    // latitude beyond +-90 degrees
    LongitudeRange,   // longitude beyond +-180 degrees
    NoZone,           // an easting without zone number and no zone given
    ZoneOutside,      // a zone outside China's: 6-degree 13-23, 3-degree 25-45
    NegativeEasting,  // a zoned easting below zero: no zone numbers it
    BeyondQuadrant,   // the northing lies beyond the pole
    BeyondEllipsoid,  // the result is no point of the ellipsoid
    BeyondZoneEasting,  // the point lies too far from the central meridian for a zoned easting
    BeyondLocalGrid,  // the point lies farther from a local grid's meridian than any zone reaches
    BeyondEarth,      // a transformation's result lies beyond any point of the earth, or is not finite
    BeyondGrid,       // the point lies outside the user's grid (a geoid's, a horizontal shift's)
    DatumsDiffer,     // the two systems lie on different datums, which only a transformation joins
    ClassicNeedsWholeMetres,  // the classic series takes whole metres on Beijing 1954's zones only
    // A set of common points for a transformation's parameters:
    TooFewPoints,      // fewer points than the model needs
    DegeneratePoints,  // the points cannot determine the model: coincident, on a line
    NothingToFit,      // the model has no parameters to fit (grid-shift: a grid file)
    // The points of one survey calculation (a parcel, a pair):
    DifferentZones,          // they lie in different zones or systems, which no one plane joins
    ParcelTooFewVertices,    // a parcel of fewer than three vertices
    ParcelRepeatedVertex,    // a vertex given twice in a row (a parcel closes by itself)
    ParcelCrossesItself,     // its boundary crosses or touches itself
    ParcelLinesApart,        // a parcel's lines stand apart in the file, others between them
    ParcelHasHoles,          // a layer's polygon has inner rings, which one boundary cannot hold
};

// Notes on a result that was computed (bits).
enum PointNote : unsigned {
    NoNote = 0,
    // The point lies outside its zone: farther from the central meridian than half the
    // zone's width. PROJ computes such points without a word.
    OutsideZone = 1,
    // The coordinates look swapped: the easting like a northing and the northing like a
    // zoned easting (or, for longitude and latitude, each like the other in China).
    AxesSwapped = 2,
    // On a local grid, an easting that looks like a zoned one of the national grid: the
    // list may be in national coordinates instead.
    LooksZoned = 4,
    // The length deformation asked for lies beyond +-25 mm/km, the most GB 50026 allows
    // a survey's grid.
    LargeDeformation = 8,
    // A zone was given for eastings written without one, and the easting carries
    // another zone of its own, which is the one used.
    ZoneMismatch = 16,
    // Longitude and latitude read as decimal degrees from a line that reads as degrees,
    // minutes and seconds parted by spaces ("117 15 30.5 31 50 20").
    SpacedAngles = 32,
    // A transformation's point beyond the area of the common points it was fitted on
    // (by more than fitAreaMargin of its span): moved, but where the parameters were
    // not determined.
    BeyondFitArea = 64,
};

// How a point that was not converted is named in a note and counted: the reading of its
// text failed (格式错误), its easting has no zone (缺少带号), its zone lies outside
// China's (境外), its values are no point of the grid or the ellipsoid (超出范围), or the
// systems cannot be joined (无法换算).
enum class ErrorKind {
    None,
    Format,
    NoZone,
    Abroad,
    Range,
    Other,
};
ErrorKind errorKind(PointError error);

// Why a longitude and a latitude in degrees are no point: NotFinite, LatitudeRange
// (beyond +-90) or LongitudeRange (beyond +-180); None when they are one.
PointError lonLatError(double lon, double lat);

#endif
