/*
 * Turns the command line into one consistent set of options and a job ready to run, in three steps
 * that must follow each other: parseArguments, validate, prepareJob. Parsing stores each value and
 * records its option code in the set given; validation asks that set which options met, refuses
 * combinations that contradict each other and settles the mode; preparation reads the parameter
 * files and finds the geoid. The steps share the CliOptions object, and each helper may rely on
 * what earlier ones wrote into it. Apart from parsing, which carries its refusal in its result, a
 * step returns the refusal text, and an empty string means go on.
 */
#include "options.h"

#include "common/platform.h"
#include "geometry/mapsheet.h"
#include "convertor/angles.h"
#include "convertor/gridshift.h"
#include "textio/fields.h"
#include "textio/fileerrors.h"
#include "textio/pointtext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <getopt.h>

namespace {

// The third column is null, so getopt_long returns the code in the fourth, which is what given
// holds. An exact name wins over a longer one that starts with it, so --zone is not confused with
// --zone-width. The row of zeros ends the table.
const option longOptions[] = {
    {"output", required_argument, nullptr, OutputOption},
    {"help", no_argument, nullptr, 'h'},
    {"datum", required_argument, nullptr, DatumOption},
    {"forward", no_argument, nullptr, ForwardOption},
    {"zone-width", required_argument, nullptr, ZoneWidthOption},
    {"zone", required_argument, nullptr, ZoneOption},
    {"dms", no_argument, nullptr, DmsOption},
    {"epsg", no_argument, nullptr, EpsgOption},
    {"deformation", no_argument, nullptr, DeformationOption},
    {"central-meridian", required_argument, nullptr, CentralMeridianOption},
    {"scale", required_argument, nullptr, ScaleOption},
    {"projection-height", required_argument, nullptr, ProjectionHeightOption},
    {"reference-latitude", required_argument, nullptr, ReferenceLatitudeOption},
    {"false-easting", required_argument, nullptr, FalseEastingOption},
    {"false-northing", required_argument, nullptr, FalseNorthingOption},
    {"web", required_argument, nullptr, WebOption},
    {"fit", required_argument, nullptr, FitOption},
    {"transform", required_argument, nullptr, TransformOption},
    {"input", required_argument, nullptr, InputOption},
    {"to-datum", required_argument, nullptr, ToDatumOption},
    {"convention", required_argument, nullptr, ConventionOption},
    {"linearised", no_argument, nullptr, LinearisedOption},
    {"check", required_argument, nullptr, CheckOption},
    {"json", no_argument, nullptr, JsonOption},
    {"include", required_argument, nullptr, IncludeOption},
    {"exclude", required_argument, nullptr, ExcludeOption},
    {"reverse", no_argument, nullptr, ReverseOption},
    {"geoid", required_argument, nullptr, GeoidOption},
    {"heights", required_argument, nullptr, HeightsOption},
    {"height-surface", required_argument, nullptr, HeightSurfaceOption},
    {"report", required_argument, nullptr, ReportOption},
    {"project", required_argument, nullptr, ProjectOption},
    {"organization", required_argument, nullptr, OrganizationOption},
    {"limit", required_argument, nullptr, LimitOption},
    {"area", no_argument, nullptr, AreaOption},
    {"inverse", no_argument, nullptr, InverseOption},
    {"sheet", required_argument, nullptr, SheetOption},
    {"angles", required_argument, nullptr, AnglesOption},
    {"grid", required_argument, nullptr, GridOption},
    {"to-zone", required_argument, nullptr, ToZoneOption},
    {"to-zone-width", required_argument, nullptr, ToZoneWidthOption},
    {"to-grid", required_argument, nullptr, ToGridOption},
    {"table", no_argument, nullptr, TableOption},
    {nullptr, 0, nullptr, 0},
};

// Gives the long spelling even when the short one was typed, since both share a code: 'h' becomes
// --help. A code without a row falls back to a dash and its character.
QString optionName(int code)
{
    for (const option &o : longOptions) {
        // The closing row has no name and must not reach QLatin1String.
        if (o.val == code && o.name)
            return QStringLiteral("--") + QLatin1String(o.name);
    }
    return QStringLiteral("-%1").arg(QChar(code));
}

// The option groups, by what they serve.
const std::set<int> datumOnly = {ForwardOption, ZoneWidthOption, ZoneOption, DmsOption, EpsgOption, DeformationOption};
// One of these is enough to make the points' grid a local one (gridGiven), and readGrid then
// demands the central meridian.
const std::set<int> localGridOptions = {CentralMeridianOption, ScaleOption, ProjectionHeightOption,
                                        ReferenceLatitudeOption, FalseEastingOption, FalseNorthingOption};
const std::set<int> regridOptions = {ToZoneOption, ToZoneWidthOption, ToGridOption};
// Must stay a subset of transformationOptions: this set refuses the options beside --transform,
// that one refuses them when neither --fit nor --transform is given.
const std::set<int> fitOnly = {ConventionOption, LinearisedOption, CheckOption, JsonOption, IncludeOption, ExcludeOption,
                               ReportOption, ProjectOption, OrganizationOption, LimitOption};
const std::set<int> transformOnly = {ReverseOption, HeightSurfaceOption};
// Holds fitOnly and transformOnly, plus --input, --to-datum and --heights, which serve both
// commands.
const std::set<int> transformationOptions = {InputOption, ToDatumOption, ConventionOption, LinearisedOption,
                                             CheckOption, JsonOption, IncludeOption, ExcludeOption, ReverseOption,
                                             HeightsOption, HeightSurfaceOption, ReportOption, ProjectOption,
                                             OrganizationOption, LimitOption};

// An argument as text: UTF-8 where paths are (Windows), the locale's bytes on POSIX.
QString argumentText(const char *value)
{
    // An option without an argument arrives here with a null value; both conversions turn that
    // into an empty string.
    return platform::pathsAreUtf8() ? QString::fromUtf8(value) : QFile::decodeName(value);
}

bool anyOf(const std::set<int> &given, const std::set<int> &options)
{
    for (const int o : options) {
        if (given.count(o))
            return true;
    }
    return false;
}

// Reads the value of an option of --fit or --transform into options; the refusal, or
// empty.
QString readTransformationValue(int code, const char *value, CliOptions *options)
{
    const QString text = argumentText(value);
    switch (code) {
    case FitOption:
        // The key goes straight into the fit's model. The refusal lists only models that have
        // parameters, because the next test turns away the others.
        if (!modelFromKey(value, &options->fit.options.model.model))
        {
            QStringList keys;
            for (const ModelInfo &info : modelTable)
                if (info.parameters > 0)
                    keys << QLatin1String(info.key);
            return QStringLiteral("--fit %1 不是模型（可选 %2）").arg(text, keys.join(QStringLiteral("、")));
        }
        if (parameterCount(options->fit.options.model.model) == 0)
            return QStringLiteral("--fit %1 不用拟合：它的参数是格网文件，写在参数文件的“grid”中即可用于 --transform").arg(text);
        break;
    case TransformOption:
        options->parameterFile = argumentText(value);
        break;
    case InputOption:
        if (!inputFromKey(value, &options->input))
            return QStringLiteral("--input %1 应为 xyz、geographic 或 grid").arg(text);
        break;
    case ConventionOption:
        if (!conventionFromKey(value, &options->convention))
            return QStringLiteral("--convention %1 应为 coordinate-frame 或 position-vector").arg(text);
        break;
    // Nothing to store: validateFit looks for the code in given and clears the exact form of the
    // rotation.
    case LinearisedOption:
        break;
    case ReverseOption:
        options->job.reverse = true;
        break;
    case HeightsOption:
        if (text == QLatin1String("transformed"))
            options->heights = HeightHandling::Transformed;
        else if (text == QLatin1String("keep"))
            options->heights = HeightHandling::Keep;
        else
            return QStringLiteral("--heights %1 应为 transformed 或 keep").arg(text);
        break;
    case HeightSurfaceOption:
        options->heightSurfaceFile = argumentText(value);
        break;
    case GeoidOption:
        options->geoid = argumentText(value);
        if (options->geoid.isEmpty())
            return QStringLiteral("--geoid 须为 egm96 或高程异常格网文件");
        break;
    case ReportOption:
        options->fit.reportFile = argumentText(value);
        // The suffix is judged at once, so an unusable report name is refused before any point is
        // read.
        if (reportFormatOf(options->fit.reportFile) == ReportFormat::None)
            return QStringLiteral("--report %1 应为 .pdf、.xlsx 或 .txt 文件").arg(text);
        break;
    case CheckOption:
        options->fit.checkFile = argumentText(value);
        break;
    case ProjectOption:
        options->fit.context.project = text;
        break;
    case OrganizationOption:
        options->fit.context.organization = text;
        break;
    case LimitOption: {
        double metres = 0;
        PointError ignored = PointError::None;
        // Written as a negation so that a NaN, which compares false with everything, would be
        // refused along with zero and negative numbers.
        if (!parseDecimal(text, &metres, &ignored) || !(metres > 0))
            return QStringLiteral("--limit %1 应为正数（米）").arg(text);
        options->fit.context.limit = metres;
        break;
    }
    case JsonOption:
        options->fit.json = true;
        break;
    // split keeps empty parts: "A,,B" gives three names, the middle one empty, which
    // checkPointNames refuses later.
    case IncludeOption:
    case ExcludeOption:
        (code == IncludeOption ? options->fit.include : options->fit.exclude) = text.split(QLatin1Char(','));
        break;
    // Options whose presence is their whole meaning, such as --table, end here and are accepted;
    // given already holds their code.
    default:
        break;
    }
    return QString();
}

// Reads one option's value into options; the refusal, or empty.
QString readValue(int code, const char *value, CliOptions *options)
{
    const QString text = argumentText(value);
    JobOptions &job = options->job;
    // Stores one local grid value and words its refusal with the option's name. Each field is read
    // alone; whether the fields fit together is for readGrid to say.
    const auto localField = [&](LocalGridField field) {
        // Angles as the terminal sent them (UTF-8), numbers by the one decimal reader.
        const LocalGridProblem problem = readLocalGridField(field, QString::fromUtf8(value), &options->local);
        return problem == LocalGridProblem::None ? QString()
                                                 : optionName(code) + QStringLiteral("：") + localGridProblemText(problem, text);
    };
    switch (code) {
    case DatumOption:
    case ToDatumOption:
        if (!datumFromKey(value, code == DatumOption ? &job.datum : &options->toDatum))
            return QStringLiteral("未知的大地基准 %1（可选 %2）").arg(text, QString::fromStdString(datumKeys("、")));
        break;
    case ForwardOption:
        job.direction = Direction::GeographicToGrid;
        break;
    case ZoneWidthOption:
        // Only the exact texts 3 and 6 pass, so looking at the first character is enough below.
        if (std::strcmp(value, "3") != 0 && std::strcmp(value, "6") != 0)
            return QStringLiteral("--zone-width 只能是 3 或 6");
        job.zone.width = value[0] == '6' ? ZoneWidth::Six : ZoneWidth::Three;
        break;
    case ZoneOption:
    case ToZoneOption: {
        Zone zone;
        char *end = nullptr;
        const long number = std::strtol(value, &end, 10);
        // strtol leaves end at the first character it could not use: "38x" stops at x and is
        // refused. An empty value leaves end at the terminator too, so it needs the first test.
        if (*value == '\0' || *end != '\0' || !chineseZoneOfNumber(number, &zone))
            return QStringLiteral("%1 %2 不是中国的带号（6度带%3–%4，3度带%5–%6）")
                .arg(optionName(code), text)
                .arg(chinaSixDegreeZones.first)
                .arg(chinaSixDegreeZones.last)
                .arg(chinaThreeDegreeZones.first)
                .arg(chinaThreeDegreeZones.last);
        (code == ZoneOption ? options->zone : options->toZone) = int(number);
        break;
    }
    case ToZoneWidthOption:
        if (std::strcmp(value, "3") != 0 && std::strcmp(value, "6") != 0)
            return QStringLiteral("--to-zone-width 只能是 3 或 6");
        options->toZoneWidth = value[0] == '6' ? ZoneWidth::Six : ZoneWidth::Three;
        break;
    case GridOption:
    case ToGridOption: {
        const QString path = argumentText(value);
        // The file is read while parsing, so its name and datum are known to every later check.
        // The path is kept in gridFiles for outputClash, which guards it against being
        // overwritten.
        const GridFile file = readGridFile(path);
        if (!file.ok)
            return QStringLiteral("%1: 无法使用坐标系文件：%2").arg(path, file.error);
        (code == GridOption ? options->grid : options->toGrid) = file.grid;
        options->gridFiles << path;
        break;
    }
    case DmsOption:
        job.dms = true;
        break;
    case EpsgOption:
        job.epsg = true;
        break;
    case DeformationOption:
        job.deformation = true;
        break;
    case CentralMeridianOption:
        return localField(LocalGridField::CentralMeridian);
    case ScaleOption:
        return localField(LocalGridField::Scale);
    case ProjectionHeightOption:
        return localField(LocalGridField::ProjectionHeight);
    case ReferenceLatitudeOption:
        return localField(LocalGridField::ReferenceLatitude);
    case FalseEastingOption:
        return localField(LocalGridField::FalseEasting);
    case FalseNorthingOption:
        return localField(LocalGridField::FalseNorthing);
    case WebOption: {
        const std::string_view pair(value);
        const std::size_t colon = pair.find(':');
        // Cut at the first colon: "gcj02:bd09" sets webFrom from gcj02 and webTo from bd09. A
        // second colon would stay in the target's key.
        if (colon == std::string_view::npos || !webSystemFromKey(pair.substr(0, colon), &job.webFrom)
            || !webSystemFromKey(pair.substr(colon + 1), &job.webTo))
            return QStringLiteral("--web %1 应为 FROM:TO，各为 wgs84、cgcs2000、gcj02、bd09 之一").arg(text);
        job.webOnly = true;
        break;
    }
    case AnglesOption:
        if (text == QLatin1String("decimal"))
            job.angles = AngleForm::Decimal;
        else if (text == QLatin1String("dms"))
            job.angles = AngleForm::Dms;
        else if (text == QLatin1String("dd.mmss"))
            job.angles = AngleForm::DdMmss;
        else if (text == QLatin1String("d-m-s"))
            job.angles = AngleForm::SpacedDms;
        else
            return QStringLiteral("--angles %1 应为 decimal、dms、dd.mmss 或 d-m-s").arg(text);
        break;
    case SheetOption: {
        char *end = nullptr;
        const long scale = std::strtol(value, &end, 10);
        if (*value == '\0' || *end != '\0' || !geometry::isSheetScale(int(scale)))
            return QStringLiteral("--sheet %1 应为 1000000、500000、250000、100000、50000、25000、10000 或 5000").arg(text);
        options->calc.scale = int(scale);
        break;
    }
    // The choice between the two is read from given by validateCalc.
    case AreaOption:
    case InverseOption:
        break;
    // "-o -" means standard output: toFile stays false while outputName keeps the dash, so later
    // code must ask toFile before it uses the name.
    case OutputOption:
        options->outputName = argumentText(value);
        options->toFile = options->outputName != QLatin1String("-");
        break;
    default:
        // Everything else belongs to --fit or --transform, or needs no value. Those options are
        // accepted here even without either command; validateOptions checks that.
        return readTransformationValue(code, value, options);
    }
    return QString();
}

}  // namespace

