// The map page through its widgets, offscreen: the points of each page where their
// longitude and latitude put them, in their colours; hover texts, click selection, fit,
// zoom about the cursor, drag, the scale bar, thinning, and the PNG written.

#include "httpstub.h"
#include "modalhelper.h"
#include "testservicebase.h"
#include "windowfixture.h"

#include "ui/columnmapping.h"
#include "ui/mainwindow.h"
#include "ui/mappage.h"
#include "ui/mapview.h"
#include "ui/surveymodel.h"
#include "ui/surveypage.h"

#include <GeographicLib/Geodesic.hpp>

#include <QtTest>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QTextEdit>

#include <cmath>

namespace {

const QByteArray placeReply = R"({"addrList":[{"admName":"江苏省盐城市","name":"大丰区","distance":7875}]})";

// Colours of the dots' middles, and of the pin.
const QRgb batchColour = qRgb(31, 119, 180);
const QRgb plainColour = qRgb(44, 160, 44);
const QRgb outsideZoneColour = qRgb(255, 127, 14);
const QRgb abroadColour = qRgb(148, 103, 189);
const QRgb swappedColour = qRgb(227, 0, 120);
const QRgb pinColour = qRgb(214, 39, 40);

// Spherical Mercator, worked out here rather than taken from the page: scene x is the
// longitude, scene y minus the Mercator ordinate, both in degrees.
QPointF mercator(double lon, double lat)
{
    const double phi = lat * M_PI / 180;
    return QPointF(lon, -std::log(std::tan(M_PI / 4 + phi / 2)) * 180 / M_PI);
}

}  // namespace

class TestMapPage : public QObject, public WindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void layoutAndTexts();
    void singleConversionPin();
    void batchPoints();
    void surveyPointsByNote();
    void wheelZoomsAboutTheCursor();
    void dragPans();
    void fitShowsEveryPoint();
    void scaleBarMeasuresTheGround();
    void thinsByPixelKeepingOutliers();
    void pointsOffTheMapLeftOut();
    void savesPng();
    void surveyNamesRingAndUnplacedRows();
    void missingOutlines();

private:
    MapPage *page() const { return widget<MapPage>("mapTab"); }
    map::MapView *view() const { return widget<map::MapView>("mapView"); }
    QWidget *viewport() const { return view()->viewport(); }
    void showMap() { widget<QTabWidget>("tabWidget")->setCurrentWidget(page()); }
    QPoint pixelOf(double lon, double lat) const { return view()->mapFromScene(mercator(lon, lat)); }
    QRgb colourAt(QPoint p) const { return viewport()->grab().toImage().pixel(p); }
    QString info() const { return widget<QLabel>("mapInfoLabel")->text(); }
    void hoverAt(QPoint p)
    {
        QMouseEvent move(QEvent::MouseMove, p, viewport()->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &move);
    }
    // Runs the batch page over lines, typed into its list box; returns the result lines.
    // With rejected, the warning about the lines that could not be read is closed.
    QStringList runBatch(const QString &lines, bool rejected = false);
    void openSurvey();

    std::unique_ptr<HttpStub> stub;
};

void TestMapPage::init()
{
    stub = std::make_unique<HttpStub>();
    QVERIFY(stub->isListening());
    stub->setJson(placeReply);
    setServiceBase(stub->base());
    openWindow();
    window->resize(1000, 720);
}

void TestMapPage::cleanup()
{
    closeWindow();
    stub.reset();
}

QStringList TestMapPage::runBatch(const QString &lines, bool rejected)
{
    widget<QTabWidget>("tabWidget")->setCurrentWidget(widget<QWidget>("batchTab"));
    widget<QCheckBox>("editCheckBox")->setChecked(true);
    widget<QTextEdit>("kmTextEdit")->setPlainText(lines);
    SeenBox warning;
    if (rejected)
        closeNextMessageBox(&warning);
    click("convertBtn");
    if (rejected && !warning.shown)
        qWarning("no warning about rejected lines");
    return widget<QTextBrowser>("lonlatResult")->toPlainText().split('\n');
}

