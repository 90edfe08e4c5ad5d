#include "conversionrun.h"

#include "common/platform.h"
#include "lists/pointlines.h"
#include "lists/lists.h"
#include "textio/pointtext.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// Rejections and notes are each named up to this number over the whole run, not per input. The
// lines beyond it are still counted for the closing summary.
constexpr int maxNamedRejections = ResultCollector::maxRecorded;

// Standard output, written in whole blocks.
bool writeAll(int fd, const char *data, qsizetype size)
{
    // write() may accept only part of the data, as a pipe does: of 65536 bytes it may take 4096,
    // and the loop goes on with the other 61440. A signal that interrupts it before anything is
    // written is no failure, so that call is repeated.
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
class BlockPipeline
{
public:
    BlockPipeline(int workers, BlockConverter convert) : lanes(std::size_t(workers)), convert(std::move(convert))
    {
        for (Lane &lane : lanes)
            threads.emplace_back([this, &lane] { work(lane); });
    }
    ~BlockPipeline()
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
        // The busy lanes are the ones from oldest up to next, wrapping round. With 4 lanes, blocks
        // 0 to 3 fill lanes 0 to 3; block 4 must wait until the result of lane 0 is taken, even if
        // lane 2 finished earlier. That wait keeps the order and bounds the blocks in memory.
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
                // Swapping hands the bytes over without copying them, and gives the lane's
                // previous buffer back to the reading side. The lane is idle here: its last result
                // has been taken.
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
        // The lanes still at work are waited for even after take has refused a result; their
        // results are then dropped. Without this a stale result would be left in a lane and be
        // taken for part of the next input, since the pool is used again.
        for (; busy > 0; --busy) {
            ResultCollector &result = wait(lanes[oldest]);
            if (!stopped)
                stopped = !take(result);
            oldest = (oldest + 1) % lanes.size();
        }
    }

private:
    // One block's place in the rotation. The mutex guards the flags; the block and the result
    // belong to the worker from hasWork until done, and to the calling thread otherwise. Both
    // sides sleep on the same wake, each with its own condition.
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
            // The conversion runs unlocked, as the calling thread leaves the lane alone until done
            // is set. The locks around the flags make the block visible to the worker and the
            // result visible to the caller.
            lock.unlock();
            lane.result.clear();
            convert(lane.block, &lane.decoded, &lane.result);
            lock.lock();
            lane.hasWork = false;
            lane.done = true;
            lane.wake.notify_all();
        }
    }

    // Blocks until the lane's result is ready and clears done, so each result is taken once. The
    // reference outlives the lock: it stays valid until the lane is given another block, when the
    // worker clears the result, so take must be finished with it by then.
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

int runConversion(const CliOptions &options, bool stdinClosed, bool stdoutClosed, Messages &messages)
{
    const QString &outputName = options.outputName;
    const bool toFile = options.toFile;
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
    const int workers = platform::usableCores();
    BlockConverter convert = convertListBlock;
    if (options.mode != CliMode::Batch) {
        auto job = std::make_shared<const LineJob>(options.job);
        convert = [job](const ListBlock &block, DecodedBlock *decoded, ResultCollector *collector) {
            job->convertBlock(block, decoded, collector);
        };
    }
    BlockPipeline pipeline(workers, convert);
    qint64 notedTotal = 0;

    for (const QString &input : options.inputs) {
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
