// Survey files that would be lost or read in part: full disks, read-only and linked
// targets, special files, damaged and huge workbooks, text that GDAL would read wrongly;
// each fault a case that the earlier readers and writers failed.

#include "surveyhelpers.h"
#include "testplatform.h"

#include <QtTest>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <cpl_vsi.h>

#include <cmath>

using namespace surveytests;

namespace {

// A workbook written part by part, as Excel lays one out: the least an XLSX reader
// needs, and room to damage any part.
bool writeXlsx(const QString &path, const QByteArray &sheet, const QByteArray &sharedStrings = QByteArray())
{
    const QByteArray zip = "/vsizip/" + QFile::encodeName(path);
    const auto part = [&](const char *name, const QByteArray &content) {
        VSILFILE *f = VSIFOpenL((zip + "/" + name).constData(), "wb");
        if (!f)
            return false;
        const bool ok = VSIFWriteL(content.constData(), 1, size_t(content.size()), f) == size_t(content.size());
        return VSIFCloseL(f) == 0 && ok;
    };
    const QByteArray strings = sharedStrings.isNull() ? QByteArray() : QByteArray(
        R"(<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>)");
    const QByteArray stringsRel = sharedStrings.isNull() ? QByteArray() : QByteArray(
        R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)");
    bool ok = part("[Content_Types].xml",
                   R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
                   R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
                   R"(<Default Extension="xml" ContentType="application/xml"/>)"
                   R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
                   R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
                   + strings + "</Types>")
              && part("_rels/.rels",
                      R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                      R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)")
              && part("xl/workbook.xml",
                      R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                      R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="点" sheetId="1" r:id="rId1"/></sheets></workbook>)")
              && part("xl/_rels/workbook.xml.rels",
                      R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                      R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
                      + stringsRel + "</Relationships>")
              && part("xl/worksheets/sheet1.xml", sheet);
    if (!sharedStrings.isNull())
        ok = ok && part("xl/sharedStrings.xml", sharedStrings);
    return ok;
}

QByteArray sheetXml(const QByteArray &rows)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
           + rows + "</sheetData></worksheet>";
}

// A row of numbers: r is the row number, from the column named first on.
QByteArray numberRow(int r, const QList<QPair<QByteArray, QByteArray>> &cells)
{
    QByteArray row = "<row r=\"" + QByteArray::number(r) + "\">";
    for (const auto &[ref, value] : cells)
        row += "<c r=\"" + ref + QByteArray::number(r) + "\"><v>" + value + "</v></c>";
    return row + "</row>";
}

}  // namespace

class TestSurveyFiles : public QObject
{
    Q_OBJECT

private slots:
    void smallFileUnderAMemoryLimit_data();
    void smallFileUnderAMemoryLimit();
    void notRegularFilesRefusedUnopened();
    void workbooksThatWouldReadInPart_data();
    void workbooksThatWouldReadInPart();
    void textThatWouldReadInPart();
    void tooLargeRefusedUnread();
    void fullDiskKeepsTheEarlierFile_data();
    void fullDiskKeepsTheEarlierFile();
    void dxfRoomAskedHoldsTheDrawing();
    void readOnlyAndLinkedTargets_data();
    void readOnlyAndLinkedTargets();
    void kmlCarriesHeightsInLinearTime();

private:
    QTemporaryDir dir;
};


// A FIFO would block the window for good, a device would never end: neither is opened.
void TestSurveyFiles::notRegularFilesRefusedUnopened()
{
    if (!testplatform::hasPosixFiles())
        QSKIP(testplatform::noPosixFiles);
    const QString fifo = dir.filePath("points-fifo.csv");
    QVERIFY(testplatform::makeFifo(fifo));
    for (const QString &path : {fifo, QStringLiteral("/dev/zero"), dir.filePath("fifo.xlsx")}) {
        if (path.endsWith(".xlsx"))
            QVERIFY(testplatform::makeFifo(path));
        const SurveyRead read = readSurveyFile(path, 0, {});
        QVERIFY(!read.ok);
        QVERIFY2(read.error.contains("不是普通文件"), qPrintable(path + ": " + read.error));
    }
}

