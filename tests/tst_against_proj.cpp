// Holds the series against PROJ's exact inverse transverse Mercator on the same
// ellipsoid, point by point from tests/data/against-proj.gie, each with its tolerance:
// a wrong constant, sign or power shows up as metres, not fractions of a millimetre.

#include "convertor/convertor.h"

#include <QtTest>

#include <proj.h>

#include <cmath>

namespace {

// Ground distance between two nearby points on the Krasovsky ellipsoid, m.
double groundDistance(double lon1, double lat1, double lon2, double lat2)
{
    // The two points are taken as so close that the radii at the first one's latitude serve for
    // both: the meridian radius turns degrees north into metres, the prime vertical radius times
    // cos(phi) degrees east.
    constexpr double rad = M_PI / 180.0;
    const double phi = lat1 * rad;
    const double w = std::sqrt(1 - krasovskyE2 * std::sin(phi) * std::sin(phi));
    const double meridian = krasovskyA * (1 - krasovskyE2) / (w * w * w);
    const double prime = krasovskyA / w;
    const double north = (lat2 - lat1) * rad * meridian;
    const double east = (lon2 - lon1) * rad * prime * std::cos(phi);
    return std::hypot(north, east);
}

struct Point {
    int width;
    int zone;
    qint64 x;
    qint64 y;
    double lon;
    double lat;
    double tolerance;  // m
};

// Stops at the first line it refuses, with error set and the points read so far returned, so the
// caller has to look at error before it uses the table.
QVector<Point> readTable(QString *error)
{
    QVector<Point> points;
    QFile file(QStringLiteral(TEST_DATA_DIR "/against-proj.gie"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = file.errorString();
        return points;
    }
    int number = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Comments and blank lines count too, so the number in the error is the line's number in
        // the file.
        ++number;
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QStringList f = line.split(' ', Qt::SkipEmptyParts);
        const QString tolerance = f.value(6);
        // A missing seventh field reads as an empty string, so it gives -1 and is refused below;
        // "0.5mm" gives 0.5, stored as 0.0005 m.
        const double millimetres = tolerance.endsWith("mm") ? tolerance.chopped(2).toDouble() : -1;
        if (f.size() != 7 || millimetres <= 0) {
            *error = QStringLiteral("line %1 malformed").arg(number);
            return points;
        }
        points.append(Point{f[0].toInt(), f[1].toInt(), f[2].toLongLong(), f[3].toLongLong(), f[4].toDouble(),
                            f[5].toDouble(), millimetres / 1000});
    }
    return points;
}

}  // namespace

class TestAgainstProj : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void tableIsPROJs();
    void zones_data();
    void zones();

private:
    PJ_CONTEXT *context = nullptr;
    QVector<Point> table;
};

void TestAgainstProj::initTestCase()
{
    QString error;
    table = readTable(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // 32 zones of 40 points: the 21 three-degree zones 25 to 45 and the 11 six-degree zones 13 to
    // 23.
    QCOMPARE(table.size(), 32 * 40);
    context = proj_context_create();
    QVERIFY(context);
}

void TestAgainstProj::cleanupTestCase()
{
    proj_context_destroy(context);
}

// The expectations are PROJ's own: the PROJ linked here gives them again.
void TestAgainstProj::tableIsPROJs()
{
    for (const Point &p : table) {
        // Six-degree zone 20 has its meridian at 6 * 20 - 3 = 117 degrees, three-degree zone 40 at
        // 3 * 40 = 120.
        const double meridian = p.width == 6 ? 6.0 * p.zone - 3.0 : 3.0 * p.zone;
        // The table's x starts with the zone number, so the false easting carries it as well:
        // 40500000 for zone 40.
        const QByteArray definition = QStringLiteral("+proj=tmerc +ellps=krass +k=1 +x_0=%1 +lon_0=%2")
                                          .arg(p.zone * 1000000 + 500000)
                                          .arg(meridian)
                                          .toLatin1();
        PJ *projection = proj_create(context, definition.constData());
        QVERIFY2(projection, definition.constData());
        const PJ_COORD exact = proj_trans(projection, PJ_INV, proj_coord(double(p.x), double(p.y), 0, 0));
        // Released before the checks, because a failing QVERIFY returns from the function at once.
        proj_destroy(projection);
        // A bare +proj operation answers the inverse in radians; the table has 12 decimals.
        QVERIFY(std::fabs(proj_todeg(exact.lp.lam) - p.lon) < 1e-11);
        // 1e-11 degree of latitude is about a thousandth of a millimetre on the ground.
        QVERIFY(std::fabs(proj_todeg(exact.lp.phi) - p.lat) < 1e-11);
    }
}

void TestAgainstProj::zones_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("3-degree zones 25-45") << 3;
    QTest::newRow("6-degree zones 13-23") << 6;
}

void TestAgainstProj::zones()
{
    QFETCH(int, width);
    double worst = 0;
    QString where;
    int points = 0;
    for (const Point &p : table) {
        if (p.width != width)
            continue;
        ++points;
        // The northing goes first and the easting, zone number included, second.
        const GeoPoint g = GetLatLon2(p.y, p.x, width == 6);
        const double metres = groundDistance(p.lon, p.lat, g.lon, g.lat);
        const QString here = QStringLiteral("x %1 y %2").arg(p.x).arg(p.y);
        QVERIFY2(metres <= p.tolerance, qPrintable(here + QStringLiteral(": %1 mm").arg(metres * 1000)));
        if (metres > worst) {
            worst = metres;
            where = here;
        }
    }
    qInfo("%d points, largest difference %.3f mm at %s", points, worst * 1000, qPrintable(where));
    // Keeps a row from passing on an empty loop, should the width match no point; the smaller set,
    // six-degree, has 11 * 40 = 440.
    QVERIFY(points > 400);
}

QTEST_APPLESS_MAIN(TestAgainstProj)
#include "tst_against_proj.moc"
