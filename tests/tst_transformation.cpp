// Transformations and their fits against numbers no one here made: EPSG Guidance Note
// 7-2's worked examples, PROJ's own helmert test points (test/gie/more_builtins.gie of
// PROJ 9.1.1), and common points made by PROJ from parameter sets published in the EPSG
// registry (read from PROJ's database, as EPSG publishes them), with noise and a blunder
// added where the test says so. The exported pipelines run through PROJ itself.

#include "convertor/adjustment.h"
#include "convertor/transformation.h"

#include <QtTest>

#include <proj.h>

#include <cmath>
#include <random>

namespace {

struct Xyz {
    double x, y, z;
};

// Runs a PROJ pipeline on points, angles in degrees where its ends take angles.
std::vector<Xyz> runProj(PJ_CONTEXT *context, const std::string &pipeline, const std::vector<Xyz> &in)
{
    PJ *p = proj_create(context, pipeline.c_str());
    if (!p)
        qFatal("PROJ refused %s: %s", pipeline.c_str(), proj_context_errno_string(context, proj_context_errno(context)));
    const bool angularIn = proj_angular_input(p, PJ_FWD);
    const bool angularOut = proj_angular_output(p, PJ_FWD);
    std::vector<Xyz> out;
    for (const Xyz &a : in) {
        PJ_COORD c = proj_coord(angularIn ? proj_torad(a.x) : a.x, angularIn ? proj_torad(a.y) : a.y, a.z, 0);
        c = proj_trans(p, PJ_FWD, c);
        out.push_back({angularOut ? proj_todeg(c.xyz.x) : c.xyz.x, angularOut ? proj_todeg(c.xyz.y) : c.xyz.y, c.xyz.z});
    }
    proj_destroy(p);
    return out;
}

// A parameter set as EPSG publishes it, and the PROJ step that applies it.
struct Published {
    const char *name;
    HelmertParameters p;
};

std::string helmertStep(const HelmertParameters &p)
{
    return QStringLiteral("+proj=helmert +x=%1 +y=%2 +z=%3 +rx=%4 +ry=%5 +rz=%6 +s=%7 +convention=%8%9")
        .arg(p.tx, 0, 'g', 17)
        .arg(p.ty, 0, 'g', 17)
        .arg(p.tz, 0, 'g', 17)
        .arg(p.rx, 0, 'g', 17)
        .arg(p.ry, 0, 'g', 17)
        .arg(p.rz, 0, 'g', 17)
        .arg(p.scalePpm, 0, 'g', 17)
        .arg(p.convention == RotationConvention::CoordinateFrame ? "coordinate_frame" : "position_vector")
        .arg(p.exact ? " +exact" : "")
        .toStdString();
}

// Longitudes and latitudes on a grid over a region, heights varying.
std::vector<Xyz> region(double west, double south, double east, double north, int across)
{
    std::vector<Xyz> points;
    for (int i = 0; i < across; ++i)
        for (int j = 0; j < across; ++j)
            points.push_back({west + (east - west) * (i + 0.3 * (j % 2)) / (across - 1),
                              south + (north - south) * j / (across - 1), 20.0 + 37.0 * ((i * 7 + j * 3) % 11)});
    return points;
}

std::vector<CommonPoint> commonPoints(const std::vector<Xyz> &from, const std::vector<Xyz> &to)
{
    std::vector<CommonPoint> points(from.size());
    for (std::size_t i = 0; i < from.size(); ++i) {
        points[i].name = "P" + std::to_string(i + 1);
        points[i].line = long(i + 1);
        points[i].source[0] = from[i].x;
        points[i].source[1] = from[i].y;
        points[i].source[2] = from[i].z;
        points[i].target[0] = to[i].x;
        points[i].target[1] = to[i].y;
        points[i].target[2] = to[i].z;
    }
    return points;
}

const char *krasovsky = "+a=6378245 +rf=298.3";

}  // namespace

