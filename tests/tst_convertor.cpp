/*
 * Checks the conversion of zoned grid coordinates in whole metres to longitude and latitude, from
 * the bare series up to the batch form. GetLatLon2 is called directly with the zone width given by
 * hand, and is held to known digits, symmetry and central meridians. convertGridPoint takes the
 * width from the easting's zone prefix and adds a kind and an error, so its tests cover zone
 * boundaries and the ends of the quadrant. It then serves as the reference for convertGridPoints,
 * so a fault in it would also shift what the batch is measured against.
 */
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
    // For doubles of one sign, the bit patterns read as integers keep the order of their
    // magnitudes, and neighbouring doubles differ by 1, so subtracting gives the count of steps
    // between them. With opposite signs the subtraction could overflow. The bytes are copied
    // because reading a double through an integer pointer is undefined behaviour.
    std::int64_t ia, ib;
    std::memcpy(&ia, &a, sizeof a);
    std::memcpy(&ib, &b, sizeof b);
    return ia > ib ? ia - ib : ib - ia;
}

}  // namespace

// Qt Test runs the private slots in the order declared. A slot with a matching _data slot runs
// once for each row that slot adds.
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
    void pointsBeyondTheEllipsoid_data();
    void pointsBeyondTheEllipsoid();
    void batchStaysWithinTolerance();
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
    // The northing B goes first and the easting C second, the reverse of the column order and of
    // GridPoint{x, y}.
    const GeoPoint g = GetLatLon2(B, C, false);
    // 5e-8 is half a unit of the seventh decimal, the precision to which the expected values are
    // written.
    QVERIFY2(std::fabs(g.lon - lon) < 5e-8, shortestDecimal(g.lon).c_str());
    QVERIFY2(std::fabs(g.lat - lat) < 5e-8, shortestDecimal(g.lat).c_str());
}

void TestConvertor::unroundedDigits()
{
    const GeoPoint g = GetLatLon2(3677506, 40539189, false);
    // One step is about 1.4e-14 degrees near 120 and half that near 33, so this allows a few
    // last-bit rounding differences but no change to the formula or its coefficients.
    QVERIFY2(ulpDistance(g.lon, 120.42039060875399) <= 4, shortestDecimal(g.lon).c_str());
    QVERIFY2(ulpDistance(g.lat, 33.221934158969795) <= 4, shortestDecimal(g.lat).c_str());
}

void TestConvertor::centralMeridian()
{
    // Easting 39500000 is zone 39 with no offset from the 500000 false easting, so the longitude
    // must be 39 * 3 = 117.
    const GeoPoint equator = GetLatLon2(0, 39500000, false);
    QCOMPARE(equator.lon, 117.0);
    // QCOMPARE's tolerance for doubles is relative, so against 0.0 it accepts nothing but zero.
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
        // The two offsets from 120 have opposite signs and should cancel. The bound leaves room
        // for the rounding of values near 120.
        QVERIFY(std::fabs((east.lon - 120.0) + (west.lon - 120.0)) < 1e-12);
    }
}

void TestConvertor::centralMeridianFollowsZoneWidth()
{
    // The same prefix 20 gives 20 * 6 - 3 = 117 with six-degree zones and 20 * 3 = 60 with
    // three-degree ones; the last argument chooses.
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
    // The zone is the easting divided by 1000000, so 12999999 is still zone 12 and 13000000 is the
    // first of zone 13. The rows sit on both sides of the limits of 13 to 23 and 25 to 45, with 24
    // belonging to neither.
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
    // A point outside the zones must come back as 0, 0, not as the result of a series run with a
    // guessed width.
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
    // The leading :: is needed: inside this class the plain name finds the test slot, which hides
    // the free function.
    const GridConversion c = ::convertGridPoint(GridPoint{x, y});
    QCOMPARE(int(c.kind), kind);
    // The expected values have six decimals, so the result is rounded to six before comparing.
    QCOMPARE(roundTo6(c.point.lon), lon);
    QCOMPARE(roundTo6(c.point.lat), lat);
}

