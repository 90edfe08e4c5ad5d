// The block pipeline of the command line and the batch page on any bytes, through a
// real file. A byte 0x01 followed by n stands for n * 97 bytes of digits, so that short
// inputs make lines that cross block boundaries and exceed the longest line kept. Read
// in blocks of two sizes, the input must give the same lines and result bytes, and
// readListFile as many lines.
#include "lists/lists.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <unistd.h>

namespace {

QByteArray expand(const uint8_t *data, size_t size)
{
    QByteArray bytes;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0x01 && i + 1 < size) {
            bytes += QByteArray(int(data[++i]) * 97, '7');
            continue;
        }
        bytes += char(data[i]);
    }
    return bytes;
}

struct Run {
    QByteArray results;
    qint64 lines = 0;
    qint64 rejected = 0;
    bool failed = false;
};

Run convertFile(const QString &path, qsizetype blockBytes)
{
    Run run;
    ListReader reader(blockBytes);
    if (!reader.open(path, ListReader::Accept::RegularFileOnly)) {
        run.failed = true;
        return run;
    }
    ListBlock block;
    DecodedBlock decoded;
    ResultCollector collector(ResultCollector::Bytes);
    while (reader.next(&block)) {
        collector.clear();
        convertListBlock(block, &decoded, &collector);
        run.results += collector.bytes;
        run.lines += collector.lineCount;
        run.rejected += collector.rejectedCount;
    }
    run.failed = reader.failed();
    return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path = QDir::temp().filePath(QStringLiteral("fuzz_list_blocks_%1.txt").arg(::getpid()));
    const QByteArray bytes = expand(data, size);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(bytes);
    file.close();

    const Run small = convertFile(path, maxLineBytes + 3);
    const Run large = convertFile(path, listBlockBytes);
    if (small.failed || large.failed)
        __builtin_trap();
    if (small.results != large.results || small.lines != large.lines || small.rejected != large.rejected)
        __builtin_trap();
    const ListReadResult read = readListFile(path);
    if (!read.ok || read.lines.size() != large.lines)
        __builtin_trap();
    const BatchResult batch = convertListLines(read.lines);
    if (batch.results.size() != read.lines.size() || batch.rejectedCount != large.rejected)
        __builtin_trap();
    return 0;
}
