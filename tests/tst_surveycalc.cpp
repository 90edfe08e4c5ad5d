// The survey calculations against what no one here wrote: parcels carried to the
// ellipsoid by PROJ's inverse projection and measured by GeographicLib's Planimeter, the
// inverse problem against GeodSolve and PROJ's factors, map sheets against the national
// numbering worked by hand and their areas against Planimeter's rhumb-line quadrangles
// (geographiclib-tools, which scripts/setup.sh installs).

#include "calcs/calclines.h"
#include "calcs/surveycalc.h"
#include "convertor/datum.h"
#include "geometry/geodesy.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <proj.h>

#include <cmath>

namespace {

// A tool's output for input, or empty when it is not installed.
QString runTool(const QString &name, const QStringList &arguments, const QByteArray &input)
{
    // The search follows the PATH, so a tool that is not on it yields the empty string, which the
    // callers turn into a skip instead of a failure.
    const QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty())
        return QString();
    QProcess tool;
    tool.start(program, arguments);
    tool.write(input);
    // The tools read points until the end of their input, and Planimeter prints its one result
    // only then, so without this close the wait below would last its full minute.
    tool.closeWriteChannel();
    tool.waitForFinished(60000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// GeographicLib's -e takes the equatorial radius and the flattening, so the inverse flattening is
// turned over here. Seventeen significant digits carry a double through text unchanged, and the
// reference is then solved on the same ellipsoid as our own figures.
QStringList ellipsoidArguments(Datum datum)
{
    const Ellipsoid e = ellipsoidOf(datum);
    return {"-e", QString::number(e.a, 'g', 17), QString::number(1 / e.inverseFlattening, 'g', 17)};
}

// The PROJ definition of a zone's grid: scale 1 on the central meridian, and the zone number
// written in front of the easting. Zone 39 gets x_0 = 39 * 1000000 + 500000 = 39500000. Unlike the
// tools' -e, +rf takes the inverse flattening as it is.
std::string tmercOf(Datum datum, const Zone &zone)
{
    const Ellipsoid e = ellipsoidOf(datum);
    return "+proj=tmerc +lat_0=0 +k=1 +lon_0=" + std::to_string(centralMeridian(zone)) + " +x_0="
           + std::to_string(zone.number * 1000000.0 + 500000.0) + " +a=" + QByteArray::number(e.a, 'g', 17).toStdString()
           + " +rf=" + QByteArray::number(e.inverseFlattening, 'g', 17).toStdString();
}

// Corners become vertices J1, J2 and so on in the order given, x as the easting and y as the
// northing. The ring stays open: a first corner repeated at the end is an error to parcelArea, as
// a row of parcelsRefused_data expects.
Parcel parcelOf(const std::vector<geometry::Point> &corners)
{
    Parcel p;
    p.name = "P";
    for (std::size_t k = 0; k < corners.size(); ++k)
        p.vertices.push_back({"J" + std::to_string(k + 1), corners[k].x, corners[k].y});
    return p;
}

}  // namespace

// Qt Test calls each test slot once for every row of the _data slot that bears its name, and
// initTestCase and cleanupTestCase once around them all. The tests share nothing but the PROJ
// context; each row builds its own projection in it and destroys it again.
class TestSurveyCalc : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { context = proj_context_create(); }
    void cleanupTestCase() { proj_context_destroy(context); }
    void parcelAreas_data();
    void parcelAreas();
    void parcelsRefused_data();
    void parcelsRefused();
    void parcelLines();
    void inverseProblem_data();
    void inverseProblem();
    void mapSheets_data();
    void mapSheets();

private:
    // Lives from initTestCase to cleanupTestCase, so a PJ created in it has to be destroyed before
    // the test slot ends.
    PJ_CONTEXT *context = nullptr;
};

