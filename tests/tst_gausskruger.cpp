// The datum engine against PROJ: every zone of both widths on all three datums, with
// the zone's EPSG code from PROJ's own database, and local grids against +proj=tmerc
// with the same parameters, both directions and the round trip; the classic series of
// GetLatLon2 beside it; the zone rules, notes, edges and angles.

#include "common/numbertext.h"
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
    void localGridsAgainstPROJ();
    void projectionHeightAndDeformation();
    void convertsBetweenSystems();
    void forwardEdges_data();
    void forwardEdges();
    void classicSeriesBeside();
    void zonesOfLongitudes_data();
    void zonesOfLongitudes();
    void notesAndErrors();
    void localGridBounds_data();
    void localGridBounds();
    void samplePoints();
    void dms_data();
    void dms();
    void readsAngles_data();
    void readsAngles();
    void calculatorAngles_data();
    void calculatorAngles();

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
                const PointResult grid = geographicToGrid(datum, nationalGrid({zone.width, zone.number}), startLon, startLat);
                QCOMPARE(int(grid.error), int(PointError::None));
                QCOMPARE(grid.notes, unsigned(NoNote));

                // Forward: PROJ's inverse of our grid point lands on the start.
                PJ_COORD back = proj_trans(inverse, PJ_FWD, proj_coord(grid.easting, grid.northing, 0, 0));
                const double forwardError = groundDistance(startLon, startLat, back.lp.lam, back.lp.phi);
                // Inverse: ours against PROJ's from the same grid point.
                const PointResult geo = gridToGeographic(datum, nationalGrid(), grid.easting, grid.northing);
                QCOMPARE(int(geo.error), int(PointError::None));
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

// Local grids, every datum, central meridians on and off the national ones, scales from
// 0.9996 to a projection height of 2000 m, false origins of both signs: forward within
// 1 mm and inverse within 2e-9 degrees of +proj=tmerc with the same parameters, and
// the point scale within 1e-9 of PROJ's (which PROJ takes by numerical derivatives). The points are drawn with one seed, but 400
// per grid across 3 degrees each side of the meridian and latitudes 18 to 54 are what
// the claim is about; a larger sample changed no worst figure in its third digit.
void TestGaussKruger::localGridsAgainstPROJ()
{
    struct Case {
        LocalGrid grid;
        const char *what;
    };
    const Case cases[] = {
        {{120.5, 1.0, 500000, 0}, "120.5, k 1"},
        {{114.0 + 20.0 / 60, 1.0000071, 40000, -3000000}, "114°20', k 1.0000071, small false easting"},
        {{87.6, 0.9996, 0, 5000}, "87.6, k 0.9996"},
        {{104.06, 1.0003139, 500000, 0}, "104.06, about 2000 m up"},
    };
    std::mt19937_64 random(11);
    double worstForward = 0, worstInverse = 0, worstScale = 0;
    for (Datum datum : allDatums) {
        const Ellipsoid e = ellipsoidOf(datum);
        for (const Case &c : cases) {
            const std::string definition = "+proj=tmerc +lat_0=0 +lon_0=" + std::to_string(c.grid.centralMeridian)
                                           + " +k=" + QByteArray::number(c.grid.scale, 'g', 17).toStdString()
                                           + " +x_0=" + std::to_string(c.grid.falseEasting)
                                           + " +y_0=" + std::to_string(c.grid.falseNorthing) + " +a="
                                           + QByteArray::number(e.a, 'g', 17).toStdString()
                                           + " +rf=" + QByteArray::number(e.inverseFlattening, 'g', 17).toStdString();
            // to_string writes six decimals, which holds every meridian above exactly but
            // for 114°20'; the engine is given what PROJ is given.
            LocalGrid grid = c.grid;
            grid.centralMeridian = std::stod(std::to_string(c.grid.centralMeridian));
            PJ *tmerc = proj_create(context, definition.c_str());
            QVERIFY2(tmerc, definition.c_str());
            std::uniform_real_distribution<double> lat(18.0, 54.0);
            std::uniform_real_distribution<double> across(-3.0, 3.0);
            for (int i = 0; i < 400; ++i) {
                const double startLat = lat(random);
                const double startLon = grid.centralMeridian + across(random);
                const PointResult ours = geographicToGrid(datum, localGrid(grid), startLon, startLat);
                QCOMPARE(int(ours.error), int(PointError::None));
                const PJ_COORD projected = proj_trans(tmerc, PJ_FWD, proj_coord(proj_torad(startLon), proj_torad(startLat), 0, 0));
                const double forward = std::hypot(ours.easting - projected.xy.x, ours.northing - projected.xy.y);
                const PJ_COORD back = proj_trans(tmerc, PJ_INV, proj_coord(ours.easting, ours.northing, 0, 0));
                const PointResult inverse = gridToGeographic(datum, localGrid(grid), ours.easting, ours.northing);
                QCOMPARE(int(inverse.error), int(PointError::None));
                const double inverseError = std::max(std::fabs(inverse.lon - proj_todeg(back.lp.lam)),
                                                     std::fabs(inverse.lat - proj_todeg(back.lp.phi)));
                const PJ_FACTORS factors = proj_factors(tmerc, proj_coord(proj_torad(startLon), proj_torad(startLat), 0, 0));
                const double scaleError = std::fabs(ours.pointScale - factors.meridional_scale);
                worstForward = std::max(worstForward, forward);
                worstInverse = std::max(worstInverse, inverseError);
                worstScale = std::max(worstScale, scaleError);
                if (!(forward <= 1e-3 && inverseError <= 2e-9 && scaleError <= 1e-9))
                    QFAIL(qPrintable(QStringLiteral("%1 on %2 at %3 %4: forward %5 m, inverse %6°, scale %7")
                                         .arg(c.what, datumKey(datum)).arg(startLon, 0, 'f', 9).arg(startLat, 0, 'f', 9)
                                         .arg(forward).arg(inverseError).arg(scaleError)));
            }
            proj_destroy(tmerc);
        }
    }
    qInfo("local grids against +proj=tmerc: forward %.3g mm, inverse %.2g degrees, point scale %.2g", worstForward * 1000,
          worstInverse, worstScale);
}

