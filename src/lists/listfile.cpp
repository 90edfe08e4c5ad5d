#include "listfile.h"

#include "listtexts.h"

#include "common/platform.h"
#include "textio/systemcodec.h"

#include <QFile>
#include <QTextCodec>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <string_view>

#include <unistd.h>

namespace {

constexpr int utf8Mib = 106;

// Calls take(start, length) for every line of data[0, size), split at LF, CR LF and CR.
template<typename Char, typename Take>
void forEachLine(const Char *data, qsizetype size, Take take)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const auto c = data[i];
        if (c == Char('\n') || c == Char('\r')) {
            take(start, i - start);
            if (c == Char('\r') && i + 1 < size && data[i + 1] == Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < size)
        take(start, size - start);
}

// The same for bytes, line end to line end with memchr where they hold no CR (nearly
// every list on Linux, and the same lines in any case).
template<typename Take>
void forEachByteLine(const char *data, qsizetype size, Take take)
{
    if (std::memchr(data, '\r', std::size_t(size)))
        return forEachLine(data, size, take);
    qsizetype start = 0;
    while (start < size) {
        const char *lf = static_cast<const char *>(std::memchr(data + start, '\n', std::size_t(size - start)));
        const qsizetype end = lf ? lf - data : size;
        take(start, end - start);
        start = end + 1;
    }
}

// Where a block may end: after the last LF, or after the last CR that is known not to
// be the first half of a CR LF. 0 when data holds no such terminator.
qsizetype lastLineEnd(const char *data, qsizetype size)
{
    if (size == 0)
        return 0;
    const std::string_view text(data, size_t(size));
    const std::size_t lf = text.rfind('\n');
    // Most blocks hold no CR at all, which memchr tells at memory speed.
    const bool anyCr = std::memchr(data, '\r', size_t(size - 1)) != nullptr;
    const std::size_t cr = anyCr ? text.substr(0, size_t(size - 1)).rfind('\r') : std::string_view::npos;
    return std::max(lf == std::string_view::npos ? 0 : qsizetype(lf) + 1, cr == std::string_view::npos ? 0 : qsizetype(cr) + 1);
}

// The offset just past the maxLines-th line end in data[0, size), a CR LF counting as
// one and a CR at the very end as none yet; 0 when there are fewer.
qsizetype cutAfterLines(const char *data, qsizetype size, qsizetype maxLines)
{
    qsizetype lines = 0;
    if (!std::memchr(data, '\r', std::size_t(size))) {
        // LF alone, line end to line end.
        for (const char *at = data, *end = data + size;
             (at = static_cast<const char *>(std::memchr(at, '\n', std::size_t(end - at)))) != nullptr; ++at) {
            if (++lines == maxLines)
                return at - data + 1;
        }
        return 0;
    }
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] == '\r') {
            if (i + 1 == size)
                return 0;
            if (data[i + 1] == '\n')
                ++i;
        } else if (data[i] != '\n') {
            continue;
        }
        if (++lines == maxLines)
            return i + 1;
    }
    return 0;
}

// The first LF or CR in data[0, size), or -1.
qsizetype firstLineEnd(const char *data, qsizetype size)
{
    const char *lf = static_cast<const char *>(std::memchr(data, '\n', size_t(size)));
    const char *cr = static_cast<const char *>(std::memchr(data, '\r', size_t(lf ? lf - data : size)));
    const char *end = cr ? cr : lf;
    return end ? end - data : -1;
}

struct Decoding {
    QString text;
    bool ok;
};

Decoding decode(QTextCodec *codec, const char *data, qsizetype size)
{
    // The byte-order mark is the reader's business; here a U+FEFF is a character.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    Decoding result{codec->toUnicode(data, int(size), &state), false};
    result.ok = state.invalidChars == 0 && state.remainingChars == 0;
    return result;
}