void TestSurveyCalc::parcelAreas_data()
{
    QTest::addColumn<int>("datum");
    // The two ranges do not overlap, so the number alone tells the zone's width: 39 is a 3° zone
    // and 20 a 6° one, both with their central meridian at 117°E.
    QTest::addColumn<int>("zone");  // 3° zones 25-45, 6° zones 13-23
    QTest::addColumn<QVector<double>>("corners");  // easting offset from the central meridian, northing, pairs
    QTest::addColumn<double>("planeArea");
    const int cgcs = int(Datum::Cgcs2000), xian = int(Datum::Xian1980);
    QTest::newRow("1 km square 150 km east, zone 39") << cgcs << 39
                                                      << QVector<double>{150000, 3500000, 151000, 3500000, 151000, 3501000, 150000, 3501000}
                                                      << 1000000.0;
    QTest::newRow("on the central meridian") << cgcs << 39 << QVector<double>{-500, 3500000, 500, 3500000, 500, 3501000, -500, 3501000}
                                             << 1000000.0;
    // The same square as the row above with its corners in the other direction: the area expected
    // is still positive.
    QTest::newRow("clockwise") << cgcs << 39 << QVector<double>{-500, 3500000, -500, 3501000, 500, 3501000, 500, 3500000}
                               << 1000000.0;
    // Two squares below and one above, each 1 km by 1 km, make 3,000,000 m²; the inner corner is
    // (21000, 3301000).
    QTest::newRow("concave, an L") << xian << 38
                                   << QVector<double>{20000, 3300000, 22000, 3300000, 22000, 3301000, 21000, 3301000, 21000, 3302000, 20000, 3302000}
                                   << 3000000.0;
    QTest::newRow("at a 3° zone's edge") << cgcs << 40 << QVector<double>{142000, 3800000, 143000, 3800000, 143000, 3800400, 142000, 3800400}
                                         << 400000.0;
    QTest::newRow("6° zone, 280 km out") << int(Datum::Beijing1954) << 20
                                        << QVector<double>{280000, 4000000, 282500, 4000000, 282500, 4002000, 280000, 4002000}
                                        << 5000000.0;
    // 60 km by 20 m. The long sides run across the central meridian, where a straight grid line
    // and a geodesic between the same far ends part the most in proportion to the width, so the
    // cutting of sides matters most here.
    QTest::newRow("a long thin field") << cgcs << 39 << QVector<double>{-30000, 3500000, 30000, 3500000, 30000, 3500020, -30000, 3500020}
                                       << 1200000.0;
}

// Within 0.01 m² of PROJ's inverse projection of the same boundary, cut at the same step,
// measured by Planimeter.
void TestSurveyCalc::parcelAreas()
{
    QFETCH(int, datum);
    QFETCH(int, zone);
    QFETCH(QVector<double>, corners);
    QFETCH(double, planeArea);
    Zone z;
    QVERIFY(chineseZoneOfNumber(zone, &z));
    const double falseEasting = zone * 1000000.0 + 500000.0;
    std::vector<geometry::Point> ring;
    for (int k = 0; k < corners.size(); k += 2)
        ring.push_back({falseEasting + corners[k], corners[k + 1]});
    const ParcelArea ours = parcelArea(parcelOf(ring), Datum(datum), nationalGrid());
    // The error is checked first, since the figures below mean something only for a parcel that
    // was accepted.
    QCOMPARE(ours.error, PointError::None);
    QVERIFY2(std::fabs(ours.planeArea - planeArea) < 1e-6, qPrintable(QString::number(ours.planeArea, 'f', 6)));
    QCOMPARE(ours.vertices, int(ring.size()));
    // A hectare is 10,000 m² and 15 mu, so 1,000,000 m² are 100 ha and 1500 mu. Both are compared
    // as ratios to the ellipsoidal area, not the plane one, which makes the tolerance independent
    // of the parcel's size.
    QVERIFY(std::fabs(ours.mu / (ours.ellipsoidalArea * 15 / 10000) - 1) < 1e-12 && std::fabs(ours.hectares * 10000 / ours.ellipsoidalArea - 1) < 1e-12);

    PJ *tmerc = proj_create(context, tmercOf(Datum(datum), z).c_str());
    QVERIFY(tmerc);
    QByteArray input;
    // A straight side on the grid is not a geodesic, but Planimeter joins its points by geodesics.
    // Cutting the sides at the step the calculation uses gives both the same boundary; with the
    // bare corners the areas could differ by more than the tolerance.
    for (const geometry::Point &p : geometry::densified(ring, parcelDensifyStep)) {
        const PJ_COORD c = proj_trans(tmerc, PJ_INV, proj_coord(p.x, p.y, 0, 0));
        // PROJ returns radians with the longitude in lam and the latitude in phi; Planimeter reads
        // degrees, latitude first. Twelve decimals of a degree are about 0.1 µm on the ground.
        input += QByteArray::number(proj_todeg(c.lp.phi), 'f', 12) + ' ' + QByteArray::number(proj_todeg(c.lp.lam), 'f', 12) + '\n';
    }
    // Destroyed here because QSKIP and a failed QVERIFY2 below return from the function at once.
    proj_destroy(tmerc);
    const QString out = runTool("Planimeter", QStringList{"-p", "10"} + ellipsoidArguments(Datum(datum)), input);
    if (out.isEmpty())
        QSKIP("Planimeter (geographiclib-tools) measures the reference");
    const QStringList fields = out.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Planimeter prints the number of points, the perimeter and the area. The area is negative for
    // a clockwise ring, hence fabs. A missing field reads as 0 through value(), so short output
    // fails the comparison instead of indexing past the end.
    const double perimeter = fields.value(1).toDouble(), area = std::fabs(fields.value(2).toDouble());
    QVERIFY2(std::fabs(ours.ellipsoidalArea - area) < 0.01,
             qPrintable(QStringLiteral("%1 against %2").arg(ours.ellipsoidalArea, 0, 'f', 4).arg(area, 0, 'f', 4)));
    QVERIFY2(std::fabs(ours.ellipsoidalPerimeter - perimeter) < 1e-4, qPrintable(QString::number(ours.ellipsoidalPerimeter, 'f', 6)));
    // A fixed figure besides the reference. So far from the central meridian the grid enlarges
    // lengths, so the square of 1,000,000 m² on the plane holds 558.27 m² less on the ellipsoid.
    if (QByteArray(QTest::currentDataTag()).startsWith("1 km square"))
        QCOMPARE(QString::number(ours.ellipsoidalArea, 'f', 2), QString("999441.73"));
}