class TestTransformation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { context = proj_context_create(); }
    void cleanupTestCase() { proj_context_destroy(context); }
    void appliesPublishedExamples_data();
    void appliesPublishedExamples();
    void similarityAsEpsgWritesIt_data();
    void similarityAsEpsgWritesIt();
    void fitReproducesPublishedParameters_data();
    void fitReproducesPublishedParameters();

private:
    PJ_CONTEXT *context = nullptr;
};

void TestTransformation::appliesPublishedExamples_data()
{
    QTest::addColumn<double>("tx");
    QTest::addColumn<double>("ty");
    QTest::addColumn<double>("tz");
    QTest::addColumn<double>("rx");
    QTest::addColumn<double>("ry");
    QTest::addColumn<double>("rz");
    QTest::addColumn<double>("s");
    QTest::addColumn<bool>("positionVector");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<QVector<double>>("in");
    QTest::addColumn<QVector<double>>("expected");
    QTest::addColumn<double>("tolerance");
    // EPSG Guidance Note 7-2, 2.4.3.3: WGS 72 to WGS 84, both conventions; published to
    // the centimetre, so within one unit of its last digit.
    QTest::newRow("GN 7-2 position vector") << 0.0 << 0.0 << 4.5 << 0.0 << 0.0 << 0.554 << 0.219 << true << false
                                            << QVector<double>{3657660.66, 255768.55, 5201382.11}
                                            << QVector<double>{3657660.78, 255778.43, 5201387.75} << 0.01;
    QTest::newRow("GN 7-2 coordinate frame") << 0.0 << 0.0 << 4.5 << 0.0 << 0.0 << -0.554 << 0.219 << false << false
                                             << QVector<double>{3657660.66, 255768.55, 5201382.11}
                                             << QVector<double>{3657660.78, 255778.43, 5201387.75} << 0.01;
    // PROJ's more_builtins.gie: Lotti Jivall's ITRF2008 to ETRS89, and a point from ED50
    // to ETRS89 by KMStrans2 with the exact matrix; tolerance 1 um there.
    QTest::newRow("gie Jivall") << 0.67678 << 0.65495 << -0.52827 << -0.022742 << 0.012667 << 0.022704 << -0.01070
                                << false << false << QVector<double>{3565285.0, 855949.0, 5201383.0}
                                << QVector<double>{3565285.41342351, 855948.67986759, 5201382.72939791} << 1e-6;
    QTest::newRow("gie KMStrans2 exact") << -81.0703 << -89.3603 << -115.7526 << -0.48488 << -0.02436 << -0.41321
                                         << -0.540645 << false << true
                                         << QVector<double>{3494994.3012, 1056601.9725, 5212382.1666}
                                         << QVector<double>{3494909.84026368, 1056506.78938633, 5212265.66699761} << 1e-6;
}

void TestTransformation::appliesPublishedExamples()
{
    QFETCH(double, tx);
    QFETCH(double, ty);
    QFETCH(double, tz);
    QFETCH(double, rx);
    QFETCH(double, ry);
    QFETCH(double, rz);
    QFETCH(double, s);
    QFETCH(bool, positionVector);
    QFETCH(bool, exact);
    QFETCH(QVector<double>, in);
    QFETCH(QVector<double>, expected);
    QFETCH(double, tolerance);
    HelmertParameters p;
    p.tx = tx, p.ty = ty, p.tz = tz, p.rx = rx, p.ry = ry, p.rz = rz, p.scalePpm = s;
    p.convention = positionVector ? RotationConvention::PositionVector : RotationConvention::CoordinateFrame;
    p.exact = exact;
    const Geocentric out = applyHelmert(p, Geocentric{in[0], in[1], in[2]});
    QVERIFY2(std::fabs(out.x - expected[0]) <= tolerance, qPrintable(QString::number(out.x - expected[0])));
    QVERIFY2(std::fabs(out.y - expected[1]) <= tolerance, qPrintable(QString::number(out.y - expected[1])));
    QVERIFY2(std::fabs(out.z - expected[2]) <= tolerance, qPrintable(QString::number(out.z - expected[2])));
    // The pipeline the tool exports gives the same through PROJ.
    Transformation t;
    t.input = PointInput::Xyz;
    t.helmert = p;
    const Xyz proj = runProj(context, projPipeline(t, Zone{}), {{in[0], in[1], in[2]}}).front();
    QVERIFY(std::fabs(proj.x - out.x) < 1e-7 && std::fabs(proj.y - out.y) < 1e-7 && std::fabs(proj.z - out.z) < 1e-7);
}

