#include "convertor/convertor.h"
#include "lists/lists.h"

#include <QtTest>
#include <QDateTime>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

QString writeBytes(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

}  // namespace

class TestLists : public QObject
{
    Q_OBJECT

private slots:
    void readListFile_data();
    void readListFile();
    void readListFileFailures_data();
    void readListFileFailures();
    void normaliseEditedText_data();
    void normaliseEditedText();
    void parseGridLine_data();
    void parseGridLine();
    void convertListLines();
    void resultFileName();
    void writeResultFile_data();
    void writeResultFile();
    void writeReplacesExistingFile();
    void writeFailures();

private:
    QTemporaryDir dir;
};

void TestLists::readListFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    const QStringList two{"40539189 3677506", "40538402 3678624"};
    QTest::newRow("CR LF, no final terminator") << QByteArray("40539189 3677506\r\n40538402 3678624") << two;
    QTest::newRow("LF with final terminator") << QByteArray("40539189 3677506\n40538402 3678624\n") << two;
    QTest::newRow("CR alone") << QByteArray("40539189 3677506\r40538402 3678624\r") << two;
    QTest::newRow("mixed terminators") << QByteArray("a\rb\r\nc\nd") << QStringList{"a", "b", "c", "d"};
    QTest::newRow("empty file") << QByteArray() << QStringList();
    QTest::newRow("only a terminator") << QByteArray("\n") << QStringList{""};
    QTest::newRow("empty lines kept") << QByteArray("a\n\n\r\n\rb") << QStringList{"a", "", "", "", "b"};
    QTest::newRow("white space untouched") << QByteArray(" 1 2 \t") << QStringList{" 1 2 \t"};
    QTest::newRow("UTF-8 text") << QByteArray("４０ 1\n") << QStringList{"４０ 1"};
    QTest::newRow("byte-order mark dropped") << QByteArray("\xEF\xBB\xBF" "1 2\n") << QStringList{"1 2"};
}

void TestLists::readListFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    const QString path = writeBytes(dir, QStringLiteral("list.txt"), bytes);
    const ListReadResult read = ::readListFile(path);
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(read.lines, lines);
}

void TestLists::readListFileFailures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing file") << dir.filePath("missing.txt") << "文件不存在";
    QTest::newRow("a folder") << dir.path() << "文件夹";
    QTest::newRow("not UTF-8") << writeBytes(dir, "latin1.txt", "40539189\xA0" "3677506\n") << "编码";
}

void TestLists::readListFileFailures()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    const ListReadResult read = ::readListFile(path);
    QVERIFY(!read.ok);
    QVERIFY(read.lines.isEmpty());
    QVERIFY2(read.error.contains(reason), qPrintable(read.error));
}

void TestLists::normaliseEditedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty text") << "" << QStringList{"0 0"};
    QTest::newRow("three paragraphs") << "abc\n\n40539189 3677506" << QStringList{"0 0", "0 0", "40539189 3677506"};
    QTest::newRow("final LF gives a last piece") << "1 2\n" << QStringList{"1 2", "0 0"};
    QTest::newRow("spaces only") << "   " << QStringList{"0 0"};
    QTest::newRow("one field with white space") << "\t40539189\u3000 " << QStringList{"0 0"};
    QTest::newRow("leading space kept") << " 40539189 3677506" << QStringList{" 40539189 3677506"};
    QTest::newRow("tab separated is one field") << "40539189\t3677506" << QStringList{"0 0"};
}

void TestLists::normaliseEditedText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(::normaliseEditedText(text), lines);
}

void TestLists::parseGridLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("error");
    QTest::addColumn<qint64>("x");
    QTest::addColumn<qint64>("y");
    const int ok = int(LineError::None);
    QTest::newRow("plain") << "40539189 3677506" << ok << qint64(40539189) << qint64(3677506);
    QTest::newRow("third field ignored") << "40539189 3677506 9" << ok << qint64(40539189) << qint64(3677506);
    QTest::newRow("trailing tab") << "40539189 3677506\t" << ok << qint64(40539189) << qint64(3677506);
    QTest::newRow("trailing CR") << "40539189 3677506\r" << ok << qint64(40539189) << qint64(3677506);
    QTest::newRow("signs") << "+40539189 -3677506" << ok << qint64(40539189) << qint64(-3677506);
    QTest::newRow("full-width digits") << "４０５３９１８９ ３６７７５０６" << ok << qint64(40539189) << qint64(3677506);
    QTest::newRow("Arabic-Indic digits") << "\u0664\u0660 \u0661" << ok << qint64(40) << qint64(1);
    QTest::newRow("digits beyond the BMP") << QString::fromUcs4(U"\U0001D7D2\U0001D7CE 7") << ok << qint64(40)
                                           << qint64(7);
    QTest::newRow("64-bit extremes") << "-9223372036854775808 9223372036854775807" << ok
                                     << std::numeric_limits<qint64>::min() << std::numeric_limits<qint64>::max();
    QTest::newRow("empty line") << "" << int(LineError::Empty) << qint64(0) << qint64(0);
    QTest::newRow("no space") << "40539189" << int(LineError::NoSpace) << qint64(0) << qint64(0);
    QTest::newRow("tab instead of space") << "40539189\t3677506" << int(LineError::NoSpace) << qint64(0) << qint64(0);
    QTest::newRow("leading space") << " 40539189 3677506" << int(LineError::BadX) << qint64(0) << qint64(0);
    QTest::newRow("two spaces") << "40539189  3677506" << int(LineError::BadY) << qint64(0) << qint64(0);
    QTest::newRow("letters") << "4053918a 3677506" << int(LineError::BadX) << qint64(0) << qint64(0);
    QTest::newRow("decimal point") << "40539189 3677506.5" << int(LineError::BadY) << qint64(0) << qint64(0);
    QTest::newRow("superscript is no digit") << "40539189 ²" << int(LineError::BadY) << qint64(0) << qint64(0);
    QTest::newRow("sign alone") << "- 3677506" << int(LineError::BadX) << qint64(0) << qint64(0);
    QTest::newRow("x beyond 64 bits") << "9223372036854775808 1" << int(LineError::XOutOfRange) << qint64(0)
                                      << qint64(0);
    QTest::newRow("y beyond 64 bits") << "1 -9223372036854775809" << int(LineError::YOutOfRange) << qint64(0)
                                      << qint64(0);
}

