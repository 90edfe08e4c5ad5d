// The county outlines and the search for the county a point lies in, held against a
// brute-force check over every outline.

#include "borderpoints.h"
#include "outlines/outlines.h"
#include "places.h"

#include <GeographicLib/Geodesic.hpp>

#include <QtTest>

#include <random>

class TestOutlines : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void shippedOutlines();
    void malformed_data();
    void malformed();
    void finderAgreesWithBruteForce();
    void pointsNearBorders();
    void offTheCoast();

private:
    outlines::Outlines shipped;
    PlaceTable places;
};

void TestOutlines::initTestCase()
{
    shipped = outlines::loadOutlines(OUTLINES_FILE);
    QVERIFY2(shipped.error.empty(), shipped.error.c_str());
    places = loadPlaceTable(PLACES_FILE);
    QVERIFY(places.error.empty());
}

void TestOutlines::shippedOutlines()
{
    QCOMPARE(int(shipped.provinces.size()), 34);  // Hong Kong, Macao and Taiwan included
    QVERIFY(shipped.cities.size() > 350);
    QVERIFY(shipped.counties.size() > 3200);
    const outlines::CountyFinder finder(shipped.counties);
    const struct {
        double lon, lat;
        const char *county;
    } known[] = {
        {120.42039060875399, 33.221934158969795, "江苏省盐城市大丰区"},
        {121.5434, 25.0264, "台湾省台北市大安区"},  // in simplified characters, as the rest
        {118.3184, 24.4366, "福建省泉州市金门县"},  // once only, as in the province's map
    };
    for (const auto &k : known) {
        const outlines::Region *county = finder.containing(k.lon, k.lat);
        QVERIFY2(county, k.county);
        QCOMPARE(QString::fromStdString(county->admName + county->name), QString(k.county));
    }
    QVERIFY(!finder.find(125.0, 30.0, 100000).county);  // the East China Sea, far from land
    QVERIFY(!finder.find(0.0, 0.0, 100000).county);
    // Every county of the places table has its outline, under the same names.
    int outlined = 0;
    for (const outlines::Region &c : shipped.counties) {
        for (const Place &p : places.places)
            outlined += p.admName == c.admName && p.name == c.name;
    }
    QCOMPARE(outlined, int(shipped.counties.size()));
}

void TestOutlines::malformed_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");
    const QByteArray arc = "A\t0,0 1024,0 0,1024 -1024,0\n";
    QTest::newRow("unknown line") << QByteArray("X\tfoo\n") << "1: unknown";
    QTest::newRow("bad arc") << QByteArray("A\t0,0 1,x\n") << "1: an arc step";
    QTest::newRow("ring before a region") << arc + "O\t0\n" << "2: a ring before";
    QTest::newRow("no such arc") << arc + "K\tA\tB\t1\t1\nO\t7\n" << "3: a ring names no arc";
    QTest::newRow("hole first") << arc + "K\tA\tB\t1\t1\nH\t0\n" << "3: a hole before";
    QTest::newRow("county without centre") << arc + "K\tA\tB\n" << "2: a county needs";
    QTest::newRow("no counties") << arc + "P\tA\nO\t0\nE\t1\t1\t0\t0\t1\n" << "no counties";
    const QByteArray county = arc + "K\tA\tB\t1\t1\nO\t0\n";
    QTest::newRow("cut at a line boundary") << county << "cut short";
    QTest::newRow("counts that do not match") << county + "E\t1\t0\t0\t2\t1\n" << "does not hold what";
    QTest::newRow("a line after the end") << county + "E\t1\t0\t0\t1\t1\nO\t0\n" << "after the end";
    // Steps that would overflow a long, and points off the globe.
    QTest::newRow("overflowing steps") << QByteArray("A\t0,0 9223372036854775807,0 9223372036854775807,0\n")
                                       << "1: an arc step beyond";
    QTest::newRow("a point beyond the globe") << QByteArray("A\t0,0 180000,0 180000,0\n") << "1: an arc point beyond";
    QByteArray manyRings = arc + "K\tA\tB\t1\t1\n";
    for (int i = 0; i <= 5000; ++i)
        manyRings += "O\t0\n";
    QTest::newRow("a region of too many rings") << manyRings << "more than 5000 rings";
}