void TestSurveyCalc::parcelsRefused_data()
{
    // Offsets in metres from easting 39500000 and northing 3500000, which parcelsRefused adds.
    QTest::addColumn<QVector<double>>("corners");
    QTest::addColumn<int>("error");
    // The sides J1-J2 and J3-J4 are the two diagonals of the square and meet at (500, 500).
    QTest::newRow("crosses itself, a bow tie") << QVector<double>{0, 0, 1000, 1000, 1000, 0, 0, 1000}
                                               << int(PointError::ParcelCrossesItself);
    // J3 and J6 are the same point but not neighbours in the ring, so this counts as a crossing
    // and not as a repeated vertex.
    QTest::newRow("touches itself") << QVector<double>{0, 0, 1000, 0, 500, 500, 1000, 1000, 0, 1000, 500, 500}
                                    << int(PointError::ParcelCrossesItself);
    QTest::newRow("two vertices") << QVector<double>{0, 0, 1000, 0} << int(PointError::ParcelTooFewVertices);
    QTest::newRow("a vertex twice in a row") << QVector<double>{0, 0, 1000, 0, 1000, 0, 0, 1000}
                                             << int(PointError::ParcelRepeatedVertex);
    // The last vertex and the first are neighbours too, since the ring closes by itself.
    QTest::newRow("the first repeated at the end") << QVector<double>{0, 0, 1000, 0, 0, 1000, 0, 0}
                                                   << int(PointError::ParcelRepeatedVertex);
    // 39500000 + 1000000 = 40500000 lies in zone 40, while the first vertex lies in zone 39.
    QTest::newRow("two zones") << QVector<double>{0, 0, 1000000, 0, 1000000, 1000} << int(PointError::DifferentZones);
}

void TestSurveyCalc::parcelsRefused()
{
    QFETCH(QVector<double>, corners);
    QFETCH(int, error);
    std::vector<geometry::Point> ring;
    for (int k = 0; k < corners.size(); k += 2)
        ring.push_back({39500000.0 + corners[k], 3500000.0 + corners[k + 1]});
    QCOMPARE(int(parcelArea(parcelOf(ring), Datum::Cgcs2000, nationalGrid()).error), error);
}

