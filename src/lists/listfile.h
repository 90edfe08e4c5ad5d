#ifndef GKCONVERT_LISTS_LISTFILE_H
#define GKCONVERT_LISTS_LISTFILE_H

#include "gridline.h"

#include "textio/fileerrors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

#include <ctime>
#include <string_view>

#include <vector>

class QTextCodec;

// List files in: bytes read in blocks of whole lines, decoded line by line in the
// system's default text encoding; and the edit-mode text of the list box.
//
// Lines end at LF, CR LF or CR; a final terminator adds no empty line. Lines are split
// on the bytes first and decoded after, which is sound for every encoding a system uses
// by default (UTF-8, GBK/GB18030 and the other ASCII-compatible ones): none of them has
// a CR or LF byte inside a character.

// Bytes read at a time, and the size of the blocks handed on. Small enough that the
// buffers of a block on every core stay in the caches and are touched once: 1 MiB
// blocks cost 1.4 times the CPU on eight cores, in page faults (bench/cli-vs-cs2cs.sh).
constexpr qsizetype listBlockBytes = qsizetype(1) << 17;
// The most lines a block holds: about what a block of typical lines holds, so that a
// block of empty lines costs no more memory than one of coordinates.
constexpr qsizetype maxBlockLines = qsizetype(1) << 13;

// Whole lines of an input, or one line that was too long to be held.
struct ListBlock {
    QByteArray bytes;      // whole lines with their terminators; the last may lack one at the end
    qint64 offset = 0;     // byte offset in the input of bytes[0], or of the skipped line
    bool skippedLine = false;  // stands for one line longer than the block, not held; bytes is empty
    // The input began with UTF-8's byte-order mark (not part of bytes): its lines are
    // UTF-8, whatever the system's encoding (code page 936 on a Chinese Windows).
    bool utf8 = false;
};

// Reads an input with plain reads, in blocks cut after line terminators. Memory stays
// at about two blocks, whatever the input: a line longer than a block is skipped to its
// end and handed on as a skippedLine block. A regular file that changes size or time
// while it is read fails at its end, so a rewritten input is never taken for whole.
class ListReader
{
public:
    enum class Accept {
        AnyInput,         // files, FIFOs, devices: what the command line may name
        RegularFileOnly,  // refuses FIFOs, devices and sockets before reading a byte
        FileOrPipe,       // files and FIFOs; refuses devices (/dev/zero) and sockets
    };

    // blockBytes is at least maxLineBytes + 3, so that every line that is kept fits in a
    // block with its terminator.
    explicit ListReader(qsizetype blockBytes = listBlockBytes);
    ~ListReader();

    // Ends the input at the first line too long to hold, which is handed on as such,
    // instead of reading on to its end: for inputs whose lines are all short, where a
    // long one says the rest is no such list (and may never end).
    void stopAtLongLine() { stopAtLong = true; }
    ListReader(const ListReader &) = delete;
    ListReader &operator=(const ListReader &) = delete;

    // Opens path; false with error() set when it cannot be read.
    bool open(const QString &path, Accept accept);
    // Reads standard input; false with error() set when it is closed.
    bool openStandardInput();

    // The next block; false at the end of the input, or when reading failed (failed()
    // and error() then say so). A UTF-8 byte-order mark at the start is dropped.
    bool next(ListBlock *block);

    bool failed() const { return hasFailed; }
    QString error() const { return errorText; }
    // The size of a regular file when it was opened; -1 for other inputs.
    qint64 size() const { return startSize; }
    // Bytes read so far.
    qint64 position() const { return readOffset; }

private:
    bool fail(const QString &text);
    bool adopt(int descriptor);
    qsizetype readSome(char *into, qsizetype room);
    bool checkUnchanged();

