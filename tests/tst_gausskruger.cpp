// The datum engine against PROJ: every zone of both widths on all three datums, with
// the zone's EPSG code from PROJ's own database, both directions and the round trip;
// the classic series of GetLatLon2 beside it; the zone rules, notes and angles.

#include "convertor/angles.h"
#include "convertor/convertor.h"
#include "convertor/gausskruger.h"

#include <QtTest>

#include <proj.h>

#include <cmath>
#include <random>

namespace {

// Ground distance between two nearby points, m, on a sphere of the ellipsoid's size:
// at the sizes compared here the difference does not matter.
double groundDistance(double lon1, double lat1, double lon2, double lat2)
{
    constexpr double rad = M_PI / 180.0;
    const double north = (lat2 - lat1) * rad * 6371000.0;
    const double east = (lon2 - lon1) * rad * 6371000.0 * std::cos(lat1 * rad);
    return std::hypot(north, east);
}

QString where(Datum datum, Zone zone)
{
    return QStringLiteral("%1 zone %2 (%3 degrees)").arg(datumKey(datum)).arg(zone.number).arg(int(zone.width));
}

double parameter(PJ_CONTEXT *context, PJ *operation, const char *name)
{
    const int index = proj_coordoperation_get_param_index(context, operation, name);
    double value = HUGE_VAL;
    proj_coordoperation_get_param(context, operation, index, nullptr, nullptr, nullptr, &value, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr);
    return value;
}

}  // namespace

class TestGaussKruger : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void epsgCodesMatchPROJsDatabase();
    void bothWaysAgainstPROJ();
    void classicSeriesBeside();
    void zonesOfLongitudes_data();
    void zonesOfLongitudes();
    void notesAndErrors();
    void samplePoints();
    void dms_data();
    void dms();
    void readsAngles_data();
    void readsAngles();

private:
    PJ_CONTEXT *context = nullptr;
    std::vector<Zone> zones;
};

void TestGaussKruger::initTestCase()
{
    context = proj_context_create();
    for (int n = 25; n <= 45; ++n)
        zones.push_back(Zone{ZoneWidth::Three, n});
    for (int n = 13; n <= 23; ++n)
        zones.push_back(Zone{ZoneWidth::Six, n});
}

void TestGaussKruger::cleanupTestCase()
{
    proj_context_destroy(context);
}

// Each code is the datum's, the zone's central meridian and the zoned false easting.
void TestGaussKruger::epsgCodesMatchPROJsDatabase()
{
    for (Datum datum : allDatums) {
        for (const Zone &zone : zones) {
            const int code = zoneEpsg(datum, zone);
            PJ *crs = proj_create(context, ("EPSG:" + std::to_string(code)).c_str());
            QVERIFY2(crs, qPrintable(where(datum, zone)));
            PJ *geographic = proj_crs_get_geodetic_crs(context, crs);
            QCOMPARE(QString(proj_get_id_code(geographic, 0)), QString::number(geographicEpsg(datum)));
            PJ *ellipsoid = proj_get_ellipsoid(context, crs);
            double a = 0, b = 0, inverseFlattening = 0;
            int computed = 0;
            proj_ellipsoid_get_parameters(context, ellipsoid, &a, &b, &computed, &inverseFlattening);
            QCOMPARE(a, ellipsoidOf(datum).a);
            QCOMPARE(inverseFlattening, ellipsoidOf(datum).inverseFlattening);
            PJ *conversion = proj_crs_get_coordoperation(context, crs);
            QCOMPARE(parameter(context, conversion, "Longitude of natural origin"), centralMeridian(zone));
            QCOMPARE(parameter(context, conversion, "False easting"), zone.number * 1000000.0 + 500000.0);
            QCOMPARE(parameter(context, conversion, "Scale factor at natural origin"), 1.0);
            for (PJ *p : {conversion, ellipsoid, geographic, crs})
                proj_destroy(p);
        }
    }
    QCOMPARE(zoneEpsg(Datum::Beijing1954, Zone{ZoneWidth::Three, 24}), 0);
}

