// The command line's options read and checked as a whole, without running anything:
// what each combination becomes, and what is refused with which reason.

#include "options.h"

#include <QtTest>

#include <clocale>
#include <vector>

namespace {

// Reads and validates the arguments as the program does; the refusal, or empty.
QString check(const QStringList &arguments, CliOptions *options = nullptr)
{
    // This vector owns the text and argv below only points into it, so it is filled completely
    // before a pointer is taken and must live until parsing is done. Its first entry stands where
    // a program's name does in argv[0].
    std::vector<QByteArray> bytes{"gkconvert-cli"};
    for (const QString &a : arguments)
        bytes.push_back(a.toUtf8());
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    // A null pointer ends argv as it does for main, and the count leaves it out: two arguments
    // give three entries in bytes, four in argv and a count of 3.
    argv.push_back(nullptr);
    ParsedArguments parsed = parseArguments(int(argv.size() - 1), argv.data());
    // A usage request or a parse error returns here with *options untouched, so a caller may look
    // at its options only after an empty result.
    if (parsed.usage)
        return QStringLiteral("usage");
    if (!parsed.error.isEmpty())
        return parsed.error;
    // Validation works on the parsed options through a pointer, and the copy is taken after it, so
    // the tests see them as validation leaves them. The copy is made even when validation refuses.
    const QString problem = validate(&parsed.options);
    if (options)
        *options = parsed.options;
    return problem;
}

}  // namespace

class TestCliOptions : public QObject
{
    Q_OBJECT

private slots:
    void modes_data();
    void modes();
    void refusals_data();
    void refusals();
    void localGridResolved();
    void numbersReadTheSameInEveryLocale();
    void transformationAgreesWithItsFile();
};

// The mode travels as an int, which QtTest can store in a column without a metatype declaration
// for the enum.
void TestCliOptions::modes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("inputs");
    QTest::newRow("nothing: the batch lines from standard input") << QStringList{} << int(CliMode::Batch) << QStringList{"-"};
    QTest::newRow("files") << QStringList{"a.txt", "-", "b.txt"} << int(CliMode::Batch) << QStringList{"a.txt", "-", "b.txt"};
    QTest::newRow("-- ends the options") << QStringList{"--", "--datum"} << int(CliMode::Batch) << QStringList{"--datum"};
    // The 6 belongs to --zone-width and is not a file, so the inputs still fall back to standard
    // input.
    QTest::newRow("datum, forward, zone width") << QStringList{"--datum", "cgcs2000", "--forward", "--zone-width", "6"}
                                                << int(CliMode::Datum) << QStringList{"-"};
    QTest::newRow("web with dms") << QStringList{"--web", "gcj02:bd09", "--dms"} << int(CliMode::Web) << QStringList{"-"};
    QTest::newRow("fit") << QStringList{"--fit", "similarity-4", "points.txt"} << int(CliMode::Fit) << QStringList{"points.txt"};
    QTest::newRow("transform") << QStringList{"--transform", "p.json", "--zone", "40"} << int(CliMode::Transform)
                               << QStringList{"-"};
}

void TestCliOptions::modes()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, mode);
    QFETCH(QStringList, inputs);
    CliOptions options;
    // This comparison leaves the test when it fails, so the mode and inputs below are compared
    // only for accepted arguments.
    QCOMPARE(check(arguments, &options), QString());
    QCOMPARE(int(options.mode), mode);
    QCOMPARE(options.inputs, inputs);
}

