/*
 * Checks the whole way of a point list: bytes in a file, blocks and lines, parsed numbers,
 * converted coordinates, and the result file written back. Most checks are table driven, a _data
 * slot filling the rows that the slot of the same name fetches. The block reader is also held
 * against random lists whose right answer is worked out while the bytes are made. The cases share
 * one temporary folder, so a file left behind by one can be seen by a later one. Those that change
 * the process-wide codec or mount a file system put it back before they judge the outcome.
 */
#include "convertor/convertor.h"
#include "lists/lists.h"
#include "textio/systemcodec.h"

#include "testplatform.h"

#include <QtTest>
#include <QTextCodec>
#include <QDateTime>
#include <QTemporaryDir>

#include <random>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes a file below the test's folder and returns its path, or an empty string when opening or
// writing fails. WriteOnly truncates, so rows may reuse one name. A subfolder in the name has to
// exist already. The file is closed, and so flushed, when the function returns, before a caller
// reads it.
QString writeBytes(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// An unreadable file gives a marker text instead of no bytes, so it cannot pass for the empty file
// that some rows expect.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A line as the reader should hand it on, worked out from the whole input at once.
struct ExpectedLine {
    // Stays empty for a line with a fault, since such a line has no text to compare.
    QString text;
    PointError fault;
    // Counted from the start of the file, a byte-order mark included; -1 where the line has no
    // fault.
    qint64 offset;
    bool operator==(const ExpectedLine &o) const { return text == o.text && fault == o.fault && offset == o.offset; }
};

// Random list bytes with every line kind the reader must tell apart. Lines that are
// not text hold one 0xFF byte, so the offset of their first bad byte is known.
QByteArray randomList(std::mt19937_64 &random, std::vector<ExpectedLine> *expected)
{
    // Ten equally likely draws: 0 to 3 pick the special lines below, and 4 to 9 fall to the
    // default, so about six lines in ten are plain grid coordinates.
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> terminator(0, 2);
    QByteArray bytes;
    // Marked UTF-8, or the system's encoding.
    const bool utf8 = random() % 4 == 0;
    // The mark goes in before the first line, so offsets taken from bytes.size() count its three
    // bytes, as positions in the file do.
    if (utf8)
        bytes += "\xEF\xBB\xBF";
    QTextCodec *codec = utf8 ? QTextCodec::codecForName("UTF-8") : QTextCodec::codecForLocale();
    // From 0 to 399 lines, so an empty list, or one that holds nothing but the mark, can come up
    // too.
    const int lines = int(random() % 400);
    for (int i = 0; i < lines; ++i) {
        QByteArray line;
        QString text;
        PointError fault = PointError::None;
        qint64 offset = -1;
        switch (kind(random)) {
        case 0:
            break;  // empty
        case 1:
            line = codec->fromUnicode(QStringLiteral("点号 名称"));
            break;
        case 2: {
            line = QByteArray(int(random() % 30), 'a');
            // The bad byte goes before an existing one, or into an empty line at 0. With "aaaa"
            // and at = 2 the line becomes two letters, 0xFF, two letters.
            const int at = line.isEmpty() ? 0 : int(random() % line.size());
            line.insert(at, '\xFF');
            fault = PointError::NotText;
            // The line is not yet appended, so bytes.size() is where it starts: a line starting at
            // byte 100 with at = 2 has its fault at 102.
            offset = bytes.size() + at;
            break;
        }
        case 3: {
            // Around the longest line that is kept, sometimes beyond a whole block.
            const int length = random() % 8 == 0 ? 20000 + int(random() % 20000) : maxLineBytes - 3 + int(random() % 7);
            // Seven times in eight the length runs from maxLineBytes - 3 to maxLineBytes + 3, on
            // both sides of the limit. A line of exactly maxLineBytes is still kept; one byte more
            // is TooLong. The digits make the text one byte per character in either encoding.
            line = QByteArray(length, '7');
            if (length > maxLineBytes) {
                fault = PointError::TooLong;
                // A line that is too long is reported at its first byte, not at the byte where it
                // passes the limit.
                offset = bytes.size();
            }
            break;
        }
        default:
            // Eastings from 25000000 to 45999999 and northings from 0 to 5999999. Nothing is
            // converted here, so the values need not lie in a valid zone.
            line = QByteArray::number(qint64(25000000 + random() % 21000000)) + ' '
                   + QByteArray::number(qint64(random() % 6000000));
        }
        // Decoded with the codec that wrote it, so the expected text is what those bytes mean in
        // this file's encoding, not what went in.
        if (fault == PointError::None)
            text = codec->toUnicode(line);
        // Lines before the last must have a terminator, or two of them would run together. The
        // last one has it by an even draw.
        const bool terminated = i + 1 < lines || random() % 2;
        // A last line that is empty and unterminated is no line at all.
        if (terminated || !line.isEmpty())
            expected->push_back(ExpectedLine{text, fault, offset});
        // An empty line ended by LF after a CR would be one CR LF: make it CR LF.
        const bool afterCr = bytes.endsWith('\r');
        bytes += line;
        if (terminated) {
            const char *ends[] = {"\n", "\r\n", "\r"};
            // 0 is LF, 1 is CR LF and 2 is CR alone. For example, "7" ended by CR and then an
            // empty line ended by LF would put "7\r\n" in the file, one line where two are
            // expected; with CR LF it is "7\r\r\n", which reads as two.
            const int end = terminator(random);
            bytes += end == 0 && afterCr && line.isEmpty() ? "\r\n" : ends[end];
        }
    }
    return bytes;
}

// Collects what the reader hands on with a given block size, in the form randomList predicts. On
// failure it returns the lines read so far and sets error; on success it leaves error alone, so
// the caller has to pass an empty string.
std::vector<ExpectedLine> readAllLines(const QString &path, qsizetype blockBytes, QString *error)
{
    std::vector<ExpectedLine> lines;
    ListReader reader(blockBytes);
    if (!reader.open(path, ListReader::Accept::AnyInput)) {
        *error = reader.error();
        return lines;
    }
    ListBlock block;
    DecodedBlock decoded;
    // next() returns false at the end of the input and also on a failure, which is why failed() is
    // asked after the loop.
    while (reader.next(&block)) {
        decodeListBlock(block, &decoded);
        // The block and its decoded form are filled again in the next round, so toString() copies
        // the text out before that.
        for (const ListLine &l : decoded.lines)
            lines.push_back(ExpectedLine{l.text.toString(), l.fault, l.offset});
    }
    if (reader.failed())
        *error = reader.error();
    return lines;
}

}  // namespace

