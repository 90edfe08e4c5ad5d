#ifndef GKCONVERT_CONVERTOR_DATUM_H
#define GKCONVERT_CONVERTOR_DATUM_H

#include <string_view>

// The three geodetic datums Chinese grid coordinates are given in. All three number
// their zones alike (6-degree zones 13-23, 3-degree zones 25-45, false easting
// zone * 1000000 + 500000), so the zone number cannot tell them apart: the user says
// which one a coordinate is in.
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

// Beijing 1954: a 6378245 m, 1/f 298.3. Xi'an 1980: a 6378140 m, 1/f 298.257.
// CGCS2000: a 6378137 m, 1/f 298.257222101. (EPSG 7024, 7049 and 1024.)
Ellipsoid ellipsoidOf(Datum datum);

// "北京1954", "西安1980", "CGCS2000", in UTF-8.
const char *datumName(Datum datum);

// "beijing1954", "xian1980", "cgcs2000": the datum's name on a command line.
const char *datumKey(Datum datum);
// The datum whose key is key; false when there is none.
bool datumFromKey(std::string_view key, Datum *datum);

// The EPSG code of the datum's geographic CRS: 4214, 4610 or 4490.
int geographicEpsg(Datum datum);

#endif