// The figures a city survey checks its grid by: lengths shrink by h/R when brought
// down from height h, and grow by y^2/2R^2 away from the central meridian.
void TestGaussKruger::projectionHeightAndDeformation()
{
    const Datum datum = Datum::Cgcs2000;
    const LocalGrid grid{120.0};
    const PointResult onMeridian = geographicToGrid(datum, localGrid(grid), 120.0, 31.0);
    QVERIFY2(std::fabs(lengthDeformation(datum, onMeridian, 45) - -7.06) < 0.01,
             qPrintable(QString::number(lengthDeformation(datum, onMeridian, 45))));
    const PointResult east = gridToGeographic(datum, localGrid(grid), 516000, onMeridian.northing);
    QVERIFY2(std::fabs(lengthDeformation(datum, east, 0) - 3.15) < 0.01,
             qPrintable(QString::number(lengthDeformation(datum, east, 0))));

    // The projection surface at the site's height cancels the height's shrinking there.
    const double k0 = scaleForProjectionHeight(datum, 45, 31.0);
    QVERIFY(std::fabs(k0 - (1 + 45 / gaussianRadius(datum, 31.0))) < 1e-15);
    const PointResult raised = geographicToGrid(datum, localGrid({120.0, k0}), 120.0, 31.0);
    QVERIFY(std::fabs(lengthDeformation(datum, raised, 45)) < 1e-3);
    // sqrt(MN) from its parts at 31 degrees on CGCS2000.
    const double f = 1 / 298.257222101, e2 = f * (2 - f), s = std::sin(31.0 * M_PI / 180);
    const double w = std::sqrt(1 - e2 * s * s);
    const double m = 6378137 * (1 - e2) / (w * w * w), n = 6378137 / w;
    QVERIFY(std::fabs(gaussianRadius(datum, 31.0) - std::sqrt(m * n)) < 1e-6);
}

