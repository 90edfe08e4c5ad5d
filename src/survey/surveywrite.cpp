// Survey tables out: XLSX, DXF, GeoPackage and GeoJSON through GDAL, CSV, KML and CASS
// lists written here; each through a temporary file that replaces the target only when
// complete.

#include "surveygdal.h"

#include "common/platform.h"
#include "surveyio.h"

#include "common/numbertext.h"
#include "textio/pointtext.h"
#include "textio/fileerrors.h"
#include "textio/safefile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextCodec>

#include <cpl_string.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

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

Position positionOf(const RowResult &r, const JobOptions &options)
{
    Position p;
    if (!r.ok)
        return p;
    // A plane four-parameter result has a place on its grid only.
    if (!resultsHavePlaces(options)) {
        p.ok = true;
        p.easting = p.writtenEasting = r.point.easting;
        p.northing = r.point.northing;
        return p;
    }
    const bool localGridTransformation = options.transformation && options.transformation->grid.isLocal
                                         && (transformationTraits(*options.transformation) & JoinsDatums);
    if (!options.localGrid && !localGridTransformation && !isChineseZone(r.point.zone))
        return p;
    p.ok = true;
    p.lon = r.point.lon;
    p.lat = r.point.lat;
    p.easting = r.point.easting;
    p.writtenEasting = writtenEasting(r.point);
    p.northing = r.point.northing;
    p.zone = r.point.zone;
    return p;
}

// The height a row is drawn at: the one its transformation gave, or its height cell's.
bool heightOf(const RowResult &r, const SurveyTable &table, int column, int row, double *height)
{
    if (r.point.hasHeight) {
        *height = r.point.height;
        return true;
    }
    return column >= 0 && parseCellNumber(table.columns[column][row], height);
}

// Field names OGR takes: every column named, no name twice.
QStringList fieldNames(const SurveyTable &table, const QStringList &extra)
{
    QStringList names;
    const auto add = [&](QString name) {
        if (name.trimmed().isEmpty())
            name = SurveyTexts::tr("列%1").arg(names.size() + 1);
        QString unique = name;
        for (int n = 2; names.contains(unique, Qt::CaseInsensitive); ++n)
            unique = QStringLiteral("%1_%2").arg(name).arg(n);
        names << unique;
    };
    for (int c = 0; c < table.columnCount(); ++c)
        add(table.headers.value(c));
    for (const QString &name : extra)
        add(name);
    return names;
}

// Whether the results' angles are written as text: 度分秒, or DD.MMSS, which a number
// field would show as a decimal degree.
bool anglesAsText(const SurveyOutput &output)
{
    return output.dms || output.options.angles == AngleForm::DdMmss;
}

// Whether every cell of a column that holds anything is a number.
bool isNumericColumn(const QVector<QString> &column)
{
    bool any = false;
    for (const QString &cell : column) {
        if (cell.trimmed().isEmpty())
            continue;
        double v = 0;
        if (!parseCellNumber(cell, &v))
            return false;
        any = true;
    }
    return any;
}

// The most decimals a column's numbers are written with ("3838611.720": 3), up to 12.
int mostDecimals(const QVector<QString> &column)
{
    int most = 0;
    for (const QString &cell : column) {
        const QString text = cell.trimmed();
        int point = text.lastIndexOf(QLatin1Char('.'));
        if (point < 0)
            point = text.lastIndexOf(QChar(0xFF0E));
        if (point < 0)
            continue;
        int digits = 0;
        while (point + 1 + digits < text.size() && text[point + 1 + digits].isDigit())
            ++digits;
        most = std::max(most, std::min(digits, 12));
    }
    return most;
}

// The whole of a file GDAL can read (a member of a zip, /vsizip/...); false when it cannot.
bool readVsiFile(const QByteArray &name, QByteArray *bytes)
{
    VSILFILE *file = VSIFOpenL(name.constData(), "rb");
    if (!file)
        return false;
    bytes->clear();
    char buffer[1 << 16];
    size_t got;
    while ((got = VSIFReadL(buffer, 1, sizeof buffer, file)) > 0)
        bytes->append(buffer, int(got));
    VSIFCloseL(file);
    return true;
}

// A count="n" attribute of the element that starts at from, set to n.
void setCount(QByteArray *xml, int from, int n)
{
    const int at = xml->indexOf("count=\"", from);
    const int end = at < 0 ? -1 : xml->indexOf('"', at + 7);
    if (at >= 0 && end > at && at < xml->indexOf('>', from))
        xml->replace(at + 7, end - at - 7, QByteArray::number(n));
}

// The spreadsheet column of a cell reference's letters ("B" 1, "AA" 26), from 0.
int columnOfReference(const char *letters, int count)
{
    int column = 0;
    for (int i = 0; i < count; ++i)
        column = column * 26 + (letters[i] - 'A' + 1);
    return column - 1;
}

// Copies a zip member into another zip's, in pieces, each piece of the sheet given its
// cells' styles on the way; false when a read or a write fails.
bool copyMember(const QByteArray &from, const QByteArray &to, const std::function<void(QByteArray *)> &styled)
{
    VSILFILE *in = VSIFOpenL(from.constData(), "rb");
    VSILFILE *out = in ? VSIFOpenL(to.constData(), "wb") : nullptr;
    bool ok = out != nullptr;
    QByteArray piece, carry;
    piece.resize(1 << 20);
    for (;;) {
        const size_t got = ok ? VSIFReadL(piece.data(), 1, size_t(piece.size()), in) : 0;
        QByteArray chunk = carry + piece.left(int(got));
        carry.clear();
        if (styled && got > 0) {
            // Whole tags only: what follows the last '<' waits for the next piece.
            const int last = chunk.lastIndexOf('<');
            if (last >= 0) {
                carry = chunk.mid(last);
                chunk.truncate(last);
            }
        }
        if (styled)
            styled(&chunk);
        if (!chunk.isEmpty() && VSIFWriteL(chunk.constData(), 1, size_t(chunk.size()), out) != size_t(chunk.size()))
            ok = false;
        if (got == 0)
            break;
    }
    if (in)
        VSIFCloseL(in);
    if (out && VSIFCloseL(out) != 0)
        ok = false;
    return ok;
}