void TestLists::parseGridLine()
{
    QFETCH(QString, line);
    QFETCH(int, error);
    QFETCH(qint64, x);
    QFETCH(qint64, y);
    const ParsedLine parsed = ::parseGridLine(line);
    QCOMPARE(int(parsed.error), error);
    if (parsed.error == LineError::None) {
        QCOMPARE(qint64(parsed.point.x), x);
        QCOMPARE(qint64(parsed.point.y), y);
    } else {
        QVERIFY(!lineErrorText(parsed.error).isEmpty());
    }
}

void TestLists::convertListLines()
{
    const QStringList lines{"40537842 3693672", "40539189 3677506", "40538402 3678624", "39500000 0",
                            "24539189 3677506", "abc", "", "18500000 4000000"};
    const BatchResult batch = ::convertListLines(lines);
    const QStringList expected{"120.406617 33.367734", "120.420391 33.221934", "120.411996 33.232042",
                               "117.0 0.0", "0.0 0.0", "格式错误", "格式错误", batch.results.value(7)};
    QCOMPARE(batch.results, expected);
    QVERIFY(batch.results[7].startsWith("105.0 "));
    QCOMPARE(formatResultLine(GetLatLon2(0, 39500000, false)), QString("117.0 0.0"));
    QCOMPARE(batch.rejected.size(), 2);
    QCOMPARE(batch.rejected[0].lineNumber, 6);
    QCOMPARE(int(batch.rejected[0].error), int(LineError::NoSpace));
    QCOMPARE(batch.rejected[1].lineNumber, 7);
    QCOMPARE(int(batch.rejected[1].error), int(LineError::Empty));
}

void TestLists::resultFileName()
{
    const QDateTime t(QDate(2019, 3, 5), QTime(14, 7, 9, 870));
    QCOMPARE(::resultFileName(t), QString("Output20190305 140709.txt"));
    QCOMPARE(::resultFileName(QDateTime(QDate(2026, 12, 31), QTime(0, 0, 0))), QString("Output20261231 000000.txt"));
}

void TestLists::writeResultFile_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty list gives an empty file") << QStringList() << QByteArray();
    QTest::newRow("every line terminated") << QStringList{"120.420391 33.221934", "0.0 0.0"}
                                           << QByteArray("120.420391 33.221934\n0.0 0.0\n");
    QTest::newRow("rejected line in UTF-8") << QStringList{"格式错误"} << QByteArray("\xE6\xA0\xBC\xE5\xBC\x8F\xE9\x94\x99\xE8\xAF\xAF\n");
}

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
    QCOMPARE(readBytes(path), QByteArray("1.0 2.0\n"));
}

void TestLists::writeFailures()
{
    const WriteResult noFolder = ::writeResultFile(dir.filePath("no/such/folder/out.txt"), {"1.0 2.0"});
    QVERIFY(!noFolder.ok);
    QVERIFY(!noFolder.error.isEmpty());

    // A folder in the way is neither replaced nor reported as written.
    QVERIFY(QDir(dir.path()).mkpath("taken"));
    const WriteResult folder = ::writeResultFile(dir.filePath("taken"), {"1.0 2.0"});
    QVERIFY(!folder.ok);
    QVERIFY(QFileInfo(dir.filePath("taken")).isDir());

    if (::geteuid() != 0) {
        QVERIFY(QDir(dir.path()).mkpath("locked"));
        QFile::setPermissions(dir.filePath("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QVERIFY(!::writeResultFile(dir.filePath("locked/out.txt"), {"1.0 2.0"}).ok);
    }
}

QTEST_GUILESS_MAIN(TestLists)
#include "tst_lists.moc"