// The three forms of the lines, comments among them, and a parcel's lines apart.
void TestSurveyCalc::parcelLines()
{
    // Here a line names its parcel, its vertex and the two coordinates, separated by spaces or a
    // comma. P1 comes back after P2 has begun, so its last line is reported rather than joined to
    // the earlier P1. The comment and the blank line count, which makes that line number 7.
    const ParcelLines two = readParcelLines({"# 宗地", "P1 J1 1 2", "P1 J2 3 4", "", "P2 A 5 6", "P2 B 7,8", "P1 J3 9 10"}, "file");
    QCOMPARE(int(two.parcels.size()), 2);
    QCOMPARE(two.parcels[0].name, std::string("P1"));
    QCOMPARE(int(two.parcels[1].vertices.size()), 2);
    QCOMPARE(two.parcels[1].vertices[1].northing, 8.0);
    QCOMPARE(int(two.problems.size()), 1);
    QCOMPARE(two.problems[0].line, 7LL);
    QCOMPARE(two.problems[0].error, PointError::ParcelLinesApart);
    // Lines without a parcel name go into one parcel that takes the name passed in. J3 has a
    // coordinate that is no number and J4 a field too many; each is a problem of its own, and J1
    // and J2 are kept.
    const ParcelLines whole = readParcelLines({"J1 1 2", "J2 3 4", "J3 5 x", "J4 7 8 9"}, "file");
    QCOMPARE(int(whole.parcels.size()), 1);
    QCOMPARE(whole.parcels[0].name, std::string("file"));
    QCOMPARE(int(whole.parcels[0].vertices.size()), 2);
    QCOMPARE(int(whole.problems.size()), 2);
    // Bare coordinates: the vertices are named by their position, so the third is "3".
    const ParcelLines bare = readParcelLines({"1 2", "3 4", "5 6"}, "file");
    QCOMPARE(int(bare.parcels[0].vertices.size()), 3);
    QCOMPARE(bare.parcels[0].vertices[2].name, std::string("3"));
}

void TestSurveyCalc::inverseProblem_data()
{
    QTest::addColumn<int>("datum");
    QTest::addColumn<int>("zone");
    QTest::addColumn<QVector<double>>("points");  // A's offset and northing, B's
    // With A on the central meridian the convergence must not come out above zero, because the
    // sign check in inverseProblem compares it with an offset of 0.
    QTest::newRow("along the central meridian") << int(Datum::Cgcs2000) << 39 << QVector<double>{0, 3500000, 0, 3510000};
    QTest::newRow("150 km east, north-east") << int(Datum::Cgcs2000) << 39 << QVector<double>{150000, 3500000, 151000, 3501000};
    QTest::newRow("west of the meridian, south-west") << int(Datum::Xian1980) << 38 << QVector<double>{-80000, 3300000, -95000, 3290000};
    QTest::newRow("6° zone, a zone's edge") << int(Datum::Beijing1954) << 20 << QVector<double>{270000, 4000000, 250000, 4030000};
    QTest::newRow("due west, 3° zone edge") << int(Datum::Cgcs2000) << 40 << QVector<double>{-140000, 4500000, -145000, 4500000};
}

