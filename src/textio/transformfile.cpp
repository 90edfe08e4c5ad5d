/*
 * Writes a transformation and its fit to a JSON parameter file, reads such a file back with its
 * checks, and words the fit's results for people. Reading starts at readParameterFile:
 * parseTransformationJson passes one JsonReader through readSystems, readFields, readGrids and
 * readHeightsAndArea, and findGrids then locates the grid files. The model is read first because
 * the later steps ask it which keys and values they may accept. The first failure stops the
 * reading and leaves its message in the ParameterFile. The writers leave out keys that do not
 * apply, as the readers refuse several of them where they have no meaning.
 */
#include "transformfile.h"

#include "fileerrors.h"
#include "jsonreader.h"
#include "pointtext.h"
#include "texts.h"

#include "common/numbertext.h"
#include "common/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace {

// The largest parameter file read: far more than any fit's report of common points.
constexpr qint64 maxParameterFileBytes = 64 << 20;

// JSON has no NaN or infinity, so such a value is written as null. The key stays in the object,
// and a reader of the file can tell "not computed" from 0.
QJsonValue number(double value)
{
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue();
}

QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

bool datumFromKeyOf(std::string_view key, Datum *datum)
{
    return datumFromKey(key, datum);
}

// A number with its field's unit: arc-seconds close up to it, as the other units do not.
QString withUnit(const QString &number, const ParameterField &field)
{
    // So 1.5 becomes 1.5″ with arc-seconds, but 1.5 m with metres.
    const QString unit = QString::fromUtf8(field.unit);
    return unit == QStringLiteral("″") ? number + unit : number + QLatin1Char(' ') + unit;
}

// A value that could not be computed shows as a dash, so the texts built from it never print "nan"
// or "inf".
QString formatted(double value, int decimals)
{
    return std::isfinite(value) ? QString::fromStdString(decimalsText(value, decimals)) : QStringLiteral("—");
}

}  // namespace

// Goes by the part after the last dot, in any case: "fit.XLSX" is Xlsx, while "fit.txt.bak" and a
// name without a suffix are None.
ReportFormat reportFormatOf(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("pdf")    ? ReportFormat::Pdf
           : suffix == QLatin1String("xlsx") ? ReportFormat::Xlsx
           : suffix == QLatin1String("txt")  ? ReportFormat::Text
                                             : ReportFormat::None;
}

// Finds the zones the source points lie in, the one with the most points first. For anything but a
// datum-joining model on national grid coordinates the result is empty and *zoned stays true.
// Otherwise *zoned turns false as soon as one convertible point has a first coordinate below
// zoneFactor, that is, without a zone number in front.
std::vector<Zone> pipelineZones(const Transformation &t, const std::vector<CommonPoint> &points, bool *zoned)
{
    *zoned = true;
    if (!(transformationTraits(t) & JoinsDatums) || t.input != PointInput::Grid || t.grid.isLocal)
        return {};
    // Keyed by zone number, so the counts come out in ascending order of zone, which settles ties
    // below.
    std::map<int, int> counts;
    for (const CommonPoint &p : points) {
        const PointResult r = gridToGeographic(t.from, t.grid, p.source[0], p.source[1]);
        // A point that does not convert has no zone: it neither counts nor affects *zoned.
        if (r.error == PointError::None) {
            ++counts[r.zone.number];
            *zoned = *zoned && p.source[0] >= double(zoneFactor);
        }
    }
    std::vector<std::pair<int, int>> ranked(counts.begin(), counts.end());
    // The stable sort keeps zones with equal counts in ascending order, so the same points always
    // give the same first zone. With 3 points in zone 38, 5 in 39 and 3 in 40, the order is 39,
    // 38, 40.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    std::vector<Zone> zones;
    for (const auto &[number, count] : ranked) {
        Zone zone;
        if (chineseZoneOfNumber(number, &zone))
            zones.push_back(zone);
    }
    return zones;
}