// Several slots bear the name of the function they test. Inside the class the slot hides the
// function, so calls to the tested one need the leading "::". Qt Test runs the slots in the order
// they are declared.
class TestLists : public QObject
{
    Q_OBJECT

private slots:
    void readListFile_data();
    void readListFile();
    void chineseWindowsEncodings();
    void chineseWindowsFiles();
    void readableTextInACodePage();
    void readListFileFailures_data();
    void readListFileFailures();
    void unreadableLinesKeepTheirPlace();
    void blocksGiveTheLinesOfTheWholeInput();
    void blocksOfShortLinesAreBounded_data();
    void blocksOfShortLinesAreBounded();
    void fileChangedWhileRead();
    void normaliseEditedText_data();
    void normaliseEditedText();
    void parseGridLine_data();
    void parseGridLine();
    void convertListLines();
    void batchLinesEqualSingleConversions();
    void pointLines_data();
    void pointLines();
    void datumLines_data();
    void datumLines();
    void resultFileName();
    void writeResultFile_data();
    void writeResultFile();
    void writeReplacesExistingFile();
    void writerKeepsPermissionsAndLinks();
    void writerLeavesEarlierFileOnFailure();
    void writerWritesDevicesInPlace();
    void writeFailuresInChinese();

private:
    // Lives as long as the test object and is removed with it. Tests that look for leftover files
    // search this whole folder, so a ".part" file left by an earlier slot would fail them as well.
    QTemporaryDir dir;
};

// A terminator ends a line and does not start a new one: text after the last terminator is a line,
// but nothing after it is none.
void TestLists::readListFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    const QStringList two{"40539189 3677506", "40538402 3678624"};
    QTest::newRow("CR LF, no final terminator") << QByteArray("40539189 3677506\r\n40538402 3678624") << two;
    QTest::newRow("LF with final terminator") << QByteArray("40539189 3677506\n40538402 3678624\n") << two;
    QTest::newRow("CR alone") << QByteArray("40539189 3677506\r40538402 3678624\r") << two;
    // The CR after "a" ends a line by itself, the CR LF after "b" is one terminator and not two,
    // and "d" counts though nothing ends it.
    QTest::newRow("mixed terminators") << QByteArray("a\rb\r\nc\nd") << QStringList{"a", "b", "c", "d"};
    // No bytes mean no lines, while the next row's single terminator means one empty line.
    QTest::newRow("empty file") << QByteArray() << QStringList();
    QTest::newRow("only a terminator") << QByteArray("\n") << QStringList{""};
    // Taken apart: "a" LF, empty LF, empty CR LF, empty CR, then "b". Three empty lines stay, so
    // the line numbers match the file.
    QTest::newRow("empty lines kept") << QByteArray("a\n\n\r\n\rb") << QStringList{"a", "", "", "", "b"};
    QTest::newRow("white space untouched") << QByteArray(" 1 2 \t") << QStringList{" 1 2 \t"};
    QTest::newRow("text in the system's encoding") << testplatform::systemText({"４０ 1"}) << QStringList{"４０ 1"};
    // The literal is split after the mark because a hex escape takes in all hex digits that
    // follow: written in one piece, \xBF and the 1 would become one escape.
    QTest::newRow("byte-order mark dropped") << QByteArray("\xEF\xBB\xBF" "1 2\n") << QStringList{"1 2"};
    QTest::newRow("marked UTF-8 text") << QByteArray("\xEF\xBB\xBF" "４０ 1\n") << QStringList{"４０ 1"};
    // A mark after the first line is text, in UTF-8 (where the system's encoding is).
    if (QTextCodec::codecForLocale()->mibEnum() == 106)
        QTest::newRow("byte-order mark inside kept") << QByteArray("1 2\n\xEF\xBB\xBF" "3 4")
                                                     << QStringList{"1 2", QChar(0xFEFF) + QString("3 4")};
}

// Each row overwrites list.txt. The count of unreadable lines is checked too, since a placeholder
// line would otherwise show up as a mere difference in text.
void TestLists::readListFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    const QString path = writeBytes(dir, QStringLiteral("list.txt"), bytes);
    const ListReadResult read = ::readListFile(path);
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(read.lines, lines);
    QCOMPARE(read.unreadableCount, 0);
}

// Under a Chinese Windows' encoding (code page 936, GBK): its list files are read in it,
// and a UTF-8 file with a byte-order mark, as Notepad saves one, in UTF-8.
void TestLists::chineseWindowsEncodings()
{
    // The codec for the locale is one setting for the whole process, so the earlier one is kept
    // here to be put back.
    QTextCodec *system = QTextCodec::codecForLocale();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("GBK"));
    // Digits alone are the same bytes in GBK and UTF-8. The Chinese characters and the full-width
    // digit are what make the two encodings differ.
    const QString line = QStringLiteral("40539189 3677506 控制点１");
    const ListReadResult gbk = ::readListFile(writeBytes(dir, QStringLiteral("gbk.txt"), QTextCodec::codecForName("GBK")->fromUnicode(line)));
    const ListReadResult marked = ::readListFile(writeBytes(dir, QStringLiteral("bom.txt"), "\xEF\xBB\xBF" + line.toUtf8()));
    const ListReadResult unmarked = ::readListFile(writeBytes(dir, QStringLiteral("utf8.txt"), line.toUtf8()));
    // Put back before the first check: a failing QCOMPARE returns from the slot, and the tests
    // after it would then run under GBK.
    QTextCodec::setCodecForLocale(system);
    QCOMPARE(gbk.lines, QStringList{line});
    QCOMPARE(marked.lines, QStringList{line});
    // UTF-8 without its mark is no GBK text: not taken for another one.
    QVERIFY(unmarked.lines != QStringList{line});
}

// Help, messages and reports in GBK, as a Chinese Windows' console, file or pipe takes
// them: what GBK has stays, what it lacks becomes a form it has, never "?".
void TestLists::readableTextInACodePage()
{
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    // codecForName returns null where Qt was built without this codec; the test then stops here
    // and not at the first use.
    QVERIFY(gbk);
    const QString report = QStringLiteral("单位权中误差 σ₀ = 0.0021 m\n角度 117°15′30″，面积(m²)，−0.5 ± 0.1\n");
    const QByteArray bytes = readableTextBytes(report, gbk, "\r\n");
    // The subscript zero, the superscript two and the minus sign U+2212 are replaced by 0, 2 and
    // "-". The sigma, the degree, minute and second marks and the plus-minus sign have GBK codes
    // and stay. LF becomes the line end that was passed in.
    QCOMPARE(gbk->toUnicode(bytes), QStringLiteral("单位权中误差 σ0 = 0.0021 m\r\n角度 117°15′30″，面积(m2)，-0.5 ± 0.1\r\n"));
    // Looking for the single byte is enough: the second byte of a GBK character is 0x40 or above,
    // and "?" is 0x3F, so no Chinese character can contain it.
    QVERIFY(!bytes.contains('?'));
    // What has no plain form is named by its code.
    QCOMPARE(gbk->toUnicode(readableTextBytes(QStringLiteral("\U0001F600"), gbk, "\n")), QStringLiteral("U+1F600"));
    // UTF-8 takes everything as it is.
    QCOMPARE(readableTextBytes(report, QTextCodec::codecForName("UTF-8"), "\n"), report.toUtf8());
}