// Gives the numbers of the first sheet of the workbook at path the number format of
// their decimals ("0.000" for 3), column by column, as spreadsheets then show them
// (GDAL writes every number in the General format, 3838611.720 showing as 3838611.72).
// The workbook is written anew beside itself, its members copied in pieces, and renamed
// over it; false on failure.
bool applyXlsxNumberFormats(const QString &path, const QVector<int> &decimals)
{
    const QByteArray zip = "/vsizip/" + gdalPath(path);
    QByteArray styles;
    if (!readVsiFile(zip + "/xl/styles.xml", &styles))
        return false;
    // One format and one cell style for each number of decimals used.
    const int numFmts = styles.indexOf("<numFmts"), numFmtsEnd = styles.indexOf("</numFmts>");
    const int cellXfs = styles.indexOf("<cellXfs"), cellXfsEnd = styles.indexOf("</cellXfs>");
    if (numFmts < 0 || numFmtsEnd < 0 || cellXfs < 0 || cellXfsEnd < 0)
        return false;
    const int firstStyle = styles.mid(cellXfs, cellXfsEnd - cellXfs).count("<xf ");
    const int firstFormat = 200;  // past GDAL's own and the built-in ones
    QVector<int> used;
    for (const int d : decimals)
        if (d > 0 && !used.contains(d))
            used << d;
    if (used.isEmpty())
        return true;
    QByteArray formats, xfs;
    for (int k = 0; k < used.size(); ++k) {
        formats += "<numFmt formatCode=\"0." + QByteArray(used[k], '0') + "\" numFmtId=\"" + QByteArray::number(firstFormat + k) + "\"/>\n";
        xfs += "<xf numFmtId=\"" + QByteArray::number(firstFormat + k) + "\" xfId=\"0\" applyNumberFormat=\"1\"/>\n";
    }
    styles.insert(cellXfsEnd, xfs);
    setCount(&styles, cellXfs, firstStyle + used.size());
    const int formatsBefore = styles.mid(numFmts, numFmtsEnd - numFmts).count("<numFmt ");
    styles.insert(numFmtsEnd, formats);
    setCount(&styles, numFmts, formatsBefore + used.size());
    // Each number cell (one without a type) of a column with decimals takes its style.
    const auto styleCells = [&](QByteArray *piece) {
        const QByteArray &sheet = *piece;
        QByteArray out;
        out.reserve(sheet.size() + sheet.size() / 4);
        int from = 0;
        for (int at = sheet.indexOf("<c r=\"", from); at >= 0; at = sheet.indexOf("<c r=\"", from)) {
            const int letters = at + 6;
            int end = letters;
            while (end < sheet.size() && sheet[end] >= 'A' && sheet[end] <= 'Z')
                ++end;
            const int close = sheet.indexOf('"', end);
            if (close < 0)
                break;
            out.append(sheet.constData() + from, close + 1 - from);
            from = close + 1;
            const int column = columnOfReference(sheet.constData() + letters, end - letters);
            if (from < sheet.size() && sheet[from] == '>' && column < decimals.size() && decimals[column] > 0)
                out += " s=\"" + QByteArray::number(firstStyle + used.indexOf(decimals[column])) + "\"";
        }
        out.append(sheet.constData() + from, sheet.size() - from);
        piece->swap(out);
    };
    // Beside it, under a name GDAL's /vsizip/ cannot split (it cuts a path at its first
    // ".zip" or ".xlsx").
    static int workbooks = 0;
    const QString rebuilt = QFileInfo(path).absolutePath()
                            + QStringLiteral("/.gkconvert-%1-%2.zip").arg(QCoreApplication::applicationPid()).arg(++workbooks);
    const QByteArray target = "/vsizip/" + gdalPath(rebuilt);
    char **members = VSIReadDirRecursive(zip.constData());
    // The zip is written while its own handle is open, and finished when that closes.
    VSILFILE *workbook = VSIFOpenL(target.constData(), "wb");
    bool ok = members != nullptr && workbook != nullptr;
    for (int i = 0; ok && members[i]; ++i) {
        const QByteArray name = members[i];
        if (name.endsWith('/'))
            continue;
        if (name == "xl/styles.xml") {
            VSILFILE *file = VSIFOpenL(target + '/' + name, "wb");
            ok = file && VSIFWriteL(styles.constData(), 1, size_t(styles.size()), file) == size_t(styles.size());
            if (file && VSIFCloseL(file) != 0)
                ok = false;
        } else {
            ok = copyMember(zip + '/' + name, target + '/' + name,
                            name == "xl/worksheets/sheet1.xml" ? std::function<void(QByteArray *)>(styleCells) : nullptr);
        }
    }
    CSLDestroy(members);
    if (workbook && VSIFCloseL(workbook) != 0)
        ok = false;
    ok = ok && QFile::remove(path) && QFile::rename(rebuilt, path);
    if (!ok)
        QFile::remove(rebuilt);
    return ok;
}