// Each reason is a fragment that the refusal must contain, so the rest of the wording may change.
// A row carries whatever its other options need, so that the rule it names is the one that
// answers.
void TestCliOptions::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");
    QTest::newRow("unknown option") << QStringList{"--threads", "2"} << "usage";
    QTest::newRow("an option twice") << QStringList{"--datum", "cgcs2000", "--datum", "xian1980"} << "--datum 只能指定一次";
    QTest::newRow("unknown datum") << QStringList{"--datum", "wgs72"} << "未知的大地基准 wgs72";
    // 24 falls in the gap between the six-degree zones, 13 to 23, and the three-degree zones, 25
    // to 45.
    QTest::newRow("zone outside China's") << QStringList{"--datum", "cgcs2000", "--zone", "24"} << "不是中国的带号";
    QTest::newRow("datum options without --datum") << QStringList{"--forward"} << "需要 --datum";
    QTest::newRow("zone width without --forward") << QStringList{"--datum", "cgcs2000", "--zone-width", "6"}
                                                  << "--zone-width 只用于 --forward";
    // --forward is given here because without it the row above's refusal could answer instead.
    QTest::newRow("zone width and zone") << QStringList{"--datum", "cgcs2000", "--forward", "--zone-width", "6", "--zone", "20"}
                                         << "只能选一个";
    QTest::newRow("local grid without its meridian") << QStringList{"--datum", "cgcs2000", "--scale", "1.0001"}
                                                     << "须用 --central-meridian";
    QTest::newRow("local grid with a zone") << QStringList{"--datum", "cgcs2000", "--central-meridian", "120", "--zone", "40"}
                                            << "独立坐标系不分带";
    QTest::newRow("height without its latitude")
        << QStringList{"--datum", "cgcs2000", "--central-meridian", "120", "--projection-height", "40"} << "须一起指定";
    // The reference latitude is present, so the height is complete and only its clash with --scale
    // is left to refuse.
    QTest::newRow("scale and height") << QStringList{"--datum", "cgcs2000", "--central-meridian", "120", "--scale", "1",
                                                     "--projection-height", "40", "--reference-latitude", "30"}
                                      << "只能选一个";
    QTest::newRow("minutes of 61") << QStringList{"--datum", "cgcs2000", "--central-meridian", "120°61′"} << "中央子午线";
    QTest::newRow("scale beyond 1.1") << QStringList{"--datum", "cgcs2000", "--central-meridian", "120", "--scale", "1.2"}
                                      << "不在 0.9 与 1.1 之间";
    // No reference latitude is given, yet the range is the reason expected: the height's bound has
    // to be reported ahead of its missing partner.
    QTest::newRow("height beyond 10 km")
        << QStringList{"--datum", "cgcs2000", "--central-meridian", "120", "--projection-height", "10001"} << "±10000 米";
    // 1e300 is a finite double, so a check for infinity alone would let it through; the bound has
    // to catch it.
    QTest::newRow("false easting beyond 10,000 km")
        << QStringList{"--datum", "cgcs2000", "--central-meridian", "120", "--false-easting", "1e300"} << "±10000 km";
    // C's strtod reads 0x10 as 16, so a plain call to it would accept this text.
    QTest::newRow("a hexadecimal false northing")
        << QStringList{"--datum", "cgcs2000", "--central-meridian", "120", "--false-northing", "0x10"} << "东偏或北偏";
    QTest::newRow("web with a datum") << QStringList{"--web", "wgs84:gcj02", "--datum", "cgcs2000"} << "--web 只能与 --dms";
    QTest::newRow("fit and transform") << QStringList{"--fit", "helmert-7", "--transform", "p.json"} << "只能选一个";
    QTest::newRow("fit on two files") << QStringList{"--fit", "similarity-4", "a.txt", "b.txt"} << "需要一个公共点文件";
    QTest::newRow("helmert-7 without datums") << QStringList{"--fit", "helmert-7", "a.txt"} << "--to-datum";
    QTest::newRow("four parameters on xyz") << QStringList{"--fit", "similarity-4", "--input", "xyz", "a.txt"}
                                            << "--input 只能是 grid";
    QTest::newRow("transform with --json") << QStringList{"--transform", "p.json", "--json"} << "只用于 --fit";
    QTest::newRow("fit options alone") << QStringList{"--check", "c.txt"} << "只用于 --fit 或 --transform";
    QTest::newRow("fit with an empty -o") << QStringList{"--fit", "similarity-4", "-o", "", "a.txt"} << "-o 不能是空文件名";
    // Split at the comma, "3," gives the point 3 and an empty name.
    QTest::newRow("an empty point after a comma") << QStringList{"--fit", "similarity-4", "--exclude", "3,", "a.txt"}
                                                  << "--exclude 中有空的点名";
    QTest::newRow("an empty --include") << QStringList{"--fit", "similarity-4", "--include", "", "a.txt"}
                                        << "--include 中有空的点名";
    QTest::newRow("a point twice") << QStringList{"--fit", "similarity-4", "--include", "P1,P2,P1", "a.txt"} << "出现了两次";
    QTest::newRow("a point in both") << QStringList{"--fit", "similarity-4", "--include", "P1", "--exclude", "P2,P1", "a.txt"}
                                     << "既在 --include 中又在 --exclude 中";
}