// The offset within data of the first byte of the first sequence that is not text:
// the shortest prefix that fails to decode ends just past the byte where the decoder
// gave up, and the sequence it abandoned began where the prefix before it left bytes
// waiting.
qsizetype firstBadByte(QTextCodec *codec, const char *data, qsizetype size)
{
    qsizetype good = 0;  // a prefix known to decode without invalid characters
    qsizetype bad = size;
    while (bad - good > 1) {
        const qsizetype middle = good + (bad - good) / 2;
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        codec->toUnicode(data, int(middle), &state);
        if (state.invalidChars > 0)
            bad = middle;
        else
            good = middle;
    }
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    codec->toUnicode(data, int(good), &state);
    if (state.invalidChars > 0)  // the first byte alone is bad
        return 0;
    return good - state.remainingChars;
}

}  // namespace

bool isAscii(const char *data, qsizetype size)
{
    // Eight bytes at a time: lists are nearly always plain ASCII, and this decides it
    // at memory speed.
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, sizeof word);
        if (word & 0x8080808080808080ULL)
            return false;
    }
    for (; i < size; ++i) {
        if (data[i] & 0x80)
            return false;
    }
    return true;
}


ListReader::ListReader(qsizetype blockBytes)
    // Room for the longest line that is kept, its CR LF, and the byte after a CR.
    : blockBytes(std::max(blockBytes, qsizetype(maxLineBytes) + 3))
{
}

ListReader::~ListReader()
{
    if (ownsFd && fd >= 0)
        ::close(fd);
}

bool ListReader::fail(const QString &text)
{
    hasFailed = true;
    errorText = text;
    return false;
}

bool ListReader::open(const QString &path, Accept accept)
{
    const std::string name = platformPath(path);
    using platform::FileKind;
    const auto pipeOrFile = [](FileKind kind) { return kind == FileKind::Regular || kind == FileKind::Pipe || kind == FileKind::Folder; };
    if (accept == Accept::FileOrPipe) {
        // Told before opening, which for a FIFO waits for its writer.
        const FileKind named = platform::fileKind(name);
        if (named != FileKind::Missing && !pipeOrFile(named))
            return fail(ListTexts::tr("不是普通文件或管道（而是设备或套接字），不能作为列表文件读取"));
    }
    // Not blocking while the kind of file is unknown: opening a FIFO for reading would
    // wait for a writer.
    const int descriptor = platform::openForReading(name, accept == Accept::RegularFileOnly);
    if (descriptor < 0) {
        const int error = errno;
        switch (error) {
        case ENOENT:
            return fail(ListTexts::tr("文件不存在"));
        case EISDIR:
            return fail(ListTexts::tr("所选路径是文件夹，不是文件"));
        case EACCES:
        case EPERM:
            return fail(ListTexts::tr("没有读取权限"));
        default:
            return fail(ListTexts::tr("无法打开文件（%1）").arg(fileErrorText(error)));
        }
    }
    fd = descriptor;
    ownsFd = true;
    const FileKind kind = platform::descriptorKind(fd, nullptr);
    if (kind == FileKind::Missing)
        return fail(ListTexts::tr("无法打开文件（%1）").arg(fileErrorText(errno)));
    if (kind == FileKind::Folder)
        return fail(ListTexts::tr("所选路径是文件夹，不是文件"));
    if (accept == Accept::FileOrPipe && !pipeOrFile(kind))
        return fail(ListTexts::tr("不是普通文件或管道（而是设备或套接字），不能作为列表文件读取"));
    if (accept == Accept::RegularFileOnly) {
        if (kind != FileKind::Regular)
            return fail(ListTexts::tr("不是普通文件（而是管道、设备或套接字），不能作为列表文件读取"));
        platform::setBlocking(fd);
    }
    return adopt(fd);
}

bool ListReader::openStandardInput()
{
    if (!platform::openInBinary(STDIN_FILENO))
        return fail(ListTexts::tr("标准输入已关闭"));
    return adopt(STDIN_FILENO);
}

