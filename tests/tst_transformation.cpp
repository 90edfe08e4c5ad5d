// Transformations and their fits against numbers no one here made: EPSG Guidance Note
// 7-2's worked examples, PROJ's own helmert test points (test/gie/more_builtins.gie of
// PROJ 9.1.1), and common points made by PROJ from parameter sets published in the EPSG
// registry (read from PROJ's database, as EPSG publishes them), with noise and a blunder
// added where the test says so. The exported pipelines run through PROJ itself.

#include "adjustment/adjustment.h"
#include "convertor/job.h"
#include "convertor/transformation.h"

#include <QtTest>

#include <GeographicLib/Geodesic.hpp>
#include <proj.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

// What a model's results are, as its operations say.
unsigned traitsOf(TransformModel model)
{
    Transformation t;
    t.model = model;
    return transformationTraits(t);
}

}  // namespace

namespace {

struct Xyz {
    double x, y, z;
};

// Runs a PROJ pipeline on points, angles in degrees where its ends take angles.
std::vector<Xyz> runProj(PJ_CONTEXT *context, const std::string &pipeline, const std::vector<Xyz> &in,
                         PJ_DIRECTION direction = PJ_FWD)
{
    PJ *p = proj_create(context, pipeline.c_str());
    if (!p)
        qFatal("PROJ refused %s: %s", pipeline.c_str(), proj_context_errno_string(context, proj_context_errno(context)));
    const bool angularIn = proj_angular_input(p, direction);
    const bool angularOut = proj_angular_output(p, direction);
    std::vector<Xyz> out;
    for (const Xyz &a : in) {
        PJ_COORD c = proj_coord(angularIn ? proj_torad(a.x) : a.x, angularIn ? proj_torad(a.y) : a.y, a.z, 0);
        c = proj_trans(p, direction, c);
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
    void modelTableHoldsTogether();
    void boundsOfParametersAndResults();
    void initTestCase() { context = proj_context_create(); }
    void cleanupTestCase() { proj_context_destroy(context); }
    void appliesPublishedExamples_data();
    void appliesPublishedExamples();
    void similarityAsEpsgWritesIt_data();
    void similarityAsEpsgWritesIt();
    void fitReproducesPublishedParameters_data();
    void fitReproducesPublishedParameters();
    void blunderIsSetAside();
    void fitStopsWhenAsked();
    void standardErrorsAsTheScatterOfRepeatedFits_data();
    void standardErrorsAsTheScatterOfRepeatedFits();
    void manyBlundersAsIfRefittedEachTime_data();
    void manyBlundersAsIfRefittedEachTime();
    void forcedPointsStayWhereTheUserPutThem();
    void pipelineAgreesWithTheTransformation_data();
    void pipelineAgreesWithTheTransformation();
    void similarityKeepsZonedEastingsExact();
    void heightSurfaces_data();
    void heightSurfaces();
    void refusesWhatCannotBeFitted_data();
    void refusesWhatCannotBeFitted();
    void warnsAboutTheGeometry();
    void notesPointsBeyondTheFitArea();

private:
    // Common points on Beijing 1954's zone 40 and, by PROJ from EPSG 15920's parameters,
    // on CGCS2000's: a square of side metres around (120.4, 33.2), points across.
    std::vector<CommonPoint> gridPoints(double side, int across, const HelmertParameters &p);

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
    // Through the conversion every mode runs.
    Transformation t;
    t.input = PointInput::Xyz;
    t.helmert() = p;
    JobOptions job;
    job.transformation = std::make_shared<const Transformation>(t);
    const PointResult moved = Job(job).convert(in[0], in[1], in[2]);
    QCOMPARE(moved.error, PointError::None);
    const Geocentric out = moved.geocentric;
    QVERIFY2(std::fabs(out.x - expected[0]) <= tolerance, qPrintable(QString::number(out.x - expected[0])));
    QVERIFY2(std::fabs(out.y - expected[1]) <= tolerance, qPrintable(QString::number(out.y - expected[1])));
    QVERIFY2(std::fabs(out.z - expected[2]) <= tolerance, qPrintable(QString::number(out.z - expected[2])));
    // The pipeline the tool exports gives the same through PROJ.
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
    t.similarity() = SimilarityParameters{dx, dy, ppm, theta};
    JobOptions job;
    job.transformation = std::make_shared<const Transformation>(t);
    const PointResult out = Job(job).convert(e, n, 12.5);
    QCOMPARE(out.error, PointError::None);
    QVERIFY2(std::fabs(out.easting - e2) <= tolerance, qPrintable(QString::number(out.easting - e2)));
    QVERIFY2(std::fabs(out.northing - n2) <= tolerance, qPrintable(QString::number(out.northing - n2)));
    const Xyz proj = runProj(context, projPipeline(t, Zone{}), {{e, n, 12.5}}).front();
    QVERIFY(std::fabs(proj.x - out.easting) < 1e-6 && std::fabs(proj.y - out.northing) < 1e-6 && proj.z == 12.5);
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
    options.model.helmert().convention = published.convention;
    options.model.helmert().exact = exact;
    const FitReport report = fitTransformation(commonPoints(from, to), options);
    QCOMPARE(report.error, PointError::None);
    const HelmertParameters &fitted = report.transformation.helmert();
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

namespace {

HelmertParameters epsg15920()
{
    HelmertParameters p;
    p.tx = 31.4, p.ty = -144.3, p.tz = -74.8, p.rz = 0.814, p.scalePpm = -0.38;
    p.convention = RotationConvention::PositionVector;
    return p;
}

// A geocentric translation alone, of the size of Beijing 1954's to WGS 84.
HelmertParameters shiftOnly()
{
    HelmertParameters p;
    p.tx = 15.831, p.ty = -154.427, p.tz = -82.306;
    p.convention = RotationConvention::PositionVector;
    return p;
}

std::string zone40(const char *ellipsoid)
{
    return std::string("+proj=tmerc +lat_0=0 +lon_0=120 +k=1 +x_0=40500000 +y_0=0 ") + ellipsoid;
}

// Beijing 1954 zone 40 to CGCS2000 zone 40 by PROJ alone.
std::string truthPipeline(const HelmertParameters &p)
{
    return "+proj=pipeline +step +inv " + zone40(krasovsky) + " +step +proj=cart " + krasovsky + " +step "
           + helmertStep(p) + " +step +inv +proj=cart +a=6378137 +rf=298.257222101 +step "
           + zone40("+a=6378137 +rf=298.257222101");
}

Transformation gridModel()
{
    Transformation t;
    t.model = TransformModel::Helmert7;
    t.input = PointInput::Grid;
    t.from = Datum::Beijing1954;
    t.to = Datum::Cgcs2000;
    t.grid = nationalGrid();
    t.helmert().convention = RotationConvention::PositionVector;
    return t;
}

}  // namespace

std::vector<CommonPoint> TestTransformation::gridPoints(double side, int across, const HelmertParameters &p)
{
    std::vector<Xyz> from;
    for (int i = 0; i < across; ++i)
        for (int j = 0; j < across; ++j)
            from.push_back({40539189.0 + side * (i - (across - 1) / 2.0) / (across - 1) + 97.0 * (j % 3),
                            3677506.0 + side * (j - (across - 1) / 2.0) / (across - 1), 10.0 + 13.0 * ((i + 2 * j) % 5)});
    return commonPoints(from, runProj(context, truthPipeline(p), from));
}

void TestTransformation::manyBlundersAsIfRefittedEachTime_data()
{
    QTest::addColumn<int>("model");
    QTest::newRow("helmert-7") << int(TransformModel::Helmert7);
    QTest::newRow("similarity-4") << int(TransformModel::Similarity4);
    QTest::newRow("height-quadratic") << int(TransformModel::HeightQuadratic);
    QTest::newRow("translation-3") << int(TransformModel::Translation3);
}

// Data snooping moves the fit by each point it sets aside without refitting; it must
// set aside what refitting after each point would, and end on the exact fit of the
// rest. 64 points with centimetre noise, four of them 0.6-1.5 m off: twenty draws of the
// noise, each point tested at 1e-6 (the blunders are 60-150 sigma, so that none hides
// another and every draw must find all four; a sound point fails once in some 1,000
// such runs).
void TestTransformation::manyBlundersAsIfRefittedEachTime()
{
    QFETCH(int, model);
    const TransformModel kind = TransformModel(model);
    std::vector<CommonPoint> truth;
    if ((traitsOf(kind) & JoinsDatums)) {
        truth = gridPoints(60000, 8, kind == TransformModel::Translation3 ? shiftOnly() : epsg15920());
    } else {
        for (int i = 0; i < 64; ++i) {
            CommonPoint p;
            p.source[0] = 40530000.0 + 2500.0 * (i % 8) + 7.0 * i;
            p.source[1] = 3670000.0 + 2500.0 * (i / 8);
            p.source[2] = 40.0 + i;
            const double x = (p.source[0] - 40540000.0) / 1000, y = (p.source[1] - 3680000.0) / 1000;
            if (kind == TransformModel::Similarity4) {
                p.target[0] = -812345.678 + (1 + 12e-6) * (p.source[0] * std::cos(2e-5) + p.source[1] * std::sin(2e-5));
                p.target[1] = 2345.678 + (1 + 12e-6) * (-p.source[0] * std::sin(2e-5) + p.source[1] * std::cos(2e-5));
            } else {
                p.target[0] = p.source[2] - (10.25 + 0.031 * x - 0.017 * y + 0.0004 * x * x - 0.0002 * x * y + 0.0003 * y * y);
            }
            truth.push_back(p);
        }
    }
    const std::size_t blunders[] = {3, 22, 40, 63};
    for (int seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        std::normal_distribution<double> noise(0, 0.01);
        std::vector<CommonPoint> points = truth;
        for (CommonPoint &p : points) {
            for (double &v : p.target)
                v += noise(random);
        }
        for (std::size_t k = 0; k < std::size(blunders); ++k)
            points[blunders[k]].target[k % (kind == TransformModel::HeightQuadratic ? 1 : 2)] += 0.6 + 0.3 * k;
        FitOptions options;
        options.model = (traitsOf(kind) & JoinsDatums) ? gridModel() : Transformation();
        options.model.model = kind;
        options.alpha = 1e-6;
        int steps = 0;
        options.progress = [&](int setAside) { return ++steps == setAside; };
        const FitReport report = fitTransformation(points, options);
        QCOMPARE(report.error, PointError::None);
        QVERIFY(!report.cancelled);
        QCOMPARE(steps, 4);
        options.progress = nullptr;
        std::vector<CommonPoint> without = points;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const bool blunder = std::find(std::begin(blunders), std::end(blunders), i) != std::end(blunders);
            QVERIFY2(report.points[i].setAside == blunder, qPrintable(QStringLiteral("seed %1, point %2").arg(seed).arg(i)));
            if (blunder)
                without[i].use = CommonPoint::Use::ForcedOut;
        }
        const FitReport refit = fitTransformation(without, options);
        QCOMPARE(refit.error, PointError::None);
        // The same fit, to Gauss-Newton's convergence (1e-7 m) for the seven parameters.
        QVERIFY(std::fabs(report.sigma0 - refit.sigma0) < 1e-9);
        for (const CommonPoint &p : truth) {
            const TransformedPoint a = applyTransformation(report.transformation, p.source[0], p.source[1], p.source[2]);
            const TransformedPoint b = applyTransformation(refit.transformation, p.source[0], p.source[1], p.source[2]);
            const double apart = std::max({std::fabs(a.first - b.first), std::fabs(a.second - b.second), std::fabs(a.third - b.third)});
            QVERIFY2(apart < 1e-6, qPrintable(QStringLiteral("seed %1: %2 m").arg(seed).arg(apart)));
        }
    }
}

// Each parameter's standard error is what its scatter over repeated surveys is: 500
// draws of 1 cm noise on the targets, every point kept in, and the parameters' standard
// deviation over the draws against the mean of the errors the fits report, within 10 %
// (an estimate of a standard deviation from 500 draws scatters by 3.2 %, so 10 % is
// three times that; the draws are seeded so the run is the same every time).
void TestTransformation::standardErrorsAsTheScatterOfRepeatedFits_data()
{
    manyBlundersAsIfRefittedEachTime_data();
}

void TestTransformation::standardErrorsAsTheScatterOfRepeatedFits()
{
    QFETCH(int, model);
    const TransformModel kind = TransformModel(model);
    std::vector<CommonPoint> truth;
    if ((traitsOf(kind) & JoinsDatums)) {
        truth = gridPoints(60000, 5, kind == TransformModel::Translation3 ? shiftOnly() : epsg15920());
    } else {
        for (int i = 0; i < 25; ++i) {
            CommonPoint p;
            p.source[0] = 40530000.0 + 4000.0 * (i % 5) + 9.0 * i;
            p.source[1] = 3670000.0 + 4000.0 * (i / 5);
            p.source[2] = 40.0 + i;
            p.target[0] = kind == TransformModel::Similarity4 ? p.source[0] - 812345.678 : p.source[2] - 10.25;
            p.target[1] = p.source[1] + 2345.678;
            truth.push_back(p);
        }
    }
    FitOptions options;
    options.model = (traitsOf(kind) & JoinsDatums) ? gridModel() : Transformation();
    options.model.model = kind;
    const ModelInfo &info = modelInfo(kind);
    std::vector<std::vector<double>> values(std::size_t(info.parameters));
    std::vector<double> reported(std::size_t(info.parameters), 0.0);
    // The transformed points' error: as predicted from the parameters' covariance, and
    // as the fitted parameters make it at the true points.
    double predictedSquares = 0, actualSquares = 0;
    std::mt19937 random(2024);
    std::normal_distribution<double> noise(0, 0.01);
    const int draws = 500;
    for (int draw = 0; draw < draws; ++draw) {
        std::vector<CommonPoint> points = truth;
        for (CommonPoint &p : points) {
            p.use = CommonPoint::Use::ForcedIn;
            for (int k = 0; k < info.targetNumbers; ++k)
                p.target[k] += noise(random);
        }
        FitReport report = fitTransformation(points, options);
        QCOMPARE(report.error, PointError::None);
        QCOMPARE(int(report.standardErrors.size()), info.parameters);
        const Pipeline applied = transformationPipeline(report.transformation);
        for (std::size_t i = 0; i < truth.size(); ++i) {
            const CommonPoint &p = truth[i];
            const TransformedPoint moved = applyTransformation(applied, report.transformation, p.source[0], p.source[1], p.source[2]);
            const double error = isHeightModel(kind) ? moved.third - p.target[0]
                                                     : std::hypot(moved.first - p.target[0], moved.second - p.target[1]);
            actualSquares += error * error;
            predictedSquares += report.points[i].predicted * report.points[i].predicted;
        }
        int k = 0;
        for (int f = 0; f < info.fieldCount; ++f) {
            if (!info.fields[f].estimated)
                continue;
            values[std::size_t(k)].push_back(info.fields[f].value(report.transformation));
            reported[std::size_t(k)] += report.standardErrors[std::size_t(k)] / draws;
            ++k;
        }
    }
    for (int k = 0; k < info.parameters; ++k) {
        const std::vector<double> &v = values[std::size_t(k)];
        double mean = 0, square = 0;
        for (const double x : v)
            mean += x / draws;
        for (const double x : v)
            square += (x - mean) * (x - mean) / (draws - 1);
        const double scatter = std::sqrt(square);
        QVERIFY2(std::fabs(reported[std::size_t(k)] / scatter - 1) < 0.1,
                 qPrintable(QStringLiteral("parameter %1: reported %2, scatter %3").arg(k).arg(reported[std::size_t(k)]).arg(scatter)));
    }
    const double ratio = std::sqrt(predictedSquares / actualSquares);
    QVERIFY2(std::fabs(ratio - 1) < 0.1, qPrintable(QStringLiteral("predicted over actual error: %1").arg(ratio)));
}

// The window's progress dialog can stop a fit between its steps: it then has no result.
void TestTransformation::fitStopsWhenAsked()
{
    std::vector<CommonPoint> points = gridPoints(60000, 5, epsg15920());
    points[7].target[0] += 0.8;
    points[12].target[1] += 0.6;
    FitOptions options;
    options.model = gridModel();
    options.progress = [](int) { return false; };
    const FitReport stopped = fitTransformation(points, options);
    QVERIFY(stopped.cancelled);
    options.progress = nullptr;
    const FitReport whole = fitTransformation(points, options);
    QVERIFY(!whole.cancelled && whole.error == PointError::None && whole.points[7].setAside && whole.points[12].setAside);
}

void TestTransformation::blunderIsSetAside()
{
    // A dozen points over 60 km with centimetre noise, one of them 0.6 m off, and four
    // check points: over fifty draws of the noise the blunder is set aside every time,
    // and a sound point almost never (the test's level, 0.001 a point, expects some
    // 0.6 in fifty fits of twelve points).
    const std::vector<CommonPoint> truth = gridPoints(60000, 4, epsg15920());
    int soundSetAside = 0;
    for (int seed = 1; seed <= 50; ++seed) {
        std::mt19937 random(seed);
        std::normal_distribution<double> noise(0, 0.01);
        std::vector<CommonPoint> points = truth;
        for (CommonPoint &p : points) {
            for (double &v : p.target)
                v += noise(random);
        }
        const std::size_t blunder = std::size_t(seed) % 12;
        std::vector<std::size_t> checks;
        for (std::size_t i = 0; checks.size() < 4; ++i) {
            if (i % 4 != 1 && i != blunder) {
                points[i].check = true;
                checks.push_back(i);
            }
        }
        points[blunder].target[1] += 0.6;
        FitOptions options;
        options.model = gridModel();
        const FitReport report = fitTransformation(points, options);
        QCOMPARE(report.error, PointError::None);
        QVERIFY2(report.points[blunder].setAside && !report.points[blunder].used, qPrintable(QString::number(seed)));
        QVERIFY(report.points[blunder].statistic > report.points[blunder].critical);
        for (std::size_t i = 0; i < points.size(); ++i)
            soundSetAside += i != blunder && report.points[i].setAside;
        QVERIFY2(report.sigma0 > 0.004 && report.sigma0 < 0.02, qPrintable(QString::number(report.sigma0)));
        // The check points, moved by the fitted parameters, land within the noise of
        // PROJ's truth (4 sigma of the noise, which the fit's own error only adds to a
        // little).
        QCOMPARE(report.checkPoints, 4);
        for (const std::size_t i : checks) {
            QVERIFY(!report.points[i].used);
            const CommonPoint &p = truth[i];
            const TransformedPoint moved = applyTransformation(report.transformation, p.source[0], p.source[1], p.source[2]);
            QVERIFY2(std::hypot(moved.first - p.target[0], moved.second - p.target[1]) < 0.04,
                     qPrintable(QStringLiteral("seed %1 point %2").arg(seed).arg(i)));
            QVERIFY(std::fabs(moved.third - p.target[2]) < 0.04);
        }
        QVERIFY(report.externalPlane > 0.001 && report.externalPlane < 0.05);
    }
    QVERIFY2(soundSetAside <= 3, qPrintable(QString::number(soundSetAside)));
}

void TestTransformation::forcedPointsStayWhereTheUserPutThem()
{
    std::vector<CommonPoint> points = gridPoints(40000, 3, epsg15920());
    points[4].target[0] += 0.5;
    points[4].use = CommonPoint::Use::ForcedIn;
    points[7].use = CommonPoint::Use::ForcedOut;
    FitOptions options;
    options.model = gridModel();
    const FitReport report = fitTransformation(points, options);
    QCOMPARE(report.error, PointError::None);
    QVERIFY(report.points[4].used && !report.points[4].setAside);
    QVERIFY(report.points[4].statistic > report.points[4].critical);
    QVERIFY(!report.points[7].used && !report.points[7].setAside);
    QCOMPARE(report.used, 8);
    // The forced-out point is tested against the fit as it would be predicted.
    QVERIFY(std::isfinite(report.points[7].statistic));
}

void TestTransformation::pipelineAgreesWithTheTransformation_data()
{
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("model");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<bool>("positionVector");
    QTest::addColumn<int>("fixedZone");
    QTest::addColumn<bool>("local");
    const int grid = int(PointInput::Grid), geographic = int(PointInput::Geographic), xyz = int(PointInput::Xyz);
    const int helmert = int(TransformModel::Helmert7), similarity = int(TransformModel::Similarity4);
    QTest::newRow("grid, zoned, exact, position vector") << grid << helmert << true << true << 0 << false;
    QTest::newRow("grid, zoned, small-angle, coordinate frame") << grid << helmert << false << false << 0 << false;
    QTest::newRow("grid without zone, zone 40") << grid << helmert << true << false << 40 << false;
    QTest::newRow("local grid") << grid << helmert << true << true << 0 << true;
    QTest::newRow("geographic") << geographic << helmert << true << false << 0 << false;
    QTest::newRow("xyz, small-angle") << xyz << helmert << false << true << 0 << false;
    QTest::newRow("plane similarity") << grid << similarity << true << false << 0 << false;
    QTest::newRow("translation, geographic") << geographic << int(TransformModel::Translation3) << true << false << 0 << false;
}

void TestTransformation::pipelineAgreesWithTheTransformation()
{
    QFETCH(int, input);
    QFETCH(int, model);
    QFETCH(bool, exact);
    QFETCH(bool, positionVector);
    QFETCH(int, fixedZone);
    QFETCH(bool, local);
    Transformation t = gridModel();
    t.input = PointInput(input);
    t.model = TransformModel(model);
    t.helmert() = HelmertParameters{565.04, 49.91, 465.84, 1.9848, -1.7439, 9.0587, 4.0772,
                                  positionVector ? RotationConvention::PositionVector : RotationConvention::CoordinateFrame,
                                  exact};
    t.similarity() = SimilarityParameters{-129.549, -208.185, 1.5504, 1.56504};
    t.grid.zone.fixedZone = fixedZone;
    if (local)
        t.grid = localGrid(LocalGrid{120.5, 1.0000071, 60000, -3000000});
    std::vector<Xyz> in;
    for (int i = 0; i < 25; ++i) {
        const double e = (i % 5) * 11000.0 - 22000.0, n = (i / 5) * 13000.0 - 26000.0, h = 5.0 + 20.0 * i;
        if (t.input == PointInput::Xyz) {
            const Geocentric g = toGeocentric(t.from, 120.4 + e / 1e5, 33.2 + n / 1e5, h);
            in.push_back({g.x, g.y, g.z});
        }
        else if (t.input == PointInput::Geographic)
            in.push_back({120.4 + e / 1e5, 33.2 + n / 1e5, h});
        else if (local)
            in.push_back({60000.0 + e, 680000.0 + n, h});
        else
            in.push_back({(fixedZone ? 539189.0 : 40539189.0) + e, 3677506.0 + n, h});
    }
    const std::vector<Xyz> proj = runProj(context, projPipeline(t, Zone{ZoneWidth::Three, 40}, fixedZone == 0), in);
    for (std::size_t i = 0; i < in.size(); ++i) {
        const TransformedPoint ours = applyTransformation(t, in[i].x, in[i].y, in[i].z);
        QCOMPARE(ours.error, PointError::None);
        const double angular = t.input == PointInput::Geographic ? 111e3 : 1.0;  // degrees to metres, roughly
        const double apart = std::max({std::fabs(ours.first - proj[i].x) * angular,
                                       std::fabs(ours.second - proj[i].y) * angular, std::fabs(ours.third - proj[i].z)});
        QVERIFY2(apart < 1e-6, qPrintable(QStringLiteral("point %1: %2 m").arg(i).arg(apart)));
    }
    // Backward undoes forward; with the exact matrix it is PROJ's inverse too (PROJ
    // inverts the small-angle matrix by its transpose, which is no inverse of it).
    const std::vector<Xyz> projBack = runProj(context, projPipeline(t, Zone{ZoneWidth::Three, 40}, fixedZone == 0), proj, PJ_INV);
    for (std::size_t i = 0; i < in.size(); ++i) {
        const TransformedPoint back = applyTransformation(t, proj[i].x, proj[i].y, proj[i].z, TransformDirection::Backward);
        QCOMPARE(back.error, PointError::None);
        const double angular = t.input == PointInput::Geographic ? 111e3 : 1.0;
        const auto apart = [&](const Xyz &a) {
            return std::max({std::fabs(back.first - a.x) * angular, std::fabs(back.second - a.y) * angular,
                             std::fabs(back.third - a.z)});
        };
        QVERIFY2(apart(in[i]) < 1e-6, qPrintable(QStringLiteral("point %1: %2 m from the input").arg(i).arg(apart(in[i]))));
        if (exact || t.model == TransformModel::Similarity4)
            QVERIFY2(apart(projBack[i]) < 1e-6, qPrintable(QStringLiteral("point %1: %2 m from PROJ").arg(i).arg(apart(projBack[i]))));
    }
}

void TestTransformation::similarityKeepsZonedEastingsExact()
{
    // Zoned eastings, 4e7 m from the origin of EPSG 9621's formulas: solved on centred
    // coordinates, the fit neither loses digits nor leaves residuals made of rounding.
    const SimilarityParameters truth{-812345.678, 2345.6789, 12.3456, -4.5678};
    std::vector<Xyz> from, to;
    for (int i = 0; i < 16; ++i) {
        from.push_back({40530000.0 + (i % 4) * 2500.0 + 13.0 * i, 3670000.0 + (i / 4) * 2500.0, 0.0});
        Transformation t;
        t.model = TransformModel::Similarity4;
        t.similarity() = truth;
        const TransformedPoint moved = applyTransformation(t, from.back().x, from.back().y, 0.0);
        to.push_back({moved.first, moved.second, 0.0});
    }
    FitOptions options;
    options.model.model = TransformModel::Similarity4;
    const FitReport report = fitTransformation(commonPoints(from, to), options);
    QCOMPARE(report.error, PointError::None);
    const SimilarityParameters &p = report.transformation.similarity();
    QVERIFY2(std::fabs(p.dx - truth.dx) < 1e-3 && std::fabs(p.dy - truth.dy) < 1e-3,
             qPrintable(QStringLiteral("%1 %2").arg(p.dx - truth.dx).arg(p.dy - truth.dy)));
    QVERIFY(std::fabs(p.scalePpm - truth.scalePpm) < 1e-6 && std::fabs(p.rotation - truth.rotation) < 1e-6);
    for (const FitPoint &point : report.points)
        QVERIFY2(point.pointError < 1e-7, qPrintable(QString::number(point.pointError)));
    // And against PROJ's plane Helmert, from its pipeline.
    const std::vector<Xyz> proj = runProj(context, projPipeline(report.transformation, Zone{}), from);
    for (std::size_t i = 0; i < from.size(); ++i)
        QVERIFY(std::hypot(proj[i].x - to[i].x, proj[i].y - to[i].y) < 1e-6);
}

void TestTransformation::heightSurfaces_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("across");
    QTest::addColumn<bool>("enough");
    const int plane = int(TransformModel::HeightPlane), quadratic = int(TransformModel::HeightQuadratic);
    // 1.5 times the unknowns: 5 for the plane, 9 for the quadratic surface.
    QTest::newRow("plane on 5") << plane << 5 << true;
    QTest::newRow("plane on 4") << plane << 4 << false;
    QTest::newRow("quadratic on 9") << quadratic << 9 << true;
    QTest::newRow("quadratic on 8") << quadratic << 8 << false;
}

void TestTransformation::heightSurfaces()
{
    QFETCH(int, model);
    QFETCH(int, across);
    QFETCH(bool, enough);
    // zeta of a made-up surface; the points are on a circle so that any count spans it.
    const auto zeta = [&](double e, double n) {
        const double x = (e - 40530000.0) / 1000, y = (n - 3670000.0) / 1000;
        return 10.25 + 0.031 * x - 0.017 * y + (model == int(TransformModel::HeightQuadratic) ? 0.0004 * x * x - 0.0002 * x * y + 0.0003 * y * y : 0.0);
    };
    std::vector<CommonPoint> points(std::size_t(across) + 1);
    for (int i = 0; i <= across; ++i) {
        CommonPoint &p = points[std::size_t(i)];
        const double r = i == across ? 3000.0 : 9000.0 + 1000.0 * (i % 2);
        p.source[0] = 40530000.0 + r * std::cos(2.4 * i);
        p.source[1] = 3670000.0 + r * std::sin(2.4 * i);
        p.source[2] = 50.0 + i;
        p.target[0] = p.source[2] - zeta(p.source[0], p.source[1]);
        p.check = i == across;
    }
    FitOptions options;
    options.model.model = TransformModel(model);
    const FitReport report = fitTransformation(points, options);
    if (!enough) {
        QCOMPARE(report.error, PointError::TooFewPoints);
        QCOMPARE(report.needed, model == int(TransformModel::HeightPlane) ? 5 : 9);
        QCOMPARE(report.available, across);
        return;
    }
    QCOMPARE(report.error, PointError::None);
    // The check point's levelled height comes back from its ellipsoidal one.
    const CommonPoint &check = points.back();
    const TransformedPoint moved = applyTransformation(report.transformation, check.source[0], check.source[1], check.source[2]);
    QVERIFY2(std::fabs(moved.third - check.target[0]) < 1e-9, qPrintable(QString::number(moved.third - check.target[0])));
    const TransformedPoint back = applyTransformation(report.transformation, check.source[0], check.source[1],
                                                      check.target[0], TransformDirection::Backward);
    QCOMPARE(back.first, check.source[0]);
    QVERIFY(std::fabs(back.third - check.source[2]) < 1e-9);
    QVERIFY(report.externalPlane < 1e-9);
}

void TestTransformation::refusesWhatCannotBeFitted_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("onALine");
    QTest::addColumn<int>("error");
    const int helmert = int(TransformModel::Helmert7), similarity = int(TransformModel::Similarity4);
    QTest::newRow("seven parameters on two points") << helmert << 2 << false << int(PointError::TooFewPoints);
    QTest::newRow("seven parameters on a line") << helmert << 6 << true << int(PointError::DegeneratePoints);
    QTest::newRow("four parameters on one point") << similarity << 1 << false << int(PointError::TooFewPoints);
    QTest::newRow("four parameters on one place") << similarity << 3 << true << int(PointError::DegeneratePoints);
}

