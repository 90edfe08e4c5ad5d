// Heights over a geoid and the user's horizontal grids, against PROJ's cct on the same
// grid files: EGM96 as PROJ's data ships it, a quasi-geoid of the user's as GeoTIFF made
// here with GDAL, an NTv2 shift grid made with GDAL (data/grids/make-shift.sh); and what
// is refused rather than passed through: a grid that is not there, a point the grid does
// not cover.

#include "adjustment/adjustment.h"
#include "common/platform.h"
#include "convertor/gridshift.h"
#include "convertor/job.h"
#include "textio/fileerrors.h"
#include "textio/fitreport.h"
#include "textio/pointtext.h"
#include "textio/transformfile.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <gdal_priv.h>
#include <proj.h>

#include <cmath>
#include <thread>

namespace {

// PROJ's results for lines "x y z" (degrees and metres) by the step's definition, through
// PROJ's C API: where cct is not installed (the Windows build under Wine).
std::vector<std::array<double, 3>> runProj(const QStringList &arguments, const QByteArray &input)
{
    std::vector<std::array<double, 3>> out;
    PJ_CONTEXT *context = proj_context_create();
    PJ *step = proj_create(context, arguments.join(' ').toUtf8().constData());
    for (const QByteArray &line : input.split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (!step || f.size() < 3)
            continue;
        PJ_COORD c = proj_trans(step, PJ_FWD, proj_coord(proj_torad(f[0].toDouble()), proj_torad(f[1].toDouble()), f[2].toDouble(), 0));
        out.push_back({proj_todeg(c.xyz.x), proj_todeg(c.xyz.y), c.xyz.z});
    }
    proj_destroy(step);
    proj_context_destroy(context);
    return out;
}

// cct's results (x y z per line) for lines "x y z"; PROJ's own where cct is missing.
std::vector<std::array<double, 3>> runCct(const QStringList &arguments, const QByteArray &input)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("cct"));
    std::vector<std::array<double, 3>> out;
    if (program.isEmpty())
        return runProj(arguments, input);
    QProcess cct;
    cct.start(program, QStringList{"-d", "9"} + arguments);
    cct.write(input);
    cct.closeWriteChannel();
    cct.waitForFinished(60000);
    for (const QString &line : QString::fromUtf8(cct.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith('#'))
            continue;
        const QStringList f = line.simplified().split(' ');
        out.push_back({f.value(0).toDouble(), f.value(1).toDouble(), f.value(2).toDouble()});
    }
    return out;
}

// A raster of bands on a longitude and latitude grid (cell centres from west + dx/2),
// each cell's value value(band, column, row).
bool makeGrid(const QString &path, const char *driverName, int bands, double west, double north, double step, int columns,
              int rows, const std::function<float(int, int, int)> &value)
{
    GDALAllRegister();
    GDALDriver *driver = GetGDALDriverManager()->GetDriverByName(driverName);
    if (!driver)
        return false;
    GDALDatasetUniquePtr file(driver->Create(platformPath(path).c_str(), columns, rows, bands, GDT_Float32, nullptr));
    if (!file)
        return false;
    double transform[6] = {west, step, 0, north, 0, -step};
    file->SetGeoTransform(transform);
    OGRSpatialReference wgs84;
    wgs84.importFromEPSG(4326);
    file->SetSpatialRef(&wgs84);
    for (int b = 1; b <= bands; ++b) {
        std::vector<float> cells(std::size_t(columns) * std::size_t(rows));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                cells[std::size_t(r) * std::size_t(columns) + std::size_t(c)] = value(b, c, r);
        if (file->GetRasterBand(b)->RasterIO(GF_Write, 0, 0, columns, rows, cells.data(), columns, rows, GDT_Float32, 0, 0)
            != CE_None)
            return false;
    }
    return true;
}

QByteArray lines(const std::vector<std::array<double, 3>> &points)
{
    QByteArray out;
    for (const auto &p : points)
        out += QByteArray::number(p[0], 'f', 9) + ' ' + QByteArray::number(p[1], 'f', 9) + ' ' + QByteArray::number(p[2], 'f', 4) + '\n';
    return out;
}

JobOptions geoidJob(const std::string &path, Direction direction)
{
    JobOptions o;
    o.datum = Datum::Cgcs2000;
    o.direction = direction;
    o.geoid = path;
    return o;
}

}  // namespace