bool ListReader::adopt(int descriptor)
{
    fd = descriptor;
    platform::FileStamp stamp;
    if (platform::descriptorKind(fd, &stamp) == platform::FileKind::Regular) {
        startSize = stamp.size;
        startTime = stamp.changed;
    }
    return true;
}

qsizetype ListReader::readSome(char *into, qsizetype room)
{
    for (;;) {
        const ssize_t n = ::read(fd, into, size_t(room));
        if (n >= 0) {
            readOffset += n;
            return n;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            platform::waitReadable(fd);
            continue;
        }
        const int error = errno;
        fail(error == EBADF ? ListTexts::tr("输入已关闭")
                            : ListTexts::tr("读取文件出错（%1）").arg(fileErrorText(error)));
        return -1;
    }
}

bool ListReader::checkUnchanged()
{
    if (startSize < 0)
        return true;
    platform::FileStamp now;
    const bool same = platform::descriptorKind(fd, &now) == platform::FileKind::Regular && now.size == startSize
                      && readOffset == startSize && now.changed == startTime;
    if (!same) {
        return fail(ListTexts::tr("文件在读取过程中被改动（打开时 %1 字节，读到 %2 字节），结果不完整")
                        .arg(startSize)
                        .arg(readOffset));
    }
    return true;
}

bool ListReader::next(ListBlock *block)
{
    block->skippedLine = false;
    block->utf8 = markedUtf8;
    if (hasFailed || fd < 0)
        return false;

    for (;;) {
        if (skipping) {
            // Inside a line too long to hold: read on to its end, keeping nothing.
            scratch.resize(int(blockBytes));
            const qsizetype n = readSome(scratch.data(), blockBytes);
            if (n < 0)
                return false;
            const qsizetype end = firstLineEnd(scratch.constData(), n);
            if (n > 0 && end < 0)
                continue;
            skipping = false;
            block->bytes.resize(0);
            block->skippedLine = true;
            block->offset = skippedStart;
            if (n == 0) {
                atEnd = true;
                carryOffset = readOffset;
                return checkUnchanged();
            }
            qsizetype rest = end + 1;
            if (scratch[int(end)] == '\r') {
                if (rest < n && scratch[int(rest)] == '\n')
                    ++rest;
                else if (rest == n)
                    dropLineFeed = true;
            }
            carry = scratch.mid(int(rest), int(n - rest));
            carryOffset = readOffset - (n - rest);
            return true;
        }

        if (atEnd) {
            if (carry.isEmpty())
                return false;
            const qsizetype cut = cutAfterLines(carry.constData(), carry.size(), maxBlockLines);
            if (cut > 0 && cut < carry.size()) {
                block->bytes = carry.left(int(cut));
                carry.remove(0, int(cut));
                block->offset = carryOffset;
                carryOffset += cut;
                return true;
            }
            block->bytes.swap(carry);
            block->offset = carryOffset;
            carry.clear();
            return true;
        }

        // Fill the buffer to a whole block, or to the end of the input.
        qsizetype filled = carry.size();
        carry.reserve(int(blockBytes));
        carry.resize(int(blockBytes));
        while (filled < blockBytes) {
            const qsizetype n = readSome(carry.data() + filled, blockBytes - filled);
            if (n < 0)
                return false;
            if (n == 0) {
                atEnd = true;
                break;
            }
            if (dropLineFeed) {
                dropLineFeed = false;
                if (carry[int(filled)] == '\n') {
                    std::memmove(carry.data() + filled, carry.data() + filled + 1, size_t(n - 1));
                    filled += n - 1;
                    ++carryOffset;
                    continue;
                }
            }
            filled += n;
        }
        carry.resize(int(filled));

        if (carryOffset == 0 && carry.startsWith("\xEF\xBB\xBF")) {
            carry.remove(0, 3);
            carryOffset = 3;
            markedUtf8 = true;
            block->utf8 = true;
        }

        if (atEnd) {
            if (!checkUnchanged())
                return false;
            continue;  // hands out what is left, if anything
        }
        // Short lines make many lines of a block, and each costs its line entry and its
        // result: the lines a block holds are bounded too.
        const qsizetype byLines = cutAfterLines(carry.constData(), carry.size(), maxBlockLines);
        const qsizetype cut = byLines > 0 ? byLines : lastLineEnd(carry.constData(), carry.size());
        if (cut == 0 && carry.endsWith('\r')) {
            // A line that fills the block to its last byte, a CR: it ends there.
            block->bytes.resize(0);
            block->skippedLine = true;
            block->offset = carryOffset;
            carryOffset += carry.size();
            carry.resize(0);
            dropLineFeed = true;
            return true;
        }
        if (cut == 0 && stopAtLong) {
            block->bytes.resize(0);
            block->skippedLine = true;
            block->offset = carryOffset;
            carry.clear();
            atEnd = true;
            return true;
        }
        if (cut == 0) {
            // A whole block without a line end: the line is too long to be anything.
            skipping = true;
            skippedStart = carryOffset;
            carry.clear();
            continue;
        }
        // The caller's spent block becomes the buffer of the next one: no block of
        // memory is allocated or moved after the first few.
        QByteArray spare;
        spare.swap(block->bytes);
        spare.reserve(int(blockBytes));
        spare.resize(int(carry.size() - cut));
        std::memcpy(spare.data(), carry.constData() + cut, size_t(carry.size() - cut));
        carry.resize(int(cut));
        block->bytes.swap(carry);
        carry.swap(spare);
        block->offset = carryOffset;
        carryOffset += cut;
        return true;
    }
}