// 120 points a zone, on its edges and within, on all three datums.
void TestGaussKruger::bothWaysAgainstPROJ()
{
    std::mt19937_64 random(42);
    double worstInverse = 0, worstForward = 0, worstRoundTrip = 0;
    for (Datum datum : allDatums) {
        for (const Zone &zone : zones) {
            const QByteArray projected = "EPSG:" + QByteArray::number(zoneEpsg(datum, zone));
            const QByteArray geographic = "EPSG:" + QByteArray::number(geographicEpsg(datum));
            PJ *raw = proj_create_crs_to_crs(context, projected.constData(), geographic.constData(), nullptr);
            PJ *inverse = proj_normalize_for_visualization(context, raw);
            proj_destroy(raw);
            QVERIFY(inverse);
            std::uniform_real_distribution<double> lat(18.0, 54.0);
            std::uniform_real_distribution<double> across(-1.0, 1.0);
            for (int i = 0; i < 120; ++i) {
                const double startLat = lat(random);
                // The edges first, then anywhere across the zone.
                const double share = i == 0 ? 1.0 : i == 1 ? -1.0 : across(random);
                const double startLon = centralMeridian(zone) + share * halfWidth(zone) * 0.999999;
                const GridResult grid = geographicToGrid(datum, startLon, startLat, ZoneChoice{zone.width, zone.number});
                QCOMPARE(int(grid.error), int(GridError::None));
                QCOMPARE(grid.notes, unsigned(NoNote));

                // Forward: PROJ's inverse of our grid point lands on the start.
                PJ_COORD back = proj_trans(inverse, PJ_FWD, proj_coord(grid.easting, grid.northing, 0, 0));
                const double forwardError = groundDistance(startLon, startLat, back.lp.lam, back.lp.phi);
                // Inverse: ours against PROJ's from the same grid point.
                const GeographicResult geo = gridToGeographic(datum, grid.easting, grid.northing);
                QCOMPARE(int(geo.error), int(GridError::None));
                const double inverseError = std::max(std::fabs(geo.lon - back.lp.lam), std::fabs(geo.lat - back.lp.phi));
                const double roundTrip = std::max(std::fabs(geo.lon - startLon), std::fabs(geo.lat - startLat));
                worstForward = std::max(worstForward, forwardError);
                worstInverse = std::max(worstInverse, inverseError);
                worstRoundTrip = std::max(worstRoundTrip, roundTrip);
                if (!(forwardError <= 1e-4 && inverseError <= 1e-9 && roundTrip <= 1e-9))
                    QFAIL(qPrintable(where(datum, zone) + QStringLiteral(" at %1 %2").arg(startLon).arg(startLat)));
            }
            proj_destroy(inverse);
        }
    }
    qInfo("largest differences: inverse %.2g degrees, forward %.3g mm, round trip %.2g degrees", worstInverse,
          worstForward * 1000, worstRoundTrip);
}

// The classic series against the exact projection on the same ellipsoid, on the points
// of the PROJ table: every zone, both widths, the edges.
void TestGaussKruger::classicSeriesBeside()
{
    std::mt19937_64 random(7);
    std::uniform_int_distribution<std::int64_t> northing(2000000, 5900000);
    double worst = 0;
    for (const Zone &zone : zones) {
        for (int i = 0; i < 200; ++i) {
            const std::int64_t y = northing(random);
            const double edge = krasovskyA * halfWidth(zone) * M_PI / 180 * std::cos(double(y) / 6367558.5);
            std::uniform_int_distribution<std::int64_t> offset(-std::int64_t(edge), std::int64_t(edge));
            const std::int64_t dx = i == 0 ? std::int64_t(edge) : i == 1 ? -std::int64_t(edge) : offset(random);
            const std::int64_t x = zone.number * 1000000 + 500000 + dx;
            const GeoPoint classic = GetLatLon2(y, x, zone.width == ZoneWidth::Six);
            const GeographicResult exact = gridToGeographic(Datum::Beijing1954, double(x), double(y));
            worst = std::max(worst, groundDistance(exact.lon, exact.lat, classic.lon, classic.lat));
        }
    }
    qInfo("GetLatLon2 against the exact projection on Beijing 1954: at most %.3f mm", worst * 1000);
    QVERIFY(worst <= 0.0005);
}