void TestMapPage::openSurvey()
{
    widget<QTabWidget>("tabWidget")->setCurrentWidget(widget<QWidget>("surveyTab"));
    widget<QComboBox>("datumComboBox")->setCurrentIndex(2);
    chooseInNextFileDialog(QStringLiteral(TEST_DATA_DIR "/survey/points.xlsx"));
    click("openPointsBtn");
    click("convertPointsBtn");
}

void TestMapPage::layoutAndTexts()
{
    auto *tabs = widget<QTabWidget>("tabWidget");
    QCOMPARE(tabs->count(), 6);
    QCOMPARE(tabs->widget(4)->objectName(), QString("mapTab"));
    QCOMPARE(tabs->tabText(4), QString("地图"));
    QCOMPARE(widget<QPushButton>("fitPointsBtn")->text(), QString("显示全部点"));
    QCOMPARE(widget<QPushButton>("saveMapBtn")->text(), QString("保存图片…"));
    QVERIFY(qobject_cast<QGraphicsView *>(view()));
    showMap();
    QTRY_VERIFY(view()->scale() > 5);  // fitted to China once laid out
    QVERIFY2(info().startsWith("滚轮缩放"), qPrintable(info()));  // the outlines were read
    QTRY_VERIFY_WITH_TIMEOUT(page()->outlinesPrepared(), 60000);  // their paths built between events
    // China on show: Beijing and Urumqi inside the view, the view's middle over land.
    for (const QPointF city : {QPointF(116.4, 39.9), QPointF(87.6, 43.8), QPointF(110.3, 20.0)})
        QVERIFY(viewport()->rect().contains(pixelOf(city.x(), city.y())));
    hoverAt(pixelOf(116.40, 39.91));
    QVERIFY2(info().startsWith("北京市"), qPrintable(info()));
    hoverAt(pixelOf(125.0, 30.0));  // the East China Sea
    QVERIFY2(info().startsWith("不在县级行政区内 · 经度 12"), qPrintable(info()));
}

void TestMapPage::singleConversionPin()
{
    widget<QLineEdit>("xlineEdit")->setText("40539189");
    widget<QLineEdit>("ylineEdit")->setText("3677506");
    click("pushButton");
    showMap();
    click("fitPointsBtn");
    // The pin's tip is the point, its red head above it.
    const QPoint tip = pixelOf(120.420391, 33.221934);
    QVERIFY(viewport()->rect().contains(tip));
    QCOMPARE(colourAt(tip + QPoint(0, -10)), pinColour);
    hoverAt(tip + QPoint(0, -10));
    QVERIFY2(info().contains("单点转换：经度 120.420391，纬度 33.221934"), qPrintable(info()));
    QVERIFY2(info().contains("江苏省盐城市大丰区"), qPrintable(info()));

    // A conversion that gives no point takes the pin away.
    widget<QTabWidget>("tabWidget")->setCurrentIndex(0);
    widget<QLineEdit>("xlineEdit")->setText("abc");
    SeenBox warning;
    closeNextMessageBox(&warning);
    click("pushButton");
    QVERIFY(warning.shown);
    showMap();
    QVERIFY(colourAt(tip + QPoint(0, -10)) != pinColour);
}