// The cell in UTF-8, in buffer: most cells are ASCII and need no new string.
const char *utf8(const QString &text, std::string *buffer)
{
    buffer->resize(size_t(text.size()));
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text[i].unicode();
        if (c >= 0x80) {
            *buffer = text.toStdString();
            break;
        }
        (*buffer)[size_t(i)] = char(c);
    }
    return buffer->c_str();
}

class FeatureWriter
{
public:
    FeatureWriter(const SurveyOutput &output, bool typed)
        : output(output), table(*output.table), typed(typed), columns(resultColumns(output.options))
    {
    }

    // Adds the fields of every input column, the results and the note to layer.
    bool addFields(OGRLayer *layer, QString *error)
    {
        const bool inverse = resultsAreAngles(output.options);
        QStringList extra = resultHeaders(output.options, &table);
        const QStringList names = fieldNames(table, extra);
        numeric.clear();
        decimals.clear();
        for (int c = 0; c < names.size(); ++c) {
            OGRFieldType type = OFTString;
            if (c < table.columnCount()) {
                numeric << (typed && isNumericColumn(table.columns[c]));
                type = numeric.last() ? OFTReal : OFTString;
                decimals << (numeric.last() ? mostDecimals(table.columns[c]) : -1);
            } else {
                const ResultColumn r = columns[c - table.columnCount()];
                const bool angleText = inverse && anglesAsText(output) && (r == ResultColumn::First || r == ResultColumn::Second);
                type = r == ResultColumn::Zone ? OFTInteger
                       : r == ResultColumn::Note ? OFTString
                                                 : (typed && !angleText ? OFTReal : OFTString);
                decimals << (type == OFTReal ? resultDecimals(r, output.options) : -1);
            }
            OGRFieldDefn field(names[c].toUtf8().constData(), type);
            if (layer->CreateField(&field) != OGRERR_NONE) {
                *error = QuietGdal::lastMessage();
                return false;
            }
        }
        return true;
    }

    void fill(OGRFeature *feature, int row) const
    {
        const RowResult &r = (*output.results)[size_t(row)];
        for (int c = 0; c < table.columnCount(); ++c) {
            const QString &cell = table.columns[c][row];
            double v = 0;
            if (numeric.value(c) && parseCellNumber(cell, &v))
                feature->SetField(c, v);
            else if (!cell.isEmpty())
                feature->SetField(c, utf8(cell, &buffer));
        }
        const int base = table.columnCount();
        const bool angleText = resultsAreAngles(output.options) && anglesAsText(output);
        for (int i = 0; i < columns.size(); ++i) {
            const ResultColumn column = columns[i];
            if (column == ResultColumn::Note) {
                const QString note = resultCell(r, column, output.options, output.dms);
                if (!note.isEmpty())
                    feature->SetField(base + i, note.toUtf8().constData());
                continue;
            }
            if (!r.ok)
                continue;
            if (column == ResultColumn::Zone) {
                feature->SetField(base + i, r.point.zone.number);
                continue;
            }
            const bool angles = column == ResultColumn::First || column == ResultColumn::Second;
            if (column == ResultColumn::Height && !r.point.hasHeight)
                continue;
            if (typed && !(angles && angleText)) {
                feature->SetField(base + i, resultValue(r, column, output.options));
            } else {
                feature->SetField(base + i, utf8(resultCell(r, column, output.options, output.dms), &buffer));
            }
        }
    }

    // The decimals each field's numbers are written with (-1 for text): the results', and
    // the most an input column's cells write.
    const QVector<int> &fieldDecimals() const { return decimals; }

private:
    const SurveyOutput &output;
    const SurveyTable &table;
    bool typed;
    QVector<bool> numeric;
    QVector<int> decimals;
    const QVector<ResultColumn> columns;  // taken once, not per row
    mutable std::string buffer;
};

SurveyWrite failed(const QString &text)
{
    return SurveyWrite{false, false, text};
}

