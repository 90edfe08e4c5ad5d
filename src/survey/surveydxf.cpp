// DXF drawings for CAD programs, through GDAL's DXF driver: each point at its grid
// coordinates and its height, its name as a label beside it, in metres and the Chinese
// code page, with the fonts Chinese drawings name.

#include "surveylayers.h"

#include "common/numbertext.h"
#include "textio/pointtext.h"

#include <QFile>

#include <cpl_string.h>

#include <algorithm>
#include <cerrno>

namespace {

// The font of DXF labels: 宋体, on every Chinese Windows, with every character of GB 2312.
constexpr char dxfLabelFont[] = "SimSun";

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

// GDAL's DXF header with the drawing's units in metres ($INSUNITS 6, where GDAL's says
// inches) and the Chinese code page ($DWGCODEPAGE ANSI_936), written into folder; empty
// when GDAL's header cannot be found.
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

// Points at their grid coordinates and heights, on a layer per code and note, each
// named by a label.
class DxfFormat final : public LayerFormat
{
public:
    const char *driver() const override { return "DXF"; }
    std::vector<LayerPlan> plans(const SurveyOutput &) const override { return {{"points", 0, true, 0}}; }
    OGRwkbGeometryType geometry() const override { return wkbPoint25D; }
    bool fields() const override { return false; }
    qint64 bytesAtMost(const SurveyOutput &output) const override { return dxfBytesAtMost(output); }

    // A drawing in metres, in the Chinese code page, from GDAL's own header otherwise.
    bool creationOptions(const SurveyOutput &output, const QTemporaryDir &scratch, char ***options,
                         QString *problem) const override
    {
        for (const RowResult &r : *output.results) {
            const Position p = positionOf(r, output.options);
            if (p.ok)
                extent.add(p.writtenEasting, p.northing);
        }
        const QString header = metricDxfHeader(scratch, extent);
        if (header.isEmpty()) {
            *problem = SurveyTexts::tr("找不到 GDAL 的 DXF 文件头（header.dxf）");
            return false;
        }
        *options = CSLSetNameValue(*options, "HEADER", gdalPath(header).constData());
        return true;
    }

    void fill(OGRFeature *feature, const SurveyOutput &output, int row) const override
    {
        const RowResult &r = (*output.results)[size_t(row)];
        feature->SetField("Layer", dxfLayerName(*output.table, r, row).constData());
    }

    // The name as a label beside its point.
    bool more(OGRLayer *layer, const SurveyOutput &output, int row, const Position &p, QString *problem) const override
    {
        const SurveyTable &table = *output.table;
        const int nameColumn = table.columnOf(ColumnRole::Name);
        if (nameColumn < 0 || table.columns[nameColumn][row].isEmpty())
            return true;
        const RowResult &r = (*output.results)[size_t(row)];
        QString name = table.columns[nameColumn][row];
        name.replace(QLatin1Char('"'), QStringLiteral("\\\""));
        OGRFeature label(layer->GetLayerDefn());
        double height = 0;
        // Right of its point's mark, halfway up, as CASS draws them.
        OGRPoint at(p.writtenEasting + dxfPointMark(extent), p.northing, heightOf(r, &height) ? height : 0.0);
        label.SetGeometry(&at);
        label.SetField("Layer", dxfLayerName(table, r, row).constData());
        // A TrueType font that has the Chinese characters of the names.
        label.SetStyleString(QStringLiteral("LABEL(f:\"%1\",t:\"%2\",s:%3g,p:4)")
                                 .arg(QLatin1String(dxfLabelFont), name,
                                      QString::fromStdString(decimalsText(std::max(dxfLabelHeight, dxfPointMark(extent)), 3)))
                                 .toUtf8()
                                 .constData());
        if (layer->CreateFeature(&label) == OGRERR_NONE)
            return true;
        *problem = QuietGdal::lastMessage();
        return false;
    }

    bool finish(const QString &path, const QVector<int> &, QString *problem) const override
    {
        if (escapeDxfText(path))
            return true;
        *problem = fileErrorText(errno);
        return false;
    }

private:
    // The points' extent, found with the header, which the marks and labels size by.
    mutable DrawingExtent extent;
};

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

SurveyWrite writeDxf(const QString &path, const SurveyOutput &output, const SurveyProgress &progress)
{
    return writeLayers(path, DxfFormat(), output, progress);
}
