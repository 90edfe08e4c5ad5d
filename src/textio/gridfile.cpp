/*
 * Reads, checks, writes and describes saved local grids. A file passes through readSmallFile and
 * parseGridJson to savedGridProblem, whose empty answer is what sets ok. A definition gets its
 * scale in one of two ways, given directly or derived from a projection height and a reference
 * latitude; fromHeight tells which: the reader sets it, and the writer and the summary branch on
 * it.
 */
#include "gridfile.h"

#include "fields.h"
#include "jsonreader.h"
#include "pointtext.h"

#include "common/numbertext.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace {

// Far more than any grid's few keys.
constexpr qint64 maxGridFileBytes = 1 << 20;

bool datumFromKeyOf(std::string_view key, Datum *datum)
{
    return datumFromKey(key, datum);
}

QString number(double value)
{
    return QString::fromStdString(spreadsheetDecimal(value));
}

// Whether a name reads as the national grid's zones, as the results' headers name them
// ("40带", "3度带", "６°带"): a grid so named would head its columns as theirs.
bool readsAsNationalZone(const QString &name)
{
    // Full-width digits and spaces are narrowed first, since \d takes ASCII digits alone here. The
    // pattern is anchored at both ends: "40带" and "3度分带" match, "一号40带" does not.
    QString narrow;
    for (const QChar c : name)
        narrow += narrowFullWidth(c);
    static const QRegularExpression zone(QStringLiteral("^\\s*(\\d+|\\d+\\s*(度|°))\\s*(分)?带\\s*$"));
    return zone.match(narrow).hasMatch();
}

}  // namespace

LocalGrid localGridOf(const SavedGrid &grid)
{
    return resolveLocalGrid(grid.datum, grid.definition);
}

QString savedGridProblem(const SavedGrid &grid)
{
    const LocalGridDefinition &d = grid.definition;
    const QString name = QString::fromStdString(d.name);
    if (name.trimmed().isEmpty())
        return TextioTexts::tr("坐标系须有名称");
    // size() counts UTF-16 units, so a character outside the basic plane counts as two.
    if (name.size() > maxGridNameLength)
        return TextioTexts::tr("坐标系的名称超过 %1 个字").arg(maxGridNameLength);
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            return TextioTexts::tr("坐标系的名称含有控制字符");
    if (readsAsNationalZone(name))
        return TextioTexts::tr("坐标系的名称“%1”像国家坐标的分带，结果的表头会与之相混：请另取名称").arg(name);
    // NaN stands for a latitude not given; testing it before localGridProblem gives the missing
    // value its own message.
    if (d.fromHeight && std::isnan(d.referenceLatitude))
        return TextioTexts::tr("由投影面高程定比例的坐标系须有参考纬度 B₀");
    switch (const LocalGridProblem problem = localGridProblem(d)) {
    case LocalGridProblem::None:
        return QString();
    case LocalGridProblem::CentralMeridian:
        return localGridProblemText(problem, QString::number(d.centralMeridian));
    case LocalGridProblem::Scale:
        // The default six digits would show 1.0000001 as 1; 17 bring out the digits that the bound
        // was tested on.
        return localGridProblemText(problem, QString::number(d.scale, 'g', 17));
    case LocalGridProblem::ProjectionHeight:
        return localGridProblemText(problem, QString::number(d.projectionHeight));
    case LocalGridProblem::ReferenceLatitude:
        return localGridProblemText(problem, QString::number(d.referenceLatitude));
    case LocalGridProblem::FalseOrigin:
        // One problem covers both offsets, so the easting is shown when it breaks the bound and
        // the northing otherwise. Fixed notation keeps 12345678 from showing as 1.23457e+07.
        return localGridProblemText(problem, QString::number(std::fabs(d.falseEasting) > maxFalseOrigin ? d.falseEasting
                                                                                                      : d.falseNorthing, 'f', 3));
    }
    return QString();
}

