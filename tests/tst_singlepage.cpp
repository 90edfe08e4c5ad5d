#include "httpstub.h"
#include "modalhelper.h"
#include "testservicebase.h"
#include "windowfixture.h"

#include "common/numbertext.h"
#include "ui/mainwindow.h"

#include <QtTest>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBrowser>

namespace {

// The distance is made up: regeo-service gives 7875 for the sample point, so a status bar that
// says 1234 must have taken it from this reply.
const QByteArray placeReply = R"({"addrList":[{"admName":"江苏省盐城市","name":"大丰区","distance":1234}]})";

}  // namespace

class TestSinglePage : public QObject, public WindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void frameAndTexts();
    void samplePoint();
    void sixDegreeZone();
    void outsideBothRanges();
    void acceptedSpellings_data();
    void acceptedSpellings();
    void rejectedInput_data();
    void rejectedInput();
    void lookupFailureStillShowsCoordinates();
    void coordinatesAppearAfterTheReply();
    void enterConverts_data();
    void enterConverts();
    void pointsBeyondTheEllipsoid_data();
    void pointsBeyondTheEllipsoid();
    void unexpectedBoxClosed();

private:
    void convert(const QString &x, const QString &y);
    QString result() const { return window->findChild<QTextBrowser *>("textBrowser")->toPlainText(); }
    QString status() const { return window->statusBar()->currentMessage(); }
    int zoneIndex() const { return window->findChild<QComboBox *>("divideComboBox")->currentIndex(); }

    // Held by pointer so that a test can take the server away halfway, as
    // lookupFailureStillShowsCoordinates() does.
    std::unique_ptr<HttpStub> stub;
};

void TestSinglePage::init()
{
    stub = std::make_unique<HttpStub>();
    QVERIFY(stub->isListening());
    stub->setJson(placeReply);
    setServiceBase(stub->base());
    openWindow();
}

void TestSinglePage::cleanup()
{
    // The window goes first, so that the server it talks to outlives it.
    closeWindow();
    stub.reset();
}

// Leaves the zone box alone, so its index afterwards shows what the window chose. Where a warning
// is expected, closeNextMessageBox() has to come before this call, because the box opens during
// the click.
void TestSinglePage::convert(const QString &x, const QString &y)
{
    window->findChild<QLineEdit *>("xlineEdit")->setText(x);
    window->findChild<QLineEdit *>("ylineEdit")->setText(y);
    QTest::mouseClick(window->findChild<QPushButton *>("pushButton"), Qt::LeftButton);
}

void TestSinglePage::frameAndTexts()
{
    QCOMPARE(window->objectName(), QString("MainWindow"));
    QCOMPARE(window->size(), QSize(840, 580));
    QCOMPARE(window->windowTitle(), QString("公里网坐标-->经纬度坐标 by Orlavin"));
    auto *tabs = window->findChild<QTabWidget *>("tabWidget");
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(tabs->widget(0)->objectName(), QString("singleTab"));
    QCOMPARE(tabs->widget(1)->objectName(), QString("batchTab"));
    QCOMPARE(tabs->tabText(0), QString("单个转换"));
    QCOMPARE(tabs->tabText(1), QString("批量转换"));
    QVERIFY(!tabs->tabBarAutoHide());
    QCOMPARE(window->menuBar()->objectName(), QString("menubar"));
    QCOMPARE(window->statusBar()->objectName(), QString("statusbar"));

    const QList<QPair<const char *, QString>> labels = {
        {"xLabel", "横坐标"}, {"yLabel", "纵坐标"}, {"divideLabel", "分度带"}, {"label", "  注：横坐标8位，前2位为带号"}};
    for (const auto &[name, text] : labels)
        QCOMPARE(window->findChild<QLabel *>(name)->text(), text);
    auto *combo = window->findChild<QComboBox *>("divideComboBox");
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QString("3度带"));
    QCOMPARE(combo->itemText(1), QString("6度带"));
    QCOMPARE(combo->currentIndex(), 0);
    auto *button = window->findChild<QPushButton *>("pushButton");
    QCOMPARE(button->text(), QString("转换"));
    QCOMPARE(button->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    QCOMPARE(button->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    QVERIFY(result().isEmpty());
    QVERIFY(status().isEmpty());
}

void TestSinglePage::samplePoint()
{
    // Starting from the 6-degree entry makes the check for index 0 prove that the conversion
    // switched it. The leading 40 is the zone: its central meridian is 40 * 3 = 120 degrees, and
    // 539189 - 500000 leaves 39189 m east of it, about 0.42 degrees at this latitude.
    window->findChild<QComboBox *>("divideComboBox")->setCurrentIndex(1);
    convert("40539189", "3677506");
    QCOMPARE(zoneIndex(), 0);

    const QStringList lines = result().split('\n');
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].startsWith("经度：120.42039"));
    QVERIFY(lines[1].startsWith("纬度：33.22193"));
    // mid(3) drops the label, two characters and the full-width colon. The tolerance of 1e-12
    // degrees is about a tenth of a micrometre on the ground.
    const double lon = lines[0].mid(3).toDouble();
    const double lat = lines[1].mid(3).toDouble();
    QVERIFY(std::fabs(lon - 120.42039060875399) < 1e-12);
    QVERIFY(std::fabs(lat - 33.221934158969795) < 1e-12);

    // The request carries the unrounded values exactly as shown, latitude first.
    QCOMPARE(stub->requestLines.size(), 1);
    const QByteArray expected = "GET /regeocoding?l=" + lines[1].mid(3).toLatin1() + "," + lines[0].mid(3).toLatin1()
                                + "&type=010 HTTP/1.1";
    QCOMPARE(stub->requestLines[0], expected);
    QCOMPARE(status(), QString("最近位置: 江苏省盐城市大丰区  距离该点约1234米"));

    // A second conversion replaces the first result.
    convert("40538402", "3678624");
    QCOMPARE(result().split('\n').size(), 2);
    QVERIFY(result().startsWith("经度：120.41199"));
}

