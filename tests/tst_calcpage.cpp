// The survey calculations page through its widgets, offscreen: parcels from lines, a
// table and a GeoPackage layer, pairs and map sheets, each giving the command line's
// figures; the parcels on the map; results saved as CSV and XLSX; what is refused and
// what a cancelled run leaves.

#include "modalhelper.h"
#include "windowfixture.h"

#include "ui/calcmodel.h"
#include "ui/calcpage.h"
#include "ui/mainwindow.h"
#include "ui/mappage.h"
#include "ui/mapview.h"
#include "textio/systemcodec.h"
#include "textio/utf8.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <QtTest>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

namespace {

// A 1 km square, a bow tie, a triangle and a line that is no vertex.
const QByteArray parcelLines = "# 宗地\n"
                               "P1 J1 39650000 3500000\nP1 J2 39651000 3500000\nP1 J3 39651000 3501000\nP1 J4 39650000 3501000\n"
                               "P2 A 39650000 3500000\nP2 B 39651000 3501000\nP2 C 39651000 3500000\nP2 D 39650000 3501000\n"
                               "P3 A 39650000 3500000\nP3 B 39650500 3500000\nP3 C 39650500 3500500\n"
                               "P4 K1 abc 3500000\n";
const QString squareFigures = QStringLiteral("P1 4 1000000.00 4000.000 999441.73 3998.883 1499.1626 99.9442");

}  // namespace

class TestCalcPage : public QObject, public WindowFixture
{
    Q_OBJECT

private slots:
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }
    void layoutAndTexts();
    void areasAsTheCommandLine();
    void parcelsOfTablesAndLayers();
    void pairsAndSheetsAsTheCommandLine();
    void savesCsvAndXlsx();
    void refusalsKeepEarlierResults();
    void cancelKeepsEarlierResults();

private:
    CalcModel *model() const { return widget<CalcPage>("calcTab")->results(); }
    QComboBox *mode() const { return widget<QComboBox>("calcModeComboBox"); }
    QString summary() const { return widget<QLabel>("calcSummaryLabel")->text(); }
    QString cell(int row, int column) const { return model()->index(row, column).data().toString(); }
    // A row's first cells joined by spaces, as the command line writes its results.
    QString rowText(int row, int columns) const
    {
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells << cell(row, c);
        return cells.join(' ');
    }
    QString write(const QString &name, const QByteArray &text) const;
    void open(const QString &path)
    {
        chooseInNextFileDialog(path);
        click("calcOpenBtn");
    }
    // The result lines of the command line, its comments left out.
    QStringList commandLine(const QStringList &arguments) const;
};

QString TestCalcPage::write(const QString &name, const QByteArray &text) const
{
    const QString path = work->filePath(name);
    QFile file(path);
    // In the system's encoding, as the command line reads list files (GBK on a Chinese
    // Windows); bytes that are no UTF-8 stay as they are.
    const QByteArray bytes = isValidUtf8(text) ? systemCodec()->fromUnicode(QString::fromUtf8(text)) : text;
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QStringList TestCalcPage::commandLine(const QStringList &arguments) const
{
    QProcess run;
    run.start(GKCONVERT_CLI, arguments);
    if (!run.waitForFinished(60000))
        qFatal("the command line did not finish");
    QStringList lines;
    // Text a person reads: in the system's encoding, its lines ended as its text files'.
    const QString text = systemCodec()->toUnicode(run.readAllStandardOutput());
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts))
        if (!line.startsWith('#'))
            lines << line;
    return lines;
}

