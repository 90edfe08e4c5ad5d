// Web-map coordinates against outside implementations, and the exact inverses.

#include "convertor/webmap.h"

#include <QtTest>

#include <cmath>
#include <random>

namespace {

struct Vector {
    double lon, lat;          // WGS84
    double gcjLon, gcjLat;    // GCJ-02
    double bdLon, bdLat;      // BD-09
};

// Computed on 2026-12-16 with the npm packages gcoord 1.0.8 (transform WGS84 → GCJ02,
// WGS84 → BD09) and coordtransform 2.1.2 (wgs84togcj02, then gcj02tobd09), which agree
// to 1e-12 degrees on every row but the last: coordtransform leaves (72.1, 30) unshifted
// by a finer outline of China than the usual rectangle, which gcoord and this tool use.
const Vector published[] = {
    {116.404, 39.915, 116.41024449916938, 39.916404281501642, 116.41662724378733, 39.922699552216216},
    {121.4737, 31.2304, 121.47822305927693, 31.228457737577269, 121.48478146850300, 31.234310593689997},
    {113.2644, 23.1291, 113.26972959210308, 23.126423339922844, 113.27615075157122, 23.132711257239482},
    {87.6168, 43.8256, 87.619649949469263, 43.826805393111187, 87.626099770815713, 43.832949794793286},
    {126.6425, 45.7567, 126.64847005257023, 45.758651260466564, 126.65509997573375, 45.764344585856335},
    {91.1172, 29.6469, 91.118760341314243, 29.644192106471110, 91.125303859442667, 29.650072418580585},
    {100, 10, 100.00079098933536, 9.9981518731642858, 100.00732516441984, 10.003993054520265},
    {135, 50, 135.00830645856274, 50.002103767278555, 135.01465324236327, 50.008464723889382},
    {2.3522, 48.8566, 2.3522, 48.8566, 2.3588184034346869, 48.862609592941702},  // Paris: not shifted to GCJ-02
    {72.1, 30, 72.103971954356595, 29.997074633730534, 72.110409019218594, 30.003217966271517},
};

double apart(const WebPoint &p, double lon, double lat)
{
    return std::max(std::fabs(p.lon - lon), std::fabs(p.lat - lat));
}

}  // namespace

class TestWebMap : public QObject
{
    Q_OBJECT

private slots:
    void publishedVectorsAllSixWays();
    void roundTripsOverChina();
    void outsideTheRectangleUnchanged();
    void badPoints();
};

// Forward as published, and every inverse landing back on the published start.
void TestWebMap::publishedVectorsAllSixWays()
{
    const WebSystem wgs = WebSystem::Wgs84, gcj = WebSystem::Gcj02, bd = WebSystem::Bd09;
    for (const Vector &v : published) {
        const QString where = QStringLiteral("%1 %2").arg(v.lon).arg(v.lat);
        QVERIFY2(apart(convertWeb(wgs, gcj, v.lon, v.lat), v.gcjLon, v.gcjLat) < 1e-9, qPrintable(where));
        QVERIFY2(apart(convertWeb(wgs, bd, v.lon, v.lat), v.bdLon, v.bdLat) < 1e-9, qPrintable(where));
        QVERIFY2(apart(convertWeb(gcj, bd, v.gcjLon, v.gcjLat), v.bdLon, v.bdLat) < 1e-9, qPrintable(where));
        QVERIFY2(apart(convertWeb(gcj, wgs, v.gcjLon, v.gcjLat), v.lon, v.lat) < 1e-9, qPrintable(where));
        QVERIFY2(apart(convertWeb(bd, wgs, v.bdLon, v.bdLat), v.lon, v.lat) < 1e-9, qPrintable(where));
        QVERIFY2(apart(convertWeb(bd, gcj, v.bdLon, v.bdLat), v.gcjLon, v.gcjLat) < 1e-9, qPrintable(where));
        // CGCS2000 is WGS84 here.
        QCOMPARE(convertWeb(WebSystem::Cgcs2000, gcj, v.lon, v.lat).lon, convertWeb(wgs, gcj, v.lon, v.lat).lon);
    }
}

