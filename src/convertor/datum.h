#ifndef GKCONVERT_CONVERTOR_DATUM_H
#define GKCONVERT_CONVERTOR_DATUM_H

#include <string>
#include <string_view>

// The geodetic datums Chinese grid coordinates are given in. All number their zones
// alike (6-degree zones 13-23, 3-degree zones 25-45, false easting zone * 1000000 +
// 500000), so the zone number cannot tell them apart: the user says which one a
// coordinate is in. Everything the program knows of a datum is one row of datum.cpp's
// table; adding a datum is adding a row and its enumerator.
enum class Datum {
    Beijing1954,  // Krasovsky 1940
    Xian1980,     // IAG-75 (IUGG 1975)
    Cgcs2000,     // China Geodetic Coordinate System 2000, the national standard since 2008
};

constexpr Datum allDatums[] = {Datum::Beijing1954, Datum::Xian1980, Datum::Cgcs2000};

struct Ellipsoid {
    double a;                  // semi-major axis, m
    double inverseFlattening;  // 1/f
};

struct DatumFacts {
    Ellipsoid ellipsoid;
    const char *name;     // the Chinese name shown, UTF-8: "北京1954"
    const char *key;      // the name on a command line: "beijing1954"
    int geographicEpsg;   // the EPSG code of the datum's geographic CRS
    // EPSG codes of the projected CRS of the first zone of each width (3-degree zone 25,
    // 6-degree zone 13), the zone number in the false easting; the other zones follow
    // in order.
    int firstThreeDegreeEpsg;
    int firstSixDegreeEpsg;
};

// The datum's row of the table.
const DatumFacts &datumFacts(Datum datum);

Ellipsoid ellipsoidOf(Datum datum);
// "北京1954", "西安1980", "CGCS2000", in UTF-8.
const char *datumName(Datum datum);
// "beijing1954", "xian1980", "cgcs2000": the datum's name on a command line.
const char *datumKey(Datum datum);
// The datum whose key is key; false when there is none.
bool datumFromKey(std::string_view key, Datum *datum);
// Every key in table order, joined by separator: "beijing1954|xian1980|cgcs2000".
std::string datumKeys(std::string_view separator);
// The EPSG code of the datum's geographic CRS: 4214, 4610 or 4490.
int geographicEpsg(Datum datum);

#endif