class TestGrids : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void geoidsAsCct_data();
    void geoidsAsCct();
    void transformationThenGeoid();
    void horizontalGridAsCct();
    void removeRestoreRecoversTheResidual();
    void refusedNotPassedThrough();
    void threadsShareNothing();

private:
    QTemporaryDir work;
    std::string egm96;
    QString quasiGeoid;  // 115°-118°E, 38°-41°N, 0.25°, a tilted and curved surface
    QString shiftGrid;   // 117.5°-118.5°E, 31.5°-32.5°N: +1″ north, +2″ east
};

void TestGrids::initTestCase()
{
    QVERIFY(work.isValid());
    const GridLookup found = findGridFile(egm96Name);
    QVERIFY2(found.found, "proj-data's egm96_15.gtx");
    egm96 = found.path;
    quasiGeoid = work.filePath("我的似大地水准面.tif");
    QVERIFY(makeGrid(quasiGeoid, "GTiff", 1, 114.875, 41.125, 0.25, 13, 13, [](int, int c, int r) {
        return float(-8.0 + 0.37 * c - 0.21 * r + 0.013 * c * r - 0.02 * (c - 6) * (c - 6));
    }));
    // Made with GDAL's NTv2 driver by data/grids/make-shift.sh.
    shiftGrid = work.filePath("shift.gsb");
    QVERIFY(QFile::copy(TEST_DATA_DIR "/grids/shift.gsb", shiftGrid));
}

void TestGrids::geoidsAsCct_data()
{
    QTest::addColumn<bool>("own");
    QTest::newRow("EGM96, PROJ's data") << false;
    QTest::newRow("a quasi-geoid of the user's, GeoTIFF") << true;
}

// H = h - N, as vgridshift gives it, to 0.5 mm; the grid direction gives the same, and
// the reverse gives h back.
void TestGrids::geoidsAsCct()
{
    QFETCH(bool, own);
    const std::string grid = own ? platformPath(quasiGeoid) : egm96;
    std::vector<std::array<double, 3>> points;
    if (own) {
        // The grid's extent is its cells' centres, 115° to 118°.
        for (const double lon : {115.0001, 115.37, 116.5, 117.91, 117.999})
            for (const double lat : {38.01, 39.2, 40.777})
                points.push_back({lon, lat, 50.0 + lon - lat});
    } else {
        for (const auto &[lon, lat] : {std::pair{116.39, 39.91}, {121.47, 31.23}, {87.62, 43.82}, {91.13, 29.65},
                                        {126.53, 45.80}, {113.26, 23.13}, {109.5, 18.25}, {103.83, 36.06}, {75.99, 39.47}})
            points.push_back({lon, lat, 120.5});
    }
    const auto expected = runCct({QStringLiteral("+proj=vgridshift"), QStringLiteral("+grids=") + (own ? quasiGeoid : QString::fromStdString(egm96)),
                                  QStringLiteral("+multiplier=-1")},
                                 lines(points));
    QCOMPARE(expected.size(), points.size());
    const Job forward(geoidJob(grid, Direction::GeographicToGrid));
    JobOptions back = geoidJob(grid, Direction::GeographicToGrid);
    back.reverse = true;
    const Job reverse(back);
    const Job inverse(geoidJob(grid, Direction::GridToGeographic));
    for (std::size_t i = 0; i < points.size(); ++i) {
        const PointResult p = forward.convert(points[i][0], points[i][1], points[i][2]);
        QCOMPARE(p.error, PointError::None);
        QVERIFY2(std::fabs(p.height - expected[i][2]) < 0.0005,
                 qPrintable(QStringLiteral("%1 %2: %3 against cct's %4").arg(points[i][0]).arg(points[i][1]).arg(p.height, 0, 'f', 4).arg(expected[i][2], 0, 'f', 4)));
        QVERIFY(std::fabs(points[i][2] - p.height) > 0.5);  // the grid did move it
        QVERIFY(std::fabs(reverse.convert(points[i][0], points[i][1], p.height).height - points[i][2]) < 1e-9);
        const PointResult grid = inverse.convert(p.easting, p.northing, points[i][2]);
        QCOMPARE(int(grid.error), int(PointError::None));
        QVERIFY(std::fabs(grid.height - p.height) < 0.0005);
    }
}