// Stops at the first thing that ends parsing: help, a usage error or a refusal. Words are taken
// from left to right, so a bad value before -h is reported in place of the help.
ParsedArguments parseArguments(int argc, char *const argv[])
{
    ParsedArguments parsed;
    CliOptions &options = parsed.options;
    optind = 0;  // getopt starts afresh
    int code;
    // The leading "+" stops getopt at the first word that is not an option: what follows an input
    // name is an input too, even if it starts with a dash. The loop below makes the one exception.
    while ((code = ::getopt_long(argc, argv, "+o:h", longOptions, nullptr)) != -1) {
        if (code == 'h') {
            parsed.help = true;
            return parsed;
        }
        // Stands for an unknown option as well as a missing argument; getopt has already written
        // its own message.
        if (code == '?') {
            parsed.usage = true;
            return parsed;
        }
        // insert reports whether the code was new. Refusing repeats means no value silently
        // replaces an earlier one.
        if (!options.given.insert(code).second) {
            parsed.error = QStringLiteral("%1 只能指定一次").arg(optionName(code));
            return parsed;
        }
        // optarg is null for an option that takes no argument, so readValue may use value directly
        // only in cases whose row requires one.
        parsed.error = readValue(code, optarg, &options);
        if (!parsed.error.isEmpty())
            return parsed;
    }
    for (int i = optind; i < argc; ++i) {
        // A table's job is written "--table IN -o OUT": its -o may follow the file.
        const QString word = argumentText(argv[i]);
        // For "--table in.xlsx -o out.csv" getopt stops at in.xlsx, which becomes an input; -o is
        // then recognised here and takes out.csv. Only these two spellings are known, with the
        // name as a separate word.
        const bool output = options.given.count(TableOption) && (word == QLatin1String("-o") || word == QLatin1String("--output"));
        // A final -o with nothing after it falls through and becomes a second input, which
        // validateTable refuses.
        if (output && i + 1 < argc) {
            // Goes through given as well, so an -o before the file and another after it are
            // refused as a repeat.
            if (!options.given.insert(OutputOption).second) {
                parsed.error = QStringLiteral("%1 只能指定一次").arg(optionName(OutputOption));
                return parsed;
            }
            parsed.error = readValue(OutputOption, argv[++i], &options);
            if (!parsed.error.isEmpty())
                return parsed;
            continue;
        }
        options.inputs << word;
    }
    return parsed;
}