void TestCalcPage::layoutAndTexts()
{
    auto *tabs = widget<QTabWidget>("tabWidget");
    QCOMPARE(tabs->widget(tabs->count() - 1)->objectName(), QString("calcTab"));
    QCOMPARE(tabs->tabText(tabs->count() - 1), QString("测量计算"));
    QCOMPARE(mode()->count(), 3);
    QCOMPARE(mode()->itemText(0), QString("面积"));
    QCOMPARE(mode()->itemText(2), QString("图幅号"));
    QCOMPARE(widget<QComboBox>("calcDatumComboBox")->currentText(), QString("CGCS2000"));
    tabs->setCurrentWidget(widget<QWidget>("calcTab"));
    // The zone serves the plane calculations, the scale the sheets.
    QVERIFY(widget<QComboBox>("calcZoneComboBox")->isVisible());
    QVERIFY(!widget<QComboBox>("calcScaleComboBox")->isVisible());
    mode()->setCurrentIndex(2);
    QVERIFY(!widget<QComboBox>("calcZoneComboBox")->isVisible());
    QVERIFY(widget<QComboBox>("calcScaleComboBox")->isVisible());
    // The mode and the scale are remembered.
    widget<QComboBox>("calcScaleComboBox")->setCurrentText("1:5000");
    restartWindow();
    QCOMPARE(mode()->currentIndex(), 2);
    QCOMPARE(widget<QComboBox>("calcScaleComboBox")->currentText(), QString("1:5000"));
}

void TestCalcPage::areasAsTheCommandLine()
{
    const QString path = write("parcels.txt", parcelLines);
    auto *tabs = widget<QTabWidget>("tabWidget");
    auto *map = widget<MapPage>("mapTab");
    tabs->setCurrentWidget(map);
    QTest::qWait(0);
    tabs->setCurrentWidget(widget<QWidget>("calcTab"));
    open(path);

    const QStringList cli = commandLine({"--area", path});
    QCOMPARE(cli.size(), 2);
    QCOMPARE(cli[0], squareFigures);
    // The parcels in their order, the refused in their places, then the lines unread
    // and the total.
    QCOMPARE(model()->rowCount(), 5);
    QCOMPARE(rowText(0, 8), cli[0]);
    QCOMPARE(cell(1, 0), QString("P2"));
    QCOMPARE(cell(1, 8), QString("宗地边界自相交"));
    QCOMPARE(rowText(2, 8), cli[1]);
    QVERIFY2(cell(3, 8).startsWith("第 13 行："), qPrintable(cell(3, 8)));
    QCOMPARE(rowText(4, 8), QString("合计  1125000.00  1124372.10  1686.5582 112.4372"));
    QVERIFY2(summary().contains("2 宗") && summary().contains("2 处无法计算"), qPrintable(summary()));

    // The two parcels on the map, the square over its ground.
    QCOMPARE(map->parcelCount(), std::size_t(2));
    tabs->setCurrentWidget(map);
    click("fitPointsBtn");
    QStringList legend;
    for (const auto &entry : map->view()->legendEntries())
        legend << entry.text;
    QVERIFY2(legend.contains("宗地（2 块）"), qPrintable(legend.join(" / ")));
    QGraphicsView *view = map->view();
    // The square, 150 km east of 117°E at 31.6°N, shown by the fit.
    QRectF parcels;
    for (QGraphicsItem *item : view->scene()->items())
        if (auto *path = dynamic_cast<QGraphicsPathItem *>(item); path && !path->path().isEmpty() && path->brush().style() != Qt::NoBrush)
            parcels = path->path().boundingRect();
    QVERIFY(!parcels.isEmpty());
    const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
    QVERIFY(shown.contains(parcels));
    QVERIFY(parcels.left() > 118.5 && parcels.right() < 118.7);
    // Another mode takes them away.
    tabs->setCurrentWidget(widget<QWidget>("calcTab"));
    mode()->setCurrentIndex(1);
    QCOMPARE(map->parcelCount(), std::size_t(0));
    QCOMPARE(model()->rowCount(), 0);
}