void TestMapPage::batchPoints()
{
    // Three points in three counties, a line that is no point, one outside both zone
    // ranges (a place of its own the map cannot show).
    const QStringList results = runBatch("40539189 3677506\nfoo bar\n39500000 3400000\n10000000 3000000\n40450000 3600000", true);
    QCOMPARE(results.size(), 5);
    showMap();
    QCOMPARE(page()->batchPointCount(), std::size_t(3));
    click("fitPointsBtn");
    for (const int line : {1, 3, 5}) {
        const QStringList lonLat = results[line - 1].split(' ');
        const double lon = lonLat[0].toDouble(), lat = lonLat[1].toDouble();
        const QPoint p = pixelOf(lon, lat);
        QVERIFY2(viewport()->rect().contains(p), qPrintable(results[line - 1]));
        QCOMPARE(colourAt(p), batchColour);
        hoverAt(p);
        const QString expected = QString("第 %1 行：经度 %2，纬度 %3").arg(line).arg(lonLat[0], lonLat[1]);
        QVERIFY2(info().contains(expected), qPrintable(info() + " / " + expected));
    }
    hoverAt(pixelOf(120.420391, 33.221934));
    QVERIFY2(info().startsWith("江苏省盐城市大丰区 · 第 1 行"), qPrintable(info()));

    // A click selects the line in both boxes of the batch page, a double click goes there.
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, pixelOf(results[2].split(' ')[0].toDouble(),
                                                            results[2].split(' ')[1].toDouble()));
    QCOMPARE(widget<QTextBrowser>("lonlatResult")->textCursor().selectedText(), results[2]);
    QCOMPARE(widget<QTextEdit>("kmTextEdit")->textCursor().selectedText(), QString("39500000 3400000"));
    QCOMPARE(widget<QTabWidget>("tabWidget")->currentWidget(), page());
    QTest::mouseDClick(viewport(), Qt::LeftButton, {}, pixelOf(120.420391, 33.221934));
    QCOMPARE(widget<QTabWidget>("tabWidget")->currentWidget(), widget<QWidget>("batchTab"));
    QCOMPARE(widget<QTextBrowser>("lonlatResult")->textCursor().selectedText(), results[0]);

    // A click on no point selects nothing new.
    showMap();
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, pixelOf(125.0, 30.0));
    QCOMPARE(widget<QTextBrowser>("lonlatResult")->textCursor().selectedText(), results[0]);
}

void TestMapPage::surveyPointsByNote()
{
    // No header, so the values say which column is X; P2's are the other way round.
    widget<QTabWidget>("tabWidget")->setCurrentWidget(widget<QWidget>("surveyTab"));
    onNextModal<ColumnMappingDialog>([](ColumnMappingDialog *dialog) { dialog->accept(); });
    QApplication::clipboard()->setText("P1\t3677506\t40539189\nP2\t40538402\t3678624\nP3\t3677506\t40700000\n"
                                       "P4\tabc\t40539189\n");
    click("pastePointsBtn");
    click("convertPointsBtn");
    const SurveyModel *model = widget<SurveyPage>("surveyTab")->model();
    const int first = model->resultColumn();
    showMap();
    // P4 cannot be read (格式错误) and stays off the map.
    QCOMPARE(page()->surveyPointCount(), std::size_t(3));
    click("fitPointsBtn");
    const struct {
        int row;
        QRgb colour;
        const char *text;
    } rows[] = {
        {0, plainColour, "点 P1（第 1 行）：经度 120.420391，纬度 33.221934"},
        {1, swappedColour, "点 P2（第 2 行）：经度 120.411996，纬度 33.232042；横纵坐标可能颠倒"},
        {2, outsideZoneColour, "点 P3（第 3 行）"},
    };
    for (const auto &r : rows) {
        const double lon = model->index(r.row, first).data().toDouble();
        const double lat = model->index(r.row, first + 1).data().toDouble();
        const QPoint p = pixelOf(lon, lat);
        QVERIFY(viewport()->rect().contains(p));
        QCOMPARE(colourAt(p), r.colour);
        hoverAt(p);
        QVERIFY2(info().contains(r.text), qPrintable(info()));
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, p);
        const QModelIndexList selected = widget<QTableView>("pointTable")->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().row(), r.row);
    }
    QVERIFY2(info().endsWith("超出本带范围"), qPrintable(info()));

    // Results dropped on the survey page leave the map at once.
    widget<QComboBox>("datumComboBox")->setCurrentIndex(2);
    QCOMPARE(page()->surveyPointCount(), std::size_t(0));
    QTest::mouseDClick(viewport(), Qt::LeftButton, {}, viewport()->rect().center());
    QCOMPARE(widget<QTabWidget>("tabWidget")->currentWidget(), page());

    // A point abroad has no grid values but a place, given as it was; a double click
    // goes to its row.
    widget<QTabWidget>("tabWidget")->setCurrentWidget(widget<QWidget>("surveyTab"));
    QApplication::clipboard()->setText("点号\t经度\t纬度\nA1\t60.5\t40.2\n");
    click("pastePointsBtn");
    click("convertPointsBtn");
    showMap();
    click("fitPointsBtn");
    const QPoint abroad = pixelOf(60.5, 40.2);
    QCOMPARE(colourAt(abroad), abroadColour);
    hoverAt(abroad);
    QVERIFY2(info().endsWith("点 A1（第 1 行）：经度 60.500000，纬度 40.200000；境外"), qPrintable(info()));
    QTest::mouseDClick(viewport(), Qt::LeftButton, {}, abroad);
    QCOMPARE(widget<QTabWidget>("tabWidget")->currentWidget(), widget<QWidget>("surveyTab"));
}

