#include "common/numbertext.h"
#include "convertor/convertor.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Distance in units in the last place between two doubles of the same sign.
std::int64_t ulpDistance(double a, double b)
{
    std::int64_t ia, ib;
    std::memcpy(&ia, &a, sizeof a);
    std::memcpy(&ib, &b, sizeof b);
    return ia > ib ? ia - ib : ib - ia;
}

}  // namespace

class TestConvertor : public QObject
{
    Q_OBJECT

private slots:
    void samplePoints_data();
    void samplePoints();
    void unroundedDigits();
    void centralMeridian();
    void westMirrorsEast();
    void centralMeridianFollowsZoneWidth();
    void zoneKind_data();
    void zoneKind();
    void convertGridPoint_data();
    void convertGridPoint();
    void batchMatchesSinglePointToTheBit();
};

void TestConvertor::samplePoints_data()
{
    QTest::addColumn<qint64>("C");
    QTest::addColumn<qint64>("B");
    QTest::addColumn<double>("lon");
    QTest::addColumn<double>("lat");
    // To seven decimals, with the footpoint coefficient c6 = 2.081e-08.
    QTest::newRow("hint sample 2") << qint64(40539189) << qint64(3677506) << 120.4203906 << 33.2219342;
    QTest::newRow("hint sample 3") << qint64(40538402) << qint64(3678624) << 120.4119957 << 33.2320423;
}

void TestConvertor::samplePoints()
{
    QFETCH(qint64, C);
    QFETCH(qint64, B);
    QFETCH(double, lon);
    QFETCH(double, lat);
    const GeoPoint g = GetLatLon2(B, C, false);
    QVERIFY2(std::fabs(g.lon - lon) < 5e-8, shortestDecimal(g.lon).c_str());
    QVERIFY2(std::fabs(g.lat - lat) < 5e-8, shortestDecimal(g.lat).c_str());
}

void TestConvertor::unroundedDigits()
{
    const GeoPoint g = GetLatLon2(3677506, 40539189, false);
    QVERIFY2(ulpDistance(g.lon, 120.42039060875399) <= 4, shortestDecimal(g.lon).c_str());
    QVERIFY2(ulpDistance(g.lat, 33.221934158969795) <= 4, shortestDecimal(g.lat).c_str());
}

void TestConvertor::centralMeridian()
{
    const GeoPoint equator = GetLatLon2(0, 39500000, false);
    QCOMPARE(equator.lon, 117.0);
    QCOMPARE(equator.lat, 0.0);
    const GeoPoint north = GetLatLon2(3677506, 39500000, false);
    QCOMPARE(north.lon, 117.0);
    QVERIFY(north.lat > 33.0 && north.lat < 33.3);
}

void TestConvertor::westMirrorsEast()
{
    for (std::int64_t offset : {1, 1234, 85000, 160000}) {
        const GeoPoint east = GetLatLon2(4000000, 40500000 + offset, false);
        const GeoPoint west = GetLatLon2(4000000, 40500000 - offset, false);
        QCOMPARE(west.lat, east.lat);
        QVERIFY(west.lon < 120.0 && east.lon > 120.0);
        QVERIFY(std::fabs((east.lon - 120.0) + (west.lon - 120.0)) < 1e-12);
    }
}

void TestConvertor::centralMeridianFollowsZoneWidth()
{
    QCOMPARE(GetLatLon2(3000000, 20500000, true).lon, 117.0);
    QCOMPARE(GetLatLon2(3000000, 20500000, false).lon, 60.0);
}

void TestConvertor::zoneKind_data()
{
    QTest::addColumn<qint64>("x");
    QTest::addColumn<int>("kind");
    const auto three = int(ZoneKind::ThreeDegree);
    const auto six = int(ZoneKind::SixDegree);
    const auto outside = int(ZoneKind::Outside);
    QTest::newRow("12") << qint64(12999999) << outside;
    QTest::newRow("13") << qint64(13000000) << six;
    QTest::newRow("18") << qint64(18500000) << six;
    QTest::newRow("23") << qint64(23999999) << six;
    QTest::newRow("24") << qint64(24500000) << outside;
    QTest::newRow("25") << qint64(25000000) << three;
    QTest::newRow("45") << qint64(45999999) << three;
    QTest::newRow("46") << qint64(46000000) << outside;
    QTest::newRow("no zone prefix") << qint64(539189) << outside;
    QTest::newRow("negative, truncates to 0") << qint64(-999999) << outside;
    QTest::newRow("negative zone") << qint64(-40500000) << outside;
}

void TestConvertor::zoneKind()
{
    QFETCH(qint64, x);
    QFETCH(int, kind);
    QCOMPARE(int(zoneKindOf(x)), kind);
}

void TestConvertor::convertGridPoint_data()
{
    QTest::addColumn<qint64>("x");
    QTest::addColumn<qint64>("y");
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("lon");
    QTest::addColumn<double>("lat");
    QTest::newRow("hint sample 1") << qint64(40537842) << qint64(3693672) << int(ZoneKind::ThreeDegree) << 120.406617
                                   << 33.367734;
    QTest::newRow("6-degree zone 20") << qint64(20500000) << qint64(0) << int(ZoneKind::SixDegree) << 117.0 << 0.0;
    QTest::newRow("outside") << qint64(24539189) << qint64(3677506) << int(ZoneKind::Outside) << 0.0 << 0.0;
    QTest::newRow("no zone prefix") << qint64(539189) << qint64(3677506) << int(ZoneKind::Outside) << 0.0 << 0.0;
}

void TestConvertor::convertGridPoint()
{
    QFETCH(qint64, x);
    QFETCH(qint64, y);
    QFETCH(int, kind);
    QFETCH(double, lon);
    QFETCH(double, lat);
    const GridConversion c = ::convertGridPoint(GridPoint{x, y});
    QCOMPARE(int(c.kind), kind);
    QCOMPARE(roundTo6(c.point.lon), lon);
    QCOMPARE(roundTo6(c.point.lat), lat);
}

// The batch path rewrites two sines by identities and interleaves points; neither may
// change a single bit of any result.
void TestConvertor::batchMatchesSinglePointToTheBit()
{
    std::mt19937_64 random(2024);
    std::uniform_int_distribution<std::int64_t> zone(10, 48);
    std::uniform_int_distribution<std::int64_t> offset(-400000, 400000);
    std::uniform_int_distribution<std::int64_t> northing(-1000000, 9000000);
    const int count = 1000003;  // not a multiple of the interleave width
    std::vector<GridPoint> points(count);
    for (GridPoint &p : points)
        p = GridPoint{zone(random) * 1000000 + 500000 + offset(random), northing(random)};
    std::vector<GridConversion> batch(count);
    convertGridPoints(points.data(), batch.data(), count);
    for (int i = 0; i < count; ++i) {
        const GridConversion single = ::convertGridPoint(points[i]);
        if (single.kind != batch[i].kind || std::memcmp(&single.point, &batch[i].point, sizeof(GeoPoint)) != 0)
            QFAIL(qPrintable(QStringLiteral("x %1 y %2").arg(points[i].x).arg(points[i].y)));
    }
}

QTEST_APPLESS_MAIN(TestConvertor)
#include "tst_convertor.moc"