void TestGaussKruger::zonesOfLongitudes_data()
{
    QTest::addColumn<double>("lon");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("zone");
    QTest::newRow("3: central meridian") << 120.0 << 3 << 40;
    QTest::newRow("3: east boundary goes east") << 121.5 << 3 << 41;
    QTest::newRow("3: west boundary is the zone's") << 118.5 << 3 << 40;
    QTest::newRow("3: just west of it") << 118.4999999 << 3 << 39;
    QTest::newRow("6: boundary goes east") << 120.0 << 6 << 21;
    QTest::newRow("6: within") << 119.9999999 << 6 << 20;
    QTest::newRow("6: central meridian") << 117.0 << 6 << 20;
}

void TestGaussKruger::zonesOfLongitudes()
{
    QFETCH(double, lon);
    QFETCH(int, width);
    QFETCH(int, zone);
    QCOMPARE(zoneOfLongitude(lon, ZoneWidth(width)).number, zone);
}

void TestGaussKruger::notesAndErrors()
{
    const Datum bj = Datum::Beijing1954;
    // A point outside its zone is computed, with a note; PROJ would say nothing.
    const GeographicResult far = gridToGeographic(bj, 40700000, 3677506);
    QCOMPARE(int(far.error), int(GridError::None));
    QCOMPARE(far.notes, unsigned(OutsideZone));
    QVERIFY(far.lon > 121.5);
    // Easting and northing swapped.
    QCOMPARE(gridToGeographic(bj, 3677506, 40539189).notes, unsigned(AxesSwapped));
    QCOMPARE(int(gridToGeographic(bj, 3677506, 40539189).error), int(GridError::ZoneOutside));
    QCOMPARE(geographicToGrid(bj, 33.2, 120.4, {}).notes & AxesSwapped, unsigned(AxesSwapped));
    // A fixed zone keeps the point in it, with a note when it lies outside.
    const GridResult fixed = geographicToGrid(bj, 121.8, 33.2, ZoneChoice{ZoneWidth::Three, 40});
    QCOMPARE(fixed.zone.number, 40);
    QCOMPARE(fixed.notes, unsigned(OutsideZone));
    // Unzoned eastings need a zone.
    QCOMPARE(int(gridToGeographic(bj, 539189, 3677506).error), int(GridError::NoZone));
    const GeographicResult unzoned = gridToGeographic(bj, 539189, 3677506, 40);
    const GeographicResult zoned = gridToGeographic(bj, 40539189, 3677506);
    QCOMPARE(unzoned.lon, zoned.lon);
    QCOMPARE(unzoned.lat, zoned.lat);
    QCOMPARE(int(gridToGeographic(bj, 24539189, 3677506).error), int(GridError::ZoneOutside));
    QCOMPARE(int(gridToGeographic(bj, 40539189, 10002138).error), int(GridError::BeyondQuadrant));
    QCOMPARE(int(gridToGeographic(bj, std::nan(""), 1).error), int(GridError::NotFinite));
    QCOMPARE(int(geographicToGrid(bj, 120, 90.5, {}).error), int(GridError::LatitudeRange));
    QCOMPARE(int(geographicToGrid(bj, 180.5, 30, {}).error), int(GridError::LongitudeRange));
    QCOMPARE(int(geographicToGrid(bj, HUGE_VAL, 30, {}).error), int(GridError::NotFinite));
    QCOMPARE(int(geographicToGrid(bj, 10, 30, {}).error), int(GridError::ZoneOutside));
    QCOMPARE(int(geographicToGrid(bj, 120, 30, ZoneChoice{ZoneWidth::Three, 24}).error), int(GridError::ZoneOutside));
}