void TestCalcPage::parcelsOfTablesAndLayers()
{
    widget<QTabWidget>("tabWidget")->setCurrentWidget(widget<QWidget>("calcTab"));
    // A table as surveyors keep one: X north, Y east, in any order of columns.
    open(write("parcels.csv", "界址点号,Y,X,宗地号\nJ1,39650000,3500000,P1\nJ2,39651000,3500000,P1\n"
                              "J3,39651000,3501000,P1\nJ4,39650000,3501000,P1\n"));
    QCOMPARE(model()->rowCount(), 1);
    QCOMPARE(rowText(0, 8), squareFigures);

    // A GeoPackage layer on CGCS2000's 3-degree zone of 117°E (EPSG 4548), whose
    // eastings carry no zone: the layer's system gives it.
    GDALAllRegister();
    const QString gpkg = work->filePath("parcels.gpkg");
    {
        GDALDriver *driver = GetGDALDriverManager()->GetDriverByName("GPKG");
        GDALDatasetUniquePtr file(driver->Create(QFile::encodeName(gpkg).constData(), 0, 0, 0, GDT_Unknown, nullptr));
        QVERIFY(file);
        OGRSpatialReference srs;
        QCOMPARE(srs.importFromEPSG(4548), OGRERR_NONE);
        OGRLayer *layer = file->CreateLayer("parcels", &srs, wkbPolygon, nullptr);
        QVERIFY(layer);
        OGRFieldDefn name("宗地号", OFTString);
        QCOMPARE(layer->CreateField(&name), OGRERR_NONE);
        OGRFeature feature(layer->GetLayerDefn());
        feature.SetField(0, "地块甲");
        OGRLinearRing ring;
        for (const auto &[e, n] : {std::pair{650000, 3500000}, {651000, 3500000}, {651000, 3501000}, {650000, 3501000}, {650000, 3500000}})
            ring.addPoint(e, n);
        OGRPolygon polygon;
        polygon.addRing(&ring);
        feature.SetGeometry(&polygon);
        QCOMPARE(layer->CreateFeature(&feature), OGRERR_NONE);
        // A parcel with an island: its outer ring alone would count the island in.
        OGRLinearRing island;
        for (const auto &[e, n] : {std::pair{650400, 3500400}, {650600, 3500400}, {650600, 3500600}, {650400, 3500400}})
            island.addPoint(e, n);
        polygon.addRing(&island);
        OGRFeature holed(layer->GetLayerDefn());
        holed.SetField(0, "带岛地块");
        holed.SetGeometry(&polygon);
        QCOMPARE(layer->CreateFeature(&holed), OGRERR_NONE);
    }
    open(gpkg);
    QCOMPARE(model()->rowCount(), 2);
    QCOMPARE(cell(0, 8), QString());
    QCOMPARE(rowText(0, 8), QString(squareFigures).replace("P1", "地块甲"));
    QVERIFY2(cell(1, 8).startsWith("第 2 个要素：") && cell(1, 8).contains("内环"), qPrintable(cell(1, 8)));
}

void TestCalcPage::pairsAndSheetsAsTheCommandLine()
{
    widget<QTabWidget>("tabWidget")->setCurrentWidget(widget<QWidget>("calcTab"));
    mode()->setCurrentIndex(1);
    const QString pairs = write("pairs.txt", "A 39650000 3500000 B 39651000 3501000\nC 39650000 3500000 D 40500000 3500000\n"
                                             "E 39650000 3500000\nF 39650000 3500000 G 39649000 3499000\n");
    open(pairs);
    const QStringList cli = commandLine({"--inverse", pairs});
    QCOMPARE(cli.size(), 2);
    QCOMPARE(model()->rowCount(), 4);
    QCOMPARE(rowText(0, 8), cli[0]);
    QVERIFY2(cell(1, 8).startsWith("第 2 行：") && cell(1, 8).contains("不在同一带"), qPrintable(cell(1, 8)));
    QVERIFY2(cell(2, 8).startsWith("第 3 行："), qPrintable(cell(2, 8)));
    QCOMPARE(rowText(3, 8), cli[1]);
    QVERIFY2(summary().startsWith("2 对点；2 行无法计算"), qPrintable(summary()));

    mode()->setCurrentIndex(2);
    widget<QComboBox>("calcScaleComboBox")->setCurrentText("1:10000");
    const QString points = write("points.txt", "J1 116°28′25″ 39°54′30″\n120.5 -10\n116.47361 39.90833\n");
    open(points);
    const QStringList sheets = commandLine({"--sheet", "10000", points});
    QCOMPARE(sheets.size(), 2);
    QCOMPARE(model()->rowCount(), 3);
    QCOMPARE(rowText(0, 7), sheets[0]);
    QCOMPARE(cell(0, 1), QString("J50G003040"));
    QVERIFY2(cell(1, 7).startsWith("第 2 行："), qPrintable(cell(1, 7)));
    QCOMPARE(rowText(2, 7).trimmed(), sheets[1]);  // no name: the command line's line begins at the number
}