namespace {

// A saved grid (--grid) or a local grid's options: the points' grid, checked; the
// refusal, or empty.
QString readGrid(CliOptions *options)
{
    // Not const, because a saved grid adds a code to the set below.
    std::set<int> &given = options->given;
    const auto has = [&](int code) { return given.count(code) != 0; };
    JobOptions &job = options->job;
    // With a national target zone the results do have an EPSG code, so --epsg is then allowed
    // although the points' own grid is local.
    const bool toNational = has(ToZoneOption) || has(ToZoneWidthOption);
    if (has(GridOption)) {
        const QString name = QString::fromStdString(options->grid.definition.name);
        if (anyOf(given, localGridOptions) || has(ZoneWidthOption) || has(ZoneOption))
            return QStringLiteral("--grid 已给出坐标系“%1”：不能再与 --zone、--zone-width 或独立坐标系的选项同用").arg(name);
        // Must come before job.datum is overwritten below, while it still holds what --datum said.
        if (has(DatumOption) && job.datum != options->grid.datum)
            return QStringLiteral("坐标系“%1”在%2上，与 --datum %3 不符")
                .arg(name, QString::fromUtf8(datumName(options->grid.datum)), QLatin1String(datumKey(job.datum)));
        if (job.epsg && !toNational)
            return QStringLiteral("独立坐标系没有 EPSG 代码：--epsg 不能与 --grid 同用");
        job.datum = options->grid.datum;
        // From here on a saved grid counts as --datum given: --grid alone selects the datum mode
        // and meets the checks that ask for a datum.
        given.insert(DatumOption);
    }
    // Reached only without --grid, since a saved grid beside any of these options was refused
    // above.
    if (anyOf(given, localGridOptions)) {
        if (!has(CentralMeridianOption))
            return QStringLiteral("独立坐标系须用 --central-meridian 指明中央子午线");
        if (has(ZoneWidthOption) || has(ZoneOption))
            return QStringLiteral("独立坐标系不分带：--zone 和 --zone-width 不能与 --central-meridian 同用");
        if (job.epsg && !toNational)
            return QStringLiteral("独立坐标系没有 EPSG 代码：--epsg 不能与 --central-meridian 同用");
        // A table's own mean latitude serves as 正反算's does; lines have none.
        if (has(ProjectionHeightOption) != has(ReferenceLatitudeOption) && !(has(TableOption) && has(ProjectionHeightOption)))
            return QStringLiteral("--projection-height 和 --reference-latitude 须一起指定");
        // Height and latitude determine the scale themselves, so a scale given as well would be a
        // second answer.
        if (has(ProjectionHeightOption) && has(ScaleOption))
            return QStringLiteral("--scale 和 --projection-height 只能选一个");
    }
    return QString();
}

// The grid the options give the points: a saved one, a local one, or the national grid's
// zones.
GridSystem gridGiven(const CliOptions &options)
{
    // The order matters little after readGrid, which refuses a saved grid beside local options.
    // job.datum must be settled before the call, because a local grid is resolved on it.
    if (options.given.count(GridOption))
        return localGrid(localGridOf(options.grid));
    if (anyOf(options.given, localGridOptions))
        return localGrid(resolveLocalGrid(options.job.datum, options.local));
    return nationalGrid(ZoneChoice{options.job.zone.width, options.zone});
}

// --include and --exclude: no empty name (it would match every unnamed point), none
// twice, none in both.
QString checkPointNames(const FitCommand &fit)
{
    for (const QStringList *list : {&fit.include, &fit.exclude}) {
        const QString option = list == &fit.include ? QStringLiteral("--include") : QStringLiteral("--exclude");
        for (int i = 0; i < list->size(); ++i) {
            // Trimmed only for this test. The names are kept as typed, so a space after a comma
            // stays part of the name.
            if (list->at(i).trimmed().isEmpty())
                return QStringLiteral("%1 中有空的点名").arg(option);
            // indexOf gives the first position: in "A,B,A" the last A sits at 2 but is found at 0,
            // hence a repeat.
            if (list->indexOf(list->at(i)) != i)
                return QStringLiteral("%1 中的点 %2 出现了两次").arg(option, list->at(i));
        }
    }
    for (const QString &name : fit.include) {
        if (fit.exclude.contains(name))
            return QStringLiteral("点 %1 不能既在 --include 中又在 --exclude 中").arg(name);
    }
    return QString();
}

// Completes the model with input form, grid, heights, datums and geoid, then fills the FitCommand
// that runFit receives. It sets the mode only when every check has passed.
QString validateFit(CliOptions *options)
{
    const auto has = [&](int code) { return options->given.count(code) != 0; };
    Transformation &t = options->fit.options.model;
    const ModelInfo &model = modelInfo(t.model);
    // Such a model works on plane coordinates alone, so --input grid is accepted as saying nothing
    // new and other forms are refused.
    if (!model.choosesInput && has(InputOption) && options->input != PointInput::Grid)
        return QStringLiteral("%1 只用于平面坐标：--input 只能是 grid").arg(QLatin1String(modelKey(t.model)));
    if (!model.frameRotations && (has(ConventionOption) || has(LinearisedOption)))
        return QStringLiteral("--convention 和 --linearised 只用于 helmert-7");
    // helmert() is touched only for models with frame rotations; the two options were refused for
    // the others just above.
    if (model.frameRotations) {
        t.helmert().convention = options->convention;
        t.helmert().exact = !has(LinearisedOption);
    }
    // Input and grid go into the model first, because hasHeightChoice and transformationTraits
    // below are asked about the model as a whole.
    t.input = options->input;
    t.grid = gridGiven(*options);
    // The common points' heights, which the parameter file keeps for its applications.
    if (has(HeightsOption)) {
        if (!hasHeightChoice(t))
            return QStringLiteral("--heights 只用于 helmert-7 和 translation-3 的公里网或经纬度");
        t.heights = options->heights;
    }
    if ((transformationTraits(t) & JoinsDatums) && t.input != PointInput::Xyz) {
        // Both sides must be named; no default datum is assumed. A datum that came with --grid
        // counts, since readGrid added its code. Geocentric xyz needs neither.
        if (!has(DatumOption) || !has(ToDatumOption))
            return QStringLiteral("helmert-7 须用 --datum 和 --to-datum 指明两边的大地基准（经由各自的椭球）");
        t.from = options->job.datum;
        t.to = options->toDatum;
    }
    if (has(GeoidOption)) {
        // Remove-restore: the surface fitted over the geoid, which its file then names.
        if (!isHeightModel(t.model))
            return QStringLiteral("--geoid 与 --fit 同用只用于 height-plane 和 height-quadratic：在高程异常格网之上拟合残差曲面");
        QString problem;
        if (!findReadableGrid(options->geoid, GridKind::Vertical, QString(), &t.geoidPath, &problem))
            return problem;
        t.geoid = gridNameFor(options->geoid, t.geoidPath, options->outputName);
    }
    if (const QString problem = checkPointNames(options->fit); !problem.isEmpty())
        return problem;
    // Unlike the line conversions, a fit never falls back to standard input: validateOptions
    // returns before that default is set, so "-" has to be written out.
    if (options->inputs.size() != 1)
        return QStringLiteral("--fit 需要一个公共点文件（或 - 表示标准输入）");
    // An empty name stands for standard output in FitCommand, so an empty -o must be refused
    // before the two are merged below.
    if (options->toFile && options->outputName.isEmpty())
        return QStringLiteral("-o 不能是空文件名");
    options->fit.input = options->inputs.constFirst();
    options->fit.outputName = options->toFile ? options->outputName : QString();
    options->fit.context.inputs.clear();
    // Standard input has no file name to list among the report's inputs.
    if (options->fit.input != QLatin1String("-"))
        options->fit.context.inputs << options->fit.input;
    if (!options->fit.checkFile.isEmpty())
        options->fit.context.inputs << options->fit.checkFile;
    options->mode = CliMode::Fit;
    return QString();
}

// --fit and --transform: only the systems of the points go with them, and a zone change
// after --transform.
QString validateTransformation(CliOptions *options)
{
    // Checks what --fit and --transform have in common. A fit is then finished by validateFit; a
    // transformation only gets its mode here and returns to validateOptions for its grid and zone
    // change.
    const std::set<int> &given = options->given;
    const auto has = [&](int code) { return given.count(code) != 0; };
    const JobOptions &job = options->job;
    const bool fit = has(FitOption), transform = has(TransformOption);
    const bool regrid = anyOf(given, regridOptions);
    if (fit && transform)
        return QStringLiteral("--fit 和 --transform 只能选一个");
    if (fit && regrid)
        return QStringLiteral("换带（--to-zone、--to-zone-width、--to-grid）不能与 --fit 同用：拟合在点的本带上");
    if (has(ZoneWidthOption))
        return QStringLiteral("--zone-width 不用于 --fit 和 --transform：带号横坐标的带号已说明带宽，不带带号的用 --zone 指明");
    // --epsg and --deformation describe grid results, so they pass only where a zone change
    // follows --transform.
    if (job.webOnly || has(ForwardOption) || job.dms || ((job.epsg || job.deformation) && !(transform && regrid)))
        return QStringLiteral("--fit 和 --transform 不能与 --web、--forward、--dms 同用，--epsg 和 --deformation 只用于其后的换带");
    if (transform && anyOf(given, fitOnly))
        return QStringLiteral("--convention、--linearised、--check、--json、--include、--exclude、--report 只用于 --fit");
    if (fit && anyOf(given, transformOnly))
        return QStringLiteral("--reverse、--height-surface 只用于 --transform");
    // Sees only --heights on the command line. The parameter file may also say keep, which
    // prepareTransformation checks once the file is read.
    if (has(HeightSurfaceOption) && options->heights == HeightHandling::Keep)
        return QStringLiteral("--height-surface 把转换所得的大地高换成正常高，不能与 --heights keep 同用");
    if (fit)
        return validateFit(options);
    options->mode = CliMode::Transform;
    return QString();
}

// Zone change: grid lines onto another grid of their datum, or of a transformation's
// target.
QString validateZoneChange(CliOptions *options)
{
    const auto has = [&](int code) { return options->given.count(code) != 0; };
    JobOptions &job = options->job;
    // Each test counts as 0 or 1, so a sum above 1 means at least two targets were named.
    if (int(has(ToZoneOption)) + int(has(ToZoneWidthOption)) + int(has(ToGridOption)) > 1)
        return QStringLiteral("--to-zone、--to-zone-width 和 --to-grid 只能选一个");
    // Relies on the mode chosen earlier in validateOptions; calling this sooner would refuse every
    // zone change.
    if (options->mode != CliMode::Datum && options->mode != CliMode::Transform)
        return QStringLiteral("换带（--to-zone、--to-zone-width、--to-grid）须用 --datum 或 --grid 指明点的坐标系，或跟在 --transform 之后");
    if (has(ForwardOption) || job.dms)
        return QStringLiteral("换带读入公里网坐标、写出公里网坐标：不能与 --forward 和 --dms 同用");
    // Replaces the direction left by parsing; --forward has just been refused, so no request is
    // lost.
    job.direction = Direction::GridToGrid;
    Zone zone;
    if (has(ToGridOption)) {
        // A saved target grid brings its own datum and name, and targetOnOwnDatum is cleared so
        // that the job does not take the points' datum for it.
        job.target = localGrid(localGridOf(options->toGrid));
        job.targetDatum = options->toGrid.datum;
        job.targetOnOwnDatum = false;
        job.targetName = options->toGrid.definition.name;
    } else if (has(ToZoneOption) && chineseZoneOfNumber(options->toZone, &zone)) {
        // Parsing has already accepted the number; it is looked up again because the number also
        // determines the zone's width.
        job.target = nationalGrid(ZoneChoice{zone.width, options->toZone});
    } else {
        // Only a width was given here, so the zone number passed is 0.
        job.target = nationalGrid(ZoneChoice{options->toZoneWidth, 0});
    }
    return QString();
}

// --table: one table file in, one out, by its suffix; the conversion's options as 正反算's.
QString validateTable(CliOptions *options)
{
    const auto has = [&](int code) { return options->given.count(code) != 0; };
    // Uses the mode settled so far, which the last line replaces by Table. A --transform stays
    // recorded in given, so prepareJob still loads its parameters.
    if (options->mode == CliMode::Fit || options->mode == CliMode::Web)
        return QStringLiteral("--table 不能与 --fit 和 --web 同用");
    if (has(EpsgOption) || has(DeformationOption))
        return QStringLiteral("--table 的结果列如正反算：带号或长度变形已在其中，不用 --epsg 和 --deformation");
    if (options->inputs.size() != 1)
        return QStringLiteral("--table 需要一个表格文件（XLSX、XLS、ODS、CSV 或 CASS）");
    // "-o -" is refused as well, since it leaves toFile false and has no suffix to choose a format
    // by.
    if (!options->toFile || options->outputName.isEmpty())
        return QStringLiteral("--table 须用 -o 指明结果文件，其后缀决定格式");
    // --grid alone passes, because readGrid recorded a datum for it.
    if (!has(DatumOption) && !has(TransformOption))
        return QStringLiteral("--table 须用 --datum 或 --grid 指明大地基准");
    options->mode = CliMode::Table;
    return QString();
}

// An output that names an input or the other output, which writing it would replace.
QString outputClash(const CliOptions &options)
{
    QStringList inputs = options.inputs;
    // Standard input is not a file that could be overwritten.
    inputs.removeAll(QStringLiteral("-"));
    inputs << options.gridFiles << options.parameterFile << options.heightSurfaceFile << options.fit.checkFile;
    // The built-in geoid name is a keyword and not a path, so a file that happens to have that
    // name is not counted as an input.
    if (options.geoid != QLatin1String(egm96Name))
        inputs << options.geoid;
    // Options that were not given left empty strings in the list.
    inputs.removeAll(QString());
    QStringList outputs;
    if (options.toFile && options.outputName != QLatin1String("-"))
        outputs << options.outputName;
    outputs << options.fit.reportFile;
    outputs.removeAll(QString());
    for (int k = 0; k < outputs.size(); ++k) {
        // A device or a FIFO is written as it is and replaces nothing.
        const platform::FileKind kind = platform::fileKind(platformPath(outputs[k]));
        // A missing file stays in the check: it replaces nothing yet, but both outputs may still
        // name it.
        if (kind != platform::FileKind::Regular && kind != platform::FileKind::Missing)
            continue;
        for (const QString &input : inputs) {
            // An input that is not there is refused when it is read.
            if (platform::fileIdentity(platformPath(input)).valid && sameFile(outputs[k], input))
                return QStringLiteral("%1 是输入文件 %2，不能再作输出：写入结果会毁掉它").arg(outputs[k], input);
        }
        // Starts after k, so each pair of outputs is compared once and none with itself.
        for (int j = k + 1; j < outputs.size(); ++j) {
            if (sameFile(outputs[k], outputs[j]))
                return QStringLiteral("-o %1 与 --report %2 是同一个文件：两个输出不能写到一处").arg(outputs[k], outputs[j]);
        }
    }
    return QString();
}

// --area, --inverse, --sheet: a file of lines, a datum and a grid, JSON or text.
QString validateCalc(CliOptions *options)
{
    // Works from a list of what is allowed, so an option added later is refused here until it is
    // entered. --datum must be on the list even for --grid, because readGrid adds its code.
    const std::set<int> &given = options->given;
    const auto has = [&](int code) { return given.count(code) != 0; };
    if (int(has(AreaOption)) + int(has(InverseOption)) + int(has(SheetOption)) > 1)
        return QStringLiteral("--area、--inverse 和 --sheet 只能选一个");
    const std::set<int> allowed = {AreaOption, InverseOption, SheetOption, DatumOption, ZoneOption, GridOption, JsonOption,
                                   AnglesOption, OutputOption, CentralMeridianOption, ScaleOption, ProjectionHeightOption,
                                   ReferenceLatitudeOption, FalseEastingOption, FalseNorthingOption};
    for (const int code : given) {
        if (!allowed.count(code))
            return QStringLiteral("%1 不能与 --area、--inverse、--sheet 同用").arg(optionName(code));
    }
    if (has(AnglesOption) && !has(SheetOption))
        return QStringLiteral("--angles 只用于 --sheet：说明读入的经纬度的写法");
    // Sheets are found from longitude and latitude, so there is no plane grid to describe.
    if (has(SheetOption) && (has(GridOption) || has(ZoneOption) || anyOf(given, localGridOptions)))
        return QStringLiteral("--sheet 读经纬度：不用 --zone、--grid 和独立坐标系的选项");
    if (options->inputs.size() > 1)
        return QStringLiteral("--area、--inverse 和 --sheet 每次读一个文件");
    CalcCommand &c = options->calc;
    c.kind = has(AreaOption) ? CalcCommand::Kind::Area : has(InverseOption) ? CalcCommand::Kind::Inverse : CalcCommand::Kind::Sheet;
    // --json has a single flag, stored with the fit's options and shared by both commands.
    c.json = options->fit.json;
    // CGCS2000, the national standard, unless a datum or a grid says otherwise.
    c.datum = has(GridOption) ? options->grid.datum : has(DatumOption) ? options->job.datum : Datum::Cgcs2000;
    // Written back before gridGiven is called, which resolves a local grid on job.datum. In the
    // other order the default chosen above would not reach the grid.
    options->job.datum = c.datum;
    c.grid = gridGiven(*options);
    c.angles = options->job.angles;
    // Without a file the lines come from standard input; validateOptions returns before its own
    // default, so it is set here.
    c.input = options->inputs.isEmpty() ? QStringLiteral("-") : options->inputs.constFirst();
    c.outputName = options->toFile ? options->outputName : QString();
    options->mode = CliMode::Calc;
    return QString();
}

// validate's checks, before the files' names.
QString validateOptions(CliOptions *options)
{
    std::set<int> &given = options->given;
    const auto has = [&](int code) { return given.count(code) != 0; };
    JobOptions &job = options->job;
    // First of all, because it may add the datum's code to given, on which the choice of mode
    // below depends.
    if (const QString problem = readGrid(options); !problem.isEmpty())
        return problem;
    // The calculations have a complete check of their own and skip everything that follows.
    if (has(AreaOption) || has(InverseOption) || has(SheetOption))
        return validateCalc(options);
    const bool local = anyOf(given, localGridOptions) || has(GridOption);
    // The form of the angles read: lines of longitude and latitude only.
    if (has(AnglesOption) && !(has(ForwardOption) || job.webOnly))
        return QStringLiteral("--angles 只用于 --forward 和 --web：说明读入的经纬度的写法");
    if (has(FitOption) || has(TransformOption)) {
        // A fit ends here whether or not there was a problem. A transformation without one goes on
        // to its grid, zone change and table checks.
        if (const QString problem = validateTransformation(options); !problem.isEmpty() || options->mode == CliMode::Fit)
            return problem;
    } else if (has(GeoidOption) && has(ReverseOption) && !anyOf(given, {HeightSurfaceOption}) && (has(DatumOption) || local)) {
        options->mode = CliMode::Datum;  // heights read over the geoid, written ellipsoidal
    } else if (anyOf(given, transformationOptions)) {
        // Reached when neither command was given and the height-only use of --reverse, tested just
        // before, does not apply either.
        return QStringLiteral("--input、--to-datum、--convention、--linearised、--check、--json、--include、--exclude、--report、--project、--organization、--limit、--reverse、--heights、--height-surface 只用于 --fit 或 --transform");
    } else if (job.webOnly) {
        // Only the angles' form goes with web-map coordinates.
        if (has(DatumOption) || local || anyOf(given, {ForwardOption, ZoneWidthOption, ZoneOption, EpsgOption, DeformationOption}))
            return QStringLiteral("--web 只能与 --dms 和 -o 同用：网络地图坐标不分基准与投影");
        options->mode = CliMode::Web;
    } else if (has(DatumOption)) {
        options->mode = CliMode::Datum;
    } else if (anyOf(given, datumOnly) || local) {
        // These options mean nothing without a datum. If none is given either, the mode stays as
        // it was on entry, the plain batch conversion.
        return QStringLiteral("--forward、--zone-width、--zone、--dms、--epsg、--deformation 和独立坐标系的选项需要 --datum 指明大地基准");
    }
    // Tested after the mode is chosen. --table is named separately because its mode is set only at
    // the end.
    if (has(GeoidOption) && options->mode != CliMode::Datum && options->mode != CliMode::Transform && !has(TableOption))
        return QStringLiteral("--geoid 只用于 --datum（或 --grid）的两个方向、--transform 和 --table：点须有大地高");
    if (has(ZoneWidthOption) && has(ZoneOption))
        return QStringLiteral("--zone-width 和 --zone 只能选一个");
    if (has(ZoneWidthOption) && !has(ForwardOption))
        return QStringLiteral("--zone-width 只用于 --forward");
    // A table may give a projection height without a latitude, as readGrid allows. The scale then
    // depends on the table's own mean latitude, so the job's scale is not marked as fixed.
    const bool tableLatitude = has(TableOption) && has(ProjectionHeightOption) && !has(ReferenceLatitudeOption);
    // Needs job.datum as readGrid left it: a saved grid has put its own datum there.
    const GridSystem grid = gridGiven(*options);
    job.localGrid = grid.isLocal;
    job.fixedScale = grid.isLocal && !tableLatitude;
    job.local = grid.local;
    job.projectionHeight = options->local.projectionHeight;
    job.zone.fixedZone = options->zone;
    // After the mode and the points' own grid, because a zone change checks the first and adds its
    // target beside the second.
    if (anyOf(given, regridOptions)) {
        if (const QString problem = validateZoneChange(options); !problem.isEmpty())
            return problem;
    }
    // Last of the modes, so that a table can take over a datum, transformation or zone change
    // already checked.
    if (has(TableOption))
        return validateTable(options);
    // Without a file name the lines come from standard input.
    if (options->inputs.isEmpty())
        options->inputs << QStringLiteral("-");
    return QString();
}

}  // namespace