void TestTransformation::refusesWhatCannotBeFitted()
{
    QFETCH(int, model);
    QFETCH(int, count);
    QFETCH(bool, onALine);
    QFETCH(int, error);
    std::vector<CommonPoint> points(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        CommonPoint &p = points[std::size_t(i)];
        // On a line in space, or (for the plane) all in one place.
        const double step = model == int(TransformModel::Similarity4) && onALine ? 0.0 : 1000.0 * i;
        p.source[0] = 40530000.0 + step;
        p.source[1] = 3670000.0 + (onALine ? step : 700.0 * (i % 2));
        p.source[2] = 10.0;
        for (int k = 0; k < 3; ++k)
            p.target[k] = p.source[k] + 1.0;
    }
    FitOptions options;
    options.model = gridModel();
    options.model.model = TransformModel(model);
    QCOMPARE(int(fitTransformation(points, options).error), error);
}

void TestTransformation::warnsAboutTheGeometry()
{
    const auto has = [](const FitReport &report, FitWarningKind kind) {
        for (const FitWarning &w : report.warnings) {
            if (w.kind == kind)
                return true;
        }
        return false;
    };
    FitOptions options;
    options.model = gridModel();
    // 5 km: seven parameters on too small an area.
    const FitReport small = fitTransformation(gridPoints(5000, 3, epsg15920()), options);
    QCOMPARE(small.error, PointError::None);
    QVERIFY(has(small, FitWarningKind::SmallArea) && !has(small, FitWarningKind::BadlySpread));
    QVERIFY(small.span > 5000 && small.span < 8000);
    QVERIFY2(small.correlation > 0.9, qPrintable(QString::number(small.correlation, 'g', 12)));
    // A corridor 80 km long and 4 km wide, and a check point 30 km beyond its end.
    std::vector<Xyz> from;
    for (int i = 0; i < 9; ++i)
        from.push_back({40539189.0 + 4000.0 * (i % 2), 3637506.0 + 10000.0 * i, 12.0});
    from.push_back({40541189.0, 3637506.0 + 110000.0, 12.0});
    std::vector<CommonPoint> corridor = commonPoints(from, runProj(context, truthPipeline(epsg15920()), from));
    corridor.back().check = true;
    const FitReport line = fitTransformation(corridor, options);
    QCOMPARE(line.error, PointError::None);
    QVERIFY(!has(line, FitWarningKind::SmallArea) && has(line, FitWarningKind::BadlySpread));
    QVERIFY(has(line, FitWarningKind::Extrapolation));
    QVERIFY(std::fabs(line.points.back().outside - 30000) < 100);
    QVERIFY(line.spread < 0.1);
}

