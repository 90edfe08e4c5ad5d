// The county outlines and the search for the county a point lies in, held against a
// brute-force check over every outline.

#include "outlines/outlines.h"
#include "places.h"

#include <GeographicLib/Geodesic.hpp>

#include <boost/geometry.hpp>

#include <QtTest>

#include <random>

namespace bg = boost::geometry;

namespace {

using LocalPoint = bg::model::d2::point_xy<double>;

// The plane of a point, as CountyFinder measures distances in it.
struct Plane {
    double lon0, lat0, north, east;
    explicit Plane(double lon, double lat) : lon0(lon), lat0(lat)
    {
        const double phi = lat * M_PI / 180, e2 = 0.00669437999014, a = 6378137.0;
        const double w = std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi));
        north = a * (1 - e2) / (w * w * w) * M_PI / 180;
        east = a / w * std::cos(phi) * M_PI / 180;
    }
    template<typename P1, typename P2>
    bool apply(const P1 &p, P2 &q) const
    {
        bg::set<0>(q, (bg::get<0>(p) - lon0) * east);
        bg::set<1>(q, (bg::get<1>(p) - lat0) * north);
        return true;
    }
};

// Every county whose outline holds the point, by looking at all of them.
std::vector<const outlines::Region *> containingByBruteForce(const std::vector<outlines::Region> &counties, double lon,
                                                             double lat)
{
    std::vector<const outlines::Region *> found;
    const outlines::Point p(lon, lat);
    for (const outlines::Region &county : counties) {
        if (bg::covered_by(p, county.bounds) && bg::covered_by(p, county.shape))
            found.push_back(&county);
    }
    return found;
}

// The county whose outline lies nearest within maxMetres, by looking at all of them.
const outlines::Region *nearestByBruteForce(const std::vector<outlines::Region> &counties, double lon, double lat,
                                            double maxMetres, double *metres)
{
    const Plane plane(lon, lat);
    const LocalPoint origin(0, 0);
    const outlines::Region *best = nullptr;
    *metres = maxMetres;
    for (const outlines::Region &county : counties) {
        // A county no nearer than its box: only the boxes near enough are looked into.
        bg::model::box<LocalPoint> box;
        bg::transform(county.bounds, box, plane);
        if (bg::distance(origin, box) > *metres)
            continue;
        bg::model::multi_polygon<bg::model::polygon<LocalPoint>> local;
        bg::transform(county.shape, local, plane);
        const double d = bg::distance(origin, local);
        if (d <= *metres) {
            *metres = d;
            best = &county;
        }
    }
    return best;
}

}  // namespace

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
    QCOMPARE(int(shipped.provinces.size()), 33);  // all but Taiwan, which the package draws with no counties
    QVERIFY(shipped.cities.size() > 350);
    QVERIFY(shipped.counties.size() > 2800);
    const outlines::CountyFinder finder(shipped.counties);
    const outlines::Region *county = finder.containing(120.42039060875399, 33.221934158969795);
    QVERIFY(county);
    QCOMPARE(QString::fromStdString(county->admName + county->name), QString("江苏省盐城市大丰区"));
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
    QTest::newRow("no counties") << arc + "P\tA\nO\t0\n" << "no counties";
}

void TestOutlines::malformed()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    const outlines::Outlines read = outlines::parseOutlines(text.toStdString());
    QVERIFY(read.counties.empty());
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
        const std::vector<const outlines::Region *> holding = containingByBruteForce(shipped.counties, x, y);
        const QString where = QStringLiteral("%1 %2").arg(x, 0, 'f', 6).arg(y, 0, 'f', 6);
        if (!holding.empty()) {
            QVERIFY2(match.inside && std::find(holding.begin(), holding.end(), match.county) != holding.end(),
                     qPrintable(where));
            ++inside;
            continue;
        }
        double metres = 0;
        const outlines::Region *nearest = nearestByBruteForce(shipped.counties, x, y, 100000, &metres);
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
    std::mt19937_64 random(300);
    int tried = 0, byCentre = 0;
    for (int attempt = 0; tried < 300 && attempt < 5000; ++attempt) {
        const outlines::Region &county = shipped.counties[random() % shipped.counties.size()];
        const auto &ring = county.shape.front().outer();
        const outlines::Point vertex = ring[random() % ring.size()];
        outlines::Point centre(0, 0);
        bg::centroid(county.shape.front(), centre);
        // Two kilometres from the border toward the middle.
        const double dx = centre.x() - vertex.x(), dy = centre.y() - vertex.y();
        const double km = std::hypot(dx * 111 * std::cos(vertex.y() * M_PI / 180), dy * 111);
        if (km < 6)
            continue;
        const double x = vertex.x() + dx * 2 / km, y = vertex.y() + dy * 2 / km;
        const std::vector<const outlines::Region *> holding = containingByBruteForce(shipped.counties, x, y);
        if (holding.size() != 1 || holding.front() != &county)
            continue;  // the step left the county (a concave border)
        ++tried;
        QCOMPARE(finder.containing(x, y), &county);
        const Nearest answer = answers.find(y, x);
        QCOMPARE(QString::fromStdString(answer.place->admName + answer.place->name),
                 QString::fromStdString(county.admName + county.name));
        double metres = 0;
        GeographicLib::Geodesic::WGS84().Inverse(y, x, county.lat, county.lon, metres);
        QCOMPARE(answer.metres, metres);
        const Nearest old = findNearest(places.places, y, x);
        byCentre += old.place && old.place->admName == county.admName && old.place->name == county.name;
    }
    QCOMPARE(tried, 300);
    qInfo("the nearest centre point names the county for %d of %d", byCentre, tried);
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
    QCOMPARE(match.county, nearestByBruteForce(shipped.counties, x, y, 100000, &metres));
    QVERIFY(metres > 1000 && metres < 20000);
    QCOMPARE(QString::fromStdString(match.county->admName), QString("江苏省盐城市"));
}

QTEST_APPLESS_MAIN(TestOutlines)
#include "tst_outlines.moc"