void TestMapPage::wheelZoomsAboutTheCursor()
{
    showMap();
    QTRY_VERIFY(view()->scale() > 5);
    const QPoint cursor(300, 200);
    const QPointF under = view()->mapToScene(cursor);
    const double before = view()->scale();
    QWheelEvent in(QPointF(cursor), QPointF(viewport()->mapToGlobal(cursor)), QPoint(), QPoint(0, 240), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport(), &in);
    QCOMPARE(view()->scale(), before * 1.25 * 1.25);
    // The place under the cursor stays under it, to the pixel.
    QVERIFY((view()->mapFromScene(under) - cursor).manhattanLength() <= 1);
    QWheelEvent out(QPointF(cursor), QPointF(viewport()->mapToGlobal(cursor)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport(), &out);
    QCOMPARE(view()->scale(), before * 1.25);
    QVERIFY((view()->mapFromScene(under) - cursor).manhattanLength() <= 1);
}

void TestMapPage::dragPans()
{
    runBatch("40539189 3677506");
    showMap();
    click("fitPointsBtn");
    const QPoint from = pixelOf(120.420391, 33.221934);
    const QPoint by(-120, 70);
    auto send = [this](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, viewport()->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &event);
    };
    widget<QTextBrowser>("lonlatResult")->moveCursor(QTextCursor::Start);
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
        send(QEvent::MouseMove, from + by * step / 4, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, from + by, Qt::LeftButton, Qt::NoButton);
    // The point moved with the hand, and the drag was no click on it.
    QCOMPARE(pixelOf(120.420391, 33.221934), from + by);
    QCOMPARE(colourAt(from + by), batchColour);
    QVERIFY(widget<QTextBrowser>("lonlatResult")->textCursor().selectedText().isEmpty());
}

void TestMapPage::fitShowsEveryPoint()
{
    runBatch("40539189 3677506\n39500000 3400000");
    openSurvey();
    showMap();
    view()->zoomAbout(1000, QPoint(10, 10));  // somewhere else, close up
    QVERIFY(!viewport()->rect().contains(pixelOf(120.420391, 33.221934)));
    click("fitPointsBtn");
    const SurveyModel *model = widget<SurveyPage>("surveyTab")->model();
    std::vector<QPointF> points;
    for (const QString &line : widget<QTextBrowser>("lonlatResult")->toPlainText().split('\n'))
        points.emplace_back(line.split(' ')[0].toDouble(), line.split(' ')[1].toDouble());
    for (int row : {0, 1, 2, 5})  // K4 cannot be read, K5 lies in no zone of China
        points.emplace_back(model->index(row, model->resultColumn()).data().toDouble(),
                            model->index(row, model->resultColumn() + 1).data().toDouble());
    // Every point in the view, none under the legend or the scale bar.
    const QRect legend = view()->legendBox();
    QVERIFY(!legend.isEmpty());
    for (const QPointF &p : points) {
        const QPoint at = pixelOf(p.x(), p.y());
        QVERIFY(viewport()->rect().adjusted(0, 0, 0, -map::MapView::scaleBarHeight).contains(at));
        QVERIFY(!legend.contains(at));
    }
}

