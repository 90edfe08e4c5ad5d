// The nearest-place search and the text formats of regeo-service, without HTTP.

#include "places.h"

#include <GeographicLib/Geodesic.hpp>

#include <QtTest>

#include <random>

// The slots share no table: each one loads, parses or builds what it needs, so they can be run
// singly or in another order.
class TestPlaces : public QObject
{
    Q_OBJECT

private slots:
    void shippedTable();
    void malformedTable_data();
    void malformedTable();
    void parseLocation_data();
    void parseLocation();
    void nearestAgreesWithFullScan();
    void replyJson();
};

void TestPlaces::shippedTable()
{
    const PlaceTable table = loadPlaceTable(PLACES_FILE);
    QVERIFY2(table.error.empty(), table.error.c_str());
    QVERIFY(table.places.size() > 2500);
    // The search takes latitude first, whereas table lines and the Place initialiser below put
    // longitude first.
    const Nearest n = findNearest(table.places, 33.221934158969795, 120.42039060875399);
    QVERIFY(n.place);
    QCOMPARE(QString::fromStdString(n.place->admName + n.place->name), QString("江苏省盐城市大丰区"));
    QVERIFY(n.metres > 1000 && n.metres < 20000);
    QVERIFY(!findNearest(table.places, 0.0, 0.0).place);   // outside the zone ranges
    QVERIFY(!findNearest(table.places, 30.0, 125.0).place);  // the East China Sea
}

void TestPlaces::malformedTable_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");
    // Line numbers in errors start at 1 and count comment lines, so the short line after the
    // comment is reported as 2.
    QTest::newRow("three fields") << QByteArray("# comment\nA\tB\t120.0\n") << "2: expected 4";
    QTest::newRow("longitude not a number") << QByteArray("A\tB\t12x\t30\n") << "1: longitude";
    QTest::newRow("latitude out of range") << QByteArray("A\tB\t120\t95\n") << "1: latitude";
    // NaN parses as a number and makes every ordered comparison false, so a test for below -90 or
    // above 90 alone would let it through.
    QTest::newRow("latitude NaN") << QByteArray("A\tB\t120\tnan\n") << "1: latitude";
    QTest::newRow("empty name") << QByteArray("A\t\t120\t30\n") << "1: empty";
    QTest::newRow("no places") << QByteArray("# only a comment\n") << "no places";
}

void TestPlaces::malformedTable()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    const PlaceTable table = parsePlaceTable(text.toStdString());
    // One bad line rejects the whole table, so a caller never gets the places read before it.
    QVERIFY(table.places.empty());
    QVERIFY2(QString::fromStdString(table.error).contains(error), table.error.c_str());
}

// The text is latitude, comma, longitude, with nothing before, between or after. The limits
// themselves are accepted, as the edges row shows with -90 and 180. Rejected rows carry 0.0 only
// to fill their columns.
void TestPlaces::parseLocation_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::newRow("shortest digits") << "33.221934158969795,120.42039060875399" << true << 33.221934158969795
                                     << 120.42039060875399;
    QTest::newRow("zeros") << "0.0,0.0" << true << 0.0 << 0.0;
    QTest::newRow("exponent form") << "5e-06,-1.5" << true << 5e-06 << -1.5;
    QTest::newRow("edges") << "-90,180" << true << -90.0 << 180.0;
    QTest::newRow("one number") << "33.2" << false << 0.0 << 0.0;
    QTest::newRow("three numbers") << "33.2,120.4,5" << false << 0.0 << 0.0;
    QTest::newRow("junk after") << "33.2,120.4x" << false << 0.0 << 0.0;
    QTest::newRow("space") << "33.2, 120.4" << false << 0.0 << 0.0;
    QTest::newRow("NaN") << "nan,120" << false << 0.0 << 0.0;
    QTest::newRow("infinite") << "33,inf" << false << 0.0 << 0.0;
    QTest::newRow("latitude beyond 90") << "90.5,120" << false << 0.0 << 0.0;
    QTest::newRow("longitude beyond 180") << "30,-180.1" << false << 0.0 << 0.0;
    QTest::newRow("empty") << "" << false << 0.0 << 0.0;
}

void TestPlaces::parseLocation()
{
    QFETCH(QString, value);
    QFETCH(bool, ok);
    QFETCH(double, lat);
    QFETCH(double, lon);
    const Location l = ::parseLocation(value.toStdString());
    QCOMPARE(l.ok, ok);
    // The coordinates count only when ok is set; a rejected text has to give a reason instead.
    if (ok) {
        QCOMPARE(l.lat, lat);
        QCOMPARE(l.lon, lon);
    } else {
        QVERIFY(!l.error.empty());
    }
}

// The flat prefilter must never hide the true nearest place.
void TestPlaces::nearestAgreesWithFullScan()
{
    const PlaceTable table = loadPlaceTable(PLACES_FILE);
    QVERIFY(table.error.empty());
    const GeographicLib::Geodesic &wgs84 = GeographicLib::Geodesic::WGS84();
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> lat(15.0, 55.0);
    std::uniform_real_distribution<double> lon(72.0, 136.0);
    for (int i = 0; i < 2000; ++i) {
        const double qlat = lat(random);
        const double qlon = lon(random);
        double best = HUGE_VAL;
        const Place *bestPlace = nullptr;
        for (const Place &p : table.places) {
            double metres;
            wgs84.Inverse(qlat, qlon, p.lat, p.lon, metres);
            // The strict comparison keeps the first of equally distant places. HUGE_VAL as the
            // start lets the first place measured always win.
            if (metres < best) {
                best = metres;
                bestPlace = &p;
            }
        }
        const Nearest n = findNearest(table.places, qlat, qlon);
        // Beyond maxDistance the search must answer with no place at all, even though the scan has
        // found a nearest one.
        if (best > maxDistance) {
            QVERIFY(!n.place);
        } else {
            // This compares addresses, so the search has to return a pointer into table.places and
            // not to a copy. The table must therefore outlive the answer.
            QCOMPARE(n.place, bestPlace);
            QCOMPARE(n.metres, best);
        }
    }
}

void TestPlaces::replyJson()
{
    const Place p{"省\"市\\", "名\n", 120.0, 30.0};
    const Nearest near{&p, 1234.5};
    const std::string escaped = "{\"addrList\":[{\"admName\":\"省\\\"市\\\\\",\"name\":\"名\\u000a\",\"distance\":1235}]}";
    QCOMPARE(::replyJson(near), escaped);
    // With no place found the reply keeps its shape, one entry with empty names and distance 0,
    // rather than an empty list.
    const std::string none = "{\"addrList\":[{\"admName\":\"\",\"name\":\"\",\"distance\":0}]}";
    QCOMPARE(::replyJson(Nearest()), none);
}

QTEST_APPLESS_MAIN(TestPlaces)
#include "tst_places.moc"