void TestCalcPage::savesCsvAndXlsx()
{
    widget<QTabWidget>("tabWidget")->setCurrentWidget(widget<QWidget>("calcTab"));
    open(write("parcels.txt", parcelLines));
    const QString csv = work->filePath("areas.csv");
    chooseInNextFileDialog(csv);
    click("calcSaveBtn");
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).remove(QChar(0xfeff)).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines[0], QString("宗地,界址点数,平面面积(m²),平面周长(m),椭球面积(m²),椭球周长(m),亩,公顷,备注"));
    QCOMPARE(lines[1], QString(squareFigures).replace(' ', ',') + ',');

    // The workbook's numbers are numbers, as shown.
    const QString xlsx = work->filePath("areas.xlsx");
    chooseInNextFileDialog(xlsx);
    click("calcSaveBtn");
    GDALAllRegister();
    GDALDatasetUniquePtr book(GDALDataset::Open(QFile::encodeName(xlsx).constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
    QVERIFY(book);
    OGRLayer *sheet = book->GetLayer(0);
    QCOMPARE(sheet->GetFeatureCount(), GIntBig(5));
    OGRFeatureUniquePtr first(sheet->GetNextFeature());
    const int ellipsoidal = first->GetFieldIndex("椭球面积(m²)");
    QVERIFY(ellipsoidal >= 0);
    QCOMPARE(first->GetFieldDefnRef(ellipsoidal)->GetType(), OFTReal);
    QCOMPARE(first->GetFieldAsDouble(ellipsoidal), 999441.73);
}

void TestCalcPage::refusalsKeepEarlierResults()
{
    widget<QTabWidget>("tabWidget")->setCurrentWidget(widget<QWidget>("calcTab"));
    SeenBox box;
    closeNextMessageBox(&box);
    click("calcSaveBtn");
    QCOMPARE(box.text, QString("还没有计算结果"));

    open(write("parcels.txt", parcelLines));
    QCOMPARE(model()->rowCount(), 5);
    const struct {
        QString path;
        QString says;
    } cases[] = {
        {write("empty.txt", "# 没有宗地\n\n"), "中没有宗地"},
        {write("binary.txt", QByteArray("\xff\xfe\x00\x01\x80\x81", 6)), "不是 UTF-8 或 GBK 的文本"},
        {write("broken.gpkg", "not a GeoPackage"), "无法打开"},
    };
    for (const auto &c : cases) {
        SeenBox warning;
        closeNextMessageBox(&warning);
        open(c.path);
        QVERIFY2(warning.shown && warning.text.contains(c.says), qPrintable(c.path + ": " + warning.text));
        QCOMPARE(model()->rowCount(), 5);
        QCOMPARE(rowText(0, 8), squareFigures);
    }
}

void TestCalcPage::cancelKeepsEarlierResults()
{
    widget<QTabWidget>("tabWidget")->setCurrentWidget(widget<QWidget>("calcTab"));
    mode()->setCurrentIndex(1);
    open(write("one.txt", "A 39650000 3500000 B 39651000 3501000\n"));
    QCOMPARE(model()->rowCount(), 1);
    QByteArray many;
    for (int i = 0; i < 50000; ++i)
        many += "A 39650000 3500000 B 39651000 " + QByteArray::number(3500000 + i) + '\n';
    bool cancelled = false;
    cancelNextProgress(&cancelled);
    open(write("many.txt", many));
    QVERIFY(cancelled);
    QCOMPARE(model()->rowCount(), 1);
    QCOMPARE(cell(0, 2), QString("1414.2136"));
}

QTEST_MAIN(TestCalcPage)
#include "tst_calcpage.moc"