// On a Chinese Windows itself (code page 936), no codec set by the test: list files in
// GBK are read, results written as its programs read them (GBK, CR LF), at a path of
// Chinese names, over an earlier file.
void TestLists::chineseWindowsFiles()
{
    if (testplatform::hasPosixFiles())
        QSKIP("Windows' own files: this system ends lines with LF");
    // The code page is told by what it does: 格 is the two bytes B8 F1 in 936. Elsewhere the byte
    // strings below would mean other text.
    if (QTextCodec::codecForLocale()->fromUnicode(QStringLiteral("格")) != QByteArray("\xB8\xF1"))
        QSKIP("the system's code page is not 936");
    // writeBytes creates no folders, so this one has to be there first.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("测绘成果")));
    const QString list = writeBytes(dir, QStringLiteral("测绘成果/控制点.txt"), "40539189 3677506 \xBF\xD8\xD6\xC6\xB5\xE3\r\n");
    const ListReadResult read = ::readListFile(list);
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(read.lines, QStringList{QStringLiteral("40539189 3677506 控制点")});

    // The earlier content is longer than the new one, so a writer that overwrote without cutting
    // the file would leave a visible tail.
    const QString path = writeBytes(dir, QStringLiteral("测绘成果/结果.txt"), "an earlier result, longer than the new one\n");
    const WriteResult written = ::writeResultFile(path, {"120.420391 33.221934", "格式错误"});
    QVERIFY2(written.ok, qPrintable(written.error));
    QCOMPARE(readBytes(path), QByteArray("120.420391 33.221934\r\n\xB8\xF1\xCA\xBD\xB4\xED\xCE\xF3\r\n"));
    // Exactly the list and the result. A temporary file left beside them, hidden or not, would
    // make it three.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("测绘成果"))).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// Inputs that are refused as a whole. The rows hold a piece of the Chinese message, so the wording
// around it can change without touching the table.
void TestLists::readListFileFailures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing file") << dir.filePath("missing.txt") << "文件不存在";
    QTest::newRow("a folder") << dir.path() << "文件夹";
    if (testplatform::hasPosixFiles()) {
        const QString fifo = dir.filePath("fifo");
        // The FIFO has to exist before the row runs, or the refusal would be that of a missing
        // file.
        testplatform::makeFifo(fifo);
        // Opening a FIFO for reading would wait for a writer: it is refused before that.
        QTest::newRow("a FIFO") << fifo << "不是普通文件";
        // Also a refusal by kind: a device could be opened and would read as an empty list.
        QTest::newRow("a device") << "/dev/null" << "不是普通文件";
    }
}

// A refusal must hand over no lines at all, so that a caller cannot take part of a list for the
// whole.
void TestLists::readListFileFailures()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    const ListReadResult read = ::readListFile(path);
    QVERIFY(!read.ok);
    QVERIFY(read.lines.isEmpty());
    QVERIFY2(read.error.contains(reason), qPrintable(read.error));
}

// One bad byte or one endless line costs its own line only.
void TestLists::unreadableLinesKeepTheirPlace()
{
    // Three blocks long, so the reader has to give this line up and still find its end, two or
    // more blocks further on.
    const QByteArray longLine(3 * listBlockBytes, 'x');
    // 0xFF begins no character in UTF-8 or in GBK.
    const QByteArray bytes = "40539189 3677506\n4053\xFF\xE3 3677506\n" + longLine + "\r\n40538402 3678624 \xFF\xB8" "a\n"
                             + QByteArray(maxLineBytes + 1, '1') + "\n";
    const QString path = writeBytes(dir, "bad.txt", bytes);
    const ListReadResult read = ::readListFile(path);
    QVERIFY2(read.ok, qPrintable(read.error));
    // The text that stands in the list for a line that could not be read. There is one for each of
    // the two faults.
    const QString notText = unreadableLineText(PointError::NotText);
    const QString tooLong = unreadableLineText(PointError::TooLong);
    // Five lines in, five lines out: a faulty line is replaced and not dropped, so result lines
    // stay beside their input lines.
    QCOMPARE(read.lines, QStringList({"40539189 3677506", notText, tooLong, notText, tooLong}));
    QVERIFY(!notText.isEmpty() && ::parseGridLine(notText).error != PointError::None);
    QVERIFY(::parseGridLine(tooLong).error != PointError::None);
    QCOMPARE(read.unreadableCount, 4);
    // The first line is 8 + 1 + 7 digits and space plus LF, 17 bytes. The second is 4 digits, 2
    // bad bytes, a space, 7 digits and LF, 15 bytes. The third therefore starts at byte 32.
    const qint64 thirdLine = 17 + 15;
    // The 2 is the CR LF that ends the long line.
    const qint64 fourthLine = thirdLine + longLine.size() + 2;
    const QList<QList<qint64>> expected{{2, 17 + 4, int(PointError::NotText)},
                                        {3, thirdLine, int(PointError::TooLong)},
                                        {4, fourthLine + 17, int(PointError::NotText)},
                                        {5, fourthLine + 21, int(PointError::TooLong)}};
    // Compared before the loop, which indexes one list by the length of the other.
    QCOMPARE(read.unreadable.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const UnreadableLine &u = read.unreadable[i];
        QCOMPARE(QList<qint64>({u.lineNumber, u.offset, int(u.error)}), expected[i]);
    }
}

// However the blocks are cut, the reader hands on the lines of the whole input: no line
// split, lost or doubled at a block boundary, CR LF pairs kept together, every fault and
// offset where the whole input puts it. 300 seeds, each a few blocks of every size.
void TestLists::blocksGiveTheLinesOfTheWholeInput()
{
    // The first three sizes are barely above the longest line that is kept, so cuts fall close to
    // line ends and between CR and LF. The last is the size used in ordinary reading.
    const qsizetype blockSizes[] = {maxLineBytes + 3, maxLineBytes + 4, maxLineBytes + 17, 6000, 65536, listBlockBytes};
    for (int seed = 0; seed < 300; ++seed) {
        // The seed alone decides the list, for a given standard library and system encoding, so a
        // failure can be repeated from the seed in its message.
        std::mt19937_64 random(seed);
        std::vector<ExpectedLine> expected;
        const QByteArray bytes = randomList(random, &expected);
        // Written once per seed and read with all six block sizes, so a difference between sizes
        // can only come from the cutting.
        const QString path = writeBytes(dir, "random.txt", bytes);
        for (qsizetype blockBytes : blockSizes) {
            QString error;
            const std::vector<ExpectedLine> lines = readAllLines(path, blockBytes, &error);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            if (lines != expected) {
                std::size_t i = 0;
                while (i < lines.size() && i < expected.size() && lines[i] == expected[i])
                    ++i;
                const ExpectedLine got = i < lines.size() ? lines[i] : ExpectedLine{"<none>", PointError::None, -1};
                const ExpectedLine want = i < expected.size() ? expected[i] : ExpectedLine{"<none>", PointError::None, -1};
                // Texts are cut to 20 characters, since a line here can be tens of thousands long.
                // The offsets tell where to look in the file.
                QFAIL(qPrintable(QStringLiteral("seed %1, blocks of %2: line %3 of %4/%5: {%6, %7, %8} != {%9, %10, %11}")
                                     .arg(seed).arg(blockBytes).arg(i + 1).arg(lines.size()).arg(expected.size())
                                     .arg(got.text.left(20)).arg(int(got.fault)).arg(got.offset)
                                     .arg(want.text.left(20)).arg(int(want.fault)).arg(want.offset)));
            }
        }
    }
}