void TestMapPage::scaleBarMeasuresTheGround()
{
    showMap();
    QTRY_VERIFY(view()->scale() > 5);
    for (const double zoom : {1.0, 40.0, 3000.0}) {
        view()->zoomAbout(zoom, viewport()->rect().center());
        viewport()->repaint();
        const QPoint middle = viewport()->rect().center();
        double lon1, lat1, lon2, lat2;
        const QPointF a = view()->mapToScene(middle - QPoint(50, 0)), b = view()->mapToScene(middle + QPoint(50, 0));
        lon1 = a.x();
        lon2 = b.x();
        lat1 = lat2 = std::atan(std::sinh(-view()->mapToScene(middle).y() * M_PI / 180)) * 180 / M_PI;
        double metres = 0;
        GeographicLib::Geodesic::WGS84().Inverse(lat1, lon1, lat2, lon2, metres);
        const double barMetresPerPixel = view()->scaleBarKilometres() * 1000 / view()->scaleBarPixels();
        QVERIFY2(std::abs(barMetresPerPixel / (metres / 100) - 1) < 0.02, qPrintable(QString::number(zoom)));
        QVERIFY(view()->scaleBarPixels() >= 30 && view()->scaleBarPixels() <= 150);
    }
}

// 100,000 points in one pixel and one far away: the crowd costs one dot, the lone point
// is not lost.
void TestMapPage::thinsByPixelKeepingOutliers()
{
    showMap();
    std::vector<LocatedLine> lines;
    for (int i = 0; i < 100000; ++i)
        lines.push_back({i + 1, 120.4 + (i % 100) * 1e-7, 33.2 + (i / 100) * 1e-7});
    lines.push_back({100001, 87.6, 43.8});
    page()->setBatchResult(lines);
    page()->fitChina();
    const QImage shown = viewport()->grab().toImage();
    QVERIFY2(page()->view()->scale() < 20, "a degree is a few pixels");
    std::size_t dots = 0;
    for (QGraphicsItem *item : view()->scene()->items()) {
        if (auto *points = dynamic_cast<map::PointsItem *>(item))
            dots += points->paintedDots();
    }
    QVERIFY2(dots >= 2 && dots <= 3, qPrintable(QString::number(dots)));  // the crowd may straddle a pixel edge
    QCOMPARE(shown.pixel(pixelOf(87.6, 43.8)), batchColour);
    QCOMPARE(shown.pixel(pixelOf(120.4, 33.2)), batchColour);
    hoverAt(pixelOf(87.6, 43.8));
    QVERIFY2(info().contains("第 100001 行"), qPrintable(info()));
}

// Values that are no place: left out, the others drawn, nothing crashes.
void TestMapPage::pointsOffTheMapLeftOut()
{
    showMap();
    const double nan = std::nan("");
    page()->setBatchResult({{1, nan, 33.2}, {2, 1e308, 33.2}, {3, -1e308, -1e308}, {4, 120.4, 33.2},
                            {5, 120.4, std::numeric_limits<double>::infinity()}, {6, 181.0, 0.0}});
    click("fitPointsBtn");
    QCOMPARE(viewport()->grab().toImage().pixel(pixelOf(120.4, 33.2)), batchColour);
    map::PointLayer layer;
    layer.setPoints({{nan, nan, 1, map::PointKind::Plain}, {1e308, 1e308, 2, map::PointKind::Plain}});
    QVERIFY(layer.empty());
    QVERIFY(layer.bounds().isNull());
}