// The same grid coordinates read in each datum: tens of metres apart, as measured with
// PROJ (40539189 3677506: latitude 33.2219342 on Krasovsky, 33.2225226 on CGCS2000).
void TestGaussKruger::samplePoints()
{
    const GeographicResult bj = gridToGeographic(Datum::Beijing1954, 40539189, 3677506);
    const GeographicResult cgcs = gridToGeographic(Datum::Cgcs2000, 40539189, 3677506);
    const GeographicResult xian = gridToGeographic(Datum::Xian1980, 40539189, 3677506);
    QVERIFY(std::fabs(bj.lat - 33.2219342) < 5e-8);
    QVERIFY(std::fabs(cgcs.lat - 33.2225226) < 5e-8);
    const double apart = groundDistance(bj.lon, bj.lat, cgcs.lon, cgcs.lat);
    QVERIFY2(apart > 60 && apart < 70, qPrintable(QString::number(apart)));
    const double xianApart = groundDistance(bj.lon, bj.lat, xian.lon, xian.lat);
    QVERIFY2(xianApart > 50 && xianApart < 65, qPrintable(QString::number(xianApart)));
}

void TestGaussKruger::dms_data()
{
    QTest::addColumn<double>("degrees");
    QTest::addColumn<QString>("text");
    QTest::newRow("sample longitude") << 120.42039060875399 << "120°25′13.4062″";
    QTest::newRow("whole degrees") << 120.0 << "120°00′00.0000″";
    QTest::newRow("seconds carry into minutes and degrees") << 120.99999999999 << "121°00′00.0000″";
    QTest::newRow("seconds carry into minutes") << 33.0166666666 << "33°01′00.0000″";
    QTest::newRow("negative") << -0.5 << "-0°30′00.0000″";
}

void TestGaussKruger::dms()
{
    QFETCH(double, degrees);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(formatDms(degrees)), text);
}

void TestGaussKruger::readsAngles_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("error");
    QTest::addColumn<double>("lon");
    QTest::addColumn<double>("lat");
    const int ok = int(AngleError::None);
    QTest::newRow("decimal degrees") << "120.5" << "33.25" << ok << 120.5 << 33.25;
    QTest::newRow("degree signs") << "120°30′36″" << "33°15′" << ok << 120.51 << 33.25;
    QTest::newRow("d ' \"") << "120d30'36\"" << "33d15'" << ok << 120.51 << 33.25;
    QTest::newRow("colons") << "120:30:36" << "33:15" << ok << 120.51 << 33.25;
    QTest::newRow("hemispheres, latitude first") << "33.25N" << "120.5E" << ok << 120.5 << 33.25;
    QTest::newRow("west and south") << "W120.5" << "S33.25" << ok << -120.5 << -33.25;
    QTest::newRow("minutes of 60") << "120°60′" << "33" << int(AngleError::MinutesRange) << 0.0 << 0.0;
    QTest::newRow("seconds of 60") << "120°59′60″" << "33" << int(AngleError::MinutesRange) << 0.0 << 0.0;
    QTest::newRow("NaN") << "nan" << "33" << int(AngleError::NotFinite) << 0.0 << 0.0;
    QTest::newRow("infinite") << "120" << "inf" << int(AngleError::NotFinite) << 0.0 << 0.0;
    QTest::newRow("1e400") << "1e400" << "33" << int(AngleError::NotAngle) << 0.0 << 0.0;
    QTest::newRow("latitude beyond 90") << "120" << "90.5" << int(AngleError::LatitudeRange) << 0.0 << 0.0;
    QTest::newRow("two longitudes") << "120E" << "33E" << int(AngleError::Hemisphere) << 0.0 << 0.0;
    QTest::newRow("letters") << "abc" << "33" << int(AngleError::NotAngle) << 0.0 << 0.0;
}

void TestGaussKruger::readsAngles()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(int, error);
    QFETCH(double, lon);
    QFETCH(double, lat);
    const LonLat read = parseLonLat(first.toStdString(), second.toStdString());
    QCOMPARE(int(read.error), error);
    if (read.error == AngleError::None) {
        QVERIFY(std::fabs(read.lon - lon) < 1e-12);
        QVERIFY(std::fabs(read.lat - lat) < 1e-12);
    }
}

QTEST_APPLESS_MAIN(TestGaussKruger)
#include "tst_gausskruger.moc"
