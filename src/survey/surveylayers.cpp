// The formats GDAL writes as layers of features: XLSX, GeoPackage, GeoJSON and
// Shapefile here, DXF in surveydxf.cpp; and the one writer of layers they share.

#include "surveylayers.h"

#include "common/numbertext.h"
#include "textio/safefile.h"
#include "textio/systemcodec.h"

#include <QFile>
#include <QTextCodec>

#include <cpl_string.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace {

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
    // The width of a number field of fixed decimals: a zoned easting with 9 decimals and
    // its sign, and room.
    static constexpr int fixedWidth = 24;

    FeatureWriter(const SurveyOutput &output, const LayerFormat &format)
        : output(output), table(*output.table), format(format), columns(resultColumns(output.options))
    {
        // The input's numbers, read once for every layer and row.
        values.resize(std::size_t(table.columnCount()));
        for (int c = 0; c < table.columnCount(); ++c)
            numeric << numericColumn(table.columns[c], &values[std::size_t(c)]);
    }

    // Adds the fields of every input column, the results and the note to layer.
    bool addFields(OGRLayer *layer, QString *error)
    {
        const bool inverse = resultsAreAngles(output.options);
        QStringList extra = resultHeaders(output.options);
        const QStringList given = fieldNames(table, extra);
        QStringList names;
        for (const QString &name : given)
            names << format.fieldName(name, names);
        decimals.clear();
        for (int c = 0; c < names.size(); ++c) {
            OGRFieldType type = OFTString;
            if (c < table.columnCount()) {
                type = numeric[c] ? OFTReal : OFTString;
                decimals << (numeric[c] ? mostDecimals(table.columns[c]) : -1);
            } else {
                const ResultColumn r = columns[c - table.columnCount()];
                const bool angleText = inverse && anglesAsText(output) && (r == ResultColumn::First || r == ResultColumn::Second);
                type = r == ResultColumn::Zone ? OFTInteger
                       : r == ResultColumn::Note ? OFTString
                                                 : (!angleText ? OFTReal : OFTString);
                decimals << (type == OFTReal ? resultDecimals(r, output.options) : -1);
            }
            OGRFieldDefn field(names[c].toUtf8().constData(), type);
            if (type == OFTReal && format.fixedDecimals()) {
                field.SetWidth(fixedWidth);
                field.SetPrecision(std::max(0, decimals.last()));
            }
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
            if (numeric[c]) {
                const double v = values[std::size_t(c)][std::size_t(row)];
                if (!std::isnan(v))
                    feature->SetField(c, v);
            } else if (!cell.isEmpty()) {
                feature->SetField(c, utf8(cell, &buffer));
            }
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
            if (!(angles && angleText)) {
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
    const LayerFormat &format;
    QVector<bool> numeric;
    std::vector<std::vector<double>> values;
    QVector<int> decimals;
    const QVector<ResultColumn> columns;  // taken once, not per row
    mutable std::string buffer;
};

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

}  // namespace

OGRSpatialReference epsg(int code)
{
    OGRSpatialReference srs;
    srs.importFromEPSG(code);
    // Longitude first, easting first: the order of the coordinates written here.
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

namespace {

// The features of every layer the format plans, into path.
SurveyWrite writeInto(const QString &path, const LayerFormat &format, const SurveyOutput &output,
                      const SurveyProgress &progress, int *firstLayerFeatures)
{
    *firstLayerFeatures = 0;
    QuietGdal quiet;
    GDALDriver *driver = GetGDALDriverManager()->GetDriverByName(format.driver());
    if (!driver)
        return failed(SurveyTexts::tr("GDAL 缺少 %1 驱动").arg(QString::fromLatin1(format.driver())));
    QTemporaryDir scratch;
    char **creation = nullptr;
    QString problem;
    if (!format.creationOptions(output, scratch, &creation, &problem))
        return failed(problem);
    GDALDatasetUniquePtr dataset(driver->Create(gdalPath(path).constData(), 0, 0, 0, GDT_Unknown, creation));
    CSLDestroy(creation);
    if (!dataset)
        return failed(SurveyTexts::tr("无法创建文件（%1）").arg(QuietGdal::lastMessage()));

    const SurveyTable &table = *output.table;
    const std::vector<RowResult> &results = *output.results;
    const int rows = table.rowCount();
    int written = 0;
    const auto step = [&]() { return ++written % progressEvery != 0 || !progress || progress(written, rows); };
    const OGRwkbGeometryType geometry = format.geometry();
    const std::vector<LayerPlan> plans = format.plans(output);
    FeatureWriter fields(output, format);
    QVector<int> firstDecimals;
    for (const LayerPlan &plan : plans) {
        OGRSpatialReference srs = plan.crs > 0 ? epsg(plan.crs) : plan.crs < 0 ? localGridCrs(output.options) : OGRSpatialReference();
        char **layerOptions = format.layerOptions();
        OGRLayer *layer = dataset->CreateLayer(plan.name.constData(), plan.crs != 0 ? &srs : nullptr, geometry, layerOptions);
        CSLDestroy(layerOptions);
        if (!layer)
            return failed(SurveyTexts::tr("无法创建图层（%1）").arg(QuietGdal::lastMessage()));
        if (format.fields() && !fields.addFields(layer, &problem))
            return failed(SurveyTexts::tr("无法创建字段（%1）").arg(problem));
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
            if (format.fields())
                fields.fill(&feature, row);
            format.fill(&feature, output, row);
            if (geometry != wkbNone) {
                double height = 0;
                const bool hasHeight = heightOf(r, &height);
                // A drawing keeps the table's eastings, zone or none; a GIS layer its CRS's.
                const double easting = geometry == wkbPoint25D ? p.writtenEasting : p.easting;
                OGRPoint point = plan.grid ? OGRPoint(easting, p.northing) : OGRPoint(p.lon, p.lat);
                if (geometry == wkbPoint25D)
                    point.setZ(hasHeight ? height : 0.0);
                feature.SetGeometry(&point);
            }
            if (layer->CreateFeature(&feature) != OGRERR_NONE)
                return failed(SurveyTexts::tr("写入失败（%1）").arg(QuietGdal::lastMessage()));
            if (&plan == &plans.front())
                ++*firstLayerFeatures;
            if (!format.more(layer, output, row, p, &problem))
                return failed(SurveyTexts::tr("写入失败（%1）").arg(problem));
            if (!step())
                return SurveyWrite{false, true, QString()};
        }
    }
    // Closing writes what the driver held back.
    CPLErrorReset();
    GDALClose(GDALDataset::ToHandle(dataset.release()));
    if (CPLGetLastErrorType() >= CE_Failure)
        return failed(SurveyTexts::tr("写入失败（%1）").arg(QuietGdal::lastMessage()));
    if (!format.finish(path, firstDecimals, &problem))
        return failed(SurveyTexts::tr("写入失败（%1）").arg(problem));
    return SurveyWrite{true, false, QString()};
}

// The file read back, its first layer's points counted: empty when it is whole.
QString readBack(const QString &path, const LayerFormat &format, int features)
{
    QuietGdal quiet;
    const char *drivers[] = {format.driver(), nullptr};
    ConfigOption headers{"OGR_XLSX_HEADERS", "FORCE"};
    GDALDatasetUniquePtr back(GDALDataset::Open(gdalPath(path).constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers));
    OGRLayer *layer = back ? back->GetLayer(0) : nullptr;
    if (!layer || layer->GetFeatureCount(TRUE) != features)
        return SurveyTexts::tr("写入的文件不完整，未保存（%1）").arg(QuietGdal::lastMessage());
    return QString();
}

// A path with another suffix: "x.part.shp" to "x.part.dbf".
QString withSuffix(const QString &path, const QString &suffix)
{
    return path.left(path.lastIndexOf(QLatin1Char('.'))) + suffix;
}

}  // namespace

SurveyWrite writeLayers(const QString &path, const LayerFormat &format, const SurveyOutput &output,
                        const SurveyProgress &progress)
{
    ReplacementFile target;
    if (!target.prepare(path))
        return failed(target.error());
    // The files beside it, each replaced as the main one is.
    std::vector<std::unique_ptr<ReplacementFile>> siblings;
    for (const QString &suffix : format.siblings()) {
        siblings.push_back(std::make_unique<ReplacementFile>());
        if (!siblings.back()->prepare(withSuffix(path, suffix)))
            return failed(siblings.back()->error());
    }
    const auto dropSiblings = [&] {
        for (const QString &suffix : format.siblings())
            QFile::remove(withSuffix(target.path(), suffix));
    };
    // GDAL's DXF writer crashes on a full disk: it never meets one.
    if (const qint64 bytes = format.bytesAtMost(output); bytes > 0 && folderIsFull(target.path(), bytes))
        return failed(SurveyTexts::tr("磁盘空间不足"));
    int features = 0;
    SurveyWrite written = writeInto(target.path(), format, output, progress, &features);
    if (written.ok && format.readBack()) {
        const QString incomplete = readBack(target.path(), format, features);
        if (!incomplete.isEmpty())
            written = failed(incomplete);
    }
    if (!written.ok) {
        dropSiblings();
        if (!written.cancelled && folderIsFull(target.path(), expectedBytes(*output.table)))
            written.error = SurveyTexts::tr("磁盘空间不足");
        return written;
    }
    // Every file is whole before any replaces its earlier one.
    for (std::size_t k = 0; k < siblings.size(); ++k) {
        const QString made = withSuffix(target.path(), format.siblings()[int(k)]);
        if (!QFile::exists(made) || !QFile::rename(made, siblings[k]->path())) {
            dropSiblings();
            return failed(SurveyTexts::tr("写入失败（%1）").arg(withSuffix(QFileInfo(path).fileName(), format.siblings()[int(k)])));
        }
    }
    for (const auto &sibling : siblings) {
        if (!sibling->commit())
            return failed(sibling->error());
    }
    if (!target.commit())
        return failed(target.error());
    return written;
}

namespace {

// A workbook: one sheet of the table, its numbers as numbers with their decimals' format.
class XlsxFormat final : public LayerFormat
{
public:
    const char *driver() const override { return "XLSX"; }
    std::vector<LayerPlan> plans(const SurveyOutput &) const override { return {{"points", 0, false, 0}}; }
    OGRwkbGeometryType geometry() const override { return wkbNone; }
    bool finish(const QString &path, const QVector<int> &decimals, QString *problem) const override
    {
        if (applyXlsxNumberFormats(path, decimals))
            return true;
        *problem = QuietGdal::lastMessage();
        return false;
    }
    bool readBack() const override { return true; }
};

// A layer in the datum's geographic CRS, and one in each zone's projected CRS (or the
// local grid's).
class GeoPackageFormat final : public LayerFormat
{
public:
    const char *driver() const override { return "GPKG"; }
    std::vector<LayerPlan> plans(const SurveyOutput &output) const override
    {
        const Datum datum = resultDatum(output.options);
        std::vector<LayerPlan> plans{{"points_lonlat", geographicEpsg(datum), false, 0}};
        if (output.options.localGrid)
            plans.push_back({"points_local_grid", -1, true, 0});
        QVector<int> zones;
        for (const RowResult &r : *output.results) {
            if (r.ok && !output.options.localGrid && !zones.contains(r.point.zone.number))
                zones << r.point.zone.number;
        }
        std::sort(zones.begin(), zones.end());
        for (int zone : zones) {
            Zone z;
            chineseZoneOfNumber(zone, &z);
            plans.push_back({"points_zone_" + QByteArray::number(zone), zoneEpsg(datum, z), true, zone});
        }
        return plans;
    }
};

// WGS84 longitude and latitude, by definition.
class GeoJsonFormat final : public LayerFormat
{
public:
    const char *driver() const override { return "GeoJSON"; }
    std::vector<LayerPlan> plans(const SurveyOutput &) const override { return {{"points", 4326, false, 0}}; }
    // Numbers as a spreadsheet shows them (40539188.965, not 40539188.965000004); the
    // results keep their decimals within 15 digits.
    char **layerOptions() const override { return CSLSetNameValue(nullptr, "SIGNIFICANT_FIGURES", "15"); }
    bool readBack() const override { return true; }
};

// A Shapefile's attributes in an encoding named in its .cpg: UTF-8, or the system's code
// page for the programs that read no other (GBK on a Chinese Windows).
class ShapefileFormat final : public LayerFormat
{
public:
    explicit ShapefileFormat(bool codePage)
        : codec(codePage ? systemCodec() : QTextCodec::codecForName("UTF-8"))
    {
    }
    const char *driver() const override { return "ESRI Shapefile"; }
    // One layer, one CRS: the points' zone when they lie in one, the local grid, or the
    // datum's longitude and latitude.
    std::vector<LayerPlan> plans(const SurveyOutput &output) const override
    {
        const Datum datum = resultDatum(output.options);
        if (output.options.localGrid)
            return {{"points", -1, true, 0}};
        int zone = 0;
        for (const RowResult &r : *output.results) {
            if (!r.ok || zone < 0)
                continue;
            zone = zone == 0 || zone == r.point.zone.number ? r.point.zone.number : -1;
        }
        Zone z;
        if (zone > 0 && chineseZoneOfNumber(zone, &z))
            return {{"points", zoneEpsg(datum, z), true, 0}};
        return {{"points", geographicEpsg(datum), false, 0}};
    }
    char **layerOptions() const override { return CSLSetNameValue(nullptr, "ENCODING", encoding().constData()); }
    bool fixedDecimals() const override { return true; }
    // Cut on a character's boundary to the 10 bytes a dBASE field name holds in the
    // attributes' encoding, made unique with a number where the cut names clash.
    QString fieldName(const QString &name, const QStringList &names) const override
    {
        const auto cut = [&](const QString &text, int bytes) {
            QString kept;
            for (int i = 0; i < text.size(); ++i) {
                const int width = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
                const QString next = kept + text.mid(i, width);
                if (codec->fromUnicode(next).size() > bytes)
                    break;
                kept = next;
                i += width - 1;
            }
            return kept;
        };
        const auto taken = [&](const QString &n) { return n.isEmpty() || names.contains(n, Qt::CaseInsensitive); };
        QString shortened = cut(name, maxFieldBytes);
        for (int n = 1; taken(shortened); ++n) {
            const QString number = QLatin1Char('_') + QString::number(n);
            shortened = cut(name, maxFieldBytes - int(number.size())) + number;
        }
        return shortened;
    }
    QStringList siblings() const override
    {
        return {QStringLiteral(".shx"), QStringLiteral(".dbf"), QStringLiteral(".prj"), QStringLiteral(".cpg")};
    }
    // The .cpg names a code page by its number, as the programs that read one expect.
    bool finish(const QString &path, const QVector<int> &, QString *problem) const override
    {
        if (encoding() == "UTF-8")
            return true;
        QFile cpg(path.left(path.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".cpg"));
        const QByteArray page = codePage();
        if (cpg.open(QIODevice::WriteOnly | QIODevice::Truncate) && cpg.write(page) == page.size())
            return true;
        *problem = cpg.errorString();
        return false;
    }

private:
    static constexpr int maxFieldBytes = 10;
    QByteArray encoding() const { return codec->mibEnum() == 106 ? QByteArray("UTF-8") : codec->name(); }
    QByteArray codePage() const
    {
        const QByteArray name = codec->name().toUpper();
        if (name == "GBK" || name == "GB18030" || name == "CP936" || name == "WINDOWS-936")
            return "936";
        if (name.startsWith("CP"))
            return name.mid(2);
        if (name.startsWith("WINDOWS-"))
            return name.mid(8);
        return name;
    }
    QTextCodec *codec;
};

}  // namespace

SurveyWrite writeXlsx(const QString &path, const SurveyOutput &output, const SurveyProgress &progress)
{
    return writeLayers(path, XlsxFormat(), output, progress);
}

SurveyWrite writeGeoPackage(const QString &path, const SurveyOutput &output, const SurveyProgress &progress)
{
    return writeLayers(path, GeoPackageFormat(), output, progress);
}

SurveyWrite writeGeoJson(const QString &path, const SurveyOutput &output, const SurveyProgress &progress)
{
    return writeLayers(path, GeoJsonFormat(), output, progress);
}

SurveyWrite writeShapefile(const QString &path, const SurveyOutput &output, const SurveyProgress &progress)
{
    return writeLayers(path, ShapefileFormat(false), output, progress);
}

SurveyWrite writeShapefileInCodePage(const QString &path, const SurveyOutput &output, const SurveyProgress &progress)
{
    return writeLayers(path, ShapefileFormat(true), output, progress);
}