void TestTransformation::similarityAsEpsgWritesIt_data()
{
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");
    QTest::addColumn<double>("ppm");
    QTest::addColumn<double>("theta");
    QTest::addColumn<double>("e");
    QTest::addColumn<double>("n");
    QTest::addColumn<double>("e2");
    QTest::addColumn<double>("n2");
    QTest::addColumn<double>("tolerance");
    // EPSG Guidance Note 7-2, 2.3.1.2 (method 9621): ED50 / UTM 31N to ETRS89 / UTM 31N.
    QTest::newRow("GN 7-2 9621") << -129.549 << -208.185 << 1.5504 << 1.56504 << 300000.0 << 4500000.0 << 299905.060
                                 << 4499796.515 << 0.0005;
    // PROJ's more_builtins.gie: NAD27 feet to NAD83 metres in south-eastern Wisconsin, a
    // scale far from 1 and a negative rotation; tolerance 1 mm there.
    QTest::newRow("gie Wisconsin") << -9597.3572 << 0.6112 << (0.304794780637 - 1) * 1e6 << -1.244048 << 2546506.957
                                   << 542256.609 << 766563.675 << 165282.277 << 0.001;
}

void TestTransformation::similarityAsEpsgWritesIt()
{
    QFETCH(double, dx);
    QFETCH(double, dy);
    QFETCH(double, ppm);
    QFETCH(double, theta);
    QFETCH(double, e);
    QFETCH(double, n);
    QFETCH(double, e2);
    QFETCH(double, n2);
    QFETCH(double, tolerance);
    Transformation t;
    t.model = TransformModel::Similarity4;
    t.similarity = SimilarityParameters{dx, dy, ppm, theta};
    const TransformedPoint out = applyTransformation(t, e, n, 12.5);
    QCOMPARE(out.error, PointError::None);
    QVERIFY2(std::fabs(out.first - e2) <= tolerance, qPrintable(QString::number(out.first - e2)));
    QVERIFY2(std::fabs(out.second - n2) <= tolerance, qPrintable(QString::number(out.second - n2)));
    QCOMPARE(out.third, 12.5);
    const Xyz proj = runProj(context, projPipeline(t, Zone{}), {{e, n, 12.5}}).front();
    QVERIFY(std::fabs(proj.x - out.first) < 1e-6 && std::fabs(proj.y - out.second) < 1e-6 && proj.z == 12.5);
}