// The fit keeps its points' hull; applied, the parameters note the points beyond it by
// more than a tenth of its span, in either direction, and still move them.
void TestTransformation::notesPointsBeyondTheFitArea()
{
    FitOptions options;
    options.model = gridModel();
    // 20 km square about 40539189 E, 3677506 N: a span of some 28 km, 2.8 km of margin.
    const FitReport report = fitTransformation(gridPoints(20000, 5, epsg15920()), options);
    QCOMPARE(report.error, PointError::None);
    const Transformation &t = report.transformation;
    QVERIFY2(t.area.size() >= 4 && t.area.size() <= 16, qPrintable(QString::number(t.area.size())));
    const Pipeline forward = transformationPipeline(t), backward = transformationPipeline(t, TransformDirection::Backward);
    struct Case {
        double e, n;
        bool beyond;
    } cases[] = {
        {40539189.0, 3677506.0, false},           // the middle
        {40539189.0 + 10000 + 2000, 3677506.0, false},  // 2 km beyond an edge
        {40539189.0 + 10000 + 4000, 3677506.0, true},   // 4 km beyond it
        {40539189.0 + 200000, 3677506.0, true},   // 200 km
        {40539189.0, 3677506.0 - 200000, true},
    };
    for (const Case &c : cases) {
        const TransformedPoint there = applyTransformation(forward, t, c.e, c.n, 20.0);
        QCOMPARE(there.error, PointError::None);
        QCOMPARE(bool(there.notes & BeyondFitArea), c.beyond);
        const TransformedPoint back = applyTransformation(backward, t, there.first, there.second, there.third);
        QCOMPARE(bool(back.notes & BeyondFitArea), c.beyond);
    }
    // Without an area (a file written by hand) nothing is noted.
    Transformation bare = t;
    bare.area.clear();
    QVERIFY(!(applyTransformation(bare, 40539189.0 + 200000, 3677506.0, 20.0).notes & BeyondFitArea));

    // A plane model's area lies on its source's plane.
    FitOptions plane;
    plane.model.model = TransformModel::Similarity4;
    const FitReport four = fitTransformation(gridPoints(20000, 5, epsg15920()), plane);
    QCOMPARE(four.error, PointError::None);
    QVERIFY(std::fabs(four.transformation.area[0][0] - 40539189.0) < 20000);
    QVERIFY(!(applyTransformation(four.transformation, 40539189.0, 3677506.0, 0).notes & BeyondFitArea));
    QVERIFY(applyTransformation(four.transformation, 40539189.0, 3877506.0, 0).notes & BeyondFitArea);
    // An area of one point, or of a line, is no point nor line alone: a kilometre about
    // it holds, beyond it does not.
    for (const std::vector<AreaCorner> &thin : {std::vector<AreaCorner>{{40539189.0, 3677506.0}, {40539189.0, 3677506.0}},
                                                std::vector<AreaCorner>{{40539189.0, 3677506.0}, {40541189.0, 3677506.0}}}) {
        Transformation narrow = four.transformation;
        narrow.area = thin;
        const Pipeline near = transformationPipeline(narrow);
        QVERIFY(!(applyTransformation(near, narrow, 40539189.0, 3677506.0 + 900, 20.0).notes & BeyondFitArea));
        QVERIFY(applyTransformation(near, narrow, 40539189.0, 3677506.0 + 1100, 20.0).notes & BeyondFitArea);
        QVERIFY(applyTransformation(near, narrow, 40539189.0 + 400000, 3677506.0, 20.0).notes & BeyondFitArea);
    }

    // Measured on the ellipsoid: a point 2° east of a small area lies its geodesic
    // distance away, within half a percent.
    const std::vector<AreaCorner> square{{118.0, 32.0}, {118.01, 32.0}, {118.01, 32.01}, {118.0, 32.01}};
    double metres = 0;
    GeographicLib::Geodesic::WGS84().Inverse(32.005, 118.01, 32.005, 120.01, metres);
    const AreaMeasure far = measureArea(square, true, 120.01, 32.005);
    QVERIFY2(std::fabs(far.outside / metres - 1) < 0.005, qPrintable(QString::number(far.outside / metres - 1)));
    QCOMPARE(measureArea(square, true, 118.005, 32.005).outside, 0.0);
    const AreaMeasure flat = measureArea({{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}}, false, 15000, 5000);
    QCOMPARE(flat.outside, 5000.0);
    QVERIFY(std::fabs(flat.span - 10000 * std::sqrt(2.0)) < 1e-9);
}