void TestOutlines::malformed()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    const outlines::Outlines read = outlines::parseOutlines(text.toStdString());
    // Nothing half read is left to draw or search.
    QVERIFY(read.counties.empty() && read.cities.empty() && read.provinces.empty());
    QVERIFY2(QString::fromStdString(read.error).contains(error), read.error.c_str());
}

// 2,000 points over China and around it: the finder's county is one the brute force
// finds, inside or, off every outline, nearest within 100 km.
void TestOutlines::finderAgreesWithBruteForce()
{
    const outlines::CountyFinder finder(shipped.counties);
    std::mt19937_64 random(15);
    std::uniform_real_distribution<double> lon(73.0, 136.0);
    std::uniform_real_distribution<double> lat(17.0, 54.0);
    int inside = 0, near = 0;
    for (int i = 0; i < 2000; ++i) {
        const double x = lon(random), y = lat(random);
        const outlines::CountyFinder::Match match = finder.find(x, y, 100000);
        const std::vector<const outlines::Region *> holding = borderpoints::containing(shipped.counties, x, y);
        const QString where = QStringLiteral("%1 %2").arg(x, 0, 'f', 6).arg(y, 0, 'f', 6);
        if (!holding.empty()) {
            QVERIFY2(match.inside && std::find(holding.begin(), holding.end(), match.county) != holding.end(),
                     qPrintable(where));
            ++inside;
            continue;
        }
        double metres = 0;
        const outlines::Region *nearest = borderpoints::nearest(shipped.counties, x, y, 100000, &metres);
        QVERIFY2(!match.inside && match.county == nearest, qPrintable(where));
        near += nearest != nullptr;
    }
    qInfo("%d points inside a county, %d near one", inside, near);
    QVERIFY(inside > 500 && near > 20);
}

// Points two kilometres inside the borders of 300 counties: each is answered with the
// county it lies in; the centre points alone name it for far fewer.
void TestOutlines::pointsNearBorders()
{
    const outlines::CountyFinder finder(shipped.counties);
    const PlaceFinder answers(places.places, &shipped);
    const std::vector<borderpoints::BorderPoint> points = borderpoints::insideBorders(shipped.counties, 300, 2.0, 300);
    QCOMPARE(int(points.size()), 300);
    int byCentre = 0;
    for (const borderpoints::BorderPoint &p : points) {
        QCOMPARE(finder.containing(p.lon, p.lat), p.county);
        const Nearest answer = answers.find(p.lat, p.lon);
        QCOMPARE(QString::fromStdString(answer.place->admName + answer.place->name),
                 QString::fromStdString(p.county->admName + p.county->name));
        double metres = 0;
        GeographicLib::Geodesic::WGS84().Inverse(p.lat, p.lon, p.county->lat, p.county->lon, metres);
        QCOMPARE(answer.metres, metres);
        const Nearest old = findNearest(places.places, p.lat, p.lon);
        byCentre += old.place && old.place->admName == p.county->admName && old.place->name == p.county->name;
    }
    qInfo("the nearest centre point names the county for %d of %zu", byCentre, points.size());
    QVERIFY(byCentre < 250);
}

// A point at sea off 大丰区: no outline holds it, the nearest one answers.
void TestOutlines::offTheCoast()
{
    const outlines::CountyFinder finder(shipped.counties);
    double x = 120.42;
    const double y = 33.22;
    while (finder.containing(x, y))
        x += 0.01;
    x += 0.05;  // a few kilometres out
    const outlines::CountyFinder::Match match = finder.find(x, y, 100000);
    QVERIFY(match.county && !match.inside);
    double metres = 0;
    QCOMPARE(match.county, borderpoints::nearest(shipped.counties, x, y, 100000, &metres));
    QVERIFY(metres > 1000 && metres < 20000);
    QCOMPARE(QString::fromStdString(match.county->admName), QString("江苏省盐城市"));
}

QTEST_APPLESS_MAIN(TestOutlines)
#include "tst_outlines.moc"