// Each terminator has a row of its own, since CR LF takes two bytes for an empty line and the
// others one.
void TestLists::blocksOfShortLinesAreBounded_data()
{
    QTest::addColumn<QByteArray>("terminator");
    QTest::newRow("LF") << QByteArray("\n");
    QTest::newRow("CR LF") << QByteArray("\r\n");
    QTest::newRow("CR") << QByteArray("\r");
}

// A block of empty lines would otherwise hold a million lines, each with its entry and
// its result: memory must not grow with how short the lines are.
void TestLists::blocksOfShortLinesAreBounded()
{
    QFETCH(QByteArray, terminator);
    // With N for maxBlockLines this makes 3N + 7 empty lines and one with text, 3N + 8 in all. At
    // most N go into a block, so there must be at least four blocks, as the last check demands.
    const int empty = 3 * int(maxBlockLines) + 7;
    const QString path = writeBytes(dir, "empty.txt", terminator.repeated(empty) + "40539189 3677506");
    ListReader reader;
    QVERIFY(reader.open(path, ListReader::Accept::RegularFileOnly));
    ListBlock block;
    DecodedBlock decoded;
    std::size_t lines = 0, blocks = 0;
    QString last;
    while (reader.next(&block)) {
        decodeListBlock(block, &decoded);
        // The bound that keeps memory in check holds for each block on its own, so it is asked in
        // the loop and not from the total.
        QVERIFY(decoded.lines.size() <= std::size_t(maxBlockLines));
        for (const ListLine &l : decoded.lines) {
            // lines is raised first, so the first line is number 1. Numbers up to empty must have
            // no text; the one after is the grid line, left to the check on last.
            if (++lines <= std::size_t(empty))
                QVERIFY(l.text.isEmpty() && l.fault == PointError::None);
            last = l.text.toString();
        }
        ++blocks;
    }
    // Without this, a read that broke off would look like an end of input.
    QVERIFY(!reader.failed());
    QCOMPARE(lines, std::size_t(empty) + 1);
    QCOMPARE(last, QString("40539189 3677506"));
    QVERIFY(blocks >= 4);
}

// Shrinks a list of 17 x 100,000 = 1,700,000 bytes to 1,000 after its first block was taken. The
// reader must report this as a failure, or a result cut short would pass for a complete one.
void TestLists::fileChangedWhileRead()
{
    const QString path = writeBytes(dir, "changing.txt", QByteArray("40539189 3677506\n").repeated(100000));
    ListReader reader;
    QVERIFY(reader.open(path, ListReader::Accept::RegularFileOnly));
    ListBlock block;
    QVERIFY(reader.next(&block));
    QVERIFY(QFile::resize(path, 1000));  // another program rewrites it
    // Takes whatever blocks still come; the loop ends when next() gives up, and failed() then
    // tells why.
    while (reader.next(&block)) {
    }
    QVERIFY(reader.failed());
    QVERIFY2(reader.error().contains("改动"), qPrintable(reader.error()));

    // The window's reading of it fails the same way.
    QVERIFY(QFile::resize(path, 0));
    // A read begun after the file was emptied finds nothing changing under it: an empty file is a
    // valid list of no lines, so this one succeeds.
    QVERIFY(::readListFile(path).ok);
}

// A line without two fields parted by a space becomes "0 0"; the others stay as they are. Text is
// split at LF, so empty text is one line and a final LF adds one more, unlike the reading of files
// above.
void TestLists::normaliseEditedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty text") << "" << QStringList{"0 0"};
    QTest::newRow("three paragraphs") << "abc\n\n40539189 3677506" << QStringList{"0 0", "0 0", "40539189 3677506"};
    QTest::newRow("final LF gives a last piece") << "1 2\n" << QStringList{"1 2", "0 0"};
    QTest::newRow("spaces only") << "   " << QStringList{"0 0"};
    QTest::newRow("one field with white space") << "\t40539189\u3000 " << QStringList{"0 0"};
    // The space is not trimmed, though parseGridLine refuses such a line as BadX: this step judges
    // the number of fields, not the numbers.
    QTest::newRow("leading space kept") << " 40539189 3677506" << QStringList{" 40539189 3677506"};
    // Only a space parts fields here, as in parseGridLine, which answers NoSpace to the same text.
    QTest::newRow("tab separated is one field") << "40539189\t3677506" << QStringList{"0 0"};
}

void TestLists::normaliseEditedText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(::normaliseEditedText(text), lines);
}

// Rows that are refused carry 0 for x and y as a filler; the test does not compare them.
void TestLists::parseGridLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("error");
    QTest::addColumn<qint64>("x");
    QTest::addColumn<qint64>("y");
    const int ok = int(PointError::None);
    QTest::newRow("plain") << "40539189 3677506" << ok << qint64(40539189) << qint64(3677506);
    // What follows the second field after a space is dropped without a look, while a decimal point
    // inside a field is refused further down.
    QTest::newRow("third field ignored") << "40539189 3677506 9" << ok << qint64(40539189) << qint64(3677506);
    QTest::newRow("trailing tab") << "40539189 3677506\t" << ok << qint64(40539189) << qint64(3677506);
    QTest::newRow("trailing CR") << "40539189 3677506\r" << ok << qint64(40539189) << qint64(3677506);
    QTest::newRow("signs") << "+40539189 -3677506" << ok << qint64(40539189) << qint64(-3677506);
    QTest::newRow("full-width digits") << "４０５３９１８９ ３６７７５０６" << ok << qint64(40539189) << qint64(3677506);
    QTest::newRow("Arabic-Indic digits") << "\u0664\u0660 \u0661" << ok << qint64(40) << qint64(1);
    // These digits lie outside the basic plane, so each is two UTF-16 units in the QString. A
    // parser going unit by unit would not see them as digits.
    QTest::newRow("digits beyond the BMP") << QString::fromUcs4(U"\U0001D7D2\U0001D7CE 7") << ok << qint64(40)
                                           << qint64(7);
    // The smallest and largest 64-bit values must both pass; the last two rows go one beyond them
    // and are refused by range, not as bad text.
    QTest::newRow("64-bit extremes") << "-9223372036854775808 9223372036854775807" << ok
                                     << std::numeric_limits<qint64>::min() << std::numeric_limits<qint64>::max();
    QTest::newRow("empty line") << "" << int(PointError::Empty) << qint64(0) << qint64(0);
    QTest::newRow("no space") << "40539189" << int(PointError::NoSpace) << qint64(0) << qint64(0);
    QTest::newRow("tab instead of space") << "40539189\t3677506" << int(PointError::NoSpace) << qint64(0) << qint64(0);
    // The line is split at its first space, so here the first field is empty and x is blamed. With
    // two spaces in the middle, the second field starts with a space and y is blamed.
    QTest::newRow("leading space") << " 40539189 3677506" << int(PointError::BadX) << qint64(0) << qint64(0);
    QTest::newRow("two spaces") << "40539189  3677506" << int(PointError::BadY) << qint64(0) << qint64(0);
    QTest::newRow("letters") << "4053918a 3677506" << int(PointError::BadX) << qint64(0) << qint64(0);
    QTest::newRow("decimal point") << "40539189 3677506.5" << int(PointError::BadY) << qint64(0) << qint64(0);
    QTest::newRow("superscript is no digit") << "40539189 ²" << int(PointError::BadY) << qint64(0) << qint64(0);
    QTest::newRow("sign alone") << "- 3677506" << int(PointError::BadX) << qint64(0) << qint64(0);
    QTest::newRow("x beyond 64 bits") << "9223372036854775808 1" << int(PointError::XOutOfRange) << qint64(0)
                                      << qint64(0);
    QTest::newRow("y beyond 64 bits") << "1 -9223372036854775809" << int(PointError::YOutOfRange) << qint64(0)
                                      << qint64(0);
}