OGRSpatialReference epsg(int code)
{
    OGRSpatialReference srs;
    srs.importFromEPSG(code);
    // Longitude first, easting first: the order of the coordinates written here.
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

// The local grid as a projected CRS on the datum's geographic one.
OGRSpatialReference localGridCrs(const JobOptions &options)
{
    OGRSpatialReference srs;
    const OGRSpatialReference geographic = epsg(geographicEpsg(resultDatum(options)));
    srs.CopyGeogCSFrom(&geographic);
    srs.SetTM(0, options.local.centralMeridian, options.local.scale, options.local.falseEasting, options.local.falseNorthing);
    srs.SetProjCS("local grid");
    srs.SetLinearUnits(SRS_UL_METER, 1.0);
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

// The font of DXF labels: 宋体, on every Chinese Windows, with every character of GB 2312.
constexpr char dxfLabelFont[] = "SimSun";

// GDAL's DXF header with the drawing's units in metres ($INSUNITS 6, where GDAL's says
// inches) and the Chinese code page ($DWGCODEPAGE ANSI_936), written into folder; empty
// when GDAL's header cannot be found.
// The rectangle a drawing's points cover, m.
struct DrawingExtent {
    bool any = false;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    void add(double x, double y)
    {
        minX = any ? std::min(minX, x) : x;
        minY = any ? std::min(minY, y) : y;
        maxX = any ? std::max(maxX, x) : x;
        maxY = any ? std::max(maxY, y) : y;
        any = true;
    }
    double span() const { return std::max(maxX - minX, maxY - minY); }
};

// The mark of a point, in drawing units, as a share of the drawing's span: a point is
// seen at the scale the whole drawing shows at, and is no smaller than a plotted
// millimetre at 1:500.
constexpr double dxfPointMarkShare = 0.005;
constexpr double dxfSmallestPointMark = 0.5;
// A point as a circle with a cross ($PDMODE 32 + 3), as CAD programs draw survey points.
constexpr char dxfPointMode[] = "    35";
// The labels' height, m, and no less than the point's mark.
constexpr double dxfLabelHeight = 2.0;

double dxfPointMark(const DrawingExtent &extent)
{
    return std::max(dxfSmallestPointMark, extent.span() * dxfPointMarkShare);
}

QString metricDxfHeader(const QTemporaryDir &folder, const DrawingExtent &extent)
{
    const char *found = CPLFindFile("GDAL", "header.dxf");
    QFile original(found ? QString::fromUtf8(found) : QString());
    if (!found || !original.open(QIODevice::ReadOnly))
        return QString();
    QByteArray text = original.readAll();
    // Group codes and values each on their own line, the values as GDAL writes them.
    const auto set = [&](const QByteArray &variable, const QByteArray &code, const QByteArray &value) {
        const int at = text.indexOf("$" + variable + "\n");
        if (at < 0)
            return false;
        const int codeLine = at + variable.size() + 2;
        const int valueLine = text.indexOf('\n', codeLine) + 1;
        const int valueEnd = text.indexOf('\n', valueLine);
        if (text.mid(codeLine, valueLine - codeLine - 1).trimmed() != code || valueEnd < 0)
            return false;
        text.replace(valueLine, valueEnd - valueLine, value);
        return true;
    };
    text.replace("\r\n", "\n");
    if (!set("INSUNITS", "70", "     6") || !set("DWGCODEPAGE", "3", "ANSI_936"))
        return QString();
    // Points drawn as a visible mark, and the limits about them (the variables' X and Y
    // come as two pairs of lines; Y follows X's value).
    const double mark = dxfPointMark(extent);
    if (!set("PDMODE", "70", dxfPointMode) || !set("PDSIZE", "40", QByteArray::fromStdString(decimalsText(mark, 3))))
        return QString();
    if (extent.any) {
        const auto setPoint = [&](const QByteArray &variable, double x, double y) {
            if (!set(variable, "10", QByteArray::fromStdString(decimalsText(x, 3))))
                return false;
            const int at = text.indexOf("$" + variable + "\n");
            const int yCode = text.indexOf("\n 20\n", at);
            const int yEnd = yCode < 0 ? -1 : text.indexOf('\n', yCode + 5);
            if (yCode < 0 || yEnd < 0 || text.indexOf("\n  9\n", at) < yCode)
                return false;
            text.replace(yCode + 5, yEnd - yCode - 5, QByteArray::fromStdString(decimalsText(y, 3)));
            return true;
        };
        const double margin = std::max(mark, extent.span() * 0.05);
        if (!setPoint("LIMMIN", extent.minX - margin, extent.minY - margin)
            || !setPoint("LIMMAX", extent.maxX + margin, extent.maxY + margin))
            return QString();
    }
    const QString path = folder.filePath(QStringLiteral("header.dxf"));
    QFile patched(path);
    if (!patched.open(QIODevice::WriteOnly) || patched.write(text) != text.size())
        return QString();
    return path;
}

// A row's layer in a DXF drawing: its code (编码), or 点 without one, and the kind of its
// note, so that a CAD user can show or hide them by layer; none of the characters a layer
// name may not hold.
QByteArray dxfLayerName(const SurveyTable &table, const RowResult &r, int row)
{
    const int code = table.columnOf(ColumnRole::Code);
    QString name = code >= 0 ? table.columns[code][row].trimmed() : QString();
    if (name.isEmpty())
        name = SurveyTexts::tr("点");
    const QString note = noteText(r.error, r.notes);
    if (!note.isEmpty())
        name += QLatin1Char('_') + note;
    for (QChar &c : name) {
        if (c.unicode() < 0x20 || QStringLiteral("<>/\\\":;?*|=`,").contains(c))
            c = QLatin1Char('_');
    }
    return name.toUtf8();
}

// The font files the labels' text styles name, which CAD programs resolve by file
// (GDAL names the font only in the style's extended data, which most ignore): a TrueType
// font with the Chinese characters, as Chinese drawings name it.
constexpr char dxfFontFile[] = "simsun.ttc";
// The labels' style's name. LibreCAD takes a text's font by its style's name, and its own
// font of this name holds the Chinese characters (most of them: its 2.2 lacks 图); the
// other programs go by the font file.
constexpr char dxfLabelStyle[] = "unicode";

// Gives each of GDAL's AutoTextStyle records its font file (group 3) and an empty big
// font (4), after its flags (71); the tables come before the entities.
void nameDxfFonts(QString *text)
{
    const int entities = text->indexOf(QStringLiteral("\nENTITIES\n"));
    int from = 0;
    for (;;) {
        const int style = text->indexOf(QStringLiteral("\nAutoTextStyle-"), from);
        if (style < 0 || (entities >= 0 && style > entities))
            return;
        const int flags = text->indexOf(QStringLiteral("\n 71\n"), style);
        const int flagsEnd = flags < 0 ? -1 : text->indexOf(QLatin1Char('\n'), flags + 5);
        const int next = text->indexOf(QStringLiteral("\n  0\n"), style);
        if (flags < 0 || flagsEnd < 0 || (next >= 0 && flags > next))
            return;
        const QString font = QStringLiteral("\n 42\n2.0\n  3\n") + QLatin1String(dxfFontFile) + QStringLiteral("\n  4\n");
        text->insert(flagsEnd, font);
        from = flagsEnd + font.size();
    }
}

// The labels' style renamed, in its record and in every text (GDAL makes one style for
// the one font of the labels).
void nameDxfLabelStyle(QString *text)
{
    text->replace(QStringLiteral("\nAutoTextStyle-1\n"), QLatin1Char('\n') + QLatin1String(dxfLabelStyle) + QLatin1Char('\n'));
}

// Characters outside ASCII as a DXF drawing of any code page holds them, \U+xxxx:
// GDAL escapes the labels' texts so but writes layer names in UTF-8, which CAD programs
// would read in the drawing's code page.
bool escapeDxfText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    nameDxfFonts(&text);
    nameDxfLabelStyle(&text);
    QByteArray out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u < 0x80)
            out += char(u);
        else if (c.isSurrogate())
            out += '_';  // beyond the four hex digits of the escape
        else
            out += "\\U+" + QByteArray::number(u, 16).rightJustified(4, '0');
    }
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(out) == out.size() && file.flush();
}