void TestGaussKruger::convertsBetweenSystems()
{
    const Datum datum = Datum::Xian1980;
    const CoordinateSystem zone40{datum, false, nationalGrid()};
    const CoordinateSystem zone41{datum, false, nationalGrid({ZoneWidth::Three, 41})};
    const CoordinateSystem geographic{datum, true, {}};
    const CoordinateSystem local{datum, false, localGrid({121.25, 1.00001, 50000, 0})};

    // A point taken into the next zone, through longitude and latitude.
    const PointResult moved = convertPoint(zone40, zone41, 40639189.25, 3677506.5);
    QCOMPARE(int(moved.error), int(PointError::None));
    QCOMPARE(moved.zone.number, 41);
    QCOMPARE(moved.notes, unsigned(OutsideZone));  // 120.9 degrees lies in zone 40
    const PointResult back = convertPoint(zone41, zone40, moved.easting, moved.northing);
    QVERIFY(std::fabs(back.easting - 40639189.25) < 1e-6 && std::fabs(back.northing - 3677506.5) < 1e-6);
    // Both ends are carried: the geographic end of a grid-to-grid conversion is the point's.
    const PointResult geo = convertPoint(zone40, geographic, 40639189.25, 3677506.5);
    QVERIFY(std::fabs(moved.lon - geo.lon) < 1e-12 && std::fabs(moved.lat - geo.lat) < 1e-12);
    QCOMPARE(geo.easting, 40639189.25);

    // National to local and back.
    const PointResult onLocal = convertPoint(zone40, local, 40639189.25, 3677506.5);
    QCOMPARE(int(onLocal.error), int(PointError::None));
    QCOMPARE(onLocal.zone.number, 0);
    const PointResult again = convertPoint(local, zone40, onLocal.easting, onLocal.northing);
    QVERIFY(std::fabs(again.easting - 40639189.25) < 1e-6 && std::fabs(again.northing - 3677506.5) < 1e-6);

    // Another datum needs a transformation: no silent zero shift.
    const CoordinateSystem cgcs{Datum::Cgcs2000, false, nationalGrid()};
    QCOMPARE(int(convertPoint(zone40, cgcs, 40639189.25, 3677506.5).error), int(PointError::DatumsDiffer));
    QCOMPARE(int(convertPoint(geographic, geographic, 120, 91).error), int(PointError::LatitudeRange));
}

// Points a zone cannot hold: PROJ gives numbers for them all.
void TestGaussKruger::forwardEdges_data()
{
    QTest::addColumn<double>("lon");
    QTest::addColumn<double>("lat");
    QTest::addColumn<int>("zone");
    QTest::addColumn<int>("error");
    const int ok = int(PointError::None);
    QTest::newRow("a quarter round the world") << -150.0 << 0.0 << 40 << int(PointError::BeyondZoneEasting);
    QTest::newRow("120 degrees away, on the equator") << 0.0 << 0.0 << 40 << int(PointError::BeyondZoneEasting);
    QTest::newRow("the other side of the world") << -120.42 << 33.22 << 40 << int(PointError::BeyondZoneEasting);
    QTest::newRow("500 km east would read as zone 41") << 126.6 << 33.0 << 40 << int(PointError::BeyondZoneEasting);
    QTest::newRow("466 km east still fits") << 125.0 << 33.0 << 40 << ok;
    QTest::newRow("the pole") << 120.0 << 90.0 << 40 << ok;
}

void TestGaussKruger::forwardEdges()
{
    QFETCH(double, lon);
    QFETCH(double, lat);
    QFETCH(int, zone);
    QFETCH(int, error);
    for (Datum datum : allDatums) {
        const PointResult grid = geographicToGrid(datum, nationalGrid({ZoneWidth::Three, zone}), lon, lat);
        QCOMPARE(int(grid.error), error);
        if (grid.error == PointError::None) {
            QCOMPARE(Zone{}.number, 0);
            QCOMPARE(int(std::floor(grid.easting / 1e6)), zone);
            QVERIFY(std::fabs(grid.northing) <= 10002137.0 + 1000);
        }
    }
}

