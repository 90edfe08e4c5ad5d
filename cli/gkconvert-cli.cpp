// gkconvert-cli: the batch conversion of the window for scripts and machines without a
// display. Inputs are read in blocks of whole lines and converted on every core by the
// same pipeline as the window's; this file holds the options, the files and the threads.

#include "fitcommand.h"
#include "messages.h"

#include "common/standardfiles.h"
#include "convertor/angles.h"
#include "lists/commonpoints.h"
#include "lists/lists.h"
#include "textio/transformfile.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

namespace {

std::string usageText()
{
    const std::string keys = datumKeys(", ");
    return "Usage: gkconvert-cli [-o FILE] [--datum D [--forward] [--zone-width 3|6 | --zone N |\n"
           "                     LOCAL GRID] [--dms] [--epsg] [--deformation]] [--] [FILE...]\n"
           "       gkconvert-cli [-o FILE] --web FROM:TO [--dms] [--] [FILE...]\n"
           "       gkconvert-cli [-o FILE] --fit MODEL [--input xyz|geographic|grid] [--datum D\n"
           "                     --to-datum D] [--zone N | LOCAL GRID] [--convention C]\n"
           "                     [--linearised] [--check FILE] [--include P,...] [--exclude P,...]\n"
           "                     [--json] FILE|-\n"
           "       gkconvert-cli [-o FILE] --transform PARAMS.json [--input ...] [--datum D\n"
           "                     --to-datum D] [--zone N | LOCAL GRID] [--] [FILE...]\n"
           "Converts kilometre-grid coordinates (\"easting northing\" per line, in metres, the\n"
           "zone number in the first two digits of the easting) into \"longitude latitude\" in\n"
           "decimal degrees on the Krasovsky 1940 ellipsoid, rounded to six decimals: the lines\n"
           "of the window's batch page.\n"
           "\n"
           "Reads each FILE in turn, or standard input when there is none or for \"-\", and\n"
           "writes one result line per input line to standard output.\n"
           "  -o FILE, --output=FILE  write to FILE instead; it is replaced only when the whole\n"
           "                          run succeeds, and keeps its permissions. A FILE that is\n"
           "                          a device or FIFO is written as it is. \"-o -\" is standard\n"
           "                          output. An empty FILE, and any option given twice, are\n"
           "                          errors.\n"
           "  --                      ends the options: later arguments are files.\n"
           "  -h, --help              shows this text.\n"
           "\n"
           "With --datum, any of the datums and both directions (Gauss-Krueger, exact):\n"
           "  --datum D         " + keys + ". Lines hold two numbers,\n"
           "                    decimals allowed, separated by white space or one comma;\n"
           "                    further fields (a point name, a height) follow the result as\n"
           "                    they were. Output: longitude and latitude to 9 decimals.\n"
           "  --forward         reads \"longitude latitude\" (decimal degrees or 度分秒, such\n"
           "                    as 120°25'13.4\" or 120:25:13.4, hemisphere letters allowed)\n"
           "                    and writes the zoned easting and the northing in metres to 3\n"
           "                    decimals.\n"
           "  --zone-width 3|6  forward: the zone of each point in zones of this width\n"
           "                    (default 3); a point on a boundary goes to the zone east of it.\n"
           "  --zone N          forward: zone N for every point; inverse: the zone of eastings\n"
           "                    written without one (below 1000000).\n"
           "  --dms             writes angles as 度分秒, for example 120°25′13.40615″.\n"
           "  --epsg            adds the zone's EPSG code (EPSG:2416 ...) after the result.\n"
           "  --deformation     adds the length deformation in mm/km, for the height in the\n"
           "                    line's third field (0 without one); beyond ±25 mm/km is noted.\n"
           "  A point outside its zone, or with easting and northing that look swapped, is\n"
           "  converted and named on standard error with \"超出本带范围\" or \"横纵坐标可能颠倒\".\n"
           "\n"
           "WEB MAPS: --web FROM:TO, each of wgs84, cgcs2000 (taken as WGS84), gcj02 (Amap,\n"
           "  Tencent) and bd09 (Baidu), moves \"longitude latitude\" lines (decimal degrees or\n"
           "  度分秒) to the other system, to 9 decimals or with --dms; further fields follow.\n"
           "  For showing points on those maps: it is no survey conversion.\n"
           "\n"
           "TRANSFORMATIONS between datums, with parameters of your own (none ship):\n"
           "  --fit MODEL       fits helmert-7 (3D, seven parameters), similarity-4 (EPSG 9621\n"
           "                    on easting and northing), height-plane or height-quadratic\n"
           "                    (zeta = h - H over the plane) on common points, one a line:\n"
           "                    \"[name] source... target...\", 3 + 3 numbers (2 + 2 for\n"
           "                    similarity-4; \"[name] E N h H\" for the heights). Prints a\n"
           "                    report: parameters, sigma0, residuals, points set aside as\n"
           "                    blunders by data snooping, warnings.\n"
           "  --input I         helmert-7's points: xyz (geocentric), geographic (longitude\n"
           "                    latitude height) or grid (easting northing height; default),\n"
           "                    on --datum D at the source and --to-datum D at the target.\n"
           "  --convention C    coordinate-frame (EPSG 1032, default) or position-vector (1033).\n"
           "  --linearised      the small-angle rotation matrix instead of the exact one.\n"
           "  --check FILE      check points, kept out of the fit: the external accuracy.\n"
           "  --include P,...   points (names, or line numbers of unnamed ones) never set aside;\n"
           "  --exclude P,...   points kept out of the fit.\n"
           "  --json            the parameter file (JSON, with a PROJ pipeline) instead.\n"
           "  --transform PARAMS.json  moves lines of the fit's source form by a parameter file\n"
           "                    (grid stays in its zone, heights become levelled heights);\n"
           "                    the name and the rest of each line follow.\n"
           "\n"
           "LOCAL GRID, an independent central meridian; eastings carry no zone number:\n"
           "  --central-meridian DEG    decimal degrees or 度分秒 (120°30′).\n"
           "  --scale K                 scale on the central meridian (default 1).\n"
           "  --projection-height H     instead of --scale: the projection surface H metres\n"
           "  --reference-latitude B0   above the ellipsoid at latitude B0, k0 = 1 + H/R0 with\n"
           "                            R0 the Gaussian mean radius sqrt(MN) at B0.\n"
           "  --false-easting M         default 500000.\n"
           "  --false-northing M        default 0.\n"
           "\n"
           "Examples:\n"
           "  echo \"40539189 3677506\" | gkconvert-cli\n"
           "      120.420391 33.221934\n"
           "  echo \"40539189 3677506 P1\" | gkconvert-cli --datum cgcs2000 --epsg\n"
           "      120.420400481 33.222522558 EPSG:4528 P1\n"
           "  echo \"120.420400481 33.222522558 P1\" | gkconvert-cli --datum cgcs2000 --forward\n"
           "      40539189.000 3677506.000 P1\n"
           "  echo \"539189 3677506\" | gkconvert-cli --datum " + std::string(datumKey(Datum::Xian1980)) + " --zone 40 --dms\n"
           "  echo \"120.5 31.2 45\" | gkconvert-cli --datum cgcs2000 --forward \\\n"
           "      --central-meridian 120°30′ --deformation\n"
           "\n"
           "A line that cannot be read (not two numbers, not text in the system's encoding,\n"
           "longer than 4096 bytes, or a point on no ellipsoid) gives the result line \"格式错误\"\n"
           "and a message \"FILE:LINE: reason\" on standard error, for at most the first 100\n"
           "such lines; a count follows. Without --datum a zone number outside 13-23 and 25-45\n"
           "gives \"0.0 0.0\"; with it, 格式错误. A file that cannot be opened is skipped; a\n"
           "file that fails while it is read ends the run.\n"
           "Exit status: 0 all lines converted, 1 some lines rejected, 2 a file could not be\n"
           "read or the output could not be written, or the options were wrong.\n";
}

// A number given to an option: the whole text, finite.
bool parseOptionNumber(const char *text, double *value)
{
    char *end = nullptr;
    errno = 0;
    *value = std::strtod(text, &end);
    return *text != '\0' && *end == '\0' && errno == 0 && std::isfinite(*value);
}

constexpr int maxNamedRejections = ResultCollector::maxRecorded;

// Standard output, written in whole blocks.
bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

using BlockConverter = std::function<void(const ListBlock &, DecodedBlock *, ResultCollector *)>;

// Converts the blocks of one input on several threads, handing the results back in
// input order. Each worker owns one block at a time, so memory is a few blocks.
class Pipeline
{
public:
    Pipeline(int workers, BlockConverter convert) : lanes(std::size_t(workers)), convert(std::move(convert))
    {
        for (Lane &lane : lanes)
            threads.emplace_back([this, &lane] { work(lane); });
    }
    ~Pipeline()
    {
        for (Lane &lane : lanes) {
            std::lock_guard<std::mutex> lock(lane.mutex);
            lane.quit = true;
            lane.wake.notify_all();
        }
        for (std::thread &t : threads)
            t.join();
    }