// The name check comes second, when the inputs and the output are settled and the combination is
// known to make sense.
QString validate(CliOptions *options)
{
    if (const QString problem = validateOptions(options); !problem.isEmpty())
        return problem;
    return outputClash(*options);
}

// Merges the command line into what the parameter file says. An option may fill a gap or repeat
// the file's value, but a different value is refused. out is written only on success.
QString transformationOf(const CliOptions &options, const ParameterFile &file, Transformation *out)
{
    const auto has = [&](int code) { return options.given.count(code) != 0; };
    Transformation t = file.transformation;
    if (has(InputOption)) {
        // A file that states grid accepts --input grid and refuses --input xyz; a file that states
        // nothing takes either.
        if (file.hasInput && t.input != options.input)
            return QStringLiteral("--input %1 与参数文件的 input（%2）不符")
                .arg(QLatin1String(inputKey(options.input)), QLatin1String(inputKey(t.input)));
        t.input = options.input;
    }
    if (has(DatumOption)) {
        if (file.hasFrom && t.from != options.job.datum)
            return QStringLiteral("--datum %1 与参数文件的 from（%2）不符")
                .arg(QLatin1String(datumKey(options.job.datum)), QLatin1String(datumKey(t.from)));
        // Set before the grid is built below, because a local grid is resolved on t.from.
        t.from = options.job.datum;
    }
    if (has(ToDatumOption)) {
        if (file.hasTo && t.to != options.toDatum)
            return QStringLiteral("--to-datum %1 与参数文件的 to（%2）不符")
                .arg(QLatin1String(datumKey(options.toDatum)), QLatin1String(datumKey(t.to)));
        t.to = options.toDatum;
    }
    if (has(ZoneOption) || has(GridOption) || anyOf(options.given, localGridOptions)) {
        // Stricter than the checks above: once the file has a grid, these options are refused even
        // if they would describe the same one.
        if (file.hasGrid)
            return QStringLiteral("参数文件已指明带号或独立坐标系：--zone、--grid 和独立坐标系的选项不能再给");
        t.grid = has(GridOption) ? localGrid(localGridOf(options.grid))
                 : anyOf(options.given, localGridOptions) ? localGrid(resolveLocalGrid(t.from, options.local))
                                                           : nationalGrid(ZoneChoice{ZoneWidth::Three, options.zone});
    }
    // A datum may come from the file or from the option, but each side needs one. Points given as
    // xyz are exempt, as in validateFit.
    if ((transformationTraits(t) & JoinsDatums) && inputForm(t) != PointInput::Xyz
        && (!(file.hasFrom || has(DatumOption)) || !(file.hasTo || has(ToDatumOption))))
        return QStringLiteral("参数文件没有指明 from 和 to：须用 --datum 和 --to-datum 指明两边的大地基准");
    *out = t;
    return QString();
}