// The geodesic against GeodSolve (0.1 mm, 0.01″); the convergence and the scale against
// PROJ's factors; the grid distance and bearing from the coordinates; and the azimuth as
// the bearing plus the convergence plus an arc-to-chord correction of seconds.
void TestSurveyCalc::inverseProblem()
{
    QFETCH(int, datum);
    QFETCH(int, zone);
    QFETCH(QVector<double>, points);
    const double x0 = zone * 1000000.0 + 500000.0;
    // The leading :: is needed: inside the class the plain name finds this test slot and not the
    // function under test.
    const InverseProblem r = ::inverseProblem(Datum(datum), nationalGrid(), x0 + points[0], points[1], x0 + points[2], points[3]);
    QCOMPARE(r.error, PointError::None);
    QVERIFY(std::fabs(r.gridDistance - std::hypot(points[2] - points[0], points[3] - points[1])) < 1e-9);
    Zone z;
    QVERIFY(chineseZoneOfNumber(zone, &z));
    PJ *tmerc = proj_create(context, tmercOf(Datum(datum), z).c_str());
    QVERIFY(tmerc);
    const PJ_COORD a = proj_trans(tmerc, PJ_INV, proj_coord(x0 + points[0], points[1], 0, 0));
    const PJ_COORD b = proj_trans(tmerc, PJ_INV, proj_coord(x0 + points[2], points[3], 0, 0));
    // The factors are taken at A, the end at which the scale and the convergence are checked.
    // proj_factors wants longitude and latitude in radians, just what the inverse projection
    // returned.
    const PJ_FACTORS f = proj_factors(tmerc, a);
    proj_destroy(tmerc);
    // The projection is conformal, so the scale at a point is the same in every direction and the
    // meridional one serves for comparison.
    QVERIFY2(std::fabs(r.scaleFactor - f.meridional_scale) < 1e-10, qPrintable(QString::number(r.scaleFactor - f.meridional_scale)));
    // Only the sizes are compared, in seconds of arc; the sign is checked by itself below, so
    // PROJ's sign convention does not enter.
    QVERIFY2(std::fabs(std::fabs(r.convergence) - std::fabs(proj_todeg(f.meridian_convergence))) * 3600 < 0.01,
             qPrintable(QString::number(r.convergence, 'f', 8)));
    QCOMPARE(r.convergence > 0, points[0] > 0);  // positive east of the central meridian
    const QByteArray input = QByteArray::number(proj_todeg(a.lp.phi), 'f', 13) + ' ' + QByteArray::number(proj_todeg(a.lp.lam), 'f', 13)
                             + ' ' + QByteArray::number(proj_todeg(b.lp.phi), 'f', 13) + ' '
                             + QByteArray::number(proj_todeg(b.lp.lam), 'f', 13) + '\n';
    // With -i GeodSolve takes latitude and longitude of both points and prints the azimuth at the
    // first, the azimuth at the second and the distance, hence fields 0 and 2 below.
    const QString out = runTool("GeodSolve", QStringList{"-i", "-p", "6"} + ellipsoidArguments(Datum(datum)), input);
    if (out.isEmpty())
        QSKIP("GeodSolve (geographiclib-tools) solves the reference");
    const QStringList fields = out.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    double azimuth = fields.value(0).toDouble();
    // GeodSolve gives azimuths from -180 to 180, ours run from 0 to 360: a line due west is about
    // -90 there and 270 here.
    if (azimuth < 0)
        azimuth += 360;
    QVERIFY2(std::fabs(r.geodesicDistance - fields.value(2).toDouble()) < 1e-4, qPrintable(out));
    QVERIFY2(std::fabs(r.azimuth - azimuth) * 3600 < 0.01, qPrintable(QStringLiteral("%1 against %2").arg(r.azimuth, 0, 'f', 9).arg(out)));
    double arcToChord = r.azimuth - r.gridBearing - r.convergence;
    // Takes out whole turns, since the three angles may wrap at north: -359.999 rounds to -1 turn
    // and becomes 0.001.
    arcToChord -= 360 * std::round(arcToChord / 360);
    QVERIFY2(std::fabs(arcToChord) * 3600 < 30, qPrintable(QString::number(arcToChord * 3600)));
}

void TestSurveyCalc::mapSheets_data()
{
    QTest::addColumn<double>("lon");
    QTest::addColumn<double>("lat");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("sheet");
    // 116°28′25″E, 39°54′30″N. The 1:1,000,000 sheets are 6° by 4°: floor(39.908 / 4) + 1 = 10
    // gives the letter J, and floor(116.474 / 6) + 31 = 50 the column, so J50 spans 114° to 120°
    // and 36° to 40°.
    const double lon = 116 + 28.0 / 60 + 25.0 / 3600, lat = 39 + 54.0 / 60 + 30.0 / 3600;
    QTest::newRow("1:1,000,000") << lon << lat << 1000000 << "J50";
    QTest::newRow("1:500,000") << lon << lat << 500000 << "J50B001001";
    QTest::newRow("1:250,000") << lon << lat << 250000 << "J50C001002";
    QTest::newRow("1:100,000") << lon << lat << 100000 << "J50D001005";
    QTest::newRow("1:50,000") << lon << lat << 50000 << "J50E001010";
    QTest::newRow("1:25,000") << lon << lat << 25000 << "J50F002020";
    // Sheets of 3′45″ by 2′30″, rows counted from the north edge and columns from the west: (40 -
    // 39.9083) / 0.041667 = 2.2 gives row 3, and (116.4736 - 114) / 0.0625 = 39.6 gives column 40.
    QTest::newRow("1:10,000") << lon << lat << 10000 << "J50G003040";
    QTest::newRow("1:5,000") << lon << lat << 5000 << "J50H005080";
    // The point is the south-west corner of the sheet named, which also touches row 4 and column
    // 39; a point on an edge belongs to the sheet north or east of it.
    QTest::newRow("on an edge: the sheet north and east") << 116.4375 << 39.875 << 10000 << "J50G003040";
    QTest::newRow("on a 1:1,000,000 edge") << 120.0 << 40.0 << 1000000 << "K51";
    QTest::newRow("Hainan") << 109.5 << 18.25 << 50000 << "E49E011007";
    QTest::newRow("the far west") << 75.99 << 39.47 << 100000 << "J43D002008";
    QTest::newRow("south of the equator") << 116.0 << -1.0 << 100000 << "";
}