// The model table's rows: in the enum's order (the page's model box lists them so),
// each key read back to its model, the height surfaces fitted on 1.5 times their
// unknowns as GB 50026 asks, and each trait where the model's maths puts it.
void TestTransformation::modelTableHoldsTogether()
{
    int index = 0;
    for (const ModelInfo &info : modelTable) {
        QCOMPARE(int(info.model), index++);
        TransformModel back = TransformModel::Helmert7;
        QVERIFY(modelFromKey(info.key, &back) && back == info.model);
        const unsigned traits = traitsOf(info.model);
        const bool levelled = traits & LevelledHeight, plane = traits & Placeless;
        // A grid's shift moves longitude and latitude alone, and is not fitted.
        const bool shift = info.model == TransformModel::GridShift;
        if (levelled)
            QCOMPARE(info.minimumPoints, (3 * info.parameters + 1) / 2);
        QCOMPARE(info.targetNumbers, levelled ? 1 : plane || shift ? 2 : 3);
        QCOMPARE(info.sourceNumbers, plane || shift ? 2 : 3);
        QCOMPARE(info.parameters == 0, shift);
        // What a point of the model comes out as, through the job every mode runs, whose
        // steps chain.
        Transformation t;
        t.model = info.model;
        JobOptions job;
        job.transformation = std::make_shared<const Transformation>(t);
        const Job made(job);
        QVERIFY(made.pipeline().formsChain());
        QVERIFY(made.pipeline().inverted().formsChain());
        if (shift) {
            // Nothing to fit: refused, whatever the points (a fuzzer's find).
            FitOptions options;
            options.model = t;
            QCOMPARE(fitTransformation({}, options).error, PointError::NothingToFit);
            continue;  // its grid is a file's (tst_grids)
        }
        const PointResult moved = made.convert(40539189.0, 3677506.0, 12.0);
        QCOMPARE(moved.error, PointError::None);
        QCOMPARE(moved.hasHeight, !plane);
        QCOMPARE(moved.lat != 0.0, !plane);
    }
    TransformModel unknown = TransformModel::Similarity4;
    QVERIFY(!modelFromKey("helmert-6", &unknown) && unknown == TransformModel::Similarity4);
}