    // Reads reader to its end; each block's result goes to take in order. Stops early
    // when take returns false.
    void run(ListReader &reader, const std::function<bool(ResultCollector &)> &take)
    {
        std::size_t next = 0;    // the lane that gets the next block
        std::size_t oldest = 0;  // the lane whose result is due first
        std::size_t busy = 0;
        bool stopped = false;
        ListBlock block;
        while (!stopped) {
            if (busy == lanes.size()) {
                stopped = !take(wait(lanes[oldest]));
                oldest = (oldest + 1) % lanes.size();
                --busy;
                continue;
            }
            if (!reader.next(&block))
                break;
            Lane &lane = lanes[next];
            {
                std::lock_guard<std::mutex> lock(lane.mutex);
                lane.block.bytes.swap(block.bytes);
                lane.block.offset = block.offset;
                lane.block.skippedLine = block.skippedLine;
                lane.hasWork = true;
                lane.done = false;
            }
            lane.wake.notify_all();
            next = (next + 1) % lanes.size();
            ++busy;
        }
        for (; busy > 0; --busy) {
            ResultCollector &result = wait(lanes[oldest]);
            if (!stopped)
                stopped = !take(result);
            oldest = (oldest + 1) % lanes.size();
        }
    }

private:
    struct Lane {
        std::mutex mutex;
        std::condition_variable wake;
        ListBlock block;
        DecodedBlock decoded;
        ResultCollector result{ResultCollector::Bytes};
        bool hasWork = false;
        bool done = false;
        bool quit = false;
    };