// The classic series against the exact projection on the same ellipsoid, on random
// points of every zone of both widths, the zone edges first.
void TestGaussKruger::classicSeriesBeside()
{
    // Both engines through the one conversion: the classic one bit for bit the first
    // pages' series, and only where it applies.
    GridSystem classicGrid = nationalGrid();
    classicGrid.method = GridMethod::ClassicSeries;
    const PointResult viaCore = gridToGeographic(Datum::Beijing1954, classicGrid, 40539189, 3677506);
    const GeoPoint series = GetLatLon2(3677506, 40539189, false);
    QCOMPARE(int(viaCore.error), int(PointError::None));
    QVERIFY(viaCore.lon == series.lon && viaCore.lat == series.lat);
    QCOMPARE(viaCore.zone.number, 40);
    QCOMPARE(int(gridToGeographic(Datum::Cgcs2000, classicGrid, 40539189, 3677506).error),
             int(PointError::ClassicNeedsWholeMetres));
    QCOMPARE(int(gridToGeographic(Datum::Beijing1954, classicGrid, 40539189.5, 3677506).error),
             int(PointError::ClassicNeedsWholeMetres));
    QCOMPARE(int(gridToGeographic(Datum::Beijing1954, classicGrid, 40500000, 99999999).error),
             int(PointError::BeyondQuadrant));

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
            const PointResult exact = gridToGeographic(Datum::Beijing1954, nationalGrid(), double(x), double(y));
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
    const GridSystem national = nationalGrid();
    // A point outside its zone is computed, with a note; PROJ would say nothing.
    const PointResult far = gridToGeographic(bj, national, 40700000, 3677506);
    QCOMPARE(int(far.error), int(PointError::None));
    QCOMPARE(far.notes, unsigned(OutsideZone));
    QVERIFY(far.lon > 121.5);
    // Easting and northing swapped.
    QCOMPARE(gridToGeographic(bj, national, 3677506, 40539189).notes, unsigned(AxesSwapped));
    QCOMPARE(int(gridToGeographic(bj, national, 3677506, 40539189).error), int(PointError::ZoneOutside));
    QCOMPARE(geographicToGrid(bj, national, 33.2, 120.4).notes & AxesSwapped, unsigned(AxesSwapped));
    // The swap is told even where the range check refuses the pair.
    const PointResult swappedBeyond = geographicToGrid(bj, national, 33.2, 120.4);
    QCOMPARE(int(swappedBeyond.error), int(PointError::LatitudeRange));
    // A fixed zone keeps the point in it, with a note when it lies outside.
    const PointResult fixed = geographicToGrid(bj, nationalGrid({ZoneWidth::Three, 40}), 121.8, 33.2);
    QCOMPARE(fixed.zone.number, 40);
    QCOMPARE(fixed.notes, unsigned(OutsideZone));
    // Unzoned eastings need a zone.
    QCOMPARE(int(gridToGeographic(bj, national, 539189, 3677506).error), int(PointError::NoZone));
    const PointResult unzoned = gridToGeographic(bj, nationalGrid({ZoneWidth::Three, 40}), 539189, 3677506);
    const PointResult zoned = gridToGeographic(bj, national, 40539189, 3677506);
    QCOMPARE(unzoned.lon, zoned.lon);
    QCOMPARE(unzoned.lat, zoned.lat);
    // A negative easting is no easting of any zone, with or without a zone given.
    QCOMPARE(int(gridToGeographic(bj, nationalGrid({ZoneWidth::Three, 40}), -40500000, 3677506).error),
             int(PointError::NegativeEasting));
    QCOMPARE(int(gridToGeographic(bj, national, -1, 3677506).error), int(PointError::NegativeEasting));
    QCOMPARE(int(gridToGeographic(bj, national, 24539189, 3677506).error), int(PointError::ZoneOutside));
    QCOMPARE(int(gridToGeographic(bj, national, 40539189, 10002138).error), int(PointError::BeyondQuadrant));
    QCOMPARE(int(gridToGeographic(bj, national, std::nan(""), 1).error), int(PointError::NotFinite));
    QCOMPARE(int(geographicToGrid(bj, national, 120, 90.5).error), int(PointError::LatitudeRange));
    QCOMPARE(int(geographicToGrid(bj, national, 180.5, 30).error), int(PointError::LongitudeRange));
    QCOMPARE(int(geographicToGrid(bj, national, HUGE_VAL, 30).error), int(PointError::NotFinite));
    QCOMPARE(int(geographicToGrid(bj, national, 10, 30).error), int(PointError::ZoneOutside));
    QCOMPARE(int(geographicToGrid(bj, nationalGrid({ZoneWidth::Three, 24}), 120, 30).error), int(PointError::ZoneOutside));
    // On a local grid an easting that looks zoned lies thousands of kilometres from the
    // meridian: refused, and noted.
    const PointResult local = gridToGeographic(bj, localGrid({120.5}), 40539189, 3677506);
    QCOMPARE(int(local.error), int(PointError::BeyondLocalGrid));
    QCOMPARE(local.notes, unsigned(LooksZoned));
    QCOMPARE(gridToGeographic(bj, localGrid({120.5}), 539189, 3677506).notes, unsigned(NoNote));
    QCOMPARE(int(gridToGeographic(bj, localGrid({120.5}), 500000, 1e7 + 3000).error), int(PointError::BeyondQuadrant));
}