bool asciiLines(const ListBlock &block, std::vector<AsciiListLine> *lines)
{
    lines->clear();
    const char *data = block.bytes.constData();
    const qsizetype size = block.bytes.size();
    if (block.skippedLine || !isAscii(data, size))
        return false;
    lines->reserve(std::size_t(size / 16));
    forEachByteLine(data, size, [&](qsizetype start, qsizetype length) {
        if (length > maxLineBytes)
            lines->push_back(AsciiListLine{std::string_view(), PointError::TooLong, block.offset + start});
        else
            lines->push_back(AsciiListLine{std::string_view(data + start, std::size_t(length))});
    });
    return true;
}

void decodeListBlock(const ListBlock &block, DecodedBlock *decoded)
{
    decoded->text.resize(0);
    decoded->lines.clear();
    if (block.skippedLine) {
        decoded->lines.push_back(ListLine{QStringView(), PointError::TooLong, block.offset});
        return;
    }
    const char *data = block.bytes.constData();
    const qsizetype size = block.bytes.size();
    QTextCodec *codec = block.utf8 ? QTextCodec::codecForMib(utf8Mib) : systemCodec();

    // Nearly always the whole block decodes at once. Byte lengths decide which lines are
    // too long, so that a line fares the same wherever the blocks were cut.
    const bool ascii = isAscii(data, size);
    bool whole = ascii;
    if (ascii) {
        // Widened into the kept buffer rather than a new string per block.
        decoded->text.reserve(int(size));
        decoded->text.resize(int(size));
        ushort *chars = reinterpret_cast<ushort *>(decoded->text.data());
        for (qsizetype i = 0; i < size; ++i)
            chars[i] = uchar(data[i]);
    } else {
        Decoding all = decode(codec, data, size);
        whole = all.ok;
        if (whole)
            decoded->text = std::move(all.text);
    }
    if (whole) {
        // The decoded text has the same terminators in the same order as the bytes.
        std::vector<std::pair<qsizetype, qsizetype>> byteLines;
        if (!ascii)
            forEachLine(data, size, [&](qsizetype start, qsizetype length) { byteLines.emplace_back(start, length); });
        decoded->lines.reserve(std::size_t(size / 16));
        std::size_t index = 0;
        const QChar *chars = decoded->text.constData();
        forEachLine(chars, decoded->text.size(), [&](qsizetype start, qsizetype length) {
            const qsizetype bytes = ascii ? length : byteLines[index].second;
            const qsizetype byteStart = ascii ? start : byteLines[index].first;
            ++index;
            if (bytes > maxLineBytes)
                decoded->lines.push_back(ListLine{QStringView(), PointError::TooLong, block.offset + byteStart});
            else
                decoded->lines.push_back(ListLine{QStringView(chars + start, length)});
        });
        return;
    }

    // Some line is not text: decode line by line, so that it alone is rejected.
    struct Piece {
        qsizetype textStart, textLength;
        PointError fault;
        qint64 offset;
    };
    std::vector<Piece> pieces;
    forEachLine(data, size, [&](qsizetype start, qsizetype length) {
        if (length > maxLineBytes) {
            pieces.push_back(Piece{0, 0, PointError::TooLong, block.offset + start});
            return;
        }
        const Decoding line = decode(codec, data + start, length);
        if (!line.ok) {
            const qint64 bad = block.offset + start + firstBadByte(codec, data + start, length);
            pieces.push_back(Piece{0, 0, PointError::NotText, bad});
            return;
        }
        pieces.push_back(Piece{decoded->text.size(), line.text.size(), PointError::None, -1});
        decoded->text += line.text;
    });
    const QChar *chars = decoded->text.constData();
    for (const Piece &p : pieces)
        decoded->lines.push_back(ListLine{QStringView(chars + p.textStart, p.textLength), p.fault, p.offset});
}

