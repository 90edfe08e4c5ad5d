// gkconvert-cli: the batch conversion of the window for scripts and machines without a
// display. Inputs are read in blocks of whole lines and converted on every core by the
// same pipeline as the window's; this file holds the options, the files and the threads.

#include "lists/lists.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

namespace {

const char usage[] =
    "Usage: gkconvert-cli [-o FILE] [--datum D [--forward] [--zone-width 3|6 | --zone N]\n"
    "                     [--dms] [--epsg]] [--] [FILE...]\n"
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
    "                          output; an empty FILE and a second -o are errors.\n"
    "  --                      ends the options: later arguments are files.\n"
    "  -h, --help              shows this text.\n"
    "\n"
    "With --datum, any of three datums and both directions (Gauss-Krueger, exact):\n"
    "  --datum D         beijing1954, xian1980 or cgcs2000. Lines hold two numbers,\n"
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
    "  --dms             writes angles as 度分秒, for example 120°25′13.4061″.\n"
    "  --epsg            adds the zone's EPSG code (EPSG:2416 ...) after the result.\n"
    "  A point outside its zone, or with easting and northing that look swapped, is\n"
    "  converted and named on standard error with \"超出本带范围\" or \"横纵坐标可能颠倒\".\n"
    "\n"
    "Examples:\n"
    "  echo \"40539189 3677506\" | gkconvert-cli\n"
    "      120.420391 33.221934\n"
    "  echo \"40539189 3677506 P1\" | gkconvert-cli --datum cgcs2000 --epsg\n"
    "      120.420400481 33.222522558 EPSG:4528 P1\n"
    "  echo \"120.420400481 33.222522558 P1\" | gkconvert-cli --datum cgcs2000 --forward\n"
    "      40539189.000 3677506.000 P1\n"
    "  echo \"539189 3677506\" | gkconvert-cli --datum xian1980 --zone 40 --dms\n"
    "\n"
    "A line that cannot be read (not two numbers, not text in the system's encoding,\n"
    "longer than 4096 bytes, or a point on no ellipsoid) gives the result line \"格式错误\"\n"
    "and a message \"FILE:LINE: reason\" on standard error, for the first 100 such lines;\n"
    "a count follows. Without --datum a zone number outside 13-23 and 25-45 gives\n"
    "\"0.0 0.0\"; with it, 格式错误. A file that cannot be opened is skipped; a file that\n"
    "fails while it is read ends the run.\n"
    "Exit status: 0 all lines converted, 1 some lines rejected, 2 a file could not be\n"
    "read or the output could not be written, or the options were wrong.\n";

constexpr int maxNamedRejections = ResultCollector::maxRecorded;

// Messages go out in large writes: a run with millions of bad lines must not spend its
// time in one system call per message.
class Messages
{
public:
    ~Messages() { flush(); }
    void line(const QString &text)
    {
        buffer += (text + QLatin1Char('\n')).toLocal8Bit();
        if (buffer.size() > 64 * 1024)
            flush();
    }
    void flush()
    {
        qsizetype done = 0;
        while (done < buffer.size()) {
            const ssize_t n = ::write(STDERR_FILENO, buffer.constData() + done, size_t(buffer.size() - done));
            if (n <= 0)
                break;  // nowhere left to say it
            done += n;
        }
        buffer.clear();
    }

private:
    QByteArray buffer;
};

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

// Standard descriptors that were closed at start are opened on /dev/null, so that no
// file opened later takes their number; the flags remember which they were.
bool reopenIfClosed(int fd, int flags)
{
    if (::fcntl(fd, F_GETFD) >= 0)
        return false;
    const int opened = ::open("/dev/null", flags);
    if (opened >= 0 && opened != fd) {
        ::dup2(opened, fd);
        ::close(opened);
    }
    return true;
}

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
    enum { DatumOption = 256, ForwardOption, ZoneWidthOption, ZoneOption, DmsOption, EpsgOption };
    static const option longOptions[] = {
        {"output", required_argument, nullptr, 'o'},
        {"help", no_argument, nullptr, 'h'},
        {"datum", required_argument, nullptr, DatumOption},
        {"forward", no_argument, nullptr, ForwardOption},
        {"zone-width", required_argument, nullptr, ZoneWidthOption},
        {"zone", required_argument, nullptr, ZoneOption},
        {"dms", no_argument, nullptr, DmsOption},
        {"epsg", no_argument, nullptr, EpsgOption},
        {nullptr, 0, nullptr, 0},
    };
    int zoneNumber = 0;
    bool zoneWidthGiven = false;
    const auto refuse = [&](const QString &text) {
        messages.line(QStringLiteral("gkconvert-cli: ") + text);
        return 2;
    };
    int option;
    while ((option = ::getopt_long(argc, argv, "+o:h", longOptions, nullptr)) != -1) {
        switch (option) {
        case 'h':
            std::fputs(usage, stdout);
            return 0;
        case DatumOption:
            if (!datumFromKey(optarg, &datum.datum))
                return refuse(QStringLiteral("未知的大地基准 %1（可选 beijing1954、xian1980、cgcs2000）").arg(optarg));
            datumMode = true;
            break;
        case ForwardOption:
            datum.forward = true;
            datumOptions = true;
            break;
        case ZoneWidthOption:
            if (std::strcmp(optarg, "3") != 0 && std::strcmp(optarg, "6") != 0)
                return refuse(QStringLiteral("--zone-width 只能是 3 或 6"));
            datum.zone.width = optarg[0] == '6' ? ZoneWidth::Six : ZoneWidth::Three;
            zoneWidthGiven = true;
            datumOptions = true;
            break;
        case ZoneOption: {
            Zone zone;
            char *end = nullptr;
            const long number = std::strtol(optarg, &end, 10);
            if (*optarg == '\0' || *end != '\0' || number < 1 || number > 99 || !chineseZoneOfNumber(int(number), &zone))
                return refuse(QStringLiteral("--zone %1 不是中国的带号（6度带13–23，3度带25–45）").arg(optarg));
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
        case 'o':
            if (toFile || outputName == QLatin1String("-")) {
                messages.line(QStringLiteral("gkconvert-cli: -o 只能指定一次"));
                return 2;
            }
            outputName = QFile::decodeName(optarg);
            toFile = outputName != QLatin1String("-");
            break;
        default:
            std::fputs(usage, stderr);
            return 2;
        }
    }
    if (datumOptions && !datumMode)
        return refuse(QStringLiteral("--forward、--zone-width、--zone、--dms 和 --epsg 需要 --datum 指明大地基准"));
    if (zoneWidthGiven && zoneNumber != 0)
        return refuse(QStringLiteral("--zone-width 和 --zone 只能选一个"));
    if (zoneWidthGiven && !datum.forward)
        return refuse(QStringLiteral("--zone-width 只用于 --forward"));
    if (datum.forward)
        datum.zone.fixedZone = zoneNumber;
    else
        datum.zoneForUnzoned = zoneNumber;

    QStringList inputs;
    for (int i = optind; i < argc; ++i)
        inputs << QFile::decodeName(argv[i]);
    if (inputs.isEmpty())
        inputs << QStringLiteral("-");

    ResultFileWriter file;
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
    if (datumMode) {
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
                        messages.line(QStringLiteral("%1:%2: %3").arg(shownName).arg(linesBefore + note.lineNumber).arg(gridNoteText(note.notes)));
                    continue;
                }
                const Rejection &rejection = result.rejections[r++];
                QString text = QStringLiteral("%1:%2: %3").arg(shownName).arg(linesBefore + rejection.lineNumber).arg(lineErrorText(rejection.error));
                if (rejection.error == LineError::NotText)
                    text += QStringLiteral("（字节偏移 %1）").arg(rejection.offset);
                // A note on a line that failed says why it may have: one message for both.
                if (n < result.notes.size() && result.notes[n].lineNumber == rejection.lineNumber)
                    text += QStringLiteral("；") + gridNoteText(result.notes[n++].notes);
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