// Builds the whole parameter file: first the keys that parseTransformationJson reads back, then
// the fit's results, which it accepts under reportKeys but does not use. A new key written here
// must be read there or added to reportKeys, or the program will refuse its own files. The entries
// of report.points and points belong together by index.
QByteArray transformationJson(const FitReport &report, const std::vector<CommonPoint> &points)
{
    const Transformation &t = report.transformation;
    QJsonObject o;
    o.insert(QStringLiteral("model"), utf8(modelKey(t.model)));
    const bool datums = (transformationTraits(t) & JoinsDatums);
    o.insert(QStringLiteral("input"), utf8(inputKey(inputForm(t))));
    // Only the seven parameters on longitudes or grid coordinates go through the
    // datums' ellipsoids; the plane and height models work on the numbers as they are.
    if (datums && t.input != PointInput::Xyz) {
        o.insert(QStringLiteral("from"), utf8(datumKey(t.from)));
        o.insert(QStringLiteral("to"), utf8(datumKey(t.to)));
    }
    if (datums && t.input == PointInput::Grid) {
        // Either a local grid or a fixed zone is written, never both, since readSystems refuses a
        // file with the two. A fixedZone of 0 means that none is set, and no key is written.
        if (t.grid.isLocal) {
            QJsonObject local;
            // A saved grid's name, so that the file says which of the user's grids it serves.
            if (!t.grid.local.name.empty())
                local.insert(QStringLiteral("name"), QString::fromStdString(t.grid.local.name));
            local.insert(QStringLiteral("central_meridian"), t.grid.local.centralMeridian);
            local.insert(QStringLiteral("scale"), t.grid.local.scale);
            local.insert(QStringLiteral("false_easting"), t.grid.local.falseEasting);
            local.insert(QStringLiteral("false_northing"), t.grid.local.falseNorthing);
            o.insert(QStringLiteral("local_grid"), local);
        } else if (t.grid.zone.fixedZone != 0) {
            o.insert(QStringLiteral("zone"), t.grid.zone.fixedZone);
        }
    }
    const ModelInfo &info = modelInfo(t.model);
    // Only models with frame rotations have a convention and a kind of rotation matrix, and
    // readFields reads these two keys for no other model.
    if (info.frameRotations) {
        o.insert(QStringLiteral("convention"), utf8(conventionKey(t.helmert().convention)));
        o.insert(QStringLiteral("rotation_matrix"), t.helmert().exact ? QStringLiteral("exact") : QStringLiteral("small-angle"));
    }
    // field.value gives a reference that can be written through, as readFields uses it, so it
    // needs an object that is not const: a copy stands in for t.
    Transformation values = t;
    for (int k = 0; k < info.fieldCount; ++k) {
        const ParameterField &field = info.fields[k];
        const QString key = utf8(field.key);
        if (field.element < 0) {
            o.insert(key, field.value(values));
        } else {
            // toArray returns a copy, so the list is taken out, extended and put back; the first
            // field of a key starts from an empty one. Values go in by table order while
            // readFields takes them by field.element, so the model's table must list the elements
            // of a list in order from 0.
            QJsonArray list = o.value(key).toArray();
            list.append(field.value(values));
            o.insert(key, list);
        }
    }
    if (!report.standardErrors.empty()) {
        QJsonObject errors;
        // standardErrors has entries for the estimated fields only, so k moves on only at those
        // while f runs over all fields. If the second of three fields is not estimated, the third
        // takes entry 1, not 2.
        int k = 0;
        for (int f = 0; f < info.fieldCount && k < int(report.standardErrors.size()); ++f) {
            if (info.fields[f].estimated)
                errors.insert(standardErrorKey(info.fields[f]), number(report.standardErrors[std::size_t(k++)]));
        }
        o.insert(QStringLiteral("standard_errors"), errors);
    }
    // Written only where there is a choice: readHeightsAndArea refuses the key for other models
    // and inputs.
    if (hasHeightChoice(t))
        o.insert(QStringLiteral("heights"), t.heights == HeightHandling::Keep ? QStringLiteral("keep") : QStringLiteral("transformed"));
    if (!t.geoid.empty())
        o.insert(QStringLiteral("geoid"), QString::fromStdString(t.geoid));
    // An area without corners is left out, because the reader takes an empty list for an error.
    if (!t.area.empty()) {
        QJsonArray area;
        for (const AreaCorner &c : t.area)
            area.append(QJsonArray{c[0], c[1]});
        o.insert(QStringLiteral("area"), area);
    }
    o.insert(QStringLiteral("sigma0"), number(report.sigma0));
    o.insert(QStringLiteral("redundancy"), report.redundancy);
    o.insert(QStringLiteral("critical_value"), number(report.criticalValue));
    o.insert(QStringLiteral("internal_accuracy"),
             QJsonObject{{QStringLiteral("plane"), number(report.internalPlane)},
                         {QStringLiteral("height"), number(report.internalHeight)}});
    o.insert(QStringLiteral("external_accuracy"),
             QJsonObject{{QStringLiteral("plane"), number(report.externalPlane)},
                         {QStringLiteral("height"), number(report.externalHeight)}});
    o.insert(QStringLiteral("check_points"), report.checkPoints);
    QJsonArray list;
    // Stops at the shorter of the two lists, so a report without point results gives an empty
    // "points" array.
    for (std::size_t i = 0; i < report.points.size() && i < points.size(); ++i) {
        const FitPoint &f = report.points[i];
        QJsonObject p;
        p.insert(QStringLiteral("name"), QString::fromStdString(points[i].name));
        p.insert(QStringLiteral("line"), double(points[i].line));
        // A point that failed has no residuals to show and gets its error text in their place. The
        // three flags below are written in both cases.
        if (f.error != PointError::None) {
            p.insert(QStringLiteral("error"), pointErrorText(f.error));
        } else {
            QJsonArray residual;
            for (int k = 0; k < f.components; ++k)
                residual.append(f.residual[k]);
            // As many numbers as the point has components, in the order of f.residual.
            p.insert(QStringLiteral("residual"), residual);
            p.insert(QStringLiteral("point_error"), f.pointError);
            p.insert(QStringLiteral("statistic"), number(f.statistic));
        }
        p.insert(QStringLiteral("used"), f.used);
        p.insert(QStringLiteral("set_aside"), f.setAside);
        p.insert(QStringLiteral("check"), points[i].check);
        list.append(p);
    }
    o.insert(QStringLiteral("points"), list);
    QJsonArray warnings;
    for (const FitWarning &w : report.warnings)
        warnings.append(fitWarningText(w, report, points));
    o.insert(QStringLiteral("warnings"), warnings);
    // "proj" is the pipeline for the zone with the most points, or for an empty Zone when there
    // are none, and is left out when projPipeline gives no text.
    bool zoned = true;
    const std::vector<Zone> zones = pipelineZones(t, points, &zoned);
    const std::string proj = projPipeline(t, zones.empty() ? Zone{} : zones.front(), zoned);
    if (!proj.empty())
        o.insert(QStringLiteral("proj"), QString::fromStdString(proj));
    // One pipeline serves one zone. When the points span several, each zone gets its own under its
    // number, the one already in "proj" included.
    if (zones.size() > 1) {
        QJsonObject byZone;
        for (const Zone &z : zones)
            byZone.insert(QString::number(z.number), QString::fromStdString(projPipeline(t, z, zoned)));
        o.insert(QStringLiteral("proj_zones"), byZone);
    }
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// The file of a grid-shift transformation, which has no fit and so no results. It holds the keys
// that readSystems and readGrids ask of this model. The grid is written under its given name, not
// the path found for it, so that findGrids can look it up again.
QByteArray gridShiftJson(const Transformation &t)
{
    QJsonObject o;
    o.insert(QStringLiteral("model"), utf8(modelKey(TransformModel::GridShift)));
    o.insert(QStringLiteral("input"), utf8(inputKey(t.input)));
    o.insert(QStringLiteral("from"), utf8(datumKey(t.from)));
    o.insert(QStringLiteral("to"), utf8(datumKey(t.to)));
    o.insert(QStringLiteral("grid"), QString::fromStdString(t.gridShift().grid));
    if (t.input == PointInput::Grid && !t.grid.isLocal && t.grid.zone.fixedZone != 0)
        o.insert(QStringLiteral("zone"), t.grid.zone.fixedZone);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// Chooses the name under which a parameter file refers to a grid. The built-in egm96 name is kept
// as it is. Another grid is named relative to the parameter file's folder, where readParameterFile
// starts its search, so the two can be moved together: /data/grids/a.gsb seen from
// /data/jobs/p.json is ../grids/a.gsb.
std::string gridNameFor(const QString &given, const std::string &path, const QString &parameterFile)
{
    if (given == QLatin1String(egm96Name))
        return egm96Name;
    // The path's bytes are UTF-8 or in the system's file name encoding, depending on the platform.
    // Decoding them the wrong way would spoil names outside ASCII.
    const QString absolute =
        QFileInfo(platform::pathsAreUtf8() ? QString::fromStdString(path) : QFile::decodeName(path.c_str())).absoluteFilePath();
    // With no parameter file, or "-" in its place, there is no folder to be relative to, so the
    // absolute path is used.
    const bool toFile = !parameterFile.isEmpty() && parameterFile != QLatin1String("-");
    const QString named = toFile ? QFileInfo(parameterFile).absoluteDir().relativeFilePath(absolute) : absolute;
    return QDir::fromNativeSeparators(named).toStdString();
}

namespace {

// The systems a file names: its input, its datums, its zone or local grid.
bool readSystems(JsonReader &r, const QJsonObject &o, ParameterFile *file)
{
    Transformation &t = file->transformation;
    // The input when the file names none. hasInput stays unset then, so a caller can tell this
    // default from a file that says "grid"; hasFrom, hasTo and hasGrid work the same way.
    t.input = PointInput::Grid;
    if (r.has("input")) {
        if (!r.key("input", &inputFromKey, &t.input, QStringLiteral("xyz、geographic、grid")))
            return false;
        // A model that does not choose its input may still name it, but only as grid.
        if (!modelInfo(t.model).choosesInput && t.input != PointInput::Grid)
            return r.fail(TextioTexts::tr("%1 只用于平面坐标（input 应为 grid）").arg(utf8(modelKey(t.model))));
        file->hasInput = true;
    }
    const QString datums = QString::fromStdString(datumKeys("、"));
    if (r.has("from")) {
        if (!r.key("from", &datumFromKeyOf, &t.from, datums))
            return false;
        file->hasFrom = true;
    }
    if (r.has("to")) {
        if (!r.key("to", &datumFromKeyOf, &t.to, datums))
            return false;
        file->hasTo = true;
    }
    if (r.has("zone")) {
        double zone = 0;
        Zone z;
        if (!r.number("zone", &zone))
            return false;
        // Bounded before it is made an integer: 1e300 is no zone, and no long either.
        if (!(std::fabs(zone) < 100) || zone != std::floor(zone) || !chineseZoneOfNumber(std::int64_t(zone), &z))
            return r.fail(TextioTexts::tr("“zone”不是中国的带号"));
        // The value is a whole number below 100 in size by now, so the conversion loses nothing.
        t.grid.zone.fixedZone = int(zone);
        file->hasGrid = true;
    }
    if (!r.has("local_grid"))
        return true;
    // Checked before the local grid is read, as localGrid below replaces the whole of t.grid and
    // would silently drop the zone.
    if (r.has("zone"))
        return r.fail(TextioTexts::tr("“zone”和“local_grid”只能有一个：一个是国家坐标的带号，一个是独立坐标系"));
    const QJsonValue v = o.value(QStringLiteral("local_grid"));
    if (!v.isObject())
        return r.fail(TextioTexts::tr("“local_grid”不是对象"));
    // The nested object has a reader of its own, with its own error and its own record of known
    // keys. Its messages get the prefix "local_grid: " so that the user knows which "scale" or
    // "name" is meant.
    JsonReader local(v.toObject());
    LocalGrid g;
    // All four numbers are required; only the name is optional.
    if (!local.number("central_meridian", &g.centralMeridian) || !local.number("scale", &g.scale)
        || !local.number("false_easting", &g.falseEasting) || !local.number("false_northing", &g.falseNorthing))
        return r.fail(QStringLiteral("local_grid: ") + local.error);
    if (local.has("name")) {
        QString name;
        if (!local.string("name", &name))
            return r.fail(QStringLiteral("local_grid: ") + local.error);
        g.name = name.toStdString();
    }
    // A misspelt key inside the object is an error too; the outer reader's check at the end of the
    // parse is a separate one.
    if (!local.onlyKnownKeys())
        return r.fail(QStringLiteral("local_grid: ") + local.error);
    LocalGridDefinition definition;
    definition.centralMeridian = g.centralMeridian;
    definition.scale = g.scale;
    definition.falseEasting = g.falseEasting;
    definition.falseNorthing = g.falseNorthing;
    // The numbers are well formed here but may still make no usable projection, so they are tested
    // together before localGrid gets them.
    if (localGridProblem(definition) != LocalGridProblem::None)
        return r.fail(TextioTexts::tr("“local_grid”的中央子午线或比例不合理"));
    t.grid = localGrid(g);
    file->hasGrid = true;
    return true;
}

// The model's parameters, each a number of its own or a place in a list.
bool readFields(JsonReader &r, const QJsonObject &o, Transformation *t)
{
    const ModelInfo &info = modelInfo(t->model);
    for (int k = 0; k < info.fieldCount; ++k) {
        const ParameterField &field = info.fields[k];
        // A negative element marks a field with a key of its own; the others are places in a list
        // that several fields share. The reader writes straight into the transformation through
        // the field's reference.
        if (field.element < 0) {
            if (!r.number(field.key, &field.value(*t)))
                return false;
            continue;
        }
        // A list: its numbers, as many as the model has fields in it.
        int size = 0;
        // The list's length comes from the table: three fields with the same key make size 3, and
        // a list of two or four numbers is then refused as a whole.
        for (int j = 0; j < info.fieldCount; ++j)
            size += std::strcmp(info.fields[j].key, field.key) == 0;
        r.has(field.key);  // a key of the file, read below
        const QJsonValue list = o.value(QLatin1String(field.key));
        // A value that is no list, or a list of the wrong length, becomes null here. Null is no
        // double, so the test below catches these cases together with an element that is no
        // number.
        const QJsonValue v = list.isArray() && list.toArray().size() == size ? list.toArray().at(field.element) : QJsonValue();
        if (!v.isDouble() || !std::isfinite(v.toDouble()))
            return r.fail(TextioTexts::tr("“%1”应为 %2 个数值").arg(QLatin1String(field.key)).arg(size));
        field.value(*t) = v.toDouble();
    }
    if (!info.frameRotations)
        return true;
    HelmertParameters &p = t->helmert();
    // The sign of every rotation hangs on the convention: it is never guessed.
    if ((r.has("convention") || needsConvention(*t))
        && !r.key("convention", &conventionFromKey, &p.convention, QStringLiteral("coordinate-frame、position-vector")))
        return false;
    // Optional: without the key, p.exact keeps the value it had.
    if (r.has("rotation_matrix")) {
        QString matrix;
        if (!r.string("rotation_matrix", &matrix))
            return false;
        if (matrix != QLatin1String("exact") && matrix != QLatin1String("small-angle"))
            return r.fail(TextioTexts::tr("“rotation_matrix”应为 exact 或 small-angle"));
        p.exact = matrix == QLatin1String("exact");
    }
    return true;
}

// The grids a file names: grid-shift's own, a height surface's geoid; as written (found
// beside the file by readParameterFile).
bool readGrids(JsonReader &r, Transformation *t)
{
    // This model is nothing without its grid, so "grid" is required here.
    if (t->model == TransformModel::GridShift) {
        QString grid;
        if (!r.string("grid", &grid))
            return false;
        if (grid.trimmed().isEmpty())
            return r.fail(TextioTexts::tr("“grid”应为格网文件（NTv2 的 .gsb 或 GeoTIFF）"));
        // Relies on readSystems having set the input already.
        if (t->input == PointInput::Xyz)
            return r.fail(TextioTexts::tr("grid-shift 用于经纬度或公里网（input 应为 geographic 或 grid）"));
        // Only the name is stored; findGrids fills in the path beside it.
        t->gridShift().grid = grid.toStdString();
    }
    if (r.has("geoid")) {
        QString geoid;
        if (!r.string("geoid", &geoid))
            return false;
        // Needs the model to be known. The geoid belongs to the height models alone, and a file
        // that gives it to another is refused rather than read with the geoid ignored.
        if (!isHeightModel(t->model))
            return r.fail(TextioTexts::tr("“geoid”只用于高程拟合（height-plane、height-quadratic）"));
        // Trimming serves this test only: a name of blanks counts as empty, but the name is stored
        // with its spaces.
        if (geoid.trimmed().isEmpty())
            return r.fail(TextioTexts::tr("“geoid”应为 egm96 或高程异常格网文件"));
        t->geoid = geoid.toStdString();
    }
    return true;
}

// What its common points' heights were, and the area they held.
bool readHeightsAndArea(JsonReader &r, const QJsonObject &o, Transformation *t)
{
    if (r.has("heights")) {
        QString heights;
        if (!r.string("heights", &heights))
            return false;
        if (heights != QLatin1String("transformed") && heights != QLatin1String("keep"))
            return r.fail(TextioTexts::tr("“heights”应为 transformed 或 keep"));
        // Whether there is a choice depends on the model and the input, so both must have been
        // read before this.
        if (!hasHeightChoice(*t))
            return r.fail(TextioTexts::tr("“heights”只用于公里网或经纬度上的 helmert-7 与 translation-3"));
        t->heights = heights == QLatin1String("keep") ? HeightHandling::Keep : HeightHandling::Transformed;
    }
    if (!r.has("area"))
        return true;
    // [[x, y], ...]: longitudes and latitudes for the models that join datums, the
    // source's plane for the others.
    const bool geographic = transformationTraits(*t) & JoinsDatums;
    const QJsonValue area = o.value(QStringLiteral("area"));
    // Every fault in the area gives the same message, which states the whole form expected, with
    // the axes named for the model at hand.
    const auto bad = [&] {
        return r.fail(geographic ? TextioTexts::tr("“area”应为至多 %1 个 [经度, 纬度]").arg(maxAreaCorners)
                                 : TextioTexts::tr("“area”应为至多 %1 个 [横坐标, 纵坐标]").arg(maxAreaCorners));
    };
    if (!area.isArray() || area.toArray().isEmpty() || area.toArray().size() > maxAreaCorners)
        return bad();
    for (const QJsonValue corner : area.toArray()) {
        const QJsonArray pair = corner.toArray();
        // toArray gives an empty array for a corner that is none, so the pair can be taken before
        // the corner's type is tested.
        if (!corner.isArray() || pair.size() != 2 || !pair.at(0).isDouble() || !pair.at(1).isDouble())
            return bad();
        const AreaCorner c{pair.at(0).toDouble(), pair.at(1).toDouble()};
        // Longitude and latitude are checked in that order; plane coordinates only against
        // maxPlaneCoordinate, which itself is still allowed.
        const bool holds = geographic ? lonLatError(c[0], c[1]) == PointError::None
                                      : std::fabs(c[0]) <= maxPlaneCoordinate && std::fabs(c[1]) <= maxPlaneCoordinate;
        if (!holds)
            return bad();
        // Corners are added as they pass. If a later one fails, the earlier ones remain in t,
        // which is why a transformation must not be used unless the file is ok.
        t->area.push_back(c);
    }
    return true;
}

// What a fit's file holds beside its parameters, for its readers (the report and its
// pipeline); a transformation reads none of it.
const std::initializer_list<const char *> reportKeys = {
    "sigma0", "redundancy", "critical_value", "internal_accuracy", "external_accuracy", "check_points", "points",
    "warnings", "standard_errors", "proj", "proj_zones"};

}  // namespace

// Parses and checks the text without touching the disk: grids keep their names from the file, and
// their paths are left to findGrids. ok is set only after the last check. On failure, error holds
// the first problem found and the transformation may be partly filled.
ParameterFile parseTransformationJson(const QByteArray &json)
{
    ParameterFile file;
    QJsonObject o;
    if (!parseJsonObject(json, &o, &file.error))
        return file;
    JsonReader r(o);
    Transformation &t = file.transformation;
    // The keys of all models, listed in the message when "model" is missing or unknown.
    QStringList models;
    for (const ModelInfo &info : modelTable)
        models << utf8(info.key);
    // The order matters. The model decides what the four readers accept, and the input from
    // readSystems is needed by readGrids and readHeightsAndArea. The check for unknown keys comes
    // last, when each reader has asked for its own; sooner, it would refuse keys still to be read.
    if (!r.key("model", &modelFromKey, &t.model, models.join(QStringLiteral("、"))) || !readSystems(r, o, &file)
        || !readFields(r, o, &t) || !readGrids(r, &t) || !readHeightsAndArea(r, o, &t) || !r.onlyKnownKeys(reportKeys)) {
        file.error = r.error;
        return file;
    }
    // Values that are numbers but far too large for their parameter, as from a wrong unit or a
    // swapped column, stop here. The message gives the limit in the field's own unit.
    if (const ParameterField *beyond = fieldOutOfBounds(t)) {
        file.error = TextioTexts::tr("“%1”超出 %2 参数的合理范围（±%3）")
                         .arg(parameterName(*beyond), utf8(modelKey(t.model)),
                              withUnit(QString::number(beyond->bound, 'g', 10), *beyond));
        return file;
    }
    file.ok = true;
    return file;
}

// Reads a parameter file from disk, parses it and finds its grids. A file that cannot be read or
// is over the size limit fails before any parsing, with the reason in error.
ParameterFile readParameterFile(const QString &path)
{
    ParameterFile file;
    QByteArray bytes;
    if (!readSmallFile(path, maxParameterFileBytes, TextioTexts::tr("文件超过 64 MiB，不是参数文件"), &bytes, &file.error))
        return file;
    file = parseTransformationJson(bytes);
    // Relative grid names count from the parameter file's folder, not the working directory, so a
    // file gives the same result wherever the program is started. This matches the names
    // gridNameFor makes.
    if (file.ok)
        findGrids(&file, QFileInfo(path).absolutePath());
    return file;
}

// Turns the grid names of a parsed file into paths of readable files. Each search sets file->ok,
// and the first that fails ends the work with its message in file->error. A transformation with
// neither a grid nor a geoid returns true and leaves ok as it was.
bool findGrids(ParameterFile *file, const QString &folder)
{
    Transformation &t = file->transformation;
    const auto find = [&](const std::string &given, GridKind kind, std::string *path) {
        file->ok = findReadableGrid(QString::fromStdString(given), kind, folder, path, &file->error);
        return file->ok;
    };
    if (t.model == TransformModel::GridShift && !find(t.gridShift().grid, GridKind::Horizontal, &t.gridShift().path))
        return false;
    // An empty geoid name means that none is used, which is no failure.
    return t.geoid.empty() || find(t.geoid, GridKind::Vertical, &t.geoidPath);
}

// Points without a name are known by their line in the input, so that messages still lead the user
// to the right place.
QString pointLabel(const CommonPoint &point)
{
    return point.name.empty() ? TextioTexts::tr("第 %1 行").arg(point.line) : QString::fromStdString(point.name);
}

// Too few points gets a text with the model, the number needed and the number available; other
// errors use the general wording of pointErrorText.
QString fitErrorText(const FitReport &report)
{
    if (report.error == PointError::TooFewPoints) {
        const TransformModel model = report.transformation.model;
        QString text = TextioTexts::tr("公共点太少：%1需要至少 %2 个，可用的只有 %3 个")
                           .arg(utf8(modelKey(model)))
                           .arg(report.needed)
                           .arg(report.available);
        // Height models add the rule behind the number: 3 unknowns times 1.5 is 4.5, so at least 5
        // points.
        if (isHeightModel(model))
            text += TextioTexts::tr("（GB 50026：公共点数至少为未知数个数 %1 的 1.5 倍）").arg(parameterCount(model));
        return text;
    }
    return pointErrorText(report.error);
}

QString fitWarningText(const FitWarning &warning, const FitReport &report, const std::vector<CommonPoint> &points)
{
    // Not every warning is about a point. An index that is negative or past the end gives an empty
    // label, which the cases without a point do not use.
    const QString point = warning.point >= 0 && std::size_t(warning.point) < points.size()
                              ? pointLabel(points[std::size_t(warning.point)])
                              : QString();
    switch (warning.kind) {
    case FitWarningKind::SmallArea:
        // Lengths are held in metres and shown in kilometres: 12300 becomes 12.3.
        return TextioTexts::tr("公共点分布范围只有 %1 km（不足 %2 km）：七参数的旋转与平移难以分开，建议用四参数")
            .arg(formatted(warning.value / 1000, 1))
            .arg(smallAreaSpan / 1000);
    case FitWarningKind::BadlySpread:
        // The value is the ratio of the short extent to the long one: 0.05 is shown as 5.0%.
        return TextioTexts::tr("公共点分布不均，近于一线（短向分布只有长向的 %1%）：旋转与平移强相关（相关系数 %2）")
            .arg(formatted(warning.value * 100, 1), formatted(report.correlation, 4));
    case FitWarningKind::Extrapolation:
        return TextioTexts::tr("检核点 %1 在公共点范围之外 %2 km：外推，精度不可靠").arg(point, formatted(warning.value / 1000, 2));
    case FitWarningKind::NoRedundancy:
        return TextioTexts::tr("没有多余观测：无法计算单位权中误差，也无法检验粗差");
    case FitWarningKind::NotSetAside:
        return TextioTexts::tr("%1 未通过检验（统计量 %2），但剔除后公共点不足，仍参与计算").arg(point, formatted(warning.value, 2));
    case FitWarningKind::Unusable:
        return TextioTexts::tr("%1 无法使用：%2").arg(point, pointErrorText(report.points[std::size_t(warning.point)].error));
    case FitWarningKind::LargeSigma0:
        return TextioTexts::tr("单位权中误差 %1 m 超过 %2 m，不像测量成果：请检查每行的坐标个数与顺序是否符合所选模型")
            .arg(formatted(warning.value, 3))
            .arg(largeSigma0);
    }
    return QString();
}

QStringList residualHeaders(const Transformation &t)
{
    QStringList names;
    for (const std::string &name : residualNames(t))
        names << QString::fromStdString(name);
    return names;
}

// The name as a user finds it in the file: the key alone, or the key with its place in the list,
// counted from 0 as in the JSON array.
QString parameterName(const ParameterField &field)
{
    return field.element < 0 ? utf8(field.key) : QStringLiteral("%1[%2]").arg(utf8(field.key)).arg(field.element);
}

// Fields in a list share one key, and a JSON object holds a key only once, so their errors would
// overwrite one another. Their symbols keep them apart.
QString standardErrorKey(const ParameterField &field)
{
    return utf8(field.element < 0 ? field.key : field.symbol);
}

// One line of a report: symbol, value, its standard error where there is one, and the unit.
// Passing NaN as the error leaves out the "±" part, as for a parameter that was not estimated.
QString parameterLine(const Transformation &t, const ParameterField &field, double standardError)
{
    Transformation values = t;
    QString value = formatted(field.value(values), field.decimals);
    if (std::isfinite(standardError))
        value += QStringLiteral(" ± ") + formatted(standardError, field.decimals);
    // The symbol is padded on the right to two characters, so that the equals signs of one-letter
    // and two-letter symbols line up. The unit comes once, after the error, and holds for both
    // numbers.
    return QStringLiteral("%1 = %2").arg(utf8(field.symbol), -2).arg(withUnit(value, field));
}

// Lists the pairs of estimated parameters whose correlation exceeds strongCorrelation in size,
// with its sign kept in the text.
QStringList strongCorrelations(const FitReport &report)
{
    const ModelInfo &info = modelInfo(report.transformation.model);
    QStringList names;
    // The correlation matrix covers only the estimated fields, so the names are gathered by the
    // same rule and in the same order; otherwise its rows would be put to the wrong parameters.
    for (int f = 0; f < info.fieldCount; ++f) {
        if (info.fields[f].estimated)
            names << utf8(info.fields[f].symbol);
    }
    const int u = int(names.size());
    QStringList pairs;
    // A fit without correlations, or a matrix of another size, gives an empty list instead of
    // reading past the end.
    if (report.parameterCorrelations.size() != std::size_t(u * u))
        return pairs;
    for (int a = 0; a < u; ++a) {
        // The matrix is symmetric with ones on its diagonal, so only the part above it is read,
        // and each pair appears once. It is stored row by row: with 4 parameters, the pair of 1
        // and 3 is at 1 * 4 + 3 = 7.
        for (int b = a + 1; b < u; ++b) {
            const double r = report.parameterCorrelations[std::size_t(a * u + b)];
            // A NaN compares false and so is not listed.
            if (std::fabs(r) > strongCorrelation)
                pairs << QStringLiteral("%1–%2 %3").arg(names[a], names[b], formatted(r, 3));
        }
    }
    return pairs;
}

