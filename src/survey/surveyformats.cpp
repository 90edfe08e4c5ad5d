// The registry of the formats a survey table is saved in.

#include "surveywriting.h"

#include <QFileInfo>
#include <QStringList>

#include <iterator>

// Each row ties a format to its suffix, dialog filter, placement rules and writer, and the
// functions below work by scanning these rows. A save dialog's answer passes through saveTarget,
// which yields a path and a row index; formatFit then tells whether the results suit the row's
// format, and writeSurveyFile calls the row's writer. Row order matters: the first row is
// formatInfo's fallback, and a suffix shared by two rows finds the earlier one.
const SurveyFormatInfo surveyFormats[9] = {
    // format, suffix, the save dialog's name, places its points, WGS84, writer
    {SurveyFormat::Csv, "csv", QT_TRANSLATE_NOOP("MainWindow", "CSV 表格（UTF-8）(*.csv)"), false, false, writeCsv},
    {SurveyFormat::Xlsx, "xlsx", QT_TRANSLATE_NOOP("MainWindow", "Excel 工作簿 (*.xlsx)"), false, false, writeXlsx},
    {SurveyFormat::Cass, "dat", QT_TRANSLATE_NOOP("MainWindow", "CASS 坐标文件 (*.dat)"), false, false, writeCass},
    {SurveyFormat::Dxf, "dxf", QT_TRANSLATE_NOOP("MainWindow", "DXF 图形 (*.dxf)"), false, false, writeDxf},
    {SurveyFormat::GeoPackage, "gpkg", QT_TRANSLATE_NOOP("MainWindow", "GeoPackage (*.gpkg)"), true, false, writeGeoPackage},
    {SurveyFormat::Kml, "kml", QT_TRANSLATE_NOOP("MainWindow", "KML（WGS84）(*.kml)"), true, true, writeKml},
    {SurveyFormat::GeoJson, "geojson", QT_TRANSLATE_NOOP("MainWindow", "GeoJSON（WGS84）(*.geojson)"), true, true, writeGeoJson},
    {SurveyFormat::Shapefile, "shp", QT_TRANSLATE_NOOP("MainWindow", "Shapefile（属性 UTF-8）(*.shp)"), true, false,
     writeShapefile},
    {SurveyFormat::ShapefileCodePage, "shp", QT_TRANSLATE_NOOP("MainWindow", "Shapefile（属性为系统代码页，如 GBK）(*.shp)"),
     true, false, writeShapefileInCodePage},
};

// The reference points into the static table, so it stays valid. A value without a row gets the
// CSV row.
const SurveyFormatInfo &formatInfo(SurveyFormat format)
{
    for (const SurveyFormatInfo &info : surveyFormats) {
        if (info.format == format)
            return info;
    }
    return surveyFormats[0];
}

const SurveyFormatInfo *formatOfSuffix(const QString &suffix)
{
    for (const SurveyFormatInfo &info : surveyFormats) {
        if (suffix.compare(QLatin1String(info.suffix), Qt::CaseInsensitive) == 0)
            return &info;
    }
    return nullptr;
}

// filterFormat indexes surveyFormats directly, so it must lie within 0 to 8.
SaveTarget saveTarget(const QString &selected, int filterFormat)
{
    const QFileInfo file(selected);
    const QString suffix = file.suffix();
    const QString filterSuffix = QLatin1String(surveyFormats[filterFormat].suffix);
    // Testing the filter's own suffix first keeps row 8 for "a.shp" under the code page filter;
    // formatOfSuffix would give row 7.
    if (suffix.compare(filterSuffix, Qt::CaseInsensitive) == 0) {
        // "name.xlsx.csv": the dialog's suffix after the one typed.
        const QString inner = QFileInfo(file.completeBaseName()).suffix();
        // For "a.xlsx.csv" under row 0, inner is "xlsx", so four characters (".csv") come off and
        // row 1 is returned. Both pointers lie in the one table, so their difference is the row
        // index.
        if (const SurveyFormatInfo *typed = formatOfSuffix(inner); typed && typed != &surveyFormats[filterFormat])
            return {selected.left(selected.size() - suffix.size() - 1), int(typed - surveyFormats)};
        return {selected, filterFormat};
    }
    if (const SurveyFormatInfo *typed = formatOfSuffix(suffix))
        return {selected, int(typed - surveyFormats)};
    // An unknown suffix counts as part of the name: "site.v2" under the CSV filter becomes
    // "site.v2.csv".
    return {selected + QLatin1Char('.') + filterSuffix, filterFormat};
}

bool isWgs84Format(SurveyFormat format)
{
    return formatInfo(format).wgs84;
}

FormatFit formatFit(SurveyFormat format, const JobOptions &options)
{
    FormatFit fit;
    const SurveyFormatInfo &info = formatInfo(format);
    // Refusal comes before the datum question, since KML and GeoJSON rows set both flags and a
    // result without a place has no datum to ask about.
    if (!resultsHavePlaces(options) && info.placesPoints) {
        // The formats of the table's own coordinates, which need no place on the earth.
        QStringList own;
        // Built from the rows, this gives CSV, XLSX, DAT and DXF.
        for (const SurveyFormatInfo &f : surveyFormats) {
            if (!f.placesPoints)
                own << QString::fromLatin1(f.suffix).toUpper();
        }
        fit.kind = FormatFit::Refused;
        fit.text = SurveyTexts::tr("四参数转换的结果是平面坐标，参数文件没有指明它的坐标系：请保存为 %1")
                       .arg(own.join(QStringLiteral("、")));
    } else if (info.wgs84 && resultDatum(options) != Datum::Cgcs2000) {
        fit.kind = FormatFit::Ask;
        // One arg() call fills both %1 marks with the datum's name.
        fit.text = SurveyTexts::tr("KML 和 GeoJSON 的经纬度按定义是 WGS84。%1 的经纬度与 WGS84 相差数十米，"
                                   "写入后点位会偏移数十米。\n\nCGCS2000 与 WGS84 只差几厘米，可以直接写入；"
                                   "%1 的点请改存为 GeoPackage（带正确的坐标系）。\n\n仍要按 WGS84 写入吗？")
                       .arg(QString::fromUtf8(datumName(resultDatum(options))));
    }
    return fit;
}

SurveyWrite writeSurveyFile(const QString &path, SurveyFormat format, const SurveyOutput &output,
                            const SurveyProgress &progress)
{
    return formatInfo(format).write(path, output, progress);
}
