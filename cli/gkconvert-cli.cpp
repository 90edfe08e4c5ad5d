// gkconvert-cli: the batch conversion of the window for scripts and machines without a
// display, built from the same list functions. Large lists are converted on every core.

#include "lists/lists.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTextCodec>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

const char usage[] =
    "Usage: gkconvert-cli [-o FILE] [FILE...]\n"
    "Converts kilometre-grid coordinates (\"easting northing\" per line, in metres, the\n"
    "zone number in the first two digits of the easting) into \"longitude latitude\" in\n"
    "decimal degrees on the Krasovsky 1940 ellipsoid, rounded to six decimals.\n"
    "Reads each FILE in turn, or standard input when there is none or for \"-\", and\n"
    "writes one result line per input line to standard output, or to FILE with -o.\n"
    "A line that cannot be read gives the result line \"格式错误\" and a message on\n"
    "standard error; a zone number outside 13-23 and 25-45 gives \"0.0 0.0\".\n"
    "Exit status: 0 all lines converted, 1 some lines rejected, 2 a file could not be\n"
    "read or the output could not be written.\n";

// Below this many bytes (about 20,000 lines) a second thread costs more than it saves.
constexpr int parallelThreshold = 340000;

void printError(const QString &text)
{
    const QByteArray bytes = (text + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

struct Chunk {
    QByteArray bytes;
    QVector<Rejection> rejected;
};

// Builds the result-file bytes of a list, as encodeResultLines would give them for the
// window's result lines, without a string per line.
class ByteSink : public ResultSink
{
public:
    ByteSink(Chunk *chunk, int lineCount, const QByteArray &rejectedLine)
        : chunk(chunk), rejectedLine(rejectedLine), terminator(resultLineTerminator()),
          terminatorLength(int(std::strlen(terminator)))
    {
        const int room = std::max(int(resultLineMaxLength), rejectedLine.size()) + terminatorLength;
        chunk->bytes.resize(lineCount * room);
        out = chunk->bytes.data();
    }
    ~ByteSink() override { chunk->bytes.truncate(int(out - chunk->bytes.constData())); }

    void converted(int, const char *text, int length) override { append(text, length); }
    void rejected(int index, LineError error) override
    {
        chunk->rejected.append(Rejection{index + 1, error});
        append(rejectedLine.constData(), rejectedLine.size());
    }

private:
    void append(const char *text, int length)
    {
        std::memcpy(out, text, size_t(length));
        out += length;
        std::memcpy(out, terminator, size_t(terminatorLength));
        out += terminatorLength;
    }

    Chunk *chunk;
    const QByteArray &rejectedLine;
    const char *terminator;
    int terminatorLength;
    char *out;
};

// The converted bytes of one run of whole lines.
struct Piece {
    Chunk chunk;
    int lineCount = 0;
    bool ok = true;
    QString error;
};

// Converts data[0, size), which starts at a line start, in blocks cut after line
// feeds. Small blocks keep the decoded text and its line views in memory that is
// reused, where one large block would fault in fresh pages for all of it. When out is
// set, each block's bytes are written there at once instead of being kept.
void convertPiece(const char *data, qsizetype size, bool atFileStart, const QByteArray &rejectedLine, std::FILE *out,
                  Piece *piece)
{
    constexpr qsizetype blockBytes = 256 * 1024;
    qsizetype start = 0;
    while (start < size) {
        qsizetype end = std::min(size, start + blockBytes);
        if (end < size) {
            const void *lf = std::memchr(data + end, '\n', size_t(size - end));
            end = lf ? static_cast<const char *>(lf) - data + 1 : size;
        }
        const ListTextResult text = decodeListBytes(data + start, end - start, atFileStart && start == 0);
        if (!text.ok) {
            piece->ok = false;
            piece->error = text.error;
            return;
        }
        const QVector<QStringView> lines = splitListViews(text.text);
        Chunk block;
        {
            ByteSink sink(&block, lines.size(), rejectedLine);
            convertListViews(lines.constData(), lines.size(), sink);
        }
        for (Rejection r : block.rejected) {
            r.lineNumber += piece->lineCount;
            piece->chunk.rejected.append(r);
        }
        piece->lineCount += lines.size();
        if (out)
            std::fwrite(block.bytes.constData(), 1, size_t(block.bytes.size()), out);
        else
            piece->chunk.bytes += block.bytes;
        start = end;
    }
}

// Converts a whole file, cut into one piece per core after line feeds, so that
// decoding and splitting run in parallel as well as the conversion. With out set, the
// first piece goes there as it is converted and the rest follow in order.
Piece convertOnAllCores(const char *data, qsizetype size, std::FILE *out)
{
    const QByteArray rejectedLine = QTextCodec::codecForLocale()->fromUnicode(rejectedResultLine());
    const int workers = size < parallelThreshold ? 1 : int(std::max(1u, std::thread::hardware_concurrency()));

    std::vector<qsizetype> starts{0};
    for (int w = 1; w < workers; ++w) {
        const qsizetype from = size * w / workers;
        const void *lf = std::memchr(data + from, '\n', size_t(size - from));
        if (!lf)
            break;
        const qsizetype cut = static_cast<const char *>(lf) - data + 1;
        if (cut > starts.back() && cut < size)
            starts.push_back(cut);
    }
    starts.push_back(size);

    const size_t count = starts.size() - 1;
    std::vector<Piece> pieces(count);
    std::vector<std::thread> threads;
    for (size_t p = 1; p < count; ++p) {
        threads.emplace_back([&, p] {
            convertPiece(data + starts[p], starts[p + 1] - starts[p], false, rejectedLine, nullptr, &pieces[p]);
        });
    }
    convertPiece(data, starts[1], true, rejectedLine, out, &pieces[0]);
    for (std::thread &t : threads)
        t.join();

    Piece all = std::move(pieces[0]);
    for (size_t p = 1; p < count && all.ok; ++p) {
        if (!pieces[p].ok) {
            all.ok = false;
            all.error = pieces[p].error;
            break;
        }
        for (Rejection r : pieces[p].chunk.rejected) {
            r.lineNumber += all.lineCount;
            all.chunk.rejected.append(r);
        }
        if (out)
            std::fwrite(pieces[p].chunk.bytes.constData(), 1, size_t(pieces[p].chunk.bytes.size()), out);
        else
            all.chunk.bytes += pieces[p].chunk.bytes;
        all.lineCount += pieces[p].lineCount;
    }
    return all;
}

// Converts one input, a file name or "-" for standard input. Files are mapped rather
// than copied into memory.
Piece convertInput(const QString &name, std::FILE *out)
{
    Piece failed;
    failed.ok = false;
    QFile file;
    if (name == QLatin1String("-")) {
        if (!file.open(stdin, QIODevice::ReadOnly)) {
            failed.error = file.errorString();
            return failed;
        }
        const QByteArray bytes = file.readAll();
        return convertOnAllCores(bytes.constData(), bytes.size(), out);
    }
    file.setFileName(name);
    if (!openListFile(file, &failed.error))
        return failed;
    const qint64 size = file.size();
    if (size > 0) {
        if (const uchar *mapped = file.map(0, size))
            return convertOnAllCores(reinterpret_cast<const char *>(mapped), size, out);
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        failed.error = file.errorString();
        return failed;
    }
    return convertOnAllCores(bytes.constData(), bytes.size(), out);
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);

    QString outputName;
    QStringList inputs;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (arg == QLatin1String("-o")) {
            if (i + 1 >= args.size()) {
                std::fputs(usage, stderr);
                return 2;
            }
            outputName = args[++i];
        } else if (arg.startsWith(QLatin1Char('-')) && arg != QLatin1String("-")) {
            printError(QStringLiteral("gkconvert-cli: 未知选项 %1").arg(arg));
            std::fputs(usage, stderr);
            return 2;
        } else {
            inputs << arg;
        }
    }
    if (inputs.isEmpty())
        inputs << QStringLiteral("-");

    int status = 0;
    QByteArray fileContent;
    for (const QString &input : inputs) {
        const QString shownName = input == QLatin1String("-") ? QStringLiteral("<标准输入>") : input;
        const Piece converted = convertInput(input, outputName.isEmpty() ? stdout : nullptr);
        if (!converted.ok) {
            printError(QStringLiteral("%1: 无法读取文件：%2").arg(shownName, converted.error));
            status = 2;
            continue;
        }
        for (const Rejection &r : converted.chunk.rejected)
            printError(QStringLiteral("%1:%2: %3").arg(shownName).arg(r.lineNumber).arg(lineErrorText(r.error)));
        if (!converted.chunk.rejected.isEmpty() && status == 0)
            status = 1;
        if (!outputName.isEmpty())
            fileContent += converted.chunk.bytes;
        if (std::ferror(stdout)) {
            printError(QStringLiteral("gkconvert-cli: 写入标准输出失败"));
            return 2;
        }
    }

    if (!outputName.isEmpty()) {
        const WriteResult written = writeResultBytes(outputName, fileContent);
        if (!written.ok) {
            printError(QStringLiteral("%1: 无法写入结果文件：%2").arg(outputName, written.error));
            return 2;
        }
    } else if (std::fflush(stdout) != 0) {
        printError(QStringLiteral("gkconvert-cli: 写入标准输出失败"));
        return 2;
    }
    return status;
}