namespace {

// The parameter file of --transform, and what becomes of the heights, into the job.
QString prepareTransformation(CliOptions *options)
{
    // Runs after validate, which could not look into the files. The parameters are merged first,
    // because the datum, the height handling and the height surface all depend on the finished
    // transformation.
    JobOptions &job = options->job;
    const ParameterFile file = readParameterFile(options->parameterFile);
    if (!file.ok)
        return QStringLiteral("%1: 无法使用参数文件：%2").arg(options->parameterFile, file.error);
    Transformation t;
    if (const QString problem = transformationOf(*options, file, &t); !problem.isEmpty())
        return problem;
    job.transformation = std::make_shared<const Transformation>(t);
    job.transformationName = options->parameterFile.toStdString();
    const bool joins = transformationTraits(t) & JoinsDatums;
    // The datum of the lines as they are read. With --reverse they lie on the transformation's
    // target, so t.to is taken; forward lines, and xyz in both directions, keep t.from.
    job.datum = joins && inputForm(t) != PointInput::Xyz && job.reverse ? t.to : t.from;
    const bool heightsGiven = options->given.count(HeightsOption) != 0;
    // The command line wins over the heights recorded in the parameter file.
    job.heights = heightsGiven ? options->heights : t.heights;
    // Heights go with the models that move a point between ellipsoids, in 3D.
    if ((heightsGiven || options->given.count(HeightSurfaceOption)) && !hasHeightChoice(t))
        return jobProblemText(JobProblem::HeightsWithoutChoice, job);
    if (options->heightSurfaceFile.isEmpty())
        return QString();
    // Catches a keep that came from the parameter file, which validateTransformation could not
    // see.
    if (job.heights == HeightHandling::Keep)
        return QStringLiteral("参数文件的高程是保持不变的正常高（heights: keep）：--height-surface 须与 --heights transformed 同用");
    const ParameterFile surface = readParameterFile(options->heightSurfaceFile);
    if (!surface.ok)
        return QStringLiteral("%1: 无法使用高程拟合参数文件：%2").arg(options->heightSurfaceFile, surface.error);
    // The job holds its own constant copy, since surface ends with this function.
    job.heightSurface = std::make_shared<const Transformation>(surface.transformation);
    job.heightSurfaceName = options->heightSurfaceFile.toStdString();
    return QString();
}

}  // namespace

// The geoid of --geoid, found and read by PROJ before any line is.
QString prepareGeoid(CliOptions *options)
{
    // No --geoid was given; an empty value was refused while parsing.
    if (options->geoid.isEmpty())
        return QString();
    QString problem;
    // The path found goes into the job, while the name is kept as typed in geoidName.
    if (!findReadableGrid(options->geoid, GridKind::Vertical, QString(), &options->job.geoid, &problem))
        return problem;
    options->job.geoidName = options->geoid.toStdString();
    return QString();
}

// Called after validate and only for jobs that convert lines or tables; fits and calculations have
// left main by then. The geoid and the transformation go into the job first, so that jobProblem
// judges it complete.
QString prepareJob(CliOptions *options)
{
    if (const QString problem = prepareGeoid(options); !problem.isEmpty())
        return problem;
    if (options->given.count(TransformOption)) {
        if (const QString problem = prepareTransformation(options); !problem.isEmpty())
            return problem;
    }
    // No option selected a datum, web map or transformation, so the job runs as the plain batch
    // conversion.
    if (options->mode == CliMode::Batch)
        options->job.classic = true;
    const JobProblem problem = jobProblem(options->job);
    return problem == JobProblem::None ? QString() : jobProblemText(problem, options->job);
}