// The error is compared for every row, the point where parsing succeeded. For a refusal there must
// be a text to show the user, so a new error value without one is caught once a row gives it.
void TestLists::parseGridLine()
{
    QFETCH(QString, line);
    QFETCH(int, error);
    QFETCH(qint64, x);
    QFETCH(qint64, y);
    const ParsedLine parsed = ::parseGridLine(line);
    QCOMPARE(int(parsed.error), error);
    if (parsed.error == PointError::None) {
        QCOMPARE(qint64(parsed.point.x), x);
        QCOMPARE(qint64(parsed.point.y), y);
    } else {
        QVERIFY(!pointErrorText(parsed.error).isEmpty());
    }
}

void TestLists::convertListLines()
{
    // Good and bad lines mixed, so that a refused line is seen not to shift or spoil its
    // neighbours.
    const QStringList lines{"40537842 3693672", "40539189 3677506", "40538402 3678624", "39500000 0",
                            "24539189 3677506", "abc", "", "18500000 4000000", "40500000 99999999",
                            "40539000 10000000", "40500000 -3677506"};
    const BatchResult batch = ::convertListLines(lines);
    // An easting of 500000 after the zone lies on the central meridian: zone 39 gives 39 x 3 =
    // 117.0, and zone 18, a 6-degree zone, 18 x 6 - 3 = 105.0. Zone 24 gives "0.0 0.0" and is not
    // counted as rejected, while datumLines expects ZoneOutside for the same line.
    const QStringList expected{"120.406617 33.367734", "120.420391 33.221934", "120.411996 33.232042",
                               "117.0 0.0", "0.0 0.0", "格式错误", "格式错误", "105.0 36.129654",
                               "格式错误", "格式错误", "120.0 -33.222644"};
    QCOMPARE(batch.results, expected);
    // Four of the eleven lines, numbered from 1, and the same four that show the rejected text in
    // the results above.
    const QList<QPair<int, PointError>> rejected{{6, PointError::NoSpace}, {7, PointError::Empty},
                                                {9, PointError::BeyondQuadrant}, {10, PointError::BeyondEllipsoid}};
    QCOMPARE(batch.rejectedCount, rejected.size());
    for (int i = 0; i < rejected.size(); ++i) {
        QCOMPARE(batch.rejected[i].lineNumber, rejected[i].first);
        QCOMPARE(int(batch.rejected[i].error), int(rejected[i].second));
    }
}

// The batch form of the conversion differs from the plain one in the last bits now and
// then; the result lines may never. Each seed draws 100,000 points over every zone, the
// far north and both hemispheres included, and the points where the two forms are known
// to differ in the last bit.
void TestLists::batchLinesEqualSingleConversions()
{
    const QString rejectedLine = rejectedResultLine();
    for (int seed = 0; seed < 20; ++seed) {
        std::mt19937_64 random(1000 + seed);
        // Both ends are included, so zones 12 to 46 are drawn, 6-degree and 3-degree ones alike.
        std::uniform_int_distribution<qint64> zone(12, 46);
        std::uniform_int_distribution<qint64> offset(-999999, 999999);
        // Reaches past 10,000,000 m on both sides of the equator, so some draws can be refused,
        // and the batch must then write the rejected line just where the single conversion does.
        std::uniform_int_distribution<qint64> northing(-10100000, 10100000);
        QStringList lines{"26574309 1006114"};
        // The offset is halved, which keeps it within 499,999 of the middle: the easting within a
        // zone stays between 1 and 999,999 and never carries into the zone number. Zone 40 with
        // offset -999999 gives 40000001.
        for (int i = 0; i < 100000; ++i)
            lines << QStringLiteral("%1 %2").arg(zone(random) * 1000000 + 500000 + offset(random) / 2).arg(northing(random));
        const BatchResult batch = ::convertListLines(lines);
        QCOMPARE(batch.results.size(), lines.size());
        for (int i = 0; i < lines.size(); ++i) {
            // The parse error is not looked at, because the lines were built from two whole
            // numbers and a space.
            const GridConversion single = convertGridPoint(::parseGridLine(lines[i]).point);
            const QString expected =
                single.error == PointError::None ? formatResultLine(single.point) : rejectedLine;
            // The formatted lines are compared, not the coordinates, since the two forms may
            // differ in their last bits as long as this does not reach the text.
            if (batch.results[i] != expected)
                QFAIL(qPrintable(QStringLiteral("seed %1, %2: %3 != %4").arg(seed).arg(lines[i], batch.results[i], expected)));
        }
    }
}