    int fd = -1;
    bool ownsFd = false;
    qsizetype blockBytes;
    bool stopAtLong = false;
    QByteArray carry;          // the start of the next block
    QByteArray scratch;        // what is read of a line too long to hold
    qint64 carryOffset = 0;    // input offset of carry[0]
    bool markedUtf8 = false;   // the input began with UTF-8's byte-order mark
    qint64 readOffset = 0;     // input offset of the next byte to read
    bool atEnd = false;
    bool skipping = false;     // inside a line too long to hold
    qint64 skippedStart = 0;
    bool dropLineFeed = false; // a CR ended the last read: an LF that follows belongs to it
    bool hasFailed = false;
    QString errorText;
    qint64 startSize = -1;
    long long startTime = 0;  // the change time when opened, as platform::FileStamp gives it
};

// One line of a list as the batch run takes it.
struct ListLine {
    QStringView text;
    PointError fault = PointError::None;  // NotText or TooLong: rejected, whatever the text
    qint64 offset = -1;                 // input offset of the first byte that is not text
};

// The lines of a block, decoded. Lines of more than maxLineBytes are TooLong; a line
// whose bytes are not text in the default encoding is NotText, with the offset of its
// first bad byte, and keeps its place.
struct DecodedBlock {
    QString text;                // storage of the lines' texts
    std::vector<ListLine> lines;
};
void decodeListBlock(const ListBlock &block, DecodedBlock *decoded);

// The lines of a block that holds ASCII bytes only, as they are, without decoding them:
// what decodeListBlock gives such a block, in bytes. False (lines left empty) for a block
// that holds any other byte or stands for a skipped line, which is then decoded.
struct AsciiListLine {
    std::string_view text;
    PointError fault = PointError::None;  // TooLong: rejected, whatever the text
    qint64 offset = -1;
};
bool asciiLines(const ListBlock &block, std::vector<AsciiListLine> *lines);

// A line of a loaded list that could not be held as text.
struct UnreadableLine {
    qint64 lineNumber;  // 1-based within the file
    qint64 offset;      // byte offset of the first bad byte or of the long line
    PointError error;    // NotText or TooLong
};

// The text that stands in a loaded list for a line that could not be held: it keeps the
// line's place, and parseGridLine rejects it.
QString unreadableLineText(PointError error);

// Loads the lines of a reader into a list, a bounded number at a time, for callers that
// show progress between the steps. Unreadable lines are held as unreadableLineText.
class ListLoader
{
public:
    explicit ListLoader(ListReader *reader) : reader(reader) {}

    // Appends up to about maxLines more lines to lines; false once the input has ended
    // or failed (reader's failed() tells which).
    bool load(QStringList *lines, qsizetype maxLines);

    qint64 lineCount() const { return lines; }
    // The first maxRecorded unreadable lines, and how many there were in all.
    static constexpr int maxRecorded = 100;
    const QVector<UnreadableLine> &unreadable() const { return recorded; }
    qint64 unreadableCount() const { return unreadableTotal; }

private:
    ListReader *reader;
    DecodedBlock decoded;
    std::size_t pending = 0;  // lines of decoded not yet handed out
    qint64 lines = 0;
    bool ended = false;
    QVector<UnreadableLine> recorded;
    qint64 unreadableTotal = 0;
};

struct ListReadResult {
    bool ok = false;
    QStringList lines;  // valid when ok; unreadable lines as unreadableLineText
    QVector<UnreadableLine> unreadable;  // the first ListLoader::maxRecorded of them
    qint64 unreadableCount = 0;
    QString error;      // the reason, in Chinese, when not ok
};

// Reads a regular list file to its end: its lines, each without its terminator and
// otherwise unchanged (empty lines stay). A file that cannot be opened or read, or that
// is not a regular file, gives ok false and the reason; a readable empty file gives ok
// true and no lines.
ListReadResult readListFile(const QString &path);

// The edit-mode source of a batch run. text is the plain text of the list box (its
// paragraphs joined by LF). Every LF-separated piece yields one line: an empty piece,
// or one that holds no space once the white space at its ends is removed, becomes
// "0 0"; any other piece stays as it is, spaces included.
QStringList normaliseEditedText(const QString &text);


// Whether bytes are all ASCII, which every encoding of the lists' takes as it is.
bool isAscii(const char *data, qsizetype size);

#endif