void TestSinglePage::sixDegreeZone()
{
    // Zone 18 of 6 degrees has its central meridian at 18 * 6 - 3 = 105 degrees, and an easting of
    // 500000 lies right on it, hence 105.0. A new window shows entry 0, so the conversion itself
    // set index 1.
    convert("18500000", "4000000");
    QCOMPARE(zoneIndex(), 1);
    QVERIFY(result().startsWith("经度：105.0\n纬度："));
}

void TestSinglePage::outsideBothRanges()
{
    // Puts the zone box at 1, so that the later check shows that a zone number outside both ranges
    // leaves the selection as it was.
    convert("18500000", "4000000");
    SeenBox box;
    closeNextMessageBox(&box);
    convert("24539189", "3677506");
    QVERIFY(box.shown);
    QCOMPARE(box.title, QString("警告"));
    QCOMPARE(box.text, QString("本软件仅用于中国境内坐标"));
    QCOMPARE(zoneIndex(), 1);
    QCOMPARE(result(), QString("经度：0.0\n纬度：0.0"));
    // The lookup is still made, for the point 0.0, 0.0.
    QCOMPARE(stub->requestLines.last(), QByteArray("GET /regeocoding?l=0.0,0.0&type=010 HTTP/1.1"));
}

void TestSinglePage::acceptedSpellings_data()
{
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::newRow("full-width digits") << "４０５３９１８９" << "３６７７５０６";
    QTest::newRow("white space around") << " \t40539189\u3000" << "3677506 ";
    QTest::newRow("plus sign") << "+40539189" << "+3677506";
}

void TestSinglePage::acceptedSpellings()
{
    QFETCH(QString, x);
    QFETCH(QString, y);
    convert("40539189", "3677506");
    const QString plain = result();
    // Without this, text left from the first conversion could pass for the result of the second.
    window->findChild<QTextBrowser *>("textBrowser")->clear();
    convert(x, y);
    QCOMPARE(result(), plain);
}

void TestSinglePage::rejectedInput_data()
{
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::newRow("empty x") << "" << "3677506";
    QTest::newRow("empty y") << "40539189" << "";
    QTest::newRow("letters") << "abc" << "3677506";
    QTest::newRow("decimal point") << "40539189.5" << "3677506";
    QTest::newRow("inner space") << "40539 189" << "3677506";
    // Twenty digits, about 1e20, where even an unsigned 64-bit integer ends near 1.8e19.
    QTest::newRow("beyond 64 bits") << "99999999999999999999" << "3677506";
    QTest::newRow("sign only") << "-" << "3677506";
}

