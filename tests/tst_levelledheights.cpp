// A job as surveyors have it, made by PROJ: a control network on Xi'an 1980 (3-degree zone
// 38) moved to CGCS2000, the old points with levelled heights, the new ones with GNSS
// ellipsoidal heights, a smooth quasi-geoid between them, centimetre noise in plan and
// one blunder in plan. Fitted with the heights kept, the plan decides alone.

#include "adjustment/adjustment.h"
#include "convertor/transformation.h"

#include <QtTest>

#include <proj.h>

#include <cmath>
#include <random>

namespace {

struct Job {
    std::vector<CommonPoint> points;
    int blunder = -1;
};

// The quasi-geoid over the site (zeta = h - H), m: a slope and a curvature of 0.4 m
// across it, as the Hubei site showed.
double zeta(double lon, double lat)
{
    const double east = (lon - 114.05) * 96.0, north = (lat - 30.25) * 111.0;  // km
    return -12.0 + 0.012 * east - 0.008 * north + 0.0006 * (east * east + north * north);
}

// 25 common points and 5 check points over 50 km; seed fixes the noise.
Job makeJob(PJ_CONTEXT *context, unsigned seed)
{
    // CGCS2000 longitude, latitude and h to Xi'an 1980's grid of zone 38, through a
    // seven-parameter Helmert of the size the bureaus publish.
    const char *toXian = "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad "
                         "+step +proj=cart +ellps=GRS80 "
                         "+step +proj=helmert +x=-24.5 +y=121.3 +z=63.8 +rx=0.91 +ry=-1.12 +rz=2.57 +s=-2.35 "
                         "+convention=position_vector +exact "
                         "+step +inv +proj=cart +a=6378140 +rf=298.257 "
                         "+step +proj=tmerc +lat_0=0 +lon_0=114 +k=1 +x_0=38500000 +y_0=0 +a=6378140 +rf=298.257";
    const char *toCgcs = "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad "
                         "+step +proj=tmerc +lat_0=0 +lon_0=114 +k=1 +x_0=38500000 +y_0=0 +ellps=GRS80";
    PJ *xian = proj_create(context, toXian);
    PJ *cgcs = proj_create(context, toCgcs);
    if (!xian || !cgcs)
        qFatal("PROJ refused the job's pipelines");
    std::mt19937_64 random(seed);
    std::normal_distribution<double> noise(0.0, 0.01);
    Job job;
    for (int i = 0; i < 30; ++i) {
        const double lon = 113.82 + 0.46 * ((i * 7) % 30) / 29.0, lat = 30.02 + 0.46 * ((i * 11) % 30) / 29.0;
        const double h = 40.0 + 13.0 * (i % 9);
        PJ_COORD geographic = proj_coord(lon, lat, h, 0);
        const PJ_COORD old = proj_trans(xian, PJ_FWD, geographic);
        const PJ_COORD now = proj_trans(cgcs, PJ_FWD, geographic);
        CommonPoint p;
        p.name = "G" + std::to_string(i + 1);
        p.line = i + 1;
        p.source[0] = old.xyz.x + noise(random);
        p.source[1] = old.xyz.y + noise(random);
        p.source[2] = h - zeta(lon, lat);  // the levelled height, on the old side
        p.target[0] = now.xyz.x + noise(random);
        p.target[1] = now.xyz.y + noise(random);
        p.target[2] = h;  // GNSS's ellipsoidal height
        p.check = i >= 25;
        job.points.push_back(p);
    }
    job.blunder = 11;
    job.points[job.blunder].target[1] += 0.25;
    proj_destroy(xian);
    proj_destroy(cgcs);
    return job;
}

FitOptions options(TransformModel model, HeightHandling heights)
{
    FitOptions o;
    o.model.model = model;
    o.model.input = PointInput::Grid;
    o.model.from = Datum::Xian1980;
    o.model.to = Datum::Cgcs2000;
    o.model.grid = nationalGrid(ZoneChoice{ZoneWidth::Three, 38});
    o.model.helmert().convention = RotationConvention::PositionVector;
    o.model.heights = heights;
    return o;
}

std::vector<int> setAside(const FitReport &r)
{
    std::vector<int> out;
    for (std::size_t i = 0; i < r.points.size(); ++i) {
        if (r.points[i].setAside)
            out.push_back(int(i));
    }
    return out;
}

}  // namespace

class TestLevelledHeights : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { context = proj_context_create(); }
    void cleanupTestCase() { proj_context_destroy(context); }
    void planDecidesAlone_data();
    void planDecidesAlone();

private:
    PJ_CONTEXT *context = nullptr;
};

void TestLevelledHeights::planDecidesAlone_data()
{
    QTest::addColumn<int>("model");
    QTest::newRow("seven parameters") << int(TransformModel::Helmert7);
    QTest::newRow("three parameters") << int(TransformModel::Translation3);
}

// Over ten draws of the noise: the plan blunder alone is set aside, sigma0 is the plan's
// noise, the residuals and the accuracy are plan figures; the same job fitted in 3-D, as
// before, answers to the quasi-geoid instead. Ten draws, since a draw may put a sound
// point's noise beyond the test's level, which happens at 1 in 1000 per point.
void TestLevelledHeights::planDecidesAlone()
{
    QFETCH(int, model);
    const TransformModel m = TransformModel(model);
    for (unsigned seed = 1; seed <= 10; ++seed) {
        const Job job = makeJob(context, seed);
        const FitReport kept = fitTransformation(job.points, options(m, HeightHandling::Keep));
        QCOMPARE(kept.error, PointError::None);
        if (m == TransformModel::Helmert7) {
            QCOMPARE(setAside(kept), std::vector<int>({job.blunder}));
            // The 1 cm noise on each side and coordinate: 1.4 cm in each residual.
            QVERIFY2(kept.sigma0 > 0.010 && kept.sigma0 < 0.020, qPrintable(QString::number(kept.sigma0)));
            QVERIFY(std::isnan(kept.internalHeight) && std::isnan(kept.externalHeight));
            // Five check points, each with the noise of both sides: 2 cm expected.
            QVERIFY2(kept.externalPlane < 0.05, qPrintable(QString::number(kept.externalPlane)));
        }
        QCOMPARE(kept.redundancy, 2 * kept.used - (m == TransformModel::Helmert7 ? 6 : 2));
        for (const FitPoint &p : kept.points)
            QCOMPARE(p.components, 2);

        if (m != TransformModel::Helmert7)
            continue;  // over 50 km the rotations the translation lacks outweigh the heights
        const FitReport moved = fitTransformation(job.points, options(m, HeightHandling::Transformed));
        QCOMPARE(moved.error, PointError::None);
        QVERIFY2(moved.sigma0 > 3 * kept.sigma0, qPrintable(QStringLiteral("%1 %2").arg(moved.sigma0).arg(kept.sigma0)));
    }
}

QTEST_APPLESS_MAIN(TestLevelledHeights)
#include "tst_levelledheights.moc"
