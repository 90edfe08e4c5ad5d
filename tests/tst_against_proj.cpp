// Holds the series against PROJ's exact inverse transverse Mercator on the same
// ellipsoid. A wrong constant, sign or power shows up here as metres, not millimetres.

#include "convertor/convertor.h"

#include <QtTest>

#include <proj.h>

#include <cmath>
#include <random>

namespace {

// Ground distance between two nearby points on the Krasovsky ellipsoid, m.
double groundDistance(double lon1, double lat1, double lon2, double lat2)
{
    constexpr double a = 6378245.0;
    constexpr double e2 = 0.006693421623;
    constexpr double rad = M_PI / 180.0;
    const double phi = lat1 * rad;
    const double w = std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi));
    const double meridian = a * (1 - e2) / (w * w * w);
    const double prime = a / w;
    const double north = (lat2 - lat1) * rad * meridian;
    const double east = (lon2 - lon1) * rad * prime * std::cos(phi);
    return std::hypot(north, east);
}

struct Worst {
    double metres = 0;
    QString where;
};

}  // namespace

class TestAgainstProj : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void zones_data();
    void zones();

private:
    PJ_CONTEXT *context = nullptr;
};

void TestAgainstProj::initTestCase()
{
    context = proj_context_create();
    QVERIFY(context);
}

void TestAgainstProj::cleanupTestCase()
{
    proj_context_destroy(context);
}

void TestAgainstProj::zones_data()
{
    QTest::addColumn<bool>("six");
    QTest::addColumn<double>("toleranceMetres");
    QTest::newRow("3-degree zones 25-45") << false << 0.0005;
    QTest::newRow("6-degree zones 13-23") << true << 0.02;
}

void TestAgainstProj::zones()
{
    QFETCH(bool, six);
    QFETCH(double, toleranceMetres);

    const int firstZone = six ? 13 : 25;
    const int lastZone = six ? 23 : 45;
    std::mt19937_64 random(six ? 6 : 3);
    std::uniform_int_distribution<std::int64_t> northing(2000000, 5900000);
    Worst worst;

    for (int zone = firstZone; zone <= lastZone; ++zone) {
        const double centralMeridian = six ? 6.0 * zone - 3.0 : 3.0 * zone;
        const QByteArray definition =
            QStringLiteral("+proj=tmerc +ellps=krass +k=1 +x_0=%1 +lon_0=%2")
                .arg(zone * 1000000 + 500000)
                .arg(centralMeridian)
                .toLatin1();
        PJ *projection = proj_create(context, definition.constData());
        QVERIFY2(projection, definition.constData());
        const double halfWidth = (six ? 3.0 : 1.5) * M_PI / 180.0;

        for (int i = 0; i < 400; ++i) {
            const std::int64_t y = northing(random);
            // Half the zone's width at the point's latitude, as an easting offset.
            const double approxLat = double(y) / 6367558.496858024;
            const std::int64_t maxOffset = std::int64_t(6378245.0 * halfWidth * std::cos(approxLat));
            std::uniform_int_distribution<std::int64_t> offset(-maxOffset, maxOffset);
            // The first two points of each zone sit on its edges, where the series is worst.
            const std::int64_t dx = i == 0 ? maxOffset : i == 1 ? -maxOffset : offset(random);
            const std::int64_t x = zone * 1000000 + 500000 + dx;

            const GeoPoint g = GetLatLon2(y, x, six);
            const PJ_COORD exact = proj_trans(projection, PJ_INV, proj_coord(double(x), double(y), 0, 0));
            // A bare +proj operation answers the inverse in radians.
            const double metres = groundDistance(proj_todeg(exact.lp.lam), proj_todeg(exact.lp.phi), g.lon, g.lat);
            QVERIFY2(std::isfinite(metres), qPrintable(QStringLiteral("x %1 y %2").arg(x).arg(y)));
            if (metres > worst.metres)
                worst = {metres, QStringLiteral("x %1 y %2").arg(x).arg(y)};
        }
        proj_destroy(projection);
    }
    qInfo("largest difference %.3f mm at %s", worst.metres * 1000, qPrintable(worst.where));
    QVERIFY2(worst.metres <= toleranceMetres, qPrintable(worst.where));
}

QTEST_APPLESS_MAIN(TestAgainstProj)
#include "tst_against_proj.moc"