// After a transformation, the geoid takes the ellipsoidal height the transformation gives,
// at its result: the same as the two steps one after the other.
void TestGrids::transformationThenGeoid()
{
    Transformation t;
    t.model = TransformModel::Helmert7;
    t.from = Datum::Beijing1954;
    t.to = Datum::Cgcs2000;
    t.helmert() = HelmertParameters{31.4, -144.3, -74.8, 0.1, -0.2, 0.814, -0.38, RotationConvention::PositionVector, true};
    JobOptions alone;
    alone.datum = Datum::Beijing1954;
    alone.transformation = std::make_shared<const Transformation>(t);
    JobOptions then = alone;
    then.geoid = egm96;
    const Job first(alone), both(then), onItsOwn(geoidJob(egm96, Direction::GridToGeographic));
    QVERIFY(both.traits() & LevelledHeight);
    for (const auto &[e, n] : {std::pair{40539189.0, 3677506.0}, {39500000.0, 4400000.0}, {38420000.0, 2550000.0}}) {
        const PointResult h = first.convert(e, n, 35.0);
        const PointResult H = both.convert(e, n, 35.0);
        QCOMPARE(H.error, PointError::None);
        QCOMPARE(H.easting, h.easting);
        QCOMPARE(H.northing, h.northing);
        QCOMPARE(H.height, onItsOwn.convert(h.easting, h.northing, h.height).height);
        // Reversed: the levelled height read, the geoid's h on CGCS2000, back to Beijing 1954.
        JobOptions reverse = then;
        reverse.reverse = true;
        reverse.datum = Datum::Cgcs2000;
        const PointResult back = Job(reverse).convert(H.easting, H.northing, H.height);
        QCOMPARE(back.error, PointError::None);
        QVERIFY(std::fabs(back.height - 35.0) < 1e-6 && std::fabs(back.easting - e) < 1e-6 && std::fabs(back.northing - n) < 1e-6);
    }
}

// A grid-shift parameter file, its grid beside it: 118° 32° moves by the grid's +2″ east
// and +1″ north, as cct's hgridshift moves it; grid input goes through the zones of
// both datums; a point outside the grid is refused.
void TestGrids::horizontalGridAsCct()
{
    QFile json(work.filePath("shift.json"));
    QVERIFY(json.open(QIODevice::WriteOnly));
    json.write(R"({"model": "grid-shift", "input": "geographic", "from": "xian1980", "to": "cgcs2000", "grid": "shift.gsb"})");
    json.close();
    const ParameterFile file = readParameterFile(json.fileName());
    QVERIFY2(file.ok, qPrintable(file.error));
    JobOptions o;
    o.datum = Datum::Xian1980;
    o.transformation = std::make_shared<const Transformation>(file.transformation);
    const Job shift(o);
    const PointResult p = shift.convert(118, 32, 0);
    QCOMPARE(p.error, PointError::None);
    QCOMPARE(QString::number(p.lon, 'f', 9), QString("118.000555556"));
    QCOMPARE(QString::number(p.lat, 'f', 9), QString("32.000277778"));
    const std::vector<std::array<double, 3>> points{{118, 32, 0}, {117.61, 31.52, 0}, {118.44, 32.31, 0}};
    const auto expected = runCct({QStringLiteral("+proj=hgridshift"), QStringLiteral("+grids=") + shiftGrid}, lines(points));
    QCOMPARE(expected.size(), points.size());
    o.reverse = true;
    o.datum = Datum::Cgcs2000;
    const Job back(o);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const PointResult q = shift.convert(points[i][0], points[i][1], 0);
        QVERIFY(std::fabs(q.lon - expected[i][0]) < 1e-9 && std::fabs(q.lat - expected[i][1]) < 1e-9);
        const PointResult r = back.convert(q.lon, q.lat, 0);
        QVERIFY(std::fabs(r.lon - points[i][0]) < 1e-9 && std::fabs(r.lat - points[i][1]) < 1e-9);
    }
    QCOMPARE(shift.convert(120, 32, 0).error, PointError::BeyondGrid);

    // Grid input: inverse-projected on Xi'an 1980, shifted, projected on CGCS2000; to
    // 0.2 mm, what cct's nine decimals of a degree hold.
    Transformation grid = file.transformation;
    grid.input = PointInput::Grid;
    JobOptions g;
    g.datum = Datum::Xian1980;
    g.transformation = std::make_shared<const Transformation>(grid);
    const PointResult start = geographicToGrid(Datum::Xian1980, nationalGrid(), 118, 32);
    const PointResult moved = Job(g).convert(start.easting, start.northing, 0);
    const PointResult expectedGrid = geographicToGrid(Datum::Cgcs2000, nationalGrid(ZoneChoice{ZoneWidth::Three, start.zone.number}),
                                                      expected[0][0], expected[0][1]);
    QCOMPARE(moved.error, PointError::None);
    QVERIFY2(std::fabs(moved.easting - expectedGrid.easting) < 2e-4 && std::fabs(moved.northing - expectedGrid.northing) < 2e-4,
             qPrintable(QStringLiteral("%1 %2 against %3 %4").arg(moved.easting, 0, 'f', 6).arg(moved.northing, 0, 'f', 6).arg(expectedGrid.easting, 0, 'f', 6).arg(expectedGrid.northing, 0, 'f', 6)));
}