void TestTransformation::fitReproducesPublishedParameters_data()
{
    QTest::addColumn<double>("tx");
    QTest::addColumn<double>("ty");
    QTest::addColumn<double>("tz");
    QTest::addColumn<double>("rx");
    QTest::addColumn<double>("ry");
    QTest::addColumn<double>("rz");
    QTest::addColumn<double>("s");
    QTest::addColumn<bool>("positionVector");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<QVector<double>>("area");  // west, south, east, north
    QTest::addColumn<bool>("roundToMillimetre");
    // From the EPSG registry (through PROJ's proj.db): 15920 Beijing 1954 to WGS 84 (3),
    // 1571 Amersfoort to ETRS89 (1) with rotations of up to 9 arc-seconds, 1314 OSGB36 to
    // WGS 84 (6) with a scale of -20 ppm. The points are made by PROJ, in the exact form
    // and the small-angle one, over a province and over China.
    const QVector<double> jiangsu{116.5, 30.8, 121.8, 35.1}, china{76.0, 20.0, 132.0, 50.0};
    for (const bool exact : {true, false}) {
        const char *form = exact ? "exact" : "small-angle";
        QTest::addRow("EPSG 15920 %s, Jiangsu", form) << 31.4 << -144.3 << -74.8 << 0.0 << 0.0 << 0.814 << -0.38 << true
                                                      << exact << jiangsu << false;
        QTest::addRow("EPSG 1571 %s, Jiangsu", form) << 565.04 << 49.91 << 465.84 << 1.9848 << -1.7439 << 9.0587
                                                     << 4.0772 << false << exact << jiangsu << false;
        QTest::addRow("EPSG 1314 %s, China to the mm", form) << 446.448 << -125.157 << 542.06 << 0.15 << 0.247 << 0.842
                                                             << -20.489 << true << exact << china << true;
    }
}

void TestTransformation::fitReproducesPublishedParameters()
{
    QFETCH(double, tx);
    QFETCH(double, ty);
    QFETCH(double, tz);
    QFETCH(double, rx);
    QFETCH(double, ry);
    QFETCH(double, rz);
    QFETCH(double, s);
    QFETCH(bool, positionVector);
    QFETCH(bool, exact);
    QFETCH(QVector<double>, area);
    QFETCH(bool, roundToMillimetre);
    HelmertParameters published;
    published.tx = tx, published.ty = ty, published.tz = tz, published.rx = rx, published.ry = ry, published.rz = rz;
    published.scalePpm = s;
    published.convention = positionVector ? RotationConvention::PositionVector : RotationConvention::CoordinateFrame;
    published.exact = exact;

    const std::vector<Xyz> lonLat = region(area[0], area[1], area[2], area[3], 6);
    const std::vector<Xyz> from = runProj(context, std::string("+proj=cart ") + krasovsky, lonLat);
    std::vector<Xyz> to = runProj(context, helmertStep(published), from);
    if (roundToMillimetre) {
        for (Xyz &p : to)
            p = {std::round(p.x * 1000) / 1000, std::round(p.y * 1000) / 1000, std::round(p.z * 1000) / 1000};
    }
    FitOptions options;
    options.model.model = TransformModel::Helmert7;
    options.model.input = PointInput::Xyz;
    options.model.helmert.convention = published.convention;
    options.model.helmert.exact = exact;
    const FitReport report = fitTransformation(commonPoints(from, to), options);
    QCOMPARE(report.error, PointError::None);
    const HelmertParameters &fitted = report.transformation.helmert;
    const double mm = 0.001, arcsec = 0.0005;
    QVERIFY2(std::fabs(fitted.tx - tx) < mm && std::fabs(fitted.ty - ty) < mm && std::fabs(fitted.tz - tz) < mm,
             qPrintable(QStringLiteral("%1 %2 %3").arg(fitted.tx - tx).arg(fitted.ty - ty).arg(fitted.tz - tz)));
    QVERIFY2(std::fabs(fitted.rx - rx) < arcsec && std::fabs(fitted.ry - ry) < arcsec && std::fabs(fitted.rz - rz) < arcsec,
             qPrintable(QStringLiteral("%1 %2 %3").arg(fitted.rx - rx).arg(fitted.ry - ry).arg(fitted.rz - rz)));
    QVERIFY2(std::fabs(fitted.scalePpm - s) < 0.0005, qPrintable(QString::number(fitted.scalePpm - s)));
    QVERIFY(report.iterations >= 1 && report.iterations < 10);
    if (!roundToMillimetre) {
        QVERIFY2(report.sigma0 < 1e-6, qPrintable(QString::number(report.sigma0)));
    }
    for (const FitPoint &p : report.points)
        QVERIFY(p.used && !p.setAside);
}

QTEST_APPLESS_MAIN(TestTransformation)
#include "tst_transformation.moc"