void TestCliOptions::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    const QString problem = check(arguments);
    QVERIFY2(!problem.isEmpty() && problem.contains(reason), qPrintable(problem));
}

// The scale of a projection height at its latitude, on the datum given: the grid the
// lines are converted on.
void TestCliOptions::localGridResolved()
{
    CliOptions options;
    // 120°30′ is 120 + 30/60 = 120.5 degrees. The false northing's value begins with a minus sign
    // and must still be read as a value, not as an option.
    QCOMPARE(check({"--datum", "xian1980", "--forward", "--central-meridian", "120°30′", "--projection-height", "45",
                    "--reference-latitude", "31.2", "--false-easting", "50000", "--false-northing", "-3000000"},
                   &options),
             QString());
    const GridSystem grid = gridOf(options.job);
    QVERIFY(grid.isLocal);
    QCOMPARE(grid.local.centralMeridian, 120.5);
    // The scale is roughly 1 + 45/6.37e6, or 1.000007. QCOMPARE allows doubles a relative
    // difference of about 1e-12, so a scale left at 1 would fail here.
    QCOMPARE(grid.local.scale, scaleForProjectionHeight(Datum::Xian1980, 45, 31.2));
    QCOMPARE(grid.local.falseEasting, 50000.0);
    QCOMPARE(grid.local.falseNorthing, -3000000.0);
}

// A German locale writes 1,0001: the options are read as the lists are, with a point.
void TestCliOptions::numbersReadTheSameInEveryLocale()
{
    // A later setlocale call may overwrite the string returned, so the name is copied into a
    // QByteArray at once.
    const QByteArray before = std::setlocale(LC_NUMERIC, nullptr);
    // When the locale is not installed, setlocale returns null and changes nothing; the checks
    // below then run in the locale already set.
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    CliOptions options;
    QCOMPARE(check({"--datum", "cgcs2000", "--central-meridian", "120", "--scale", "1.0001"}, &options), QString());
    QCOMPARE(gridOf(options.job).local.scale, 1.0001);
    // The comma must be refused under the German locale too, where locale-dependent parsing would
    // take it for the decimal point.
    QVERIFY(!check({"--datum", "cgcs2000", "--central-meridian", "120", "--scale", "1,0001"}).isEmpty());
    // The locale belongs to the whole process, so it is put back before QSKIP, which leaves the
    // function. Skipping last also lets the checks above run on every machine.
    std::setlocale(LC_NUMERIC, before.constData());
    if (!german)
        QSKIP("no de_DE.UTF-8 locale on this machine: read in the C locale only");
}

void TestCliOptions::transformationAgreesWithItsFile()
{
    // The parameter file's contents are set by hand, with both datums but no grid, so p.json is
    // only a name here.
    ParameterFile file;
    file.ok = true;
    file.transformation.from = Datum::Beijing1954;
    file.transformation.to = Datum::Cgcs2000;
    file.hasFrom = file.hasTo = true;
    CliOptions options;
    Transformation t;
    QCOMPARE(check({"--transform", "p.json", "--zone", "40"}, &options), QString());
    QCOMPARE(transformationOf(options, file, &t), QString());
    // With no grid in the file, the zone comes from the command line.
    QCOMPARE(t.grid.zone.fixedZone, 40);
    // The arguments are valid by themselves; the contradiction with beijing1954 shows only when
    // transformationOf compares them with the file.
    QCOMPARE(check({"--transform", "p.json", "--datum", "xian1980"}, &options), QString());
    QVERIFY(transformationOf(options, file, &t).contains("与参数文件的 from（beijing1954）不符"));
    // The same arguments that passed at the start are now refused, since the file states a grid as
    // well. Checking them again replaces options, which drops the xian1980 datum that would
    // otherwise still conflict.
    file.hasGrid = true;
    QCOMPARE(check({"--transform", "p.json", "--zone", "40"}, &options), QString());
    QVERIFY(transformationOf(options, file, &t).contains("参数文件已指明带号"));
}

// The guiless main creates a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestCliOptions)
#include "tst_clioptions.moc"