void TestSurveyFiles::workbooksThatWouldReadInPart_data()
{
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<QByteArray>("strings");
    QTest::addColumn<QString>("reason");
    const QByteArray header = numberRow(1, {{"A", "1"}, {"B", "2"}});
    QByteArray wide = "<row r=\"2\">";
    for (int c = 0; c < 2100; ++c) {
        QByteArray ref;
        for (int n = c + 1; n > 0; n = (n - 1) / 26)
            ref.prepend(char('A' + (n - 1) % 26));
        wide += "<c r=\"" + ref + "2\"><v>" + QByteArray::number(c) + "</v></c>";
    }
    wide += "</row>";
    QTest::newRow("a cell beyond column 2000") << sheetXml(header + wide) << QByteArray() << "GDAL";
    QTest::newRow("a damaged string table")
        << sheetXml(R"(<row r="1"><c r="A1" t="s"><v>5</v></c><c r="B1" t="s"><v>7</v></c></row>)")
        << QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>K1</)")
        << "GDAL";
    QTest::newRow("a corrupt sheet") << QByteArray("<?xml version=\"1.0\"?><worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v")
                                     << QByteArray() << "GDAL";
}

// A workbook GDAL reads only in part, or wrongly, is refused with GDAL's words; never a
// silent drop, a copy of the header, string indices for names, or "empty".
void TestSurveyFiles::workbooksThatWouldReadInPart()
{
    QFETCH(QByteArray, sheet);
    QFETCH(QByteArray, strings);
    QFETCH(QString, reason);
    const QString path = dir.filePath(QStringLiteral("damaged-%1.xlsx").arg(QTest::currentDataTag()).replace(' ', '-'));
    QVERIFY(writeXlsx(path, sheet, strings));
    const SurveyRead read = readSurveyFile(path, 0, {});
    QVERIFY2(!read.ok, qPrintable(QString::number(read.table.rowCount())));
    QVERIFY2(read.error.contains(reason), qPrintable(read.error));
    qInfo("%s", qPrintable(read.error));
}

void TestSurveyFiles::textThatWouldReadInPart()
{
    // A quote never closed on row 4 of 1000 would take the other 996 rows into one cell.
    QByteArray quoted = "点号,X,Y\n";
    for (int row = 1; row < 1000; ++row)
        quoted += (row == 3 ? QByteArray("\"K3") : "K" + QByteArray::number(row)) + ",3677506,40539189\n";
    const SurveyRead unclosed = readSurveyText(quoted, {});
    QVERIFY(!unclosed.ok);
    QVERIFY2(unclosed.error.contains("第 4 行的引号没有闭合"), qPrintable(unclosed.error));

    // A NUL byte keeps the cell after it, and makes its row unreadable.
    const QByteArray withNul = QByteArray("点号,X,Y\nK1,3677506,40539189\nK2") + '\0' + QByteArray("x,3677506,40539189\n");
    const SurveyRead nul = readSurveyText(withNul, {});
    QVERIFY2(nul.ok, qPrintable(nul.error));
    QCOMPARE(nul.table.rowCount(), 2);
    QCOMPARE(nul.table.columns[2][1], QString("40539189"));
    const std::vector<RowResult> nulResults = convertAll(nul.table, cgcs());
    QVERIFY(nulResults[0].ok && !nulResults[1].ok);
    QCOMPARE(int(nulResults[1].error), int(PointError::NulByte));

    // A cell of more than a megabyte.
    const SurveyRead huge = readSurveyText("点号,X,Y\nK1," + QByteArray(maxCellChars + 1, '7') + ",40539189\n", {});
    QVERIFY(huge.ok);
    QCOMPARE(int(convertAll(huge.table, cgcs())[0].error), int(PointError::CellTooLong));
}