// Writes a table or a GIS file through a GDAL driver into path (a temporary file).
SurveyWrite writeWithGdal(const QString &path, SurveyFormat format, const SurveyOutput &output,
                          const SurveyProgress &progress, int *firstLayerFeatures)
{
    *firstLayerFeatures = 0;
    QuietGdal quiet;
    // KML and CSV are written here, not through GDAL.
    const char *driverName = format == SurveyFormat::Xlsx         ? "XLSX"
                             : format == SurveyFormat::Dxf        ? "DXF"
                             : format == SurveyFormat::GeoPackage ? "GPKG"
                                                                  : "GeoJSON";
    GDALDriver *driver = GetGDALDriverManager()->GetDriverByName(driverName);
    if (!driver)
        return failed(SurveyTexts::tr("GDAL 缺少 %1 驱动").arg(QString::fromLatin1(driverName)));
    // A DXF drawing in metres, in the Chinese code page, from GDAL's own header otherwise.
    QTemporaryDir scratch;
    char **creation = nullptr;
    DrawingExtent extent;
    if (format == SurveyFormat::Dxf) {
        for (const RowResult &r : *output.results) {
            const Position p = positionOf(r, output.options);
            if (p.ok)
                extent.add(p.writtenEasting, p.northing);
        }
        const QString header = metricDxfHeader(scratch, extent);
        if (header.isEmpty())
            return failed(SurveyTexts::tr("找不到 GDAL 的 DXF 文件头（header.dxf）"));
        creation = CSLSetNameValue(creation, "HEADER", gdalPath(header).constData());
    }
    GDALDatasetUniquePtr dataset(driver->Create(gdalPath(path).constData(), 0, 0, 0, GDT_Unknown, creation));
    CSLDestroy(creation);
    if (!dataset)
        return failed(SurveyTexts::tr("无法创建文件（%1）").arg(QuietGdal::lastMessage()));

    const SurveyTable &table = *output.table;
    const std::vector<RowResult> &results = *output.results;
    const int rows = table.rowCount();
    const int nameColumn = table.columnOf(ColumnRole::Name);
    const int heightColumn = table.columnOf(ColumnRole::Height);
    int written = 0;
    const auto step = [&]() { return ++written % progressEvery != 0 || !progress || progress(written, rows); };

    // One layer of features, with geometry in one CRS or none.
    struct LayerPlan {
        QByteArray name;
        int crs;     // EPSG code, 0 for none
        bool grid;   // points in grid coordinates, else longitude and latitude
        int zone;    // rows of this zone only, 0 for all
    };
    std::vector<LayerPlan> plans;
    const Datum datum = resultDatum(output.options);
    if (format == SurveyFormat::Xlsx) {
        plans.push_back({"points", 0, false, 0});
    } else if (format == SurveyFormat::Dxf) {
        plans.push_back({"points", 0, true, 0});
    } else if (format == SurveyFormat::GeoPackage) {
        plans.push_back({"points_lonlat", geographicEpsg(datum), false, 0});
        if (output.options.localGrid)
            plans.push_back({"points_local_grid", -1, true, 0});
        QVector<int> zones;
        for (const RowResult &r : results) {
            if (r.ok && !output.options.localGrid && !zones.contains(r.point.zone.number))
                zones << r.point.zone.number;
        }
        std::sort(zones.begin(), zones.end());
        for (int zone : zones) {
            Zone z;
            chineseZoneOfNumber(zone, &z);
            plans.push_back({"points_zone_" + QByteArray::number(zone), zoneEpsg(datum, z), true, zone});
        }
    } else {
        plans.push_back({"points", 4326, false, 0});
    }

    const bool typed = format != SurveyFormat::Dxf;
    QVector<int> firstDecimals;
    for (const LayerPlan &plan : plans) {
        OGRSpatialReference srs = plan.crs > 0 ? epsg(plan.crs) : plan.crs < 0 ? localGridCrs(output.options) : OGRSpatialReference();
        char **layerOptions = nullptr;
        // Numbers as a spreadsheet shows them (40539188.965, not 40539188.965000004); the
        // results keep their decimals within 15 digits.
        if (format == SurveyFormat::GeoJson)
            layerOptions = CSLSetNameValue(layerOptions, "SIGNIFICANT_FIGURES", "15");
        const OGRwkbGeometryType geometry = format == SurveyFormat::Xlsx ? wkbNone
                                            : format == SurveyFormat::Dxf ? wkbPoint25D : wkbPoint;
        OGRLayer *layer = dataset->CreateLayer(plan.name.constData(), plan.crs != 0 ? &srs : nullptr, geometry, layerOptions);
        CSLDestroy(layerOptions);
        if (!layer)
            return failed(SurveyTexts::tr("无法创建图层（%1）").arg(QuietGdal::lastMessage()));
        FeatureWriter fields(output, typed);
        QString error;
        if (format != SurveyFormat::Dxf && !fields.addFields(layer, &error))
            return failed(SurveyTexts::tr("无法创建字段（%1）").arg(error));
        if (&plan == &plans.front())
            firstDecimals = fields.fieldDecimals();

        // One feature, filled anew for every row.
        OGRFeature feature(layer->GetLayerDefn());
        for (int row = 0; row < rows; ++row) {
            const RowResult &r = results.empty() ? RowResult() : results[size_t(row)];
            if (plan.zone && (!r.ok || r.point.zone.number != plan.zone))
                continue;
            const Position p = geometry != wkbNone ? positionOf(r, output.options) : Position();
            if (geometry != wkbNone && !p.ok)
                continue;  // a row that gave no point has no place on a map
            for (int f = 0; f < feature.GetFieldCount(); ++f)
                feature.UnsetField(f);
            feature.SetFID(OGRNullFID);
            if (format != SurveyFormat::Dxf)
                fields.fill(&feature, row);
            else
                feature.SetField("Layer", dxfLayerName(table, r, row).constData());
            if (geometry != wkbNone) {
                double height = 0;
                const bool hasHeight = heightOf(r, table, heightColumn, row, &height);
                // A drawing keeps the table's eastings, zone or none; a GIS layer its CRS's.
                const double easting = format == SurveyFormat::Dxf ? p.writtenEasting : p.easting;
                OGRPoint point = plan.grid ? OGRPoint(easting, p.northing) : OGRPoint(p.lon, p.lat);
                if (format == SurveyFormat::Dxf)
                    point.setZ(hasHeight ? height : 0.0);
                feature.SetGeometry(&point);
            }
            if (layer->CreateFeature(&feature) != OGRERR_NONE)
                return failed(SurveyTexts::tr("写入失败（%1）").arg(QuietGdal::lastMessage()));
            if (&plan == &plans.front())
                ++*firstLayerFeatures;
            if (format == SurveyFormat::Dxf && nameColumn >= 0 && !table.columns[nameColumn][row].isEmpty()) {
                // The name as a label beside its point.
                QString name = table.columns[nameColumn][row];
                name.replace(QLatin1Char('"'), QStringLiteral("\\\""));
                OGRFeature label(layer->GetLayerDefn());
                double height = 0;
                // Right of its point's mark, halfway up, as CASS draws them.
                OGRPoint at(p.writtenEasting + dxfPointMark(extent), p.northing,
                            heightOf(r, table, heightColumn, row, &height) ? height : 0.0);
                label.SetGeometry(&at);
                label.SetField("Layer", dxfLayerName(table, r, row).constData());
                // A TrueType font that has the Chinese characters of the names.
                label.SetStyleString(QStringLiteral("LABEL(f:\"%1\",t:\"%2\",s:%3g,p:4)")
                                         .arg(QLatin1String(dxfLabelFont), name,
                                              QString::fromStdString(decimalsText(std::max(dxfLabelHeight, dxfPointMark(extent)), 3)))
                                         .toUtf8()
                                         .constData());
                if (layer->CreateFeature(&label) != OGRERR_NONE)
                    return failed(SurveyTexts::tr("写入失败（%1）").arg(QuietGdal::lastMessage()));
            }
            if (!step())
                return SurveyWrite{false, true, QString()};
        }
    }
    // Closing writes what the driver held back.
    CPLErrorReset();
    GDALClose(GDALDataset::ToHandle(dataset.release()));
    if (CPLGetLastErrorType() >= CE_Failure)
        return failed(SurveyTexts::tr("写入失败（%1）").arg(QuietGdal::lastMessage()));
    if (format == SurveyFormat::Dxf && !escapeDxfText(path))
        return failed(SurveyTexts::tr("写入失败（%1）").arg(fileErrorText(errno)));
    if (format == SurveyFormat::Xlsx && !applyXlsxNumberFormats(path, firstDecimals))
        return failed(SurveyTexts::tr("写入失败（%1）").arg(QuietGdal::lastMessage()));
    return SurveyWrite{true, false, QString()};
}

