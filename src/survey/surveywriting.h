#ifndef GKCONVERT_SURVEY_SURVEYWRITING_H
#define GKCONVERT_SURVEY_SURVEYWRITING_H

// What the survey files' writers share, and the writer of each format, which the format
// registry (surveyformats.cpp) names. Not part of the survey unit's interface.

#include "surveygdal.h"
#include "surveyio.h"

#include <vector>

// Below this much room a file system is taken as full, bytes.
constexpr qint64 minimumFreeBytes = 64 * 1024;

// A result row's point both ways: its longitude and latitude and its grid coordinates
// in its zone, whichever of them the row was converted from.
struct Position {
    bool ok = false;
    double lon = 0, lat = 0;
    double easting = 0, northing = 0;  // zoned on the national grid, as its CRS has it
    double writtenEasting = 0;         // as the table has it: without a zone when it came so
    Zone zone;
};

// A row's point as a map or a drawing places it; ok false for a row without one.
Position positionOf(const RowResult &r, const JobOptions &options);

// The height a row is drawn at: the one its conversion gave, or its height cell's as
// the conversion read it.
bool heightOf(const RowResult &r, double *height);

// Field names OGR takes: every column named, no name twice.
QStringList fieldNames(const SurveyTable &table, const QStringList &extra);

// Whether the results' angles are written as text: 度分秒, or DD.MMSS, which a number
// field would show as a decimal degree.
bool anglesAsText(const SurveyOutput &output);

// A column whose every cell that holds anything is a number: those numbers (NaN for an
// empty cell), read once for every row; false otherwise.
bool numericColumn(const QVector<QString> &column, std::vector<double> *values);

// The most decimals a column's numbers are written with ("3838611.720": 3), up to 12.
int mostDecimals(const QVector<QString> &column);

SurveyWrite failed(const QString &text);

// Whether the file system that holds path lacks the room a write of about bytes
// needs: what a write failure that GDAL did not explain most often is.
bool folderIsFull(const QString &path, qint64 bytes);
// About the size of a file holding the table, bytes: a generous guess.
qint64 expectedBytes(const SurveyTable &table);

// The writers of the formats, each a row of the registry.
// A CSV field as every CSV of the program writes it (GDAL's rule: quoted when it holds a
// quote, a separator or a line break).
void appendCsvField(QByteArray *line, const QString &text);

SurveyWrite writeCsv(const QString &path, const SurveyOutput &output, const SurveyProgress &progress);
SurveyWrite writeKml(const QString &path, const SurveyOutput &output, const SurveyProgress &progress);
SurveyWrite writeCass(const QString &path, const SurveyOutput &output, const SurveyProgress &progress);
SurveyWrite writeXlsx(const QString &path, const SurveyOutput &output, const SurveyProgress &progress);
SurveyWrite writeGeoPackage(const QString &path, const SurveyOutput &output, const SurveyProgress &progress);
SurveyWrite writeGeoJson(const QString &path, const SurveyOutput &output, const SurveyProgress &progress);
SurveyWrite writeShapefile(const QString &path, const SurveyOutput &output, const SurveyProgress &progress);
SurveyWrite writeShapefileInCodePage(const QString &path, const SurveyOutput &output, const SurveyProgress &progress);
SurveyWrite writeDxf(const QString &path, const SurveyOutput &output, const SurveyProgress &progress);

#endif