QString unreadableLineText(PointError error)
{
    return error == PointError::TooLong ? ListTexts::tr("〈此行超过 %1 字节，未载入〉").arg(maxLineBytes)
                                       : ListTexts::tr("〈此行不是系统默认编码的文本，未载入〉");
}

bool ListLoader::load(QStringList *out, qsizetype maxLines)
{
    qsizetype taken = 0;
    ListBlock block;
    while (taken < maxLines) {
        if (pending == decoded.lines.size()) {
            if (ended || !reader->next(&block)) {
                ended = true;
                return false;
            }
            decodeListBlock(block, &decoded);
            pending = 0;
        }
        for (; pending < decoded.lines.size() && taken < maxLines; ++pending, ++taken) {
            const ListLine &line = decoded.lines[pending];
            ++lines;
            if (line.fault == PointError::None) {
                out->append(line.text.toString());
                continue;
            }
            if (recorded.size() < maxRecorded)
                recorded.append(UnreadableLine{lines, line.offset, line.fault});
            ++unreadableTotal;
            out->append(unreadableLineText(line.fault));
        }
    }
    return true;
}

ListReadResult readListFile(const QString &path)
{
    ListReadResult result;
    ListReader reader;
    if (!reader.open(path, ListReader::Accept::RegularFileOnly)) {
        result.error = reader.error();
        return result;
    }
    ListLoader loader(&reader);
    while (loader.load(&result.lines, listBlockBytes)) {
    }
    if (reader.failed()) {
        result.lines.clear();
        result.error = reader.error();
        return result;
    }
    result.unreadable = loader.unreadable();
    result.unreadableCount = loader.unreadableCount();
    result.ok = true;
    return result;
}

QStringList normaliseEditedText(const QString &text)
{
    const QString placeholder = QStringLiteral("0 0");
    QStringList lines;
    const QVector<QStringRef> pieces = text.splitRef(QLatin1Char('\n'));
    lines.reserve(pieces.size());
    for (const QStringRef &piece : pieces) {
        if (piece.isEmpty() || !piece.trimmed().contains(QLatin1Char(' ')))
            lines.append(placeholder);
        else
            lines.append(piece.toString());
    }
    return lines;
}