// Whether the file system that holds path lacks the room a write of about bytes
// needs: what a write failure that GDAL did not explain most often is. Asked by
// reserving that much beside path, and giving it back.
bool folderIsFull(const QString &path, qint64 bytes)
{
    return platform::lacksRoom(platformPath(QFileInfo(path).absolutePath()),
                               std::max<qint64>(bytes, minimumFreeBytes));
}

// About the size of a file holding the table, bytes: a generous guess.
qint64 expectedBytes(const SurveyTable &table)
{
    return qint64(table.rowCount()) * (table.columnCount() + 4) * 24;
}

// Drivers whose writes can fail without a word (XLSX and GeoJSON write on close, and
// GDAL 3.6 cannot report a failed close): the file is read back and its points counted
// before it may replace anything. Empty when the file is whole.
QString checkReadBack(const QString &path, SurveyFormat format, int features)
{
    if (format != SurveyFormat::Xlsx && format != SurveyFormat::GeoJson)
        return QString();
    QuietGdal quiet;
    const char *drivers[] = {format == SurveyFormat::Xlsx ? "XLSX" : "GeoJSON", nullptr};
    ConfigOption headers{"OGR_XLSX_HEADERS", "FORCE"};
    GDALDatasetUniquePtr back(
        GDALDataset::Open(gdalPath(path).constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers));
    OGRLayer *layer = back ? back->GetLayer(0) : nullptr;
    if (!layer || layer->GetFeatureCount(TRUE) != features)
        return SurveyTexts::tr("写入的文件不完整，未保存（%1）").arg(QuietGdal::lastMessage());
    return QString();
}