QByteArray savedGridJson(const SavedGrid &grid)
{
    const LocalGridDefinition &d = grid.definition;
    QJsonObject o;
    o.insert(QStringLiteral("name"), QString::fromStdString(d.name));
    o.insert(QStringLiteral("datum"), QString::fromUtf8(datumKey(grid.datum)));
    o.insert(QStringLiteral("central_meridian"), d.centralMeridian);
    // Writes one form of the scale, because parseGridJson refuses a file that has "scale" beside
    // either height key.
    if (d.fromHeight) {
        o.insert(QStringLiteral("projection_height"), d.projectionHeight);
        o.insert(QStringLiteral("reference_latitude"), d.referenceLatitude);
    } else {
        o.insert(QStringLiteral("scale"), d.scale);
    }
    o.insert(QStringLiteral("false_easting"), d.falseEasting);
    o.insert(QStringLiteral("false_northing"), d.falseNorthing);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

GridFile parseGridJson(const QByteArray &json)
{
    GridFile file;
    QJsonObject o;
    if (!parseJsonObject(json, &o, &file.error))
        return file;
    JsonReader r(o);
    // grid and d refer into file, so an early return can leave a partly filled grid behind:
    // callers must look at ok before they use it.
    SavedGrid &grid = file.grid;
    LocalGridDefinition &d = grid.definition;
    QString name;
    const QString datums = QString::fromStdString(datumKeys("、"));
    if (!r.string("name", &name) || !r.key("datum", &datumFromKeyOf, &grid.datum, datums)
        || !r.number("central_meridian", &d.centralMeridian)) {
        file.error = r.error;
        return file;
    }
    d.name = name.toStdString();
    // One height key is enough to choose the height form, and both are then read.
    const bool height = r.has("projection_height") || r.has("reference_latitude");
    if (height && r.has("scale")) {
        file.error = TextioTexts::tr("“scale”与“projection_height”只能有一个：比例因子或由投影面高程求得的比例");
        return file;
    }
    d.fromHeight = height;
    if (height ? !r.number("projection_height", &d.projectionHeight) || !r.number("reference_latitude", &d.referenceLatitude)
               : !r.number("scale", &d.scale)) {
        file.error = r.error;
        return file;
    }
    // Both offsets may be left out, and the definition's own defaults then stand.
    if ((r.has("false_easting") && !r.number("false_easting", &d.falseEasting))
        || (r.has("false_northing") && !r.number("false_northing", &d.falseNorthing))
        || !r.onlyKnownKeys({"scale", "projection_height", "reference_latitude"})) {
        file.error = r.error;
        return file;
    }
    file.error = savedGridProblem(grid);
    file.ok = file.error.isEmpty();
    return file;
}

GridFile readGridFile(const QString &path)
{
    GridFile file;
    QByteArray bytes;
    if (!readSmallFile(path, maxGridFileBytes, TextioTexts::tr("文件超过 1 MiB，不是坐标系文件"), &bytes, &file.error))
        return file;
    return parseGridJson(bytes);
}

QString savedGridSummary(const SavedGrid &grid)
{
    const LocalGridDefinition &d = grid.definition;
    // The scale shown comes from the resolved grid, since in the height form d.scale is not the
    // one in force.
    const LocalGrid g = localGridOf(grid);
    QString text = QString::fromUtf8(datumName(grid.datum)) + TextioTexts::tr("，中央子午线 ")
                   + QString::fromStdString(dmsText(d.centralMeridian, 2));
    if (d.fromHeight)
        text += TextioTexts::tr("，投影面 %1 m（B₀ %2）").arg(number(d.projectionHeight), QString::fromStdString(dmsText(d.referenceLatitude, 2)));
    text += TextioTexts::tr("，k₀ = %1，东偏 %2 m，北偏 %3 m")
                .arg(QString::fromStdString(decimalsText(g.scale, 10)), number(d.falseEasting), number(d.falseNorthing));
    return text;
}