// The same grid coordinates read in each datum: tens of metres apart, as measured with
// PROJ (40539189 3677506: latitude 33.2219342 on Krasovsky, 33.2225226 on CGCS2000).
// A local grid reaches as far from its meridian as a national zone, 500 km on the
// projection, both ways; beyond, the inverse gave 30° 0° and the forward eastings of
// -1.7e9 m without a word.
void TestGaussKruger::localGridBounds_data()
{
    QTest::addColumn<bool>("forward");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("second");
    QTest::addColumn<int>("error");
    const int ok = int(PointError::None), beyond = int(PointError::BeyondLocalGrid);
    // The grid: meridian 120°, k0 1.0003139, false easting 50000.
    QTest::newRow("inverse, 499 km east") << false << 50000 + 499000 * 1.0003139 << 3500000.0 << ok;
    QTest::newRow("inverse, 501 km east") << false << 50000 + 501000 * 1.0003139 << 3500000.0 << beyond;
    QTest::newRow("inverse, 501 km west") << false << 50000 - 501000 * 1.0003139 << 3500000.0 << beyond;
    QTest::newRow("inverse, a zoned easting") << false << 40539189.0 << 3677506.0 << beyond;
    QTest::newRow("inverse, 99999999") << false << 99999999.0 << 3677506.0 << beyond;
    QTest::newRow("forward, 5° east at 30°N") << true << 125.0 << 30.0 << ok;
    QTest::newRow("forward, 6° west at 30°N") << true << 114.0 << 30.0 << beyond;
    QTest::newRow("forward, 87° east") << true << -153.0 << 10.0 << beyond;
    QTest::newRow("forward, 90° east on the equator") << true << -150.0 << 0.0 << beyond;
}

void TestGaussKruger::localGridBounds()
{
    QFETCH(bool, forward);
    QFETCH(double, first);
    QFETCH(double, second);
    QFETCH(int, error);
    const GridSystem grid = localGrid({120.0, 1.0003139, 50000, 0});
    const PointResult p = forward ? geographicToGrid(Datum::Cgcs2000, grid, first, second)
                                  : gridToGeographic(Datum::Cgcs2000, grid, first, second);
    QCOMPARE(int(p.error), error);
    if (p.error == PointError::None)
        QVERIFY(std::isfinite(p.easting) && std::isfinite(p.lon) && std::isfinite(p.pointScale));
}