// The one grammar of the line modes, "[name] first second [third] [rest]".
void TestLists::pointLines_data()
{
    // The column rest holds everything after the second number with its separator, so a caller can
    // put it behind the result unchanged.
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("rest");
    const int ok = int(PointError::None);
    QTest::newRow("white space") << "120.5 33.2" << ok << "" << "120.5" << "33.2" << "";
    QTest::newRow("tabs and a name after") << "\t120.5\t33.2\tP1 12.5" << ok << "" << "120.5" << "33.2" << "\tP1 12.5";
    // A first field that is no number is taken as a name. "4053918a" further down starts like a
    // number, so it is refused as a typo.
    QTest::newRow("a name first, a height") << "P1 120.5 33.2 12.5 JD" << ok << "P1" << "120.5" << "33.2" << " 12.5 JD";
    QTest::newRow("one comma") << "120.5,33.2" << ok << "" << "120.5" << "33.2" << "";
    QTest::newRow("comma and space") << "120.5, 33.2" << ok << "" << "120.5" << "33.2" << "";
    QTest::newRow("space, comma, space") << "120.5 , 33.2" << ok << "" << "120.5" << "33.2" << "";
    QTest::newRow("commas throughout") << "120.5,33.2,P1,12.5" << ok << "" << "120.5" << "33.2" << ",P1,12.5";
    QTest::newRow("rest after a comma") << "120.5 33.2, P1" << ok << "" << "120.5" << "33.2" << ", P1";
    // Digits, points and commas may be full-width. The fields keep the characters as written; only
    // the values are numbers.
    QTest::newRow("full-width") << "１２０．５，３３．２" << ok << "" << "１２０．５" << "３３．２" << "";
    QTest::newRow("ideographic space") << "120.5\u300033.2" << ok << "" << "120.5" << "33.2" << "";
    // Commas inside both fields with a space between them can only be decimal commas. The line is
    // refused, since reading 120 and 5 as the two numbers would give a wrong point without a word.
    QTest::newRow("decimal commas") << "120,5 33,2" << int(PointError::DecimalComma) << "" << "" << "" << "";
    QTest::newRow("one field") << "120.5" << int(PointError::TooFewNumbers) << "" << "" << "" << "";
    QTest::newRow("a typo, not a name") << "4053918a 3677506" << int(PointError::FirstNotNumber) << "" << "" << "" << "";
    // 1e400 is too large for a double. It counts as a number out of range and not as a name, or
    // 3677506 would be taken for the first coordinate.
    QTest::newRow("too large, not a name") << "1e400 3677506" << int(PointError::NotFinite) << "" << "" << "" << "";
    QTest::newRow("empty") << "  " << int(PointError::Empty) << "" << "" << "" << "";
    // Where a line of plain numbers stops being one.
    QTest::newRow("signs and exponents") << "+4.05e7 -3677506. 1e2" << ok << "" << "+4.05e7" << "-3677506." << " 1e2";
    QTest::newRow("a third glued to a word") << "40539189 3677506 12.5m" << ok << "" << "40539189" << "3677506"
                                             << " 12.5m";
    QTest::newRow("a third after a comma") << "40539189 3677506 12.5,P1" << ok << "" << "40539189" << "3677506"
                                           << " 12.5,P1";
    // The comma is followed by a lone digit, so it may be a decimal comma and the line is refused.
    // In the row before, the comma comes after a third number and is followed by "P1", and the
    // line is read.
    QTest::newRow("a decimal comma last") << "40539189 3677506,5" << int(PointError::DecimalComma) << "" << ""
                                          << "" << "";
    QTest::newRow("not finite") << "nan 3677506" << int(PointError::NotFinite) << "" << "" << "" << "";
    // Seventy digits would still fit in a double, but a field this long is not accepted as a
    // number.
    QTest::newRow("too long for a number") << QString(70, QLatin1Char('1')) + " 3677506" << int(PointError::FirstNotNumber)
                                           << "" << "" << "" << "";
    QTest::newRow("a carriage return") << "40539189 3677506\r" << ok << "" << "40539189" << "3677506" << "\r";
}

// Reads each row as UTF-16 and checks it against the table, then reads it again as bytes and
// checks that against the first reading. The second part covers two and three numbers, with the
// last flag both off and on.
void TestLists::pointLines()
{
    QFETCH(QString, line);
    QFETCH(int, error);
    QFETCH(QString, name);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, rest);
    const PointLine point = readPointLine(line, 2, false, false, false, true);
    QCOMPARE(int(point.error), error);
    if (point.error == PointError::None) {
        QCOMPARE(point.name.toString(), name);
        QCOMPARE(point.written[0].toString(), first);
        QCOMPARE(point.written[1].toString(), second);
        // The table's rest is what follows the second number, hence afterTwo; the member rest is
        // compared further down, between the two forms.
        QCOMPARE(point.afterTwo.toString(), rest);
    }
    // ASCII lines, read as bytes, read the same, two or three numbers asked for.
    const QByteArray bytes = line.toLatin1();
    // toLatin1 replaces characters that Latin-1 lacks, so a row with full-width digits does not
    // survive the way there and back and has no byte form to test.
    if (QString::fromLatin1(bytes) != line)
        return;
    for (const int count : {2, 3}) {
        for (const bool third : {false, true}) {
            const PointLine wide = readPointLine(line, count, false, false, false, third);
            // The string_view owns nothing: it points into bytes, which has to outlive it.
            const auto ascii = readPointLine(std::string_view(bytes.constData(), std::size_t(bytes.size())), count, false,
                                             false, false, third);
            const auto text = [](std::string_view v) { return QString::fromLatin1(v.data(), int(v.size())); };
            QCOMPARE(int(ascii.error), int(wide.error));
            // A refused line has to agree in its error and in nothing else; the other members are
            // not compared.
            if (wide.error != PointError::None)
                continue;
            QCOMPARE(ascii.count, wide.count);
            QCOMPARE(text(ascii.name), wide.name.toString());
            for (int k = 0; k < wide.count; ++k) {
                QCOMPARE(ascii.values[k], wide.values[k]);
                QCOMPARE(text(ascii.written[k]), wide.written[k].toString());
            }
            QCOMPARE(text(ascii.rest), wide.rest.toString());
            QCOMPARE(text(ascii.afterTwo), wide.afterTwo.toString());
        }
    }
}