void TestSinglePage::rejectedInput()
{
    QFETCH(QString, x);
    QFETCH(QString, y);
    // A good conversion first fills the result and the status bar, so finding them empty later
    // proves that the refusal cleared them.
    convert("40539189", "3677506");
    const int requests = stub->requestLines.size();
    SeenBox box;
    closeNextMessageBox(&box);
    convert(x, y);
    QVERIFY(box.shown);
    QCOMPARE(box.title, QString("警告"));
    QVERIFY(box.text.contains("整数"));
    QVERIFY(result().isEmpty());
    QVERIFY(status().isEmpty());
    QCOMPARE(stub->requestLines.size(), requests);
}

void TestSinglePage::lookupFailureStillShowsCoordinates()
{
    // The window still has the stub's address, where nothing listens any more, so the lookup fails
    // at the connection.
    stub.reset();
    convert("40539189", "3677506");
    QCOMPARE(status(), QString("位置查询失败：无法连接服务"));
    QVERIFY(result().startsWith("经度：120.42039"));
}

void TestSinglePage::coordinatesAppearAfterTheReply()
{
    convert("40538402", "3678624");
    // Looked at while the window waits for the reply it asked for.
    QString shownWhileWaiting = "<not looked at>";
    // Runs during the click, when the request reaches the stub. The earlier conversion left
    // 120.41199 to be cleared, and the marker text makes the test fail if this hook never runs,
    // which an empty start value would hide.
    stub->received = [&] { shownWhileWaiting = result(); };
    convert("40539189", "3677506");
    QVERIFY2(shownWhileWaiting.isEmpty(), qPrintable(shownWhileWaiting));
    QCOMPARE(stub->requestLines.size(), 2);
    QVERIFY(result().startsWith("经度：120.42039"));
    QCOMPARE(status(), QString("最近位置: 江苏省盐城市大丰区  距离该点约1234米"));
}

void TestSinglePage::enterConverts_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("in the easting") << "xlineEdit";
    QTest::newRow("in the northing") << "ylineEdit";
}

void TestSinglePage::enterConverts()
{
    QFETCH(QString, field);
    window->findChild<QLineEdit *>("xlineEdit")->setText("40539189");
    window->findChild<QLineEdit *>("ylineEdit")->setText("3677506");
    QTest::keyClick(window->findChild<QLineEdit *>(field), Qt::Key_Return);
    QVERIFY(result().startsWith("经度：120.42039"));
    QCOMPARE(stub->requestLines.size(), 1);
}

// A northing no point can have, or a result the series gives near the pole that lies
// on no ellipsoid: a warning, nothing shown, no lookup of a point that does not exist.
void TestSinglePage::pointsBeyondTheEllipsoid_data()
{
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    // A quarter meridian is about 10,002 km, and 99999999 m is nearly ten times that. The next row
    // stays about 2 km short of the pole's northing but 39 km off the central meridian, where the
    // series gives no usable point.
    QTest::newRow("beyond the quadrant") << "40500000" << "99999999";
    QTest::newRow("the series breaks down") << "40539000" << "10000000";
}

void TestSinglePage::pointsBeyondTheEllipsoid()
{
    QFETCH(QString, x);
    QFETCH(QString, y);
    convert("40539189", "3677506");
    SeenBox box;
    closeNextMessageBox(&box);
    convert(x, y);
    QVERIFY(box.shown);
    QCOMPARE(box.title, QString("警告"));
    QVERIFY2(box.text.contains("超出椭球的范围"), qPrintable(box.text));
    QVERIFY(result().isEmpty());
    QVERIFY(status().isEmpty());
    QCOMPARE(stub->requestLines.size(), 1);
}

// The fixture's guard: a box no test waits for is closed and reported, not waited in.
void TestSinglePage::unexpectedBoxClosed()
{
    QMessageBox::warning(window.get(), "警告", "意外的框");
    QCOMPARE(takeUnexpectedDialogs(), QStringList{"警告：意外的框"});
    QMessageBox::question(window.get(), "确认", "意外的问题");
    QCOMPARE(takeUnexpectedDialogs(), QStringList{"确认：意外的问题"});
}

QTEST_MAIN(TestSinglePage)
#include "tst_singlepage.moc"