void TestGaussKruger::samplePoints()
{
    const PointResult bj = gridToGeographic(Datum::Beijing1954, nationalGrid(), 40539189, 3677506);
    const PointResult cgcs = gridToGeographic(Datum::Cgcs2000, nationalGrid(), 40539189, 3677506);
    const PointResult xian = gridToGeographic(Datum::Xian1980, nationalGrid(), 40539189, 3677506);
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
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::newRow("sample longitude") << 120.42039060875399 << 4 << "120°25′13.4062″";
    QTest::newRow("sample longitude, 5") << 120.42039060875399 << 5 << "120°25′13.40619″";
    QTest::newRow("whole degrees") << 120.0 << 4 << "120°00′00.0000″";
    QTest::newRow("no decimals") << 120.0 << 0 << "120°00′00″";
    QTest::newRow("seconds carry into minutes and degrees") << 120.99999999999 << 4 << "121°00′00.0000″";
    QTest::newRow("seconds carry into minutes") << 33.0166666666 << 4 << "33°01′00.0000″";
    QTest::newRow("negative") << -0.5 << 4 << "-0°30′00.0000″";
    QTest::newRow("negative rounding to zero has no sign") << -1e-12 << 5 << "0°00′00.00000″";
    QTest::newRow("not finite") << double(NAN) << 4 << "nan";
}

void TestGaussKruger::dms()
{
    QFETCH(double, degrees);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(dmsText(degrees, decimals)), text);
    // What is written reads back within half a unit of the last decimal.
    double back = 0;
    if (std::isfinite(degrees) && parseAngle(text.toStdString(), &back) == PointError::None)
        QVERIFY(std::fabs(back - degrees) * 3600 <= 0.5 * std::pow(10.0, -decimals) + 1e-9);
}

void TestGaussKruger::readsAngles_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("error");
    QTest::addColumn<double>("lon");
    QTest::addColumn<double>("lat");
    const int ok = int(PointError::None);
    QTest::newRow("decimal degrees") << "120.5" << "33.25" << ok << 120.5 << 33.25;
    QTest::newRow("degree signs") << "120°30′36″" << "33°15′" << ok << 120.51 << 33.25;
    QTest::newRow("d ' \"") << "120d30'36\"" << "33d15'" << ok << 120.51 << 33.25;
    QTest::newRow("colons") << "120:30:36" << "33:15" << ok << 120.51 << 33.25;
    QTest::newRow("hemispheres, latitude first") << "33.25N" << "120.5E" << ok << 120.5 << 33.25;
    QTest::newRow("west and south") << "W120.5" << "S33.25" << ok << -120.5 << -33.25;
    QTest::newRow("minutes of 60") << "120°60′" << "33" << int(PointError::MinutesRange) << 0.0 << 0.0;
    QTest::newRow("seconds of 60") << "120°59′60″" << "33" << int(PointError::MinutesRange) << 0.0 << 0.0;
    QTest::newRow("NaN") << "nan" << "33" << int(PointError::NotFinite) << 0.0 << 0.0;
    QTest::newRow("infinite") << "120" << "inf" << int(PointError::NotFinite) << 0.0 << 0.0;
    QTest::newRow("1e400") << "1e400" << "33" << int(PointError::NotFinite) << 0.0 << 0.0;
    QTest::newRow("latitude beyond 90") << "120°" << "90.5" << int(PointError::LatitudeRange) << 0.0 << 0.0;
    QTest::newRow("two longitudes") << "120E" << "33E" << int(PointError::Hemispheres) << 0.0 << 0.0;
    QTest::newRow("letters") << "abc" << "33" << int(PointError::NotAngle) << 0.0 << 0.0;
    QTest::newRow("a point alone after the degrees") << "120°." << "33" << int(PointError::NotAngle) << 0.0 << 0.0;
    QTest::newRow("a point alone after the minutes") << "120°30′." << "33" << int(PointError::NotAngle) << 0.0 << 0.0;
    QTest::newRow("two primes for seconds") << "120°30'36''" << "33°15′" << ok << 120.51 << 33.25;
    QTest::newRow("度分秒 typed in Chinese") << "120度30分36秒" << "33度15分" << ok << 120.51 << 33.25;
    QTest::newRow("seven-digit minutes") << "120°0000030′36″" << "33" << ok << 120.51 << 33.0;
    QTest::newRow("minutes of a million") << "120°1234567′" << "33" << int(PointError::MinutesRange) << 0.0 << 0.0;
    QTest::newRow("seconds of 40 characters") << "120°30′36.000000000000000000000000000000000″" << "33" << ok << 120.51
                                              << 33.0;
    // Shapes GeographicLib 2.1 reads past its buffer on (found by fuzzing).
    QTest::newRow("more marks than an angle has") << "120°25′`3.433:13:21" << "33" << int(PointError::NotAngle) << 0.0 << 0.0;
    QTest::newRow("colons after seconds") << "1″2:3:4" << "33" << int(PointError::NotAngle) << 0.0 << 0.0;
    QTest::newRow("reversed double prime") << "120°26‶13.433:13:21" << "33" << int(PointError::NotAngle) << 0.0 << 0.0;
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
    if (read.error == PointError::None) {
        QVERIFY(std::fabs(read.lon - lon) < 1e-12);
        QVERIFY(std::fabs(read.lat - lat) < 1e-12);
    }
}