void TestConvertor::pointsBeyondTheEllipsoid_data()
{
    QTest::addColumn<qint64>("x");
    QTest::addColumn<qint64>("y");
    QTest::addColumn<int>("range");
    const int on = int(PointError::None);
    QTest::newRow("northing 99999999") << qint64(40500000) << qint64(99999999) << int(PointError::BeyondQuadrant);
    // The quadrant ends between 10002137 and 10002138 m, so this row and the next are the nearest
    // whole metres on either side of it, here with a negative northing to show that the limit
    // applies to the magnitude.
    QTest::newRow("southern, beyond") << qint64(40500000) << qint64(-10002138) << int(PointError::BeyondQuadrant);
    QTest::newRow("just inside the quadrant") << qint64(40500000) << qint64(10002137) << on;
    // The series breaks down near the pole: a longitude of 23621542 degrees.
    QTest::newRow("10000 km, 39 km east") << qint64(40539000) << qint64(10000000) << int(PointError::BeyondEllipsoid);
    QTest::newRow("near the pole, 1 km east") << qint64(40501000) << qint64(9999000) << on;
    QTest::newRow("southern hemisphere") << qint64(40539189) << qint64(-3677506) << on;
    QTest::newRow("far from China") << qint64(25900000) << qint64(9000000) << on;
}

void TestConvertor::pointsBeyondTheEllipsoid()
{
    QFETCH(qint64, x);
    QFETCH(qint64, y);
    QFETCH(int, range);
    // Pins the constant between the two whole metres that the boundary rows rely on; if it moved,
    // those rows would no longer test the edge.
    QVERIFY(meridianQuadrant > 10002137 && meridianQuadrant < 10002138);
    const GridConversion c = ::convertGridPoint(GridPoint{x, y});
    QCOMPARE(int(c.error), range);
    if (c.error == PointError::None)
        QVERIFY(std::fabs(c.point.lat) <= 90 && std::fabs(c.point.lon) <= 180);
}

// The batch form takes two sines by identities and hands the far north to the plain
// form; its results must keep the plain form's kind and range and stay within
// batchTolerance of its point. 20 seeds of 200,000 points each, over every zone, both
// hemispheres and the pole, with a point where the two are known to differ.
void TestConvertor::batchStaysWithinTolerance()
{
    double largest = 0;
    int differing = 0;
    for (int seed = 0; seed < 20; ++seed) {
        std::mt19937_64 random(2024 + seed);
        // Zones 10 to 12, 24 and 46 to 48 are outside both ranges, so refused points are mixed in
        // with the valid ones.
        std::uniform_int_distribution<std::int64_t> zone(10, 48);
        // Halved below, this gives at most 499999 m either side of the false easting, so a point
        // never spills into the neighbouring zone's prefix.
        std::uniform_int_distribution<std::int64_t> offset(-999999, 999999);
        // Reaches past the quadrant at both ends, so about one point in a hundred is beyond it.
        std::uniform_int_distribution<std::int64_t> northing(-10100000, 10100000);
        const int count = 200003;  // not a multiple of the interleave width
        std::vector<GridPoint> points(count);
        // Placed in every batch, so the final check on differing does not depend on the random
        // draws alone.
        points[0] = GridPoint{26574309, 1006114};
        for (int i = 1; i < count; ++i)
            points[i] = GridPoint{zone(random) * 1000000 + 500000 + offset(random) / 2, northing(random)};
        std::vector<GridConversion> batch(count);
        convertGridPoints(points.data(), batch.data(), std::size_t(count));
        for (int i = 0; i < count; ++i) {
            const GridConversion single = ::convertGridPoint(points[i]);
            const QString where = QStringLiteral("x %1 y %2").arg(points[i].x).arg(points[i].y);
            if (single.kind != batch[i].kind || single.error != batch[i].error)
                QFAIL(qPrintable(where));
            // Kind and error have already matched; coordinates are compared only where the plain
            // form gives a valid point.
            if (single.error != PointError::None)
                continue;
            const double difference = std::max(std::fabs(single.point.lon - batch[i].point.lon),
                                               std::fabs(single.point.lat - batch[i].point.lat));
            differing += difference > 0;
            largest = std::max(largest, difference);
            // Written as a negation so that a NaN difference fails too, since every comparison
            // with NaN is false.
            if (!(difference <= batchTolerance))
                QFAIL(qPrintable(where));
        }
    }
    qInfo("%d points differ, by at most %.3g degrees", differing, largest);
    QVERIFY(differing > 0);  // the seeds reach the points where the forms part
}

QTEST_APPLESS_MAIN(TestConvertor)
#include "tst_convertor.moc"
