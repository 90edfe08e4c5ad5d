#ifndef GKCONVERT_SURVEY_SURVEYTABLE_H
#define GKCONVERT_SURVEY_SURVEYTABLE_H

#include "convertor/angles.h"
#include "convertor/job.h"
#include "convertor/gausskruger.h"
#include "convertor/transformation.h"
#include "convertor/webmap.h"
#include "common/pointerror.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <vector>

// Tables of survey points as surveyors bring them: a point name, X, Y, a height and a
// code, or longitude and latitude, in any column order; converted row by row on any of
// the three datums, in either direction. No widgets here.
//
// Chinese survey tables follow the survey convention, the reverse of the first two
// pages: X is the northing and Y the zoned easting.

enum class ColumnRole {
    Other,      // kept as it is
    Name,       // 点号, 点名, 名称, name, id
    Northing,   // X, 北坐标, N, 纵坐标
    Easting,    // Y, 东坐标, E, 横坐标
    Height,     // H, 高程, Z
    Code,       // 编码, code
    Longitude,  // 经度, lon, longitude
    Latitude,   // 纬度, lat, latitude
};

// The role a header names, or Other. Case, white space and a unit in brackets are
// ignored: "X (m)", "纬度（°）".
ColumnRole roleOfHeader(const QString &header);

// A cell longer than this, in characters, is no survey value: its row is 格式错误.
constexpr int maxCellChars = 1 << 20;
// What a NUL byte of a text file is read as, so that the rest of its row is kept (GDAL's
// parser would end the cell there): a private-use character that makes the row
// 格式错误.
constexpr char16_t nulStandIn = 0xE000;

// The Chinese name of a role, for the dialog that maps columns: "点号", "X（北坐标）"...
QString roleName(ColumnRole role);

// The cells as read: every column as long as the others, shorter rows padded.
struct SurveyTable {
    QStringList headers;  // one per column; empty when the file had no header row
    QVector<QVector<QString>> columns;
    QVector<ColumnRole> roles;
    // The roles came from the headers' names. When they did not (no header, or one not
    // recognised), the coordinates' values decide which of X and Y is which.
    bool rolesByName = false;
    // Rows at the end with text in their first cell only ("注：…"): footnotes, kept as
    // they are, no points.
    int footnotes = 0;

    int columnCount() const { return columns.size(); }
    int rowCount() const { return columns.isEmpty() ? 0 : columns.first().size(); }
    bool isFootnote(int row) const { return row >= rowCount() - footnotes; }
    int columnOf(ColumnRole role) const { return roles.indexOf(role); }
};

// Finds the header row among the first five: the first that names a pair of coordinate
// columns (X and Y, or longitude and latitude), a cell left empty by merged cells taking
// the nearest name above it. The rows down to it are headers, not points; every column
// takes its role by name. Without such a row every row is data and the roles are
// guessed by position (see guessRoles); rolesByName is false.
void recogniseHeader(SurveyTable *table);

// The footnote rows at the end of a table's data: text in the first cell alone, no
// number (notes under a table, "注：坐标系为CGCS2000"). Not all of its rows.
int trailingFootnotes(const SurveyTable &table);

// Roles for the columns a header did not name, from their values: 7-digit numbers of 2
// to 6.5 million metres are X (north), zoned eastings (or 6-digit ones) Y (east),
// fractional degrees within China's longitudes or latitudes are angles, and metres a
// point can stand at after them a height; where no pair shows so, the first two columns
// of numbers are X and Y; a first column without numbers is the name. Roles already
// given stay.
QVector<ColumnRole> guessRoles(const SurveyTable &table);

// A cell read as a number: white space around it, full-width digits, signs and points,
// and thousands separators ("3,677,506.5") are accepted; false for anything else, an
// empty cell included.
bool parseCellNumber(const QString &cell, double *value);

// The datum the results lie on: the transformation's target, or the options' datum.
Datum resultDatum(const JobOptions &options);
// Whether the results are longitudes and latitudes (else grid coordinates or heights).
bool resultsAreAngles(const JobOptions &options);
// Whether the results can be placed on the earth: not so for a plane four-parameter
// transformation, whose target system the file does not name.
bool resultsHavePlaces(const JobOptions &options);

// The options with the local grid's reference latitude and scale set for the table:
// the mean latitude of its rows (the latitude cells, or the rows converted at scale 1),
// and k0 = 1 + H / R0 there. The national grid's options, and a saved grid's (fixedScale),
// come back as they are.
JobOptions resolveLocalGrid(const SurveyTable &table, JobOptions options);

// Two sets of options that give the same results.
bool sameConversion(const JobOptions &a, const JobOptions &b);

struct RowResult {
    bool ok = false;
    bool footnote = false;  // a footnote row: no point, no note
    // The results as the table shows them: longitude and latitude, or X (the northing)
    // and Y (the easting, zoned as the input was).
    double first = 0.0;
    double second = 0.0;
    unsigned notes = NoNote;              // PointNote bits
    PointError error = PointError::None;  // why the row failed
    int badColumn = -1;  // the column of the cell that is no number, when that is why
    // Where the point lies, degrees on the datum, when known: the result, or the input
    // as converted (swapped when noted so), also for a point abroad. Never a value
    // beyond ±180° of longitude or ±90° of latitude.
    bool located = false;
    double lon = 0.0;
    double lat = 0.0;
    // The conversion's result, when ok: both ends, the zone, the height a transformation
    // gives, the length deformation on a local grid (for the row's height, 0 without
    // one), the web map's place asked for.
    PointResult point;
    // The row's height cell as read, when it holds a number: the files that draw the
    // point at its height take it from here, not from the cell again.
    bool hasCellHeight = false;
    double cellHeight = 0.0;
};

// Whether the table has the columns the direction needs: X and Y, or longitude and
// latitude.
bool hasCoordinateColumns(const SurveyTable &table, Direction direction);
// The direction whose input columns a transformation reads: GridToGeographic for X and
// Y, GeographicToGrid for longitude and latitude.
Direction inputDirection(const Transformation &t);

// The rows of a table, converted by the job of the options: the table is the job's
// source, its pipeline built once. With roles not given by name, a pair of grid values
// that looks swapped is converted swapped, and noted.
class RowConverter
{
public:
    RowConverter(const SurveyTable &table, const JobOptions &options);
    RowResult convert(int row) const;
    const Job &job() const { return pipeline; }

private:
    const SurveyTable &table;
    JobOptions options;
    Job pipeline;
    bool inverse;  // the rows hold grid coordinates
    int first, second, heightColumn;
};

// One row, for a conversion of a few.
RowResult convertRow(const SurveyTable &table, int row, const JobOptions &options);

// Why the options cannot convert the table, in Chinese: what the job refuses
// (jobProblem), a transformation of X Y Z, or columns the direction or the transformation
// needs that the table lacks (a height surface's height column). Empty when they can.
QString tableProblem(const SurveyTable &table, const JobOptions &options);

// Why a row failed, in Chinese, naming the cell's column ("X列不是数值") where one
// cell is the reason; empty for a row that did not fail.
QString rowErrorText(const SurveyTable &table, const RowResult &result);

#endif