// DD.MMSS as calculators key it, and three numbers each: read, refused, and written back.
void TestGaussKruger::calculatorAngles_data()
{
    QTest::addColumn<QString>("ddmmss");
    QTest::addColumn<int>("error");
    QTest::addColumn<double>("degrees");
    const int ok = int(PointError::None);
    QTest::newRow("117.1530") << "117.1530" << ok << 117 + 15 / 60.0 + 30 / 3600.0;
    QTest::newRow("digits left out are zeros") << "117.153" << ok << 117 + 15 / 60.0 + 30 / 3600.0;
    QTest::newRow("31.502") << "31.502" << ok << 31 + 50 / 60.0 + 20 / 3600.0;
    QTest::newRow("decimals of the second") << "117.153045" << ok << 117 + 15 / 60.0 + 30.45 / 3600.0;
    QTest::newRow("whole degrees") << "117" << ok << 117.0;
    QTest::newRow("negative") << "-0.3000" << ok << -0.5;
    QTest::newRow("minutes of 60") << "117.6000" << int(PointError::MinutesRange) << 0.0;
    QTest::newRow("seconds of 60") << "117.5960" << int(PointError::MinutesRange) << 0.0;
    QTest::newRow("not a number") << "117.15a" << int(PointError::NotAngle) << 0.0;
    QTest::newRow("degree marks") << "117°15′" << int(PointError::NotAngle) << 0.0;
    QTest::newRow("empty") << "" << int(PointError::NotAngle) << 0.0;
    QTest::newRow("beyond any angle") << "12345678901234567890.1" << int(PointError::NotFinite) << 0.0;
}

void TestGaussKruger::calculatorAngles()
{
    QFETCH(QString, ddmmss);
    QFETCH(int, error);
    QFETCH(double, degrees);
    double read = 0;
    QCOMPARE(int(parseDdMmss(ddmmss.toStdString(), &read)), error);
    if (error != int(PointError::None))
        return;
    QVERIFY2(std::fabs(read - degrees) < 1e-12, qPrintable(QString::number(read, 'g', 17)));
    // Written with four decimals of the second and read back, within half of the last.
    double back = 0;
    QCOMPARE(parseDdMmss(ddmmssText(read, 4), &back), PointError::None);
    QVERIFY(std::fabs(back - read) * 3600 <= 0.5e-4 + 1e-9);
    // The same angle as three numbers.
    const int d = int(std::fabs(read) + 1e-12);
    const double minutes = (std::fabs(read) - d) * 60;
    const int m = int(minutes + 1e-9);
    const std::string s = std::to_string(std::round((minutes - m) * 60 * 1e6) / 1e6);
    double three = 0;
    QCOMPARE(parseSpacedDms((read < 0 ? "-" : "") + std::to_string(d), std::to_string(m), s, &three), PointError::None);
    QVERIFY(std::fabs(three - read) < 1e-9);
    QCOMPARE(QString::fromStdString(ddmmssText(117 + 15 / 60.0 + 30.12 / 3600.0, 2)), QString("117.153012"));
    QCOMPARE(QString::fromStdString(ddmmssText(120.99999999999, 4)), QString("121.00000000"));
    QCOMPARE(parseSpacedDms("117", "60", "0", &three), PointError::MinutesRange);
    QCOMPARE(parseSpacedDms("117", "15.5", "0", &three), PointError::NotAngle);
}

QTEST_APPLESS_MAIN(TestGaussKruger)
#include "tst_gausskruger.moc"