// Each model's fields are its own numbers, one each, as many estimated as it has
// parameters; every one is bounded, and a transformation beyond a bound, or a result
// beyond the earth, is refused.
void TestTransformation::boundsOfParametersAndResults()
{
    for (const ModelInfo &info : modelTable) {
        if (info.fieldCount == 0)
            continue;  // grid-shift: its parameter is a file
        Transformation t;
        t.model = info.model;
        int estimated = 0;
        for (int k = 0; k < info.fieldCount; ++k) {
            const ParameterField &field = info.fields[k];
            estimated += field.estimated;
            QVERIFY(field.bound > 0 && *field.key && *field.symbol && *field.label);
            field.value(t) = 1000.0 + k;
        }
        QCOMPARE(estimated, info.parameters);
        for (int k = 0; k < info.fieldCount; ++k) {
            QCOMPARE(info.fields[k].value(t), 1000.0 + k);
            info.fields[k].value(t) = 0.0;
        }
        QVERIFY(!fieldOutOfBounds(t));
        for (const double beyond : {2.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
            Transformation bad = t;
            const ParameterField &last = info.fields[info.fieldCount - 1];
            last.value(bad) = std::isfinite(beyond) ? last.bound * beyond : beyond;
            QCOMPARE(fieldOutOfBounds(bad), &last);
        }
    }

    Transformation plane;
    plane.model = TransformModel::Similarity4;
    plane.similarity().scalePpm = 100;
    QCOMPARE(applyTransformation(plane, 1e14, 3677506.0, 0.0).error, PointError::BeyondEarth);
    QCOMPARE(applyTransformation(plane, 1e300, 1e300, 0.0).error, PointError::BeyondEarth);
    QCOMPARE(applyTransformation(plane, 40539189.0, 3677506.0, 0.0).error, PointError::None);
    Transformation surface;
    surface.model = TransformModel::HeightPlane;
    QCOMPARE(applyTransformation(surface, 40539189.0, 3677506.0, 1e300).error, PointError::BeyondEarth);
    QCOMPARE(applyTransformation(surface, 40539189.0, 3677506.0, 8848.86).error, PointError::None);
    Transformation helmert = gridModel();
    helmert.input = PointInput::Xyz;
    QCOMPARE(applyTransformation(helmert, 1e9, 1e9, 1e9).error, PointError::BeyondEarth);
}

QTEST_APPLESS_MAIN(TestTransformation)
#include "tst_transformation.moc"