    void work(Lane &lane)
    {
        std::unique_lock<std::mutex> lock(lane.mutex);
        for (;;) {
            lane.wake.wait(lock, [&] { return lane.hasWork || lane.quit; });
            if (lane.quit)
                return;
            lock.unlock();
            lane.result.clear();
            convert(lane.block, &lane.decoded, &lane.result);
            lock.lock();
            lane.hasWork = false;
            lane.done = true;
            lane.wake.notify_all();
        }
    }

    ResultCollector &wait(Lane &lane)
    {
        std::unique_lock<std::mutex> lock(lane.mutex);
        lane.wake.wait(lock, [&] { return lane.done; });
        lane.done = false;
        return lane.result;
    }

    std::vector<Lane> lanes;
    BlockConverter convert;
    std::vector<std::thread> threads;
};


}  // namespace

int main(int argc, char *argv[])
{
    const bool stdinClosed = reopenIfClosed(STDIN_FILENO, O_RDONLY);
    const bool stdoutClosed = reopenIfClosed(STDOUT_FILENO, O_WRONLY);
    reopenIfClosed(STDERR_FILENO, O_WRONLY);
    QCoreApplication app(argc, argv);
    Messages messages;

    QString outputName;
    bool toFile = false;
    bool datumMode = false;
    bool datumOptions = false;  // options that only the datum modes take
    DatumLineOptions datum;
    enum {
        DatumOption = 256, ForwardOption, ZoneWidthOption, ZoneOption, DmsOption, EpsgOption, DeformationOption,
        CentralMeridianOption, ScaleOption, ProjectionHeightOption, ReferenceLatitudeOption, FalseEastingOption,
        FalseNorthingOption, WebOption, FitOption, TransformOption, InputOption, ToDatumOption, ConventionOption,
        LinearisedOption, CheckOption, JsonOption, IncludeOption, ExcludeOption,
    };
    static const option longOptions[] = {
        {"output", required_argument, nullptr, 'o'},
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
        {nullptr, 0, nullptr, 0},
    };
    int zoneNumber = 0;
    bool zoneWidthGiven = false;
    bool localOptions = false;  // any option of a local grid
    bool centralMeridianGiven = false, scaleGiven = false;
    double projectionHeight = NAN, referenceLatitude = NAN;
    LocalGrid local;
    // Transformations: --fit or --transform, and what only they take.
    bool fitMode = false, transformMode = false, transformOptions = false;
    bool inputGiven = false, toDatumGiven = false, conventionGiven = false;
    FitCommand fit;
    PointInput pointInput = PointInput::Grid;
    Datum toDatum = Datum::Cgcs2000;
    QString parameterFile;
    Transformation transformation;
    const auto refuse = [&](const QString &text) {
        messages.line(QStringLiteral("gkconvert-cli: ") + text);
        return 2;
    };
    const auto optionName = [&](int code) {
        for (const option &o : longOptions) {
            if (o.val == code)
                return QStringLiteral("--") + QLatin1String(o.name);
        }
        return QStringLiteral("-%1").arg(QChar(code));
    };
    const auto badNumber = [&](int code) {
        return refuse(QStringLiteral("%1 %2 不是数值").arg(optionName(code), QString::fromLocal8Bit(optarg)));
    };
    std::set<int> given;
    const std::string usage = usageText();
    int option;
    while ((option = ::getopt_long(argc, argv, "+o:h", longOptions, nullptr)) != -1) {
        if (option != 'h' && option != '?' && !given.insert(option).second)
            return refuse(QStringLiteral("%1 只能指定一次").arg(optionName(option)));
        switch (option) {
        case 'h':
            std::fputs(usage.c_str(), stdout);
            return 0;
        case DatumOption:
            if (!datumFromKey(optarg, &datum.datum))
                return refuse(QStringLiteral("未知的大地基准 %1（可选 %2）")
                                  .arg(QString::fromLocal8Bit(optarg), QString::fromStdString(datumKeys("、"))));
            datumMode = true;
            break;
        case ForwardOption:
            datum.forward = true;
            datumOptions = true;
            break;
        case ZoneWidthOption:
            if (std::strcmp(optarg, "3") != 0 && std::strcmp(optarg, "6") != 0)
                return refuse(QStringLiteral("--zone-width 只能是 3 或 6"));
            datum.grid.zone.width = optarg[0] == '6' ? ZoneWidth::Six : ZoneWidth::Three;
            zoneWidthGiven = true;
            datumOptions = true;
            break;
        case ZoneOption: {
            Zone zone;
            char *end = nullptr;
            const long number = std::strtol(optarg, &end, 10);
            if (*optarg == '\0' || *end != '\0' || !chineseZoneOfNumber(number, &zone))
                return refuse(QStringLiteral("--zone %1 不是中国的带号（6度带%2–%3，3度带%4–%5）")
                                  .arg(QString::fromLocal8Bit(optarg))
                                  .arg(chinaSixDegreeZones.first)
                                  .arg(chinaSixDegreeZones.last)
                                  .arg(chinaThreeDegreeZones.first)
                                  .arg(chinaThreeDegreeZones.last));
            zoneNumber = int(number);
            datumOptions = true;
            break;
        }
        case DmsOption:
            datum.dms = true;
            datumOptions = true;
            break;
        case EpsgOption:
            datum.epsg = true;
            datumOptions = true;
            break;
        case DeformationOption:
            datum.deformation = true;
            datumOptions = true;
            break;
        case CentralMeridianOption:
            if (parseAngle(optarg, &local.centralMeridian) != PointError::None || std::fabs(local.centralMeridian) > 180)
                return refuse(QStringLiteral("--central-meridian %1 不是 ±180° 以内的十进制度或度分秒")
                                  .arg(QString::fromLocal8Bit(optarg)));
            centralMeridianGiven = localOptions = datumOptions = true;
            break;
        case ScaleOption:
            if (!parseOptionNumber(optarg, &local.scale))
                return badNumber(option);
            if (!(local.scale > 0.9 && local.scale < 1.1))
                return refuse(QStringLiteral("--scale %1 不在 0.9 与 1.1 之间").arg(QString::fromLocal8Bit(optarg)));
            scaleGiven = localOptions = datumOptions = true;
            break;
        case ProjectionHeightOption:
            if (!parseOptionNumber(optarg, &projectionHeight))
                return badNumber(option);
            if (!(std::fabs(projectionHeight) <= 10000))
                return refuse(QStringLiteral("--projection-height %1 不在 ±10000 米以内").arg(QString::fromLocal8Bit(optarg)));
            localOptions = datumOptions = true;
            break;
        case ReferenceLatitudeOption:
            if (parseAngle(optarg, &referenceLatitude) != PointError::None || std::fabs(referenceLatitude) >= 90)
                return refuse(QStringLiteral("--reference-latitude %1 不是 ±90° 以内的十进制度或度分秒")
                                  .arg(QString::fromLocal8Bit(optarg)));
            localOptions = datumOptions = true;
            break;
        case FalseEastingOption:
            if (!parseOptionNumber(optarg, &local.falseEasting))
                return badNumber(option);
            localOptions = datumOptions = true;
            break;
        case FalseNorthingOption:
            if (!parseOptionNumber(optarg, &local.falseNorthing))
                return badNumber(option);
            localOptions = datumOptions = true;
            break;
        case WebOption: {
            const std::string text(optarg);
            const std::size_t colon = text.find(':');
            if (colon == std::string::npos || !webSystemFromKey(std::string_view(text).substr(0, colon), &datum.webFrom)
                || !webSystemFromKey(std::string_view(text).substr(colon + 1), &datum.webTo))
                return refuse(QStringLiteral("--web %1 应为 FROM:TO，各为 wgs84、cgcs2000、gcj02、bd09 之一")
                                  .arg(QString::fromLocal8Bit(optarg)));
            datum.web = true;
            break;
        }
        case FitOption:
            if (!modelFromKey(optarg, &fit.options.model.model))
                return refuse(QStringLiteral("--fit %1 不是模型（可选 helmert-7、similarity-4、height-plane、height-quadratic）")
                                  .arg(QString::fromLocal8Bit(optarg)));
            fitMode = true;
            break;
        case TransformOption:
            parameterFile = QFile::decodeName(optarg);
            transformMode = true;
            break;
        case InputOption:
            if (!inputFromKey(optarg, &pointInput))
                return refuse(QStringLiteral("--input %1 应为 xyz、geographic 或 grid").arg(QString::fromLocal8Bit(optarg)));
            inputGiven = transformOptions = true;
            break;
        case ToDatumOption:
            if (!datumFromKey(optarg, &toDatum))
                return refuse(QStringLiteral("未知的大地基准 %1（可选 %2）")
                                  .arg(QString::fromLocal8Bit(optarg), QString::fromStdString(datumKeys("、"))));
            toDatumGiven = transformOptions = true;
            break;
        case ConventionOption:
            if (!conventionFromKey(optarg, &fit.options.model.helmert.convention))
                return refuse(QStringLiteral("--convention %1 应为 coordinate-frame 或 position-vector")
                                  .arg(QString::fromLocal8Bit(optarg)));
            conventionGiven = transformOptions = true;
            break;
        case LinearisedOption:
            fit.options.model.helmert.exact = false;
            transformOptions = true;
            break;
        case CheckOption:
            fit.checkFile = QFile::decodeName(optarg);
            transformOptions = true;
            break;
        case JsonOption:
            fit.json = transformOptions = true;
            break;
        case IncludeOption:
        case ExcludeOption:
            (option == IncludeOption ? fit.include : fit.exclude) = QString::fromLocal8Bit(optarg).split(QLatin1Char(','));
            transformOptions = true;
            break;
        case 'o':
            outputName = QFile::decodeName(optarg);
            toFile = outputName != QLatin1String("-");
            break;
        default:
            std::fputs(usage.c_str(), stderr);
            return 2;
        }
    }
    // A local grid, for the datum modes and the transformations alike.
    if (localOptions) {
        if (!centralMeridianGiven)
            return refuse(QStringLiteral("独立坐标系须用 --central-meridian 指明中央子午线"));
        if (zoneWidthGiven || zoneNumber != 0)
            return refuse(QStringLiteral("独立坐标系不分带：--zone 和 --zone-width 不能与 --central-meridian 同用"));
        if (datum.epsg)
            return refuse(QStringLiteral("独立坐标系没有 EPSG 代码：--epsg 不能与 --central-meridian 同用"));
        if (std::isnan(projectionHeight) != std::isnan(referenceLatitude))
            return refuse(QStringLiteral("--projection-height 和 --reference-latitude 须一起指定"));
        if (!std::isnan(projectionHeight)) {
            if (scaleGiven)
                return refuse(QStringLiteral("--scale 和 --projection-height 只能选一个"));
            local.scale = scaleForProjectionHeight(datum.datum, projectionHeight, referenceLatitude);
        }
    }
    if (fitMode || transformMode) {
        // Only the systems of the points go with a transformation.
        if (fitMode && transformMode)
            return refuse(QStringLiteral("--fit 和 --transform 只能选一个"));
        if (zoneWidthGiven)
            return refuse(QStringLiteral("--zone-width 不用于 --fit 和 --transform：带号横坐标的带号已说明带宽，不带带号的用 --zone 指明"));
        if (datum.web || datum.forward || datum.dms || datum.epsg || datum.deformation)
            return refuse(QStringLiteral("--fit 和 --transform 不能与 --web、--forward、--dms、--epsg、--deformation 同用"));
        if (transformMode && (conventionGiven || !fit.options.model.helmert.exact || !fit.checkFile.isEmpty() || fit.json
                              || !fit.include.isEmpty() || !fit.exclude.isEmpty()))
            return refuse(QStringLiteral("--convention、--linearised、--check、--json、--include、--exclude 只用于 --fit"));
        const bool gridGiven = localOptions || zoneNumber != 0;
        GridSystem grid = localOptions ? localGrid(local) : nationalGrid(ZoneChoice{ZoneWidth::Three, zoneNumber});
        if (fitMode) {
            Transformation &t = fit.options.model;
            const bool helmert = t.model == TransformModel::Helmert7;
            if (!helmert && (inputGiven && pointInput != PointInput::Grid))
                return refuse(QStringLiteral("%1 只用于平面坐标：--input 只能是 grid").arg(QLatin1String(modelKey(t.model))));
            if (!helmert && (conventionGiven || !t.helmert.exact))
                return refuse(QStringLiteral("--convention 和 --linearised 只用于 helmert-7"));
            t.input = pointInput;
            t.grid = grid;
            if (helmert && t.input != PointInput::Xyz) {
                if (!datumMode || !toDatumGiven)
                    return refuse(QStringLiteral("helmert-7 须用 --datum 和 --to-datum 指明两边的大地基准（经由各自的椭球）"));
                t.from = datum.datum;
                t.to = toDatum;
            }
            const int inputs = argc - optind;
            if (inputs != 1)
                return refuse(QStringLiteral("--fit 需要一个公共点文件（或 - 表示标准输入）"));
            fit.input = QFile::decodeName(argv[optind]);
            fit.outputName = toFile ? outputName : QString();
            if (toFile && outputName.isEmpty())
                return refuse(QStringLiteral("-o 不能是空文件名"));
            return runFit(fit, stdinClosed, messages);
        }
        const ParameterFile file = readParameterFile(parameterFile);
        if (!file.ok)
            return refuse(QStringLiteral("%1: 无法使用参数文件：%2").arg(parameterFile, file.error));
        Transformation t = file.transformation;
        // What the command line says of the systems must agree with what the file says.
        if (inputGiven) {
            if (file.hasInput && t.input != pointInput)
                return refuse(QStringLiteral("--input %1 与参数文件的 input（%2）不符")
                                  .arg(QLatin1String(inputKey(pointInput)), QLatin1String(inputKey(t.input))));
            t.input = pointInput;
        }
        if (datumMode) {
            if (file.hasFrom && t.from != datum.datum)
                return refuse(QStringLiteral("--datum %1 与参数文件的 from（%2）不符")
                                  .arg(QLatin1String(datumKey(datum.datum)), QLatin1String(datumKey(t.from))));
            t.from = datum.datum;
        }
        if (toDatumGiven) {
            if (file.hasTo && t.to != toDatum)
                return refuse(QStringLiteral("--to-datum %1 与参数文件的 to（%2）不符")
                                  .arg(QLatin1String(datumKey(toDatum)), QLatin1String(datumKey(t.to))));
            t.to = toDatum;
        }
        if (gridGiven) {
            if (file.hasGrid)
                return refuse(QStringLiteral("参数文件已指明带号或独立坐标系：--zone 和独立坐标系的选项不能再给"));
            t.grid = grid;
        }
        if (t.model == TransformModel::Helmert7 && t.input != PointInput::Xyz
            && (!(file.hasFrom || datumMode) || !(file.hasTo || toDatumGiven)))
            return refuse(QStringLiteral("参数文件没有指明 from 和 to：须用 --datum 和 --to-datum 指明两边的大地基准"));
        datumMode = true;
        datumOptions = false;
        transformation = t;
    } else if (transformOptions || toDatumGiven) {
        return refuse(QStringLiteral("--input、--to-datum、--convention、--linearised、--check、--json、--include、--exclude 只用于 --fit 或 --transform"));
    }
    if (datum.web) {
        // Only the angles' form goes with web-map coordinates.
        const bool onlyDms = !datumMode && !datum.forward && !zoneWidthGiven && zoneNumber == 0 && !localOptions
                             && !datum.epsg && !datum.deformation;
        if (!onlyDms)
            return refuse(QStringLiteral("--web 只能与 --dms 和 -o 同用：网络地图坐标不分基准与投影"));
        datumMode = true;
        datumOptions = false;
    }
    if (datumOptions && !datumMode)
        return refuse(QStringLiteral("--forward、--zone-width、--zone、--dms、--epsg、--deformation 和独立坐标系的选项需要 --datum 指明大地基准"));
    if (zoneWidthGiven && zoneNumber != 0)
        return refuse(QStringLiteral("--zone-width 和 --zone 只能选一个"));
    if (zoneWidthGiven && !datum.forward)
        return refuse(QStringLiteral("--zone-width 只用于 --forward"));
    if (localOptions)
        datum.grid = localGrid(local);
    else
        datum.grid.zone.fixedZone = zoneNumber;

    QStringList inputs;
    for (int i = optind; i < argc; ++i)
        inputs << QFile::decodeName(argv[i]);
    if (inputs.isEmpty())
        inputs << QStringLiteral("-");

    SafeFileWriter file;
    if (toFile && !file.open(outputName)) {
        messages.line(QStringLiteral("%1: 无法写入结果文件：%2").arg(outputName, file.error()));
        return 2;
    }
    if (!toFile && stdoutClosed) {
        messages.line(QStringLiteral("gkconvert-cli: 标准输出已关闭"));
        return 2;
    }

    int status = 0;
    qint64 rejectedTotal = 0;
    bool outputFailed = false;
    int outputError = 0;
    const int workers = int(std::max(1u, std::thread::hardware_concurrency()));
    BlockConverter convert = convertListBlock;
    if (transformMode) {
        convert = [transformation](const ListBlock &block, DecodedBlock *decoded, ResultCollector *collector) {
            transformBlock(block, transformation, decoded, collector);
        };
    } else if (datumMode) {
        convert = [datum](const ListBlock &block, DecodedBlock *decoded, ResultCollector *collector) {
            convertDatumBlock(block, datum, decoded, collector);
        };
    }
    Pipeline pipeline(workers, convert);
    qint64 notedTotal = 0;

    for (const QString &input : inputs) {
        const bool isStdin = input == QLatin1String("-");
        const QString shownName = isStdin ? QStringLiteral("<标准输入>") : input;
        ListReader reader;
        const bool opened = isStdin ? (!stdinClosed && reader.openStandardInput())
                                    : reader.open(input, ListReader::Accept::AnyInput);
        if (!opened) {
            messages.line(QStringLiteral("%1: 无法读取文件：%2")
                              .arg(shownName, stdinClosed && isStdin ? QStringLiteral("标准输入已关闭") : reader.error()));
            status = 2;
            continue;
        }

        qint64 linesBefore = 0;
        pipeline.run(reader, [&](ResultCollector &result) {
            // Rejections and notes in line order, up to the first hundred of each.
            int r = 0, n = 0;
            int namedRejections = int(std::max<qint64>(0, maxNamedRejections - rejectedTotal));
            int namedNotes = int(std::max<qint64>(0, maxNamedRejections - notedTotal));
            while (r < result.rejections.size() || n < result.notes.size()) {
                const bool takeNote = r >= result.rejections.size()
                                      || (n < result.notes.size() && result.notes[n].lineNumber < result.rejections[r].lineNumber);
                if (takeNote) {
                    const LineNote &note = result.notes[n++];
                    if (n <= namedNotes)
                        messages.line(QStringLiteral("%1:%2: %3").arg(shownName).arg(linesBefore + note.lineNumber).arg(noteText(PointError::None, note.notes)));
                    continue;
                }
                const Rejection &rejection = result.rejections[r++];
                QString text = QStringLiteral("%1:%2: %3").arg(shownName).arg(linesBefore + rejection.lineNumber).arg(pointErrorText(rejection.error));
                if (rejection.error == PointError::NotText)
                    text += QStringLiteral("（字节偏移 %1）").arg(rejection.offset);
                // A note on a line that failed says why it may have: one message for both.
                if (n < result.notes.size() && result.notes[n].lineNumber == rejection.lineNumber)
                    text += QStringLiteral("；") + noteText(PointError::None, result.notes[n++].notes);
                if (r <= namedRejections)
                    messages.line(text);
            }
            rejectedTotal += result.rejectedCount;
            notedTotal += result.notedCount;
            linesBefore += result.lineCount;
            const bool written = toFile ? file.write(result.bytes)
                                        : writeAll(STDOUT_FILENO, result.bytes.constData(), result.bytes.size());
            outputFailed = !written;
            outputError = errno;
            return written;
        });
        messages.flush();
        if (outputFailed)
            break;
        if (reader.failed()) {
            // Lines after a failed file would no longer match their inputs: stop here.
            messages.line(QStringLiteral("%1: 无法读取文件：%2").arg(shownName, reader.error()));
            status = 2;
            break;
        }
    }

    if (rejectedTotal > 0 && status == 0)
        status = 1;
    if (rejectedTotal > maxNamedRejections)
        messages.line(QStringLiteral("gkconvert-cli: 共 %1 行格式错误，以上列出前 %2 行").arg(rejectedTotal).arg(maxNamedRejections));
    if (notedTotal > maxNamedRejections)
        messages.line(QStringLiteral("gkconvert-cli: 共 %1 行有提示，以上列出前 %2 行").arg(notedTotal).arg(maxNamedRejections));

    if (outputFailed) {
        if (toFile)
            messages.line(QStringLiteral("%1: 无法写入结果文件：%2").arg(outputName, file.error()));
        else
            messages.line(QStringLiteral("gkconvert-cli: 写入标准输出失败：%1").arg(fileErrorText(outputError)));
        return 2;
    }
    if (toFile) {
        if (status == 2) {
            file.cancel();
            messages.line(QStringLiteral("%1: 未写入：有输入无法读取，原有文件保持不变").arg(outputName));
        } else if (!file.commit()) {
            messages.line(QStringLiteral("%1: 无法写入结果文件：%2").arg(outputName, file.error()));
            return 2;
        }
    }
    return status;
}