// Zone 0 leaves the zone to be found: from the easting's leading digits going to degrees, from the
// longitude going to the grid. The column error is checked against the first rejection, and notes
// against the flags of the line.
void TestLists::datumLines_data()
{
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("zone");
    QTest::addColumn<bool>("dms");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("error");
    QTest::addColumn<unsigned>("notes");
    const int ok = int(PointError::None);
    QTest::newRow("inverse, name kept") << false << 0 << false << "40539189 3677506 点1 12.5"
                                        << "120.420400481 33.222522558 点1 12.5" << ok << 0u;
    QTest::newRow("inverse, a name first") << false << 0 << false << "P1 40539189 3677506 12.5"
                                           << "P1 120.420400481 33.222522558 12.5" << ok << 0u;
    // A comment or an empty line comes back unchanged and is not a rejection, so that the output
    // keeps the layout of the list.
    QTest::newRow("a comment in place") << false << 0 << false << "  # 点表，CGCS2000" << "  # 点表，CGCS2000" << ok << 0u;
    QTest::newRow("an empty line in place") << true << 0 << false << "" << "" << ok << 0u;
    QTest::newRow("inverse, decimals") << false << 0 << false << "40539189.5,3677506.25"
                                       << "120.420405855 33.222524794" << ok << 0u;
    // The same point as in the first row, its zone given apart from the easting: 0.420400481
    // degrees is 25 minutes and 13.44173 seconds. The easting without a zone is refused as NoZone
    // further down.
    QTest::newRow("inverse, unzoned with a zone") << false << 40 << true << "539189 3677506"
                                                  << "120°25′13.44173″ 33°13′21.08121″" << ok << 0u;
    // An easting of 700000 is 200 km from the central meridian of zone 40. The result, 122.14
    // degrees, is more than 1.5 degrees from 120, so the line is converted but noted.
    QTest::newRow("inverse, outside its zone") << false << 0 << false << "40700000 3677506"
                                               << "122.144874324 33.204743209" << ok << unsigned(OutsideZone);
    QTest::newRow("forward") << true << 0 << false << "120.420400481 33.222522558 P1"
                             << "40539189.000 3677506.000 P1" << ok << 0u;
    // The seconds are cut to two places, which moves the point: 0.00173 seconds of longitude are
    // about 45 mm here, hence 188.955 and not 189.000.
    QTest::newRow("forward, 度分秒") << true << 0 << false << "120°25′13.44″ 33°13′21.08″"
                                   << "40539188.955 3677505.963" << ok << 0u;
    QTest::newRow("forward, full-width digits") << true << 0 << false << "１２０．４２０４００４８１，３３．２２２５２２５５８"
                                               << "40539189.000 3677506.000" << ok << 0u;
    // 121.8 is 1.8 degrees from the meridian of zone 40, past the edge at 1.5. A fixed zone is
    // kept all the same, and the note tells of it.
    QTest::newRow("forward, fixed zone beyond its edge") << true << 40 << false << "121.8 33.2"
                                                         << "40667846.381 3676373.243" << ok << unsigned(OutsideZone);
    QTest::newRow("decimal commas") << false << 0 << false << "120,5 33,2" << "" << int(PointError::DecimalComma) << 0u;
    QTest::newRow("1e400") << false << 0 << false << "1e400 3677506" << "" << int(PointError::NotFinite) << 0u;
    QTest::newRow("NaN") << false << 0 << false << "nan 3677506" << "" << int(PointError::NotFinite) << 0u;
    QTest::newRow("no zone") << false << 0 << false << "539189 3677506" << "" << int(PointError::NoZone) << 0u;
    QTest::newRow("zone 24") << false << 0 << false << "24539189 3677506" << "" << int(PointError::ZoneOutside) << 0u;
    // With the northing first, 3677506 gives zone 3, which is refused. The note comes along with
    // the refusal, so notes are not a sign of success.
    QTest::newRow("swapped") << false << 0 << false << "3677506 40539189" << "" << int(PointError::ZoneOutside)
                             << unsigned(AxesSwapped);
    QTest::newRow("minutes of 60") << true << 0 << false << "120°60′ 33" << "" << int(PointError::MinutesRange) << 0u;
    QTest::newRow("latitude beyond 90") << true << 0 << false << "120 91" << "" << int(PointError::LatitudeRange) << 0u;
    QTest::newRow("longitude beyond 180") << true << 0 << false << "181 33" << "" << int(PointError::LongitudeRange) << 0u;
}

// A line in, a result or a reason out, with its notes; CGCS2000 throughout. The
// expected values are PROJ 9.1.1's (cct, +proj=tmerc +a=6378137 +rf=298.257222101 +k=1).
void TestLists::datumLines()
{
    QFETCH(bool, forward);
    QFETCH(int, zone);
    QFETCH(bool, dms);
    QFETCH(QString, line);
    QFETCH(QString, result);
    QFETCH(int, error);
    QFETCH(unsigned, notes);
    JobOptions options;
    options.datum = Datum::Cgcs2000;
    options.direction = forward ? Direction::GeographicToGrid : Direction::GridToGeographic;
    options.dms = dms;
    options.zone.fixedZone = zone;
    ResultCollector collector(ResultCollector::Text);
    // The text of a ListLine is a view, so the row's string has to live until the conversion is
    // done.
    const ListLine input{line};
    LineJob(options).convert(&input, 1, collector);
    QCOMPARE(collector.lineCount, 1);
    if (error == int(PointError::None)) {
        QCOMPARE(collector.text, result);
        QCOMPARE(collector.rejectedCount, 0);
    } else {
        QCOMPARE(collector.text, rejectedResultLine());
        // value(0) gives a default entry when the list is empty, so an absent rejection ends in a
        // failed comparison and not in a read past the end.
        QCOMPARE(int(collector.rejections.value(0).error), error);
    }
    // Checked for converted and refused lines alike. A line without notes may have no entry at
    // all, which counts as 0.
    QCOMPARE(collector.notes.isEmpty() ? 0u : collector.notes[0].notes, notes);
}

void TestLists::resultFileName()
{
    // The 870 ms are dropped and not rounded: the name ends in 09. Single digits of month, day and
    // time are padded, so names sort by time.
    const QDateTime t(QDate(2019, 3, 5), QTime(14, 7, 9, 870));
    QCOMPARE(::resultFileName(t), QString("Output20190305 140709.txt"));
    QCOMPARE(::resultFileName(QDateTime(QDate(2026, 12, 31), QTime(0, 0, 0))), QString("Output20261231 000000.txt"));
    // Runs of one session within one second each get a file of their own.
    const QDateTime second(QDate(2027, 1, 2), QTime(9, 30, 5));
    // takeResultFileName remembers what it gave out, so the order of these calls matters, and a
    // second used here must not be asked for elsewhere in this program.
    QCOMPARE(takeResultFileName(second), QString("Output20270102 093005.txt"));
    QCOMPARE(takeResultFileName(second), QString("Output20270102 093005 (2).txt"));
    QCOMPARE(takeResultFileName(second), QString("Output20270102 093005 (3).txt"));
    QCOMPARE(takeResultFileName(second.addSecs(1)), QString("Output20270102 093006.txt"));
}

void TestLists::writeResultFile_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty list gives an empty file") << QStringList() << QByteArray();
    QTest::newRow("every line terminated") << QStringList{"120.420391 33.221934", "0.0 0.0"}
                                           << testplatform::resultFileBytes({"120.420391 33.221934", "0.0 0.0"});
    // 106 is the registered number of UTF-8. In another system encoding the same text is written
    // as other bytes, so the row is left out there.
    if (QTextCodec::codecForLocale()->mibEnum() == 106)
        QTest::newRow("rejected line in UTF-8") << QStringList{"格式错误"}
                                                << QByteArray("\xE6\xA0\xBC\xE5\xBC\x8F\xE9\x94\x99\xE8\xAF\xAF\n");
}

// The rows write the same file in turn, so from the second on each also replaces an earlier
// result.
void TestLists::writeResultFile()
{
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, bytes);
    const QString path = dir.filePath("result.txt");
    const WriteResult written = ::writeResultFile(path, lines);
    QVERIFY2(written.ok, qPrintable(written.error));
    QCOMPARE(readBytes(path), bytes);
}