// 20,000 random points of the rectangle, both shifts and back: within 1e-9 degrees, where
// subtracting the forward offset once (as the usual libraries do) misses by up to
// 5e-5 degrees (5 m). One seed: the claim is about every point of the rectangle, and the
// sample's worst figure is printed; more points moved it in no digit that matters.
void TestWebMap::roundTripsOverChina()
{
    std::mt19937_64 random(2026);
    std::uniform_real_distribution<double> lon(73.0, 135.0), lat(3.0, 54.0);
    double worst = 0, worstOnce = 0;
    for (int i = 0; i < 20000; ++i) {
        const double x = lon(random), y = lat(random);
        const WebPoint g = wgs84ToGcj02(x, y);
        const WebPoint b = gcj02ToBd09(g.lon, g.lat);
        worst = std::max({worst, apart(gcj02ToWgs84(g.lon, g.lat), x, y), apart(bd09ToGcj02(b.lon, b.lat), g.lon, g.lat),
                          apart(convertWeb(WebSystem::Bd09, WebSystem::Wgs84, b.lon, b.lat), x, y)});
        const WebPoint again = wgs84ToGcj02(g.lon, g.lat);
        worstOnce = std::max(worstOnce, apart(WebPoint{PointError::None, 2 * g.lon - again.lon, 2 * g.lat - again.lat}, x, y));
    }
    qInfo("round trips: at most %.2g degrees; subtracting the offset once: %.2g degrees", worst, worstOnce);
    QVERIFY(worst < 1e-9);
    QVERIFY(worstOnce > 1e-7);  // the figure the iteration is there for
}

void TestWebMap::outsideTheRectangleUnchanged()
{
    for (const auto &[lon, lat] : {std::pair{72.0, 30.0}, {138.0, 30.0}, {100.0, 0.8}, {100.0, 56.0}, {-70.0, -30.0}}) {
        QVERIFY(outsideGcjRectangle(lon, lat));
        const WebPoint g = convertWeb(WebSystem::Wgs84, WebSystem::Gcj02, lon, lat);
        QCOMPARE(g.lon, lon);
        QCOMPARE(g.lat, lat);
        QCOMPARE(convertWeb(WebSystem::Gcj02, WebSystem::Wgs84, lon, lat).lon, lon);
    }
    QVERIFY(!outsideGcjRectangle(72.1, 30.0));
}

void TestWebMap::badPoints()
{
    QCOMPARE(int(convertWeb(WebSystem::Wgs84, WebSystem::Bd09, NAN, 30).error), int(PointError::NotFinite));
    QCOMPARE(int(convertWeb(WebSystem::Bd09, WebSystem::Wgs84, 120, 91).error), int(PointError::LatitudeRange));
    QCOMPARE(int(convertWeb(WebSystem::Gcj02, WebSystem::Wgs84, 181, 30).error), int(PointError::LongitudeRange));
    // Baidu's shift would put the pole and the antimeridian beyond themselves.
    QCOMPARE(int(convertWeb(WebSystem::Wgs84, WebSystem::Bd09, 120, 90).error), int(PointError::LatitudeRange));
    QCOMPARE(int(convertWeb(WebSystem::Gcj02, WebSystem::Bd09, 180, 10).error), int(PointError::LongitudeRange));
    QCOMPARE(int(convertWeb(WebSystem::Wgs84, WebSystem::Bd09, 120, 89.99).error), int(PointError::None));
    WebSystem s;
    QVERIFY(webSystemFromKey("bd09", &s) && s == WebSystem::Bd09);
    QVERIFY(!webSystemFromKey("bd-09", &s));
}

QTEST_APPLESS_MAIN(TestWebMap)
#include "tst_webmap.moc"