// Numbers worked by hand from GB/T 13989's rule; corners from them; areas against
// Planimeter's rhumb-line quadrangle (0.01 m²), and the issue's figures for J50G003040.
void TestSurveyCalc::mapSheets()
{
    QFETCH(double, lon);
    QFETCH(double, lat);
    QFETCH(int, scale);
    QFETCH(QString, sheet);
    const SheetOfPoint s = sheetOfPoint(Datum::Cgcs2000, lon, lat, scale);
    QCOMPARE(QString::fromStdString(s.sheet.number), sheet);
    // An empty number in the data means that the point must be refused; there is then no sheet
    // whose edges or area could be checked.
    if (sheet.isEmpty()) {
        QCOMPARE(s.error, PointError::LatitudeRange);
        return;
    }
    // West and south edges belong to the sheet, east and north edges do not. The slack of 1e-12
    // degrees allows for edges such as thirds of a degree, which a double cannot hold exactly.
    QVERIFY(lon >= s.sheet.west && lon < s.sheet.east + 1e-12 && lat >= s.sheet.south - 1e-12 && lat < s.sheet.north);
    if (sheet == QLatin1String("J50G003040")) {
        QCOMPARE(s.sheet.west, 116.4375);
        QCOMPARE(s.sheet.south, 39.875);
        QCOMPARE(s.sheet.east, 116.5);
        QVERIFY(std::fabs(s.sheet.north - (39 + 55.0 / 60)) < 1e-12);
        QCOMPARE(QString::number(s.area, 'f', 2), QString("24728895.82"));
        // The same edges in degrees on another ellipsoid enclose 23.24 m² more, so this fails if
        // the datum is ignored.
        QCOMPARE(QString::number(sheetOfPoint(Datum::Xian1980, lon, lat, scale).area, 'f', 2), QString("24728919.06"));
    }
    QByteArray corners;
    // Counter-clockwise from the south-west corner, latitude first as Planimeter reads it.
    for (const auto &[y, x] : {std::pair(s.sheet.south, s.sheet.west), std::pair(s.sheet.south, s.sheet.east),
                               std::pair(s.sheet.north, s.sheet.east), std::pair(s.sheet.north, s.sheet.west)})
        corners += QByteArray::number(y, 'f', 12) + ' ' + QByteArray::number(x, 'f', 12) + '\n';
    // The north and south edges of a sheet are parallels. -R joins the corners by rhumb lines,
    // which follow a parallel; the default geodesics would bow towards the pole and enclose
    // another area.
    const QString out = runTool("Planimeter", QStringList{"-R", "-p", "10"} + ellipsoidArguments(Datum::Cgcs2000), corners);
    if (out.isEmpty())
        QSKIP("Planimeter (geographiclib-tools) measures the reference");
    const double area = std::fabs(out.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(2).toDouble());
    QVERIFY2(std::fabs(s.area - area) < 0.01, qPrintable(QStringLiteral("%1 against %2").arg(s.area, 0, 'f', 4).arg(area, 0, 'f', 4)));
}

// No application object is created, so there is no event loop: runTool has to use QProcess's
// blocking waits and not its signals.
QTEST_APPLESS_MAIN(TestSurveyCalc)
#include "tst_surveycalc.moc"