void TestLists::writeReplacesExistingFile()
{
    const QString path = writeBytes(dir, "existing.txt", "old content that is longer\n");
    QVERIFY(::writeResultFile(path, {"1.0 2.0"}).ok);
    QCOMPARE(readBytes(path), testplatform::resultFileBytes({"1.0 2.0"}));
    // No temporary ".part" file may stay behind, hidden ones included.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files).filter(".part"), QStringList());
}

void TestLists::writerKeepsPermissionsAndLinks()
{
    if (!testplatform::hasPosixFiles())
        QSKIP(testplatform::noPosixFiles);
    const QString path = writeBytes(dir, "private.txt", "old\n");
    // Owner read and write, group read: 0640. It differs from the usual default of 0644, so a new
    // file put in place without copying the mode would show.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    QVERIFY(::writeResultFile(path, {"1.0 2.0"}).ok);
    struct stat info {};
    QVERIFY(::stat(QFile::encodeName(path).constData(), &info) == 0);
    // The mask strips the file type, which st_mode holds in its upper bits.
    QCOMPARE(info.st_mode & 0777, 0640u);

    const QString link = dir.filePath("link.txt");
    // The link leads to the file just written. Writing through it must change that file and leave
    // the link a link; a replacement of the path itself would turn it into a plain file.
    QVERIFY(QFile::link(path, link));
    QVERIFY(::writeResultFile(link, {"3.0 4.0"}).ok);
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readBytes(path), QByteArray("3.0 4.0\n"));
}

void TestLists::writerLeavesEarlierFileOnFailure()
{
    const QString path = writeBytes(dir, "earlier.txt", "earlier result\n");
    {
        // The inner braces end the writer's life before the checks, because it is the destructor,
        // without a commit, that has to drop the half-written data.
        SafeFileWriter file;
        QVERIFY(file.open(path));
        QVERIFY(file.write("half a", 6));
        // Dropped without commit, as by a run that fails halfway.
    }
    QCOMPARE(readBytes(path), QByteArray("earlier result\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files).filter(".part"), QStringList());
}

void TestLists::writerWritesDevicesInPlace()
{
    if (!testplatform::hasPosixFiles())
        QSKIP(testplatform::noPosixFiles);
    // A device cannot be replaced by a new file without destroying it, so here the bytes must go
    // straight in. The check below sees that the path is still a character device.
    SafeFileWriter null;
    QVERIFY2(null.open("/dev/null"), qPrintable(null.error()));
    QVERIFY(null.write("1.0 2.0\n", 8));
    QVERIFY(null.commit());
    struct stat info {};
    QVERIFY(::stat("/dev/null", &info) == 0 && S_ISCHR(info.st_mode));

    // A FIFO gets the bytes, and stays a FIFO.
    const QString fifo = dir.filePath("out.fifo");
    QVERIFY(testplatform::makeFifo(fifo));
    QByteArray received;
    // Opening a FIFO for writing waits for a reader, so the reading thread has to be under way
    // before file.open(), or the test would hang.
    std::thread reader([&] {
        QFile in(fifo);
        if (in.open(QIODevice::ReadOnly))
            received = in.readAll();
    });
    SafeFileWriter file;
    QVERIFY(file.open(fifo));
    QVERIFY(file.write("1.0 2.0\n", 8));
    QVERIFY(file.commit());
    // readAll ends when the writing side is closed. The writer is still in scope here, so commit()
    // must have closed it, or this would wait for ever. Only after the join may received be read.
    reader.join();
    QCOMPARE(received, QByteArray("1.0 2.0\n"));
    QVERIFY(::stat(QFile::encodeName(fifo).constData(), &info) == 0 && S_ISFIFO(info.st_mode));
}

void TestLists::writeFailuresInChinese()
{
    // Writes one line and gives back the error text. Where it stands in a QVERIFY2 twice, the
    // attempt is made twice, so a failure has to be repeatable.
    const auto reason = [](const QString &path) { return ::writeResultFile(path, {"1.0 2.0"}).error; };
    QVERIFY2(reason(dir.filePath("no/such/folder/out.txt")).contains("文件夹不存在"),
             qPrintable(reason(dir.filePath("no/such/folder/out.txt"))));

    // A folder in the way is neither replaced nor reported as written.
    QVERIFY(QDir(dir.path()).mkpath("taken"));
    QVERIFY(reason(dir.filePath("taken")).contains("文件夹"));
    QVERIFY(QFileInfo(dir.filePath("taken")).isDir());
    QVERIFY(reason(QString()).contains("文件名为空"));

    // Permissions do not stop root, so a locked folder can be tested for ordinary users alone. The
    // skip at the end of this branch leaves the mounts below to root.
    if (!testplatform::runningAsRoot()) {
        // A Windows folder's read-only mark does not keep files out of it.
        if (testplatform::hasPosixFiles()) {
            QVERIFY(QDir(dir.path()).mkpath("locked"));
            // The folder can be read and entered but not written, so no new file can be made in
            // it.
            QFile::setPermissions(dir.filePath("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            QVERIFY2(reason(dir.filePath("locked/out.txt")).contains("没有权限"),
                     qPrintable(reason(dir.filePath("locked/out.txt"))));
        }
        QSKIP("a full disk and a read-only file system need root to mount them");
    }
    const QString full = dir.filePath("full");
    const QString readOnly = dir.filePath("readonly");
    QVERIFY(QDir(dir.path()).mkpath("full") && QDir(dir.path()).mkpath("readonly"));
    // Two small file systems in memory, one of 16 KiB to fill up, one that is read-only from the
    // start.
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=16k", "none", full}) != 0
        || QProcess::execute("mount", {"-t", "tmpfs", "-o", "ro,size=16k", "none", readOnly}) != 0)
        QSKIP("tmpfs cannot be mounted here");
    const QString earlier = writeBytes(dir, "full/result.txt", "earlier\n");
    QStringList big;
    // 10,000 lines of 20 characters and a line end are 210,000 bytes, far beyond the 16 KiB, while
    // the earlier file of 8 bytes fits with ease.
    for (int i = 0; i < 10000; ++i)
        big << QStringLiteral("120.420391 33.221934");
    const WriteResult onFull = ::writeResultFile(earlier, big);
    // Read before the unmounting, since the contents of a tmpfs go with it.
    const QByteArray left = readBytes(earlier);
    const QString onReadOnly = reason(readOnly + "/out.txt");
    // Unmounted before the checks: a failing one returns at once, and the mounts would stay in a
    // folder that is to be removed.
    QProcess::execute("umount", {full});
    QProcess::execute("umount", {readOnly});
    QVERIFY2(onFull.error.contains("磁盘空间不足"), qPrintable(onFull.error));
    QCOMPARE(left, QByteArray("earlier\n"));
    QVERIFY2(onReadOnly.contains("只读"), qPrintable(onReadOnly));
}

// Runs the slots with a QCoreApplication and no graphical interface, so the tests work where there
// is no display.
QTEST_GUILESS_MAIN(TestLists)
#include "tst_lists.moc"