// Benchmarks whose h - H is EGM96's N plus 0.30 m and 0.02 m/km eastwards: a plane fitted
// over the geoid recovers H on the benchmarks held back to 1 mm, through the parameter
// file as it is written and read back, and the report holds the check against GB 50026.
void TestGrids::removeRestoreRecoversTheResidual()
{
    const Job geoid(geoidJob(egm96, Direction::GridToGeographic));
    const double east0 = 39550000;
    std::vector<CommonPoint> points;
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 4; ++j) {
            CommonPoint p;
            p.name = "BM" + std::to_string(points.size() + 1);
            p.source[0] = east0 + 10000.0 * i + 731.0 * j;
            p.source[1] = 3480000 + 10000.0 * j - 517.0 * i;
            p.source[2] = 20.0 + 3.7 * i + 11.3 * j;
            const double n = p.source[2] - geoid.convert(p.source[0], p.source[1], p.source[2]).height;
            p.target[0] = p.source[2] - n - (0.30 + 0.02 * (p.source[0] - east0) / 1000);
            p.check = (i + j) % 5 == 2;  // four of twenty, spread over the site
            points.push_back(p);
        }
    }
    FitOptions options;
    options.model.model = TransformModel::HeightPlane;
    options.model.from = Datum::Cgcs2000;
    options.model.geoid = egm96Name;
    options.model.geoidPath = egm96;
    const FitReport report = fitTransformation(points, options);
    QCOMPARE(report.error, PointError::None);
    QCOMPARE(report.checkPoints, 4);
    QVERIFY2(report.externalPlane < 0.001, qPrintable(QString::number(report.externalPlane)));
    QVERIFY(std::fabs(report.transformation.surface().coefficients[1] - 0.02) < 1e-4);

    // Written, read back beside the file, applied: the file names its geoid.
    const QByteArray json = transformationJson(report, points);
    QVERIFY(json.contains("\"geoid\": \"egm96\""));
    QFile file(work.filePath("surface.json"));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(json) == json.size());
    file.close();
    const ParameterFile read = readParameterFile(file.fileName());
    QVERIFY2(read.ok, qPrintable(read.error));
    QCOMPARE(read.transformation.geoidPath, egm96);
    JobOptions apply;
    apply.datum = Datum::Cgcs2000;
    apply.transformation = std::make_shared<const Transformation>(read.transformation);
    const Job surface(apply);
    for (const CommonPoint &p : points) {
        if (!p.check)
            continue;
        const PointResult r = surface.convert(p.source[0], p.source[1], p.source[2]);
        QCOMPARE(r.error, PointError::None);
        QVERIFY2(std::fabs(r.height - p.target[0]) < 0.001, qPrintable(QString::fromStdString(p.name)));
    }
    const QString text = fitReportText(report, points);
    QVERIFY2(text.contains("高程异常模型：EGM96"), qPrintable(text));
    QVERIFY(text.contains("拟合点 16 个，须不少于未知数 3 个的 1.5 倍（5 个）：满足"));
    QVERIFY(text.contains("检核点 4 个，须不少于 3 个且不少于拟合点的 10%（3 个）：满足"));
    // Two benchmarks held back are too few, and the report says which rule they miss.
    int kept = 0;
    for (CommonPoint &p : points)
        p.check = p.check && kept++ < 2;
    QVERIFY(fitReportText(fitTransformation(points, options), points).contains("检核点 2 个，须不少于 3 个且不少于拟合点的 10%（3 个）：不满足"));
}