// XML text with the five characters XML reserves escaped.
QString xmlEscaped(QString text)
{
    text.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    text.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    text.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    text.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    text.replace(QLatin1Char('\''), QStringLiteral("&apos;"));
    return text;
}

// KML written here, row by row in linear time (libkml's writer slows with every
// placemark), as OGR's own KML writer lays it out: a schema of the columns, one
// placemark a point with its name, its note and every cell, and the height as altitude.
SurveyWrite writeKml(const QString &path, const SurveyOutput &output, const SurveyProgress &progress)
{
    const SurveyTable &table = *output.table;
    const std::vector<RowResult> &results = *output.results;
    const int nameColumn = table.columnOf(ColumnRole::Name);
    const int heightColumn = table.columnOf(ColumnRole::Height);
    const QStringList names = fieldNames(table, resultHeaders(output.options, &table));
    const QVector<ResultColumn> columns = resultColumns(output.options);
    SafeFileWriter file;
    if (!file.open(path))
        return failed(file.error());
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document id=\"root_doc\">\n"
                                  "<Schema name=\"points\" id=\"points\">\n");
    for (const QString &name : names)
        text += QStringLiteral("\t<SimpleField name=\"%1\" type=\"string\"></SimpleField>\n").arg(xmlEscaped(name));
    text += QStringLiteral("</Schema>\n<Folder><name>points</name>\n");
    const auto flush = [&] {
        const bool ok = file.write(text.toUtf8());
        text.clear();
        return ok;
    };
    for (int row = 0; row < table.rowCount(); ++row) {
        const RowResult &r = results.empty() ? RowResult() : results[size_t(row)];
        const Position p = positionOf(r, output.options);
        if (!p.ok)
            continue;  // a row that gave no point has no place on a map
        text += QStringLiteral("  <Placemark>\n");
        if (nameColumn >= 0)
            text += QStringLiteral("\t<name>%1</name>\n").arg(xmlEscaped(table.columns[nameColumn][row]));
        const QString note = resultCell(r, ResultColumn::Note, output.options, output.dms);
        if (!note.isEmpty())
            text += QStringLiteral("\t<description>%1</description>\n").arg(xmlEscaped(note));
        text += QStringLiteral("\t<ExtendedData><SchemaData schemaUrl=\"#points\">\n");
        for (int c = 0; c < names.size(); ++c) {
            const QString value = c < table.columnCount()
                                      ? table.columns[c][row]
                                      : resultCell(r, columns[c - table.columnCount()], output.options, output.dms);
            if (!value.isEmpty())
                text += QStringLiteral("\t\t<SimpleData name=\"%1\">%2</SimpleData>\n").arg(xmlEscaped(names[c]), xmlEscaped(value));
        }
        text += QStringLiteral("\t</SchemaData></ExtendedData>\n");
        double height = 0;
        const bool hasHeight = heightOf(r, table, heightColumn, row, &height);
        text += QStringLiteral("\t<Point>%1<coordinates>%2,%3%4</coordinates></Point>\n  </Placemark>\n")
                    .arg(hasHeight ? QStringLiteral("<altitudeMode>absolute</altitudeMode>") : QString(),
                         QString::fromStdString(decimalsText(p.lon, 9)), QString::fromStdString(decimalsText(p.lat, 9)),
                         hasHeight ? QLatin1Char(',') + QString::fromStdString(shortestDecimal(height)) : QString());
        if ((row + 1) % progressEvery == 0) {
            if (!flush())
                return failed(file.error());
            if (progress && !progress(row + 1, table.rowCount()))
                return SurveyWrite{false, true, QString()};
        }
    }
    text += QStringLiteral("</Folder>\n</Document></kml>\n");
    if (!flush() || !file.commit())
        return failed(file.error());
    return SurveyWrite{true, false, QString()};
}

// A CSV field as GDAL's CSV driver writes it with STRING_QUOTING=IF_NEEDED: quoted,
// quotes doubled, when it holds a quote, a separator GDAL's reader would split at, or a
// line break.
void appendCsvField(QByteArray *line, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    if (std::strcspn(bytes.constData(), "\",;\t\n\r") == size_t(bytes.size())) {
        *line += bytes;
        return;
    }
    *line += '"';
    for (const char c : bytes) {
        if (c == '"')
            *line += '"';
        *line += c;
    }
    *line += '"';
}