void TestMapPage::savesPng()
{
    runBatch("40539189 3677506");
    showMap();
    click("fitPointsBtn");
    const QString path = work->filePath("map.png");
    chooseInNextFileDialog(path);
    click("saveMapBtn");
    // The view as shown, legend and scale bar included, under a title line.
    QImage saved(path, "PNG");
    QCOMPARE(saved.width(), viewport()->width());
    const int title = saved.height() - viewport()->height();
    QVERIFY(title > 10 && title < 60);
    QCOMPARE(saved.pixel(pixelOf(120.420391, 33.221934) + QPoint(0, title)), batchColour);
    QCOMPARE(QImage(saved).copy(0, title, saved.width(), viewport()->height()), viewport()->grab().toImage().convertToFormat(saved.format()));
    bool text = false;
    for (int x = 0; x < saved.width() / 2 && !text; ++x)
        for (int y = 0; y < title && !text; ++y)
            text = qGray(saved.pixel(x, y)) < 100;
    QVERIFY(text);

    // A folder that is not there: a clear message, and the earlier picture kept.
    const QString missing = work->filePath("gone/map.png");
    chooseInNextFileDialog(missing);
    SeenBox box;
    closeNextMessageBox(&box);
    click("saveMapBtn");
    QVERIFY(box.shown);
    QVERIFY2(box.text.startsWith("无法保存图片“" + QDir::toNativeSeparators(missing) + "”："), qPrintable(box.text));
    QVERIFY(QImage(path, "PNG").size() == saved.size());
}

// The survey points' names once there is room, one of two that would overlap; the
// current row ringed; the rows without a place counted in the legend.
void TestMapPage::surveyNamesRingAndUnplacedRows()
{
    widget<QTabWidget>("tabWidget")->setCurrentWidget(widget<QWidget>("surveyTab"));
    widget<QComboBox>("datumComboBox")->setCurrentIndex(2);
    QApplication::clipboard()->setText("点号\tX\tY\nP1\t3677506\t40539189\nP2\t3677508\t40539190\n"
                                       "P3\t3690000\t40560000\nP4\tabc\t40539189\n");
    click("pastePointsBtn");
    click("convertPointsBtn");
    showMap();
    const auto names = [this] {
        for (QGraphicsItem *item : view()->scene()->items()) {
            if (auto *labels = dynamic_cast<map::PointLabelsItem *>(item))
                return labels;
        }
        return static_cast<map::PointLabelsItem *>(nullptr);
    }();
    QVERIFY(names);
    click("fitChinaBtn");
    viewport()->grab();
    QCOMPARE(names->paintedNames(), std::size_t(0));  // China whole: no room
    click("fitPointsBtn");
    viewport()->grab();
    // P1 and P2 lie two metres apart: one name for both; P3's beside it.
    QCOMPARE(names->paintedNames(), std::size_t(2));
    QStringList legend;
    for (const map::MapView::LegendEntry &e : view()->legendEntries())
        legend << e.text;
    QVERIFY2(legend.contains("无位置（1 行）"), qPrintable(legend.join('|')));
    QCOMPARE(page()->ringedRow(), -1);
    widget<SurveyPage>("surveyTab")->selectPoint(2);
    QCOMPARE(page()->ringedRow(), 2);
    widget<SurveyPage>("surveyTab")->selectPoint(3);  // no place: no ring
    QCOMPARE(page()->ringedRow(), -1);
}

void TestMapPage::missingOutlines()
{
    showMap();
    QVERIFY(!page()->loadOutlines(work->filePath("none.txt")));
    QVERIFY2(info().startsWith("无法读取行政区划边界“" + QDir::toNativeSeparators(work->filePath("none.txt")) + "”："),
             qPrintable(info()));
    // Points still show, without county names.
    runBatch("40539189 3677506");
    showMap();
    click("fitPointsBtn");
    const QPoint p = pixelOf(120.420391, 33.221934);
    QCOMPARE(colourAt(p), batchColour);
    hoverAt(p);
    QVERIFY2(info().startsWith("第 1 行"), qPrintable(info()));
}

QTEST_MAIN(TestMapPage)
#include "tst_mappage.moc"