void TestGrids::refusedNotPassedThrough()
{
    // A grid named that is nowhere: every place looked in is told, PROJ's folders too.
    const GridLookup missing = findGridFile("egm2008", platformPath(work.path()));
    QVERIFY(!missing.found);
    QVERIFY(missing.looked.size() >= 3);
    QCOMPARE(QString::fromStdString(missing.looked.front()), work.filePath("egm2008"));
    const QString text = gridMissingText(QStringLiteral("egm2008"), missing);
    const QString projFolder = QString::fromUtf8(proj_info().searchpath).split(QChar(platform::searchPathSeparator())).constLast();
    QVERIFY2(text.contains("egm2008") && text.contains(QDir::toNativeSeparators(projFolder)), qPrintable(text));
    // Beside the parameter file, a bare name; a file that is no grid is refused by PROJ.
    QVERIFY(findGridFile("shift.gsb", platformPath(work.path())).found);
    QFile notGrid(work.filePath("notagrid.gtx"));
    QVERIFY(notGrid.open(QIODevice::WriteOnly) && notGrid.write("this is no grid\n") > 0);
    notGrid.close();
    std::string reason;
    QVERIFY(!gridReadable(platformPath(notGrid.fileName()), GridKind::Vertical, &reason));
    QVERIFY(!reason.empty());
    ParameterFile file = parseTransformationJson(R"({"model": "height-plane", "origin": [0, 0], "coefficients": [1, 0, 0], "geoid": "egm2008"})");
    QVERIFY(file.ok);
    QVERIFY(!findGrids(&file, work.path()));
    QVERIFY2(!file.ok && file.error.contains("egm2008"), qPrintable(file.error));

    // Outside the user's grid: the point is refused, never given its height unchanged.
    const Job own(geoidJob(platformPath(quasiGeoid), Direction::GeographicToGrid));
    QCOMPARE(own.convert(120.0, 39.0, 50.0).error, PointError::BeyondGrid);
    QCOMPARE(pointErrorText(PointError::BeyondGrid), QString("超出格网范围"));

    // What the geoid cannot go with.
    JobOptions o = geoidJob(egm96, Direction::GridToGeographic);
    o.datum = Datum::Beijing1954;
    QCOMPARE(jobProblem(o), JobProblem::GeoidNotOnWgs84);
    o.geoid = platformPath(quasiGeoid);
    QCOMPARE(jobProblem(o), JobProblem::None);  // the user's grid is on the user's datum
    Transformation xyz;
    xyz.input = PointInput::Xyz;
    o.transformation = std::make_shared<const Transformation>(xyz);
    QCOMPARE(jobProblem(o), JobProblem::GeoidOnXyz);
    Transformation plane;
    plane.model = TransformModel::Similarity4;
    o.transformation = std::make_shared<const Transformation>(plane);
    QCOMPARE(jobProblem(o), JobProblem::GeoidWithoutHeight);
    Transformation surface;
    surface.model = TransformModel::HeightPlane;
    o.transformation = std::make_shared<const Transformation>(surface);
    QCOMPARE(jobProblem(o), JobProblem::GeoidTwice);
}

// Each thread runs PROJ's steps on its own objects: many threads at once give what one gives.
void TestGrids::threadsShareNothing()
{
    const Job job(geoidJob(egm96, Direction::GeographicToGrid));
    std::vector<double> one(4000), many(4000);
    const auto run = [&](std::vector<double> *out, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            (*out)[i] = job.convert(100.0 + double(i % 200) * 0.1, 20.0 + double(i / 200) * 1.0, 0.0).height;
    };
    run(&one, 0, one.size());
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 8; ++t)
        threads.emplace_back(run, &many, t * 500, (t + 1) * 500);
    for (std::thread &t : threads)
        t.join();
    QVERIFY(one == many);
}

QTEST_GUILESS_MAIN(TestGrids)
#include "tst_grids.moc"