// What would not fit the memory is refused before it is read, with the limit: a text
// file of 600 MiB (sparse: it costs no disk), and a small workbook that unpacks to more
// than a gigabyte by its directory.
void TestSurveyFiles::tooLargeRefusedUnread()
{
    const QString big = dir.filePath("big.csv");
    QFile file(big);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64(600) << 20));
    file.close();
    const SurveyRead text = readSurveyFile(big, 0, {});
    QVERIFY(!text.ok);
    QVERIFY2(text.error.contains("文件过大") && text.error.contains("512 MiB"), qPrintable(text.error));
    QFile::remove(big);

    // The zip's directory, as a zip bomb's does, says the sheet unpacks to 4 GB: the
    // directory is what is checked, before anything is unpacked.
    const QString bomb = dir.filePath("bomb.xlsx");
    QVERIFY(writeXlsx(bomb, sheetXml(numberRow(1, {{"A", "1"}}))));
    QByteArray zip = readBytes(bomb);
    const QByteArray sheetName = "xl/worksheets/sheet1.xml";
    bool patched = false;
    for (int at = zip.indexOf("PK\x01\x02"); at >= 0; at = zip.indexOf("PK\x01\x02", at + 4)) {
        const int nameLength = uchar(zip[at + 28]) | uchar(zip[at + 29]) << 8;
        if (zip.mid(at + 46, nameLength) == sheetName) {
            for (int i = 0; i < 4; ++i)
                zip[at + 24 + i] = char(0xF0);  // the uncompressed size, little-endian: 4,042,322,160 bytes
            patched = true;
        }
    }
    QVERIFY(patched);
    QFile out(bomb);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(zip) == zip.size());
    out.close();
    QVERIFY(QFileInfo(bomb).size() < 16 << 20);
    const SurveySource source = inspectSurveyFile(bomb);
    QVERIFY(!source.ok);
    QVERIFY2(source.error.contains("解压后超过 1024 MiB"), qPrintable(source.error));
}

namespace {

const QList<QPair<SurveyFormat, QString>> everyFormat = {
    {SurveyFormat::Csv, "out.csv"},         {SurveyFormat::Xlsx, "out.xlsx"}, {SurveyFormat::Cass, "out.dat"},
    {SurveyFormat::Dxf, "out.dxf"},         {SurveyFormat::GeoPackage, "out.gpkg"}, {SurveyFormat::Kml, "out.kml"},
    {SurveyFormat::GeoJson, "out.geojson"},
};

// The sample table repeated until its files are some hundred kilobytes.
SurveyTable bigTable(const SurveyTable &table)
{
    SurveyTable big = table;
    for (int i = 0; i < 6000; ++i) {
        for (int c = 0; c < big.columnCount(); ++c)
            big.columns[c].append(table.columns[c][i % table.rowCount()]);
    }
    return big;
}

}  // namespace

void TestSurveyFiles::fullDiskKeepsTheEarlierFile_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("name");
    for (const auto &[format, name] : everyFormat)
        QTest::newRow(qPrintable(name)) << int(format) << name;
}

// A file system too small for the save: every format fails with the reason, and the
// earlier file is the earlier file.
void TestSurveyFiles::fullDiskKeepsTheEarlierFile()
{
    QFETCH(int, format);
    QFETCH(QString, name);
    if (!testplatform::runningAsRoot())
        QSKIP("a full disk is a small tmpfs, which only root mounts (and Windows has none)");
    const QString full = dir.filePath("full-" + name);
    QVERIFY(QDir().mkpath(full));
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "none", full}) != 0)
        QSKIP("tmpfs cannot be mounted here (needs root)");
    const SurveyTable table = bigTable(readOk(dataDir + "points.csv"));
    const std::vector<RowResult> results = convertAll(table, cgcs());
    const QString target = full + "/" + name;
    QFile earlier(target);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();
    const SurveyWrite written = writeSurveyFile(target, SurveyFormat(format), SurveyOutput{&table, &results, cgcs()}, {});
    const QByteArray left = readBytes(target);
    const QStringList leftovers = QDir(full).entryList(QDir::Files | QDir::Hidden);
    QProcess::execute("umount", {full});
    QVERIFY(!written.ok);
    QVERIFY2(written.error.contains("磁盘空间不足"), qPrintable(written.error));
    QCOMPARE(left, QByteArray("earlier"));
    QCOMPARE(leftovers, QStringList{name});
}

