#ifndef GKCONVERT_SURVEY_SURVEYIO_H
#define GKCONVERT_SURVEY_SURVEYIO_H

#include "surveytable.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// Survey tables in and out through GDAL/OGR: XLSX, XLS, ODS and CSV/TXT read; CSV, XLSX,
// DXF, GeoPackage, KML and GeoJSON written; CASS .dat both ways. Errors are Chinese and
// carry GDAL's own message where it gave one.

// Called now and then during long work with how far it has come; returning false
// cancels it.
using SurveyProgress = std::function<bool(qint64 done, qint64 total)>;

struct SurveyWorkbook;

// What a file holds before it is read: its sheets (one for text files). A workbook is
// opened here once, and its sheet read from the same opening.
struct SurveySource {
    bool ok = false;
    QStringList sheets;
    QString error;
    QString path;
    std::shared_ptr<SurveyWorkbook> workbook;  // the open workbook; null for text files
};
// Only regular files are opened: a folder, a FIFO or a device is refused before any
// open, with the reason. A workbook that unpacks to more than 1 GiB is refused unread.
SurveySource inspectSurveyFile(const QString &path);

struct SurveyRead {
    bool ok = false;
    bool cancelled = false;
    SurveyTable table;  // roles recognised from the header, or guessed
    QString error;
};

// Reads sheet (an index into inspectSurveyFile's sheets) of the file at path: .xlsx,
// .xls and .ods through GDAL; .dat as a CASS list ("点号,编码,Y,X,H", Y east, X north);
// anything else as CSV or TXT text (decodeSurveyText, then GDAL's CSV driver: comma,
// tab, semicolon or spaces; quoted cells may hold separators and line breaks).
//
// Nothing is read silently in part: a file that changes while it is read, a quote that
// never closes (named with its line), more than 512 MiB of text or 30,000,000 cells, or
// any warning or error GDAL reports while reading a workbook (too many fields, a damaged
// string table, a corrupt sheet) refuses the file with the reason. A NUL byte or a cell
// of more than 1 MiB makes its row 格式错误 (convertRow).
SurveyRead readSurveyFile(const QString &path, int sheet, const SurveyProgress &progress);
// The same for a file inspectSurveyFile has opened.
SurveyRead readSurveySheet(const SurveySource &source, int sheet, const SurveyProgress &progress);

// Reads delimited text (a CSV file's bytes, or cells pasted from Excel or an editor).
SurveyRead readSurveyText(const QByteArray &bytes, const SurveyProgress &progress);

// Text bytes as UTF-8: a UTF-8 byte-order mark is dropped, valid UTF-8 stays, and
// anything else is read as GB18030 (which GBK is part of), as Chinese Excel writes it.
// False when the bytes are neither.
bool decodeSurveyText(const QByteArray &bytes, QByteArray *utf8);

enum class SurveyFormat {
    Csv,         // UTF-8 with a byte-order mark, so that Excel opens it
    Xlsx,
    Cass,        // CASS .dat: 点号,编码,Y,X,H
    Dxf,         // points and their names as labels, X east and Y north
    GeoPackage,  // a layer in the datum's geographic CRS and one per zone in its projected CRS
    Kml,         // WGS84
    GeoJson,     // WGS84
    Shapefile,   // .shp .shx .dbf .prj .cpg, attributes in UTF-8
    ShapefileCodePage,  // the same, attributes in the system's code page (GBK on a Chinese Windows)
};

struct SurveyOutput;
struct SurveyWrite;

// The formats a table is saved in, one row each, like GDAL's drivers: the save dialog's
// list and the command line's --table -o read the same rows. A new format is a row
// here (surveyformats.cpp) and its writer.
struct SurveyFormatInfo {
    SurveyFormat format;
    const char *suffix;  // "csv", without the point
    const char *filter;  // the save dialog's name, translated under MainWindow: "CSV 表格（UTF-8）(*.csv)"
    // Which results it takes: whether it places its points on the earth (a plane
    // four-parameter result has no place), and whether its longitudes and latitudes are
    // WGS84 by definition.
    bool placesPoints;
    bool wgs84;
    SurveyWrite (*write)(const QString &path, const SurveyOutput &output, const std::function<bool(qint64, qint64)> &progress);
};
extern const SurveyFormatInfo surveyFormats[9];
const SurveyFormatInfo &formatInfo(SurveyFormat format);
// The format a file's suffix names, in any case (the first of its rows); null for none.
const SurveyFormatInfo *formatOfSuffix(const QString &suffix);