// CSV written here, byte for byte as GDAL's driver wrote it before (UTF-8 with a BOM,
// the system's line end as GDAL's default: LF, CR LF on Windows; fields quoted only
// when needed), in a sixth of its time on a million rows.
SurveyWrite writeCsv(const QString &path, const SurveyOutput &output, const SurveyProgress &progress)
{
    const SurveyTable &table = *output.table;
    const std::vector<RowResult> &results = *output.results;
    const QVector<ResultColumn> columns = resultColumns(output.options);
    SafeFileWriter file;
    if (!file.open(path))
        return failed(file.error());
    QByteArray text = "\xEF\xBB\xBF";
    const QStringList names = fieldNames(table, resultHeaders(output.options, &table));
    for (int c = 0; c < names.size(); ++c) {
        if (c)
            text += ',';
        appendCsvField(&text, names[c]);
    }
    const char *const lineEnd = platform::lineEnd();
    text += lineEnd;
    const RowResult none;
    for (int row = 0; row < table.rowCount(); ++row) {
        const RowResult &r = results.empty() ? none : results[size_t(row)];
        for (int c = 0; c < table.columnCount(); ++c) {
            if (c)
                text += ',';
            appendCsvField(&text, table.columns[c][row]);
        }
        for (int i = 0; i < columns.size(); ++i) {
            if (table.columnCount() + i)
                text += ',';
            appendCsvField(&text, resultCell(r, columns[i], output.options, output.dms));
        }
        text += lineEnd;
        if ((row + 1) % progressEvery == 0) {
            if (!file.write(text))
                return failed(file.error());
            text.clear();
            if (progress && !progress(row + 1, table.rowCount()))
                return SurveyWrite{false, true, QString()};
        }
    }
    if (!file.write(text) || !file.commit())
        return failed(file.error());
    return SurveyWrite{true, false, QString()};
}

// CASS lists are written as Chinese Windows programs read them: GB18030 text, CR LF.
SurveyWrite writeCass(const QString &path, const SurveyOutput &output, const SurveyProgress &progress)
{
    const SurveyTable &table = *output.table;
    const int name = table.columnOf(ColumnRole::Name);
    const int code = table.columnOf(ColumnRole::Code);
    const int height = table.columnOf(ColumnRole::Height);
    QTextCodec *gb = QTextCodec::codecForName("GB18030");
    SafeFileWriter file;
    if (!file.open(path))
        return failed(file.error());
    QString text;
    for (int row = 0; row < table.rowCount(); ++row) {
        const Position p = positionOf((*output.results)[size_t(row)], output.options);
        if (!p.ok)
            continue;
        char y[fixedMaxLength], x[fixedMaxLength];
        const QString cell = [&](int column) { return column >= 0 ? table.columns[column][row] : QString(); }(name);
        QString line = cell;
        line.remove(QLatin1Char(','));
        line += QLatin1Char(',') + (code >= 0 ? QString(table.columns[code][row]).remove(QLatin1Char(',')) : QString());
        line += QLatin1Char(',') + QString::fromLatin1(y, int(writeDecimals(y, p.writtenEasting, 3) - y));
        line += QLatin1Char(',') + QString::fromLatin1(x, int(writeDecimals(x, p.northing, 3) - x));
        double h = 0;
        line += QLatin1Char(',');
        const RowResult &r = (*output.results)[size_t(row)];
        if (r.point.hasHeight)
            line += QString::fromStdString(decimalsText(r.point.height, 3));
        else if (height >= 0 && parseCellNumber(table.columns[height][row], &h))
            line += table.columns[height][row].trimmed();
        text += line + QStringLiteral("\r\n");
        if ((row + 1) % progressEvery == 0) {
            if (!file.write(gb->fromUnicode(text)))
                return failed(file.error());
            text.clear();
            if (progress && !progress(row + 1, table.rowCount()))
                return SurveyWrite{false, true, QString()};
        }
    }
    if (!file.write(gb->fromUnicode(text)) || !file.commit())
        return failed(file.error());
    return SurveyWrite{true, false, QString()};
}

}  // namespace

qint64 dxfBytesAtMost(const SurveyOutput &output)
{
    // GDAL's header and trailer, with the tables of layers and styles; then per row a
    // point and a label of some 600 bytes each, and their text: the name once and the
    // layer's twice in the entities and once in the layer table, at most 7 bytes a
    // character once escaped.
    constexpr qint64 frame = 256 * 1024, perRow = 2048, perCharacter = 8;
    const char *header = CPLFindFile("GDAL", "header.dxf");
    qint64 bytes = frame + (header ? QFileInfo(QString::fromUtf8(header)).size() : 0);
    const SurveyTable &table = *output.table;
    const int nameColumn = table.columnOf(ColumnRole::Name);
    for (int row = 0; row < table.rowCount(); ++row) {
        const qint64 name = nameColumn >= 0 ? table.columns[nameColumn][row].size() : 0;
        const qint64 layer = row < int(output.results->size())
                                 ? QString::fromUtf8(dxfLayerName(table, (*output.results)[std::size_t(row)], row)).size()
                                 : 0;
        bytes += perRow + perCharacter * (name + 3 * layer);
    }
    return bytes;
}

SurveyWrite writeSurveyFile(const QString &path, SurveyFormat format, const SurveyOutput &output,
                            const SurveyProgress &progress)
{
    if (format == SurveyFormat::Cass)
        return writeCass(path, output, progress);
    if (format == SurveyFormat::Kml)
        return writeKml(path, output, progress);
    if (format == SurveyFormat::Csv)
        return writeCsv(path, output, progress);
    ReplacementFile target;
    if (!target.prepare(path))
        return failed(target.error());
    // GDAL's DXF writer crashes on a full disk: it never meets one.
    if (format == SurveyFormat::Dxf && folderIsFull(target.path(), dxfBytesAtMost(output)))
        return failed(SurveyTexts::tr("磁盘空间不足"));
    int features = 0;
    SurveyWrite written = writeWithGdal(target.path(), format, output, progress, &features);
    if (written.ok) {
        const QString incomplete = checkReadBack(target.path(), format, features);
        if (!incomplete.isEmpty())
            written = failed(incomplete);
    }
    if (!written.ok) {
        if (!written.cancelled && folderIsFull(target.path(), expectedBytes(*output.table)))
            written.error = SurveyTexts::tr("磁盘空间不足");
        return written;
    }
    if (!target.commit())
        return failed(target.error());
    return written;
}