// A DXF save asks the disk for room first, since GDAL's DXF writer does not survive a
// full disk: the room it asks for holds the drawing, labels of long Chinese names and
// codes escaped, and is no absurd multiple of it.
void TestSurveyFiles::dxfRoomAskedHoldsTheDrawing()
{
    SurveyTable table = bigTable(readOk(dataDir + "points.csv"));
    const int name = table.columnOf(ColumnRole::Name);
    const int code = table.columnOf(ColumnRole::Code);
    QVERIFY(name >= 0 && code >= 0);
    for (int i = 0; i < table.rowCount(); ++i) {
        table.columns[name][i] = QStringLiteral("控制点北京市海淀区第%1号").arg(i).repeated(i % 7 + 1);
        table.columns[code][i] = QStringLiteral("图根导线点甲级%1").arg(i % 50);
    }
    const std::vector<RowResult> results = convertAll(table, cgcs());
    const SurveyOutput output{&table, &results, cgcs()};
    const QString path = dir.filePath("room.dxf");
    QVERIFY(writeSurveyFile(path, SurveyFormat::Dxf, output, {}).ok);
    const qint64 written = QFileInfo(path).size();
    const qint64 asked = dxfBytesAtMost(output);
    QVERIFY2(written <= asked && asked < 20 * written, qPrintable(QStringLiteral("%1 written, %2 asked").arg(written).arg(asked)));
}

void TestSurveyFiles::readOnlyAndLinkedTargets_data()
{
    fullDiskKeepsTheEarlierFile_data();
}