// What a save dialog's answer names: the file, and its row of surveyFormats. A suffix the
// user typed that names a format chooses it, whatever the filter; one the dialog added
// after it (Windows' own dialog makes "点位.xlsx.csv" of "点位.xlsx" under the CSV filter)
// is taken off again; a name without a format's suffix takes the filter's.
struct SaveTarget {
    QString path;
    int format = 0;
};
SaveTarget saveTarget(const QString &selected, int filterFormat);

// KML and GeoJSON hold WGS84 longitude and latitude by definition: CGCS2000 lies within
// centimetres of it, Beijing 1954 and Xi'an 1980 tens of metres off.
bool isWgs84Format(SurveyFormat format);

// Whether a format can take the options' results: Refused (with the reason) for a plane
// four-parameter result in a format that places its points, whose system the parameter
// file does not name; Ask (with the question) for longitudes and latitudes of another
// datum than CGCS2000 in a format that takes them as WGS84; Fits otherwise.
struct FormatFit {
    enum { Fits, Ask, Refused } kind = Fits;
    QString text;
};
FormatFit formatFit(SurveyFormat format, const JobOptions &options);

// The results as the page shows them: angles in 度分秒 when dms is set.
struct SurveyOutput {
    const SurveyTable *table;
    const std::vector<RowResult> *results;
    JobOptions options;
    bool dms = false;
};

struct SurveyWrite {
    bool ok = false;
    bool cancelled = false;
    QString error;
};

// The most bytes a DXF drawing of the output takes, labels and layers escaped: a DXF
// save first makes sure the disk has that much room, since GDAL's DXF writer does not
// survive a full disk.
qint64 dxfBytesAtMost(const SurveyOutput &output);

// Writes the table with every input column and the result and note columns (or, for
// CASS, DXF and the GIS formats, the points themselves) to path, through a temporary
// file beside it that is renamed over path only when complete: a failed or cancelled
// save leaves any earlier file as it was. An earlier file keeps its permissions.
SurveyWrite writeSurveyFile(const QString &path, SurveyFormat format, const SurveyOutput &output,
                            const SurveyProgress &progress);

// The result columns that follow the input's, in order: the two coordinates (longitude
// and latitude, or X and Y), the zone on the national grid or the length deformation
// on a local grid, and the note.
// On CGCS2000 the longitude and latitude in a web map's system may follow, before the
// note.
enum class ResultColumn {
    First,
    Second,
    Height,  // the height a transformation gives
    Zone,
    Deformation,
    WebLon,
    WebLat,
    Note,
};
QVector<ResultColumn> resultColumns(const JobOptions &options);

// Their headers: 经度, 纬度 or X（北坐标）, Y（东坐标）; 带号 or 长度变形(mm/km); the web
// map's, named with its system so that a saved file is not taken for survey
// coordinates (高德/腾讯经度（GCJ-02，仅供网络地图显示）...); 备注.
// A levelled height kept (HeightHandling::Keep) is 正常高（不变）, never the input's own
// heading, which a saved file would then hold twice.
QStringList resultHeaders(const JobOptions &options);

// With a transformation: the target's coordinates in the input's form (named with the
// target datum), its ellipsoidal height, and the zone on the national grid; for the
// height surfaces the levelled height alone (正常高). The note names the parameter file.

// A result cell as the page and the files show it, with the options' decimals.
QString resultCell(const RowResult &result, ResultColumn column, const JobOptions &options, bool dms);
// The decimals a result column's numbers are shown with; -1 for the note.
int resultDecimals(ResultColumn column, const JobOptions &options);
// A result as a number for the formats that hold numbers, rounded to the decimals the
// cell shows (the zone as it is).
double resultValue(const RowResult &result, ResultColumn column, const JobOptions &options);

// Rows of the table with their results as tab-separated text with a header row, ready
// to paste into Excel.
QString rowsAsTabText(const SurveyOutput &output, const QVector<int> &rows);

#endif