// A read-only file is refused, for root too; a link keeps pointing at its target, which
// takes the new content.
void TestSurveyFiles::readOnlyAndLinkedTargets()
{
    QFETCH(int, format);
    QFETCH(QString, name);
    const SurveyTable table = readOk(dataDir + "points.csv");
    const std::vector<RowResult> results = convertAll(table, cgcs());
    const SurveyOutput output{&table, &results, cgcs()};
    QTemporaryDir here;
    const QString readOnly = here.filePath(name);
    QFile file(readOnly);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("read-only");
    file.close();
    QVERIFY(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const SurveyWrite refused = writeSurveyFile(readOnly, SurveyFormat(format), output, {});
    QVERIFY(!refused.ok);
    QVERIFY2(refused.error.contains("没有权限"), qPrintable(refused.error));
    QCOMPARE(readBytes(readOnly), QByteArray("read-only"));

    if (!testplatform::hasPosixFiles())
        QSKIP(testplatform::noPosixFiles);
    QVERIFY(QDir(here.path()).mkdir("real"));
    const QString real = here.filePath("real/" + name);
    QFile target(real);
    QVERIFY(target.open(QIODevice::WriteOnly));
    target.write("old");
    target.close();
    const QString link = here.filePath("link-" + name);
    QVERIFY(QFile::link(real, link));
    const SurveyWrite written = writeSurveyFile(link, SurveyFormat(format), output, {});
    QVERIFY2(written.ok, qPrintable(written.error));
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(readBytes(real) != QByteArray("old"));
    QVERIFY(readBytes(real).size() > 100);

    // A link to no file yet: the file it names is made, and the link stays.
    const QString dangling = here.filePath("dangling-" + name), made = here.filePath("real/new-" + name);
    QVERIFY(QFile::link(made, dangling));
    const SurveyWrite through = writeSurveyFile(dangling, SurveyFormat(format), output, {});
    QVERIFY2(through.ok, qPrintable(through.error));
    QVERIFY(QFileInfo(dangling).isSymLink());
    QVERIFY(readBytes(made).size() > 100);
    // Links in a circle: refused, and left as they were.
    const QString a = here.filePath("a-" + name), b = here.filePath("b-" + name);
    QVERIFY(QFile::link(b, a) && QFile::link(a, b));
    const SurveyWrite loop = writeSurveyFile(a, SurveyFormat(format), output, {});
    QVERIFY(!loop.ok);
    QVERIFY2(loop.error.contains("成环"), qPrintable(loop.error));
    QVERIFY(QFileInfo(a).isSymLink() && QFileInfo(b).isSymLink());
}

// Heights as KML altitudes, and 20,000 rows written whole (libkml's writer took 656 s
// for as many, past this suite's time-out; the time itself is bench/survey.sh's).
void TestSurveyFiles::kmlCarriesHeightsInLinearTime()
{
    const SurveyTable table = readOk(dataDir + "points.csv");
    const std::vector<RowResult> results = convertAll(table, cgcs());
    const QString path = dir.filePath("heights.kml");
    QVERIFY(writeSurveyFile(path, SurveyFormat::Kml, SurveyOutput{&table, &results, cgcs()}, {}).ok);
    GDALDatasetUniquePtr back = openWithGdal(path);
    OGRFeatureUniquePtr first(back->GetLayer(0)->GetNextFeature());
    QCOMPARE(first->GetGeometryRef()->toPoint()->getZ(), 12.5);

    SurveyTable many = table;
    for (int i = 0; i < 20000; ++i) {
        for (int c = 0; c < many.columnCount(); ++c)
            many.columns[c].append(table.columns[c][0]);
    }
    const std::vector<RowResult> manyResults = convertAll(many, cgcs());
    qint64 reports = 0;
    QVERIFY(writeSurveyFile(dir.filePath("many.kml"), SurveyFormat::Kml, SurveyOutput{&many, &manyResults, cgcs()},
                            [&](qint64, qint64) { return ++reports > 0; })
                .ok);
    QVERIFY(reports >= 9);
    GDALDatasetUniquePtr manyBack = openWithGdal(dir.filePath("many.kml"));
    QCOMPARE(int(manyBack->GetLayer(0)->GetFeatureCount()), 20004);
}


// A two-line table takes what it holds, not what the largest file could, and a table of
// more cells than the budget is refused before its rows are parsed (it took 1.87 GB
// first): read by a process bounded to 256 MiB of address space more than it has at
// start.
void TestSurveyFiles::smallFileUnderAMemoryLimit_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("reason");
    QTest::newRow("two lines") << QByteArray("点号,X,Y\n") << QByteArray("A,3677506,40539189\n") << 1 << 0 << QString();
    // 64 cells a row, 500,000 rows: 32,000,000 cells in 64 MB.
    QByteArray wide;
    for (int k = 0; k < 63; ++k)
        wide += "1,";
    wide += "1\n";
    QTest::newRow("32,000,000 cells") << QByteArray() << wide << 500000 << 1 << QStringLiteral("表格过大");
}

void TestSurveyFiles::smallFileUnderAMemoryLimit()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, row);
    QFETCH(int, rows);
    QFETCH(int, exitCode);
    QFETCH(QString, reason);
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer reserves far more address space than any bound here");
#endif
    QTemporaryDir dir;
    const QString path = dir.filePath("table.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(head);
    for (int i = 0; i < rows; ++i)
        file.write(row);
    file.close();
    QProcess probe;
    probe.start(QStringLiteral(SURVEY_PROBE), {path});
    QVERIFY(probe.waitForFinished(60000));
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    if (probe.exitCode() == 3)
        QSKIP("this system sets no bound on a process's address space");
    QCOMPARE(probe.exitCode(), exitCode);
    QVERIFY(QString::fromLocal8Bit(probe.readAllStandardError()).contains(reason));
}

QTEST_GUILESS_MAIN(TestSurveyFiles)
#include "tst_surveyfiles.moc"
