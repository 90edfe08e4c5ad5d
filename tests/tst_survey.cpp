// Survey tables without widgets: files made by LibreOffice and by hand read as users'
// programs write them, every format written and read back with GDAL, and the bad files
// a user brings.

#include "surveyhelpers.h"

#include "textio/pointtext.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <QTextCodec>
#include <QMap>
#include <QTemporaryDir>

#include <gdal_priv.h>
#include <gdal_utils.h>
#include <ogrsf_frmts.h>

#include <cmath>



using namespace surveytests;

class TestSurvey : public QObject
{
    Q_OBJECT

private slots:
    void headers_data();
    void headers();
    void cellNumbers_data();
    void cellNumbers();
    void formatsThatTakeTheResults();
    void saveDialogAnswers_data();
    void saveDialogAnswers();
    void filesAsUsersMakeThem_data();
    void filesAsUsersMakeThem();
    void chineseHeadersAsSpreadsheetsSaveThem_data();
    void chineseHeadersAsSpreadsheetsSaveThem();
    void notesOfTheSamplePoints();
    void noteOfEachKindOfFailure_data();
    void noteOfEachKindOfFailure();
    void transformedBeyondTheEarth();
    void valuesDecideWhenNoHeaderDoes();
    void badCellsNamed();
    void whereRowsLie();
    void delimitedText_data();
    void delimitedText();
    void badFiles_data();
    void badFiles();
    void cassRoundTrip();
    void everyFormatReadBack();
    void xlsxCellsShowTheirDecimals();
    void geoPackageCrs();
    void localGridTable();
    void webMapColumnsAndInput();
    void shapefileAsGisReadsIt();
    void dxfPointsAndLabels();
    void dxfAsCadShowsIt();
    void valuesWrittenAsRead();
    void csvAsGdalWritesIt();
    void eastingsWithoutZone();
    void failedSaveKeepsTheEarlierFile();
    void cancelledSaveKeepsTheEarlierFile();
    void tabTextForExcel();

private:
    // One folder for the whole run, removed with the test object. Two tests also search it for
    // leftover *.part* files, so a temporary file left behind by an earlier test makes those fail
    // too. Give a new test file names of its own.
    QTemporaryDir dir;
};

void TestSurvey::headers_data()
{
    // The role travels as an int, and headers() casts the function's answer the same way, so the
    // enum needs no registration with Qt's type system. The header text doubles as the row's tag,
    // so a failure names the header that was misread.
    QTest::addColumn<QString>("header");
    QTest::addColumn<int>("role");
    // X is the northing and Y the easting, as Chinese survey tables have it and the reverse of a
    // mathematical plot. Headers that name both axes, such as XY or 纵横坐标, must come out as Other,
    // because one column cannot hold two coordinates. 序号 is a running number and must not be taken
    // for the point's name.
    const QList<QPair<const char *, ColumnRole>> rows = {
        {"点号", ColumnRole::Name},      {"点名", ColumnRole::Name},      {"名称", ColumnRole::Name},
        {"Name", ColumnRole::Name},      {"ID", ColumnRole::Name},        {"X", ColumnRole::Northing},
        {"北坐标", ColumnRole::Northing}, {"N", ColumnRole::Northing},     {"纵坐标", ColumnRole::Northing},
        {"y", ColumnRole::Easting},      {"东坐标", ColumnRole::Easting},  {"E", ColumnRole::Easting},
        {"横坐标", ColumnRole::Easting},  {"H", ColumnRole::Height},       {"高程", ColumnRole::Height},
        {"Z", ColumnRole::Height},       {"编码", ColumnRole::Code},       {"code", ColumnRole::Code},
        {"经度", ColumnRole::Longitude},  {"Lon", ColumnRole::Longitude},  {"longitude", ColumnRole::Longitude},
        {"纬度", ColumnRole::Latitude},   {"lat", ColumnRole::Latitude},   {"Latitude", ColumnRole::Latitude},
        {" X (m) ", ColumnRole::Northing}, {"纬度（°）", ColumnRole::Latitude}, {"Ｘ", ColumnRole::Northing},
        {"备注", ColumnRole::Other},      {"XY", ColumnRole::Other},
        // As Chinese tables write them: with 坐标 or 值, the axis beside its word, units in
        // any brackets, spaces anywhere.
        {"X坐标", ColumnRole::Northing}, {"Y坐标", ColumnRole::Easting}, {"纵坐标X", ColumnRole::Northing},
        {"横坐标Y", ColumnRole::Easting}, {"X坐标(m)", ColumnRole::Northing}, {"Y 坐标（米）", ColumnRole::Easting},
        {"北", ColumnRole::Northing},     {"东", ColumnRole::Easting},     {"N坐标", ColumnRole::Northing},
        {"高程(m)", ColumnRole::Height},  {"H值", ColumnRole::Height},     {"高程[m]", ColumnRole::Height},
        {"点 号", ColumnRole::Name},      {"序号", ColumnRole::Other},     {"纵横坐标", ColumnRole::Other},
    };
    for (const auto &[header, role] : rows)
        QTest::newRow(header) << QString::fromUtf8(header) << int(role);
}

void TestSurvey::headers()
{
    QFETCH(QString, header);
    QFETCH(int, role);
    // The match has to be exact in both directions: a header wrongly taken as a coordinate does as
    // much harm as one that is missed, which is why the list holds several that must give Other.
    QCOMPARE(int(roleOfHeader(header)), role);
}

void TestSurvey::cellNumbers_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    // In the rows marked false the value 0.0 is never compared, since cellNumbers() looks at the
    // number only after a successful parse.
    QTest::newRow("plain") << "3677506.25" << true << 3677506.25;
    QTest::newRow("white space") << " 3677506 " << true << 3677506.0;
    QTest::newRow("thousands separators") << "3,677,506.5" << true << 3677506.5;
    QTest::newRow("full-width") << "３６７７５０６．５" << true << 3677506.5;
    QTest::newRow("sign") << "-12.5" << true << -12.5;
    // A comma counts only as a thousands separator, with one to three digits before the first
    // comma and exactly three after each. So 3,677,506.5 reads as 3677506.5, while 3677506,5 is
    // refused and not read as 36775065, which would put a point far away without any warning.
    QTest::newRow("a decimal comma is no number") << "3677506,5" << false << 0.0;
    QTest::newRow("badly grouped") << "36,77,506" << false << 0.0;
    QTest::newRow("one group") << "+1,234" << true << 1234.0;
    QTest::newRow("a short last group") << "1,23" << false << 0.0;
    QTest::newRow("a long first group") << "1234,567" << false << 0.0;
    QTest::newRow("a comma first") << ",123" << false << 0.0;
    QTest::newRow("a comma after the point") << "1,234.5,6" << false << 0.0;
    // Grouping and an exponent do not go together. A plain exponent is another matter: other tests
    // here use a cell of 1e300, which reads as a number and fails only later, by its range.
    QTest::newRow("grouped with an exponent") << "1,234e3" << false << 0.0;
    QTest::newRow("ideographic spaces around") << QString::fromUtf8("\u30003677506\u3000") << true << 3677506.0;
    QTest::newRow("hexadecimal") << "0x10" << false << 0.0;
    QTest::newRow("infinity") << "inf" << false << 0.0;
    QTest::newRow("Chinese numerals") << "三六七" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("NaN") << "nan" << false << 0.0;
    // Too large for a double, so it must fail here and not reach the projection as infinity.
    QTest::newRow("1e400") << "1e400" << false << 0.0;
}

void TestSurvey::saveDialogAnswers_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("format");
    QTest::newRow("the filter's suffix") << "C:/成果/点位.csv" << "csv" << "C:/成果/点位.csv" << "csv";
    QTest::newRow("a typed suffix chooses") << "点位54_经纬度.xlsx" << "csv" << "点位54_经纬度.xlsx" << "xlsx";
    QTest::newRow("Windows' dialog appended the filter's") << "C:\\成果\\点位54_经纬度.xlsx.csv" << "csv"
                                                         << "C:\\成果\\点位54_经纬度.xlsx" << "xlsx";
    QTest::newRow("in any case") << "点位.XLSX.csv" << "csv" << "点位.XLSX" << "xlsx";
    QTest::newRow("no suffix: the filter's") << "点位" << "dxf" << "点位.dxf" << "dxf";
    QTest::newRow("a dot that is no suffix") << "点位.2026" << "kml" << "点位.2026.kml" << "kml";
    QTest::newRow("the same twice is the filter's") << "a.csv.csv" << "csv" << "a.csv.csv" << "csv";
}

// What the save dialog's answer names: the file and its format.
void TestSurvey::saveDialogAnswers()
{
    QFETCH(QString, selected);
    QFETCH(QString, filter);
    QFETCH(QString, path);
    QFETCH(QString, format);
    const SaveTarget target = saveTarget(selected, int(formatOfSuffix(filter) - surveyFormats));
    QCOMPARE(target.path, path);
    QCOMPARE(QString::fromLatin1(surveyFormats[target.format].suffix), format);
}

// Which formats take which results: a plane four-parameter result only where the
// table's own coordinates go; longitudes and latitudes off CGCS2000 into WGS84's formats
// only when asked.
void TestSurvey::formatsThatTakeTheResults()
{
    JobOptions beijing;
    JobOptions cgcs2000 = cgcs();
    JobOptions plane = cgcs();
    Transformation t;
    t.model = TransformModel::Similarity4;
    plane.transformation = std::make_shared<const Transformation>(t);
    QCOMPARE(int(formatFit(SurveyFormat::Kml, cgcs2000).kind), int(FormatFit::Fits));
    QCOMPARE(int(formatFit(SurveyFormat::GeoPackage, beijing).kind), int(FormatFit::Fits));
    QCOMPARE(int(formatFit(SurveyFormat::GeoJson, beijing).kind), int(FormatFit::Ask));
    QVERIFY(formatFit(SurveyFormat::Kml, beijing).text.contains("北京1954"));
    for (const SurveyFormat format : {SurveyFormat::Csv, SurveyFormat::Xlsx, SurveyFormat::Cass, SurveyFormat::Dxf})
        QCOMPARE(int(formatFit(format, plane).kind), int(FormatFit::Fits));
    for (const SurveyFormat format : {SurveyFormat::GeoPackage, SurveyFormat::Kml, SurveyFormat::GeoJson})
        QCOMPARE(int(formatFit(format, plane).kind), int(FormatFit::Refused));
}

void TestSurvey::cellNumbers()
{
    QFETCH(QString, cell);
    QFETCH(bool, ok);
    QFETCH(double, value);
    double read = 0;
    QCOMPARE(parseCellNumber(cell, &read), ok);
    // After a failed parse the output value is left out of the check: callers may rely on the
    // returned bool only.
    if (ok)
        QCOMPARE(read, value);
}

// The same points from LibreOffice's XLSX and from the CSV it was made of.
void TestSurvey::filesAsUsersMakeThem_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("CSV") << "points.csv";
    QTest::newRow("XLSX by LibreOffice") << "points.xlsx";
}

void TestSurvey::filesAsUsersMakeThem()
{
    QFETCH(QString, file);
    const SurveyTable table = readOk(dataDir + file);
    // The roles must come from the header names here. If they were guessed from the values, the
    // coordinates below could still come out right and hide a fault in reading the headers.
    QVERIFY(table.rolesByName);
    QCOMPARE(table.rowCount(), 6);
    QCOMPARE(table.headers, QStringList({"点号", "X", "Y", "H", "编码"}));
    QCOMPARE(table.columns[0], QVector<QString>({"K1", "K2", "K3", "K4", "K5", "K6"}));
    // The expected values are PROJ 9.1.1's (cct, CGCS2000, zone 40).
    const RowResult first = convertRow(table, 0, cgcs());
    QVERIFY(first.ok);
    // The tolerance is half a unit of the ninth decimal of a degree, about 0.06 mm on the ground,
    // so the result agrees with PROJ in all the digits that are written.
    QVERIFY(std::fabs(first.first - 120.420400481) < 5e-10);
    QVERIFY(std::fabs(first.second - 33.222522558) < 5e-10);
    // The zone is read from the easting itself: in 40539189 the leading 40 is the three-degree
    // zone with its central meridian at 3 × 40 = 120°, and the remaining 539189 is 39189 m east of
    // that meridian once the false easting of 500000 is taken off.
    QCOMPARE(first.point.zone.number, 40);
}

// The headers Chinese tables use, as LibreOffice saves them (data/survey/make-fixtures.sh):
// read by name without a dialog, Y before X, every number as the spreadsheet shows it,
// and the footnote under the table no point.
void TestSurvey::chineseHeadersAsSpreadsheetsSaveThem_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");
    for (const char *file : {"headers.csv", "headers.xls", "headers.xlsx", "headers.ods"})
        QTest::newRow(file) << file << "A1";
    QTest::newRow("GBK CSV, 纵坐标X and 横坐标Y") << "headers-gbk.csv" << "B1";
}

void TestSurvey::chineseHeadersAsSpreadsheetsSaveThem()
{
    QFETCH(QString, file);
    QFETCH(QString, name);
    const SurveyTable table = readOk(dataDir + file);
    QVERIFY(table.rolesByName);
    // The columns are found by role and not by position, because these files put Y before X.
    // columnOf gives a negative number for a role the table does not have, so the check below must
    // come before the values are used as indexes.
    const int x = table.columnOf(ColumnRole::Northing), y = table.columnOf(ColumnRole::Easting);
    const int h = table.columnOf(ColumnRole::Height);
    QVERIFY(x >= 0 && y >= 0 && h >= 0);
    QCOMPARE(table.columns[table.columnOf(ColumnRole::Name)][0], name);
    // Cells are kept as text, and these comparisons are of strings. A number stored in binary by a
    // spreadsheet must come back with the digits the user sees, not with a tail of further
    // decimals.
    QCOMPARE(table.columns[h][0], QString("9.87"));
    QCOMPARE(table.columns[y][0], QString("40539188.965"));
    QCOMPARE(table.columns[x][0], QString("3677506.125"));
    const RowResult first = convertRow(table, 0, cgcs());
    QVERIFY(first.ok);
    // PROJ 9.1.1 (cct -I +proj=tmerc +lon_0=120 +x_0=40500000 +ellps=GRS80).
    QVERIFY2(std::fabs(first.first - 120.420400111) < 5e-10 && std::fabs(first.second - 33.222523686) < 5e-10,
             qPrintable(QString::number(first.first, 'f', 9)));
    // Only the files whose first point is A1 have the footnote and the further values checked
    // here. The GBK file is checked up to this point.
    if (name == "A1") {
        // The footnote is still a row of the table, so four rows are three points and one
        // footnote, at index 3. Keeping it lets the writers put it back under the data.
        QCOMPARE(table.rowCount(), 4);
        QCOMPARE(table.footnotes, 1);
        const RowResult footnote = convertRow(table, 3, cgcs());
        // A footnote gives no result but is no failure either: it carries a flag of its own and no
        // notes, so it is not reported to the user as a bad row.
        QVERIFY(!footnote.ok && footnote.notes == 0 && footnote.footnote);
        QCOMPARE(table.columns[2][2], QString("3679000.5"));
        QCOMPARE(table.columns[h][2], QString("0.1"));
    }
}

void TestSurvey::notesOfTheSamplePoints()
{
    const SurveyTable table = readOk(dataDir + "points.csv");
    const std::vector<RowResult> results = convertAll(table, cgcs());
    // One entry per row from K1 to K6. For K5 the error's word comes first and the note follows
    // after a full-width semicolon, so this list also fixes the order and the separator.
    const QStringList notes{"", "", "", "格式错误", "境外；横纵坐标可能颠倒", "超出本带范围"};
    for (int row = 0; row < 6; ++row)
        QCOMPARE(noteText(results[size_t(row)].error, results[size_t(row)].notes), notes[row]);
    QVERIFY(results[5].ok);  // outside its zone, still computed
    QVERIFY(!results[4].ok);  // the names say X and Y: the values are taken as named
}

// A row that fails is named by what failed: only a cell that cannot be read is
// 格式错误; the notes of a point that was computed follow its error's word.
void TestSurvey::noteOfEachKindOfFailure_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("note");
    // Each row is meant to break one thing only, with the rest of the line valid, so that the note
    // can come from no other cause.
    QTest::newRow("a cell that is no number") << "A,3677506,4053918x" << "格式错误";
    // The same digits without a zone number convert well once a zone is given, as
    // eastingsWithoutZone() shows. Here the options hold none, and guessing one would move the
    // point by whole zones.
    QTest::newRow("no zone, none given") << "A,3677506,539189" << "缺少带号";
    // Zone 50 of three degrees would have its central meridian at 3 × 50 = 150°E, well east of
    // China, so the row is named as abroad and not as a bad number.
    QTest::newRow("a zone outside China's") << "A,3677506,50539189" << "境外";
    // The meridian from the equator to the pole is about 10002 km long, so a northing of 10100 km
    // lies on no point of the earth.
    QTest::newRow("a northing beyond the pole") << "A,10100000,40539189" << "超出范围";
    QTest::newRow("a negative easting") << "A,3677506,-40539189" << "超出范围";
}

void TestSurvey::noteOfEachKindOfFailure()
{
    QFETCH(QString, row);
    QFETCH(QString, note);
    // The header line names the roles, so the values have no say in which column is which, and a
    // strange easting stays an easting.
    const SurveyRead read = readSurveyText(("点号,X,Y\n" + row + "\n").toUtf8(), {});
    QVERIFY(read.ok && read.table.rolesByName);
    const RowResult result = convertRow(read.table, 0, cgcs());
    QVERIFY(!result.ok);
    QCOMPARE(noteText(result.error, result.notes), note);
}

// A transformation's result beyond the earth is a failed row, counted and named, never
// a number written: the height surface on a height of 1e300 gave -inf once.
void TestSurvey::transformedBeyondTheEarth()
{
    const SurveyRead read = readSurveyText("点号,X,Y,H\nA,3677506,40539189,1e300\nB,3677506,40539189,12.5\n", {});
    QVERIFY(read.ok);
    Transformation t;
    t.model = TransformModel::HeightPlane;
    t.surface().coefficients[0] = 10.0;
    JobOptions options = cgcs();
    options.transformation = std::make_shared<const Transformation>(t);
    const std::vector<RowResult> results = convertAll(read.table, options);
    QVERIFY(!results[0].ok);
    QCOMPARE(noteText(results[0].error, results[0].notes), QStringLiteral("超出范围"));
    QVERIFY(results[1].ok);
    QCOMPARE(results[1].point.height, 2.5);
}

// Without a header, the values decide which column is X and which is Y.
void TestSurvey::valuesDecideWhenNoHeaderDoes()
{
    // The two rows contradict each other on purpose: P1 has its easting first, P2 its northing.
    // The columns still get one role each for the whole table, and the row that does not agree
    // with them is turned round by itself.
    const SurveyRead read = readSurveyText("P1\t40539189\t3677506\nP2\t3678624\t40538402\n", {});
    QVERIFY(read.ok);
    QVERIFY(!read.table.rolesByName);
    QCOMPARE(read.table.roles, QVector<ColumnRole>({ColumnRole::Name, ColumnRole::Northing, ColumnRole::Easting}));
    const std::vector<RowResult> results = convertAll(read.table, cgcs());
    QVERIFY(results[0].ok && results[1].ok);
    // The row is computed with its values exchanged and noted as such. This holds only where the
    // roles were guessed: under headers named X and Y the same exchange is left as it stands and
    // the row fails, as K5 does in the sample points.
    QCOMPARE(noteText(results[0].error, results[0].notes), QString("横纵坐标可能颠倒"));
    QCOMPARE(noteText(results[1].error, results[1].notes), QString());
    QVERIFY(std::fabs(results[0].first - 120.420400481) < 5e-10);
}

// A bad cell is named by its column, whichever of the two it is.
void TestSurvey::badCellsNamed()
{
    const SurveyRead read = readSurveyText("点号,X,Y\nA,abc,40539189\nB,3677506,abc\nC,3677506,40539189\n", {});
    QVERIFY(read.ok);
    const std::vector<RowResult> results = convertAll(read.table, cgcs());
    // The message quotes the header as the user wrote it, X or Y, not the name of the role. An
    // error text that is empty means the row has none.
    QCOMPARE(rowErrorText(read.table, results[0]), QString("“X”列的值不是数值"));
    QCOMPARE(rowErrorText(read.table, results[1]), QString("“Y”列的值不是数值"));
    QCOMPARE(rowErrorText(read.table, results[2]), QString());
    const SurveyRead angles = readSurveyText("点号,经度,纬度\nA,120.5,北纬\n", {});
    // The forward direction looks at other columns, so naming the bad cell has to work for
    // longitude and latitude too.
    const std::vector<RowResult> forward = convertAll(angles.table, cgcs(Direction::GeographicToGrid));
    QCOMPARE(rowErrorText(angles.table, forward[0]), QString("“纬度”列的值不是数值"));
}

// The place a row gives the map: on Earth or none at all, never a value that is no
// longitude or latitude.
void TestSurvey::whereRowsLie()
{
    // Two rows have a place and four have none: a longitude of 1e300, a latitude of 95, a
    // longitude just past -180, and a cell that is no number. The last must not fall back to 0, 0,
    // which is a real place in the Atlantic.
    const SurveyRead read = readSurveyText("点号,经度,纬度\nA,120.5,33.2\nB,60.5,40.2\nC,1e300,33\nD,120,95\n"
                                           "E,-180.5,10\nF,abc,33\n",
                                           {});
    QVERIFY(read.ok);
    const std::vector<RowResult> forward = convertAll(read.table, cgcs(Direction::GeographicToGrid));
    const struct {
        bool located;
        double lon, lat;
    } expected[] = {{true, 120.5, 33.2}, {true, 60.5, 40.2}, {false, 0, 0}, {false, 0, 0}, {false, 0, 0}, {false, 0, 0}};
    // The loop is bounded by the results and not by the list of expectations, so the list has to
    // keep exactly one entry per input row, in the same order.
    for (std::size_t row = 0; row < forward.size(); ++row) {
        QCOMPARE(forward[row].located, expected[row].located);
        if (expected[row].located)
            QVERIFY(forward[row].lon == expected[row].lon && forward[row].lat == expected[row].lat);
    }
    QVERIFY(!forward[1].ok);  // abroad: no grid values, but a place

    // Inverse: the result, when there is one.
    const SurveyRead grid = readSurveyText("点号,X,Y\nK1,3677506,40539189\nK2,3677506,99539189\nK3,1e300,40539189\n", {});
    const std::vector<RowResult> inverse = convertAll(grid.table, cgcs());
    QVERIFY(inverse[0].located && inverse[0].lon == inverse[0].first && inverse[0].lat == inverse[0].second);
    // Zone 99 would have its meridian at 3 × 99 = 297°, and a northing of 1e300 lies nowhere. In
    // the inverse direction the place is the result, so a row without one must not lend the map
    // its raw grid values.
    QVERIFY(!inverse[1].located && !inverse[2].located);
}

void TestSurvey::delimitedText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("northings");
    const QStringList names{"P1", "P2"};
    const QStringList northings{"3677506", "3678624"};
    // The same two points in every row, so that only the delimiter, the encoding or the shape of
    // the lines can make a difference.
    QTest::newRow("comma") << QByteArray("点号,X,Y\nP1,3677506,40539189\nP2,3678624,40538402\n") << names << northings;
    QTest::newRow("tab") << QByteArray("点号\tX\tY\nP1\t3677506\t40539189\nP2\t3678624\t40538402\n") << names << northings;
    QTest::newRow("semicolon") << QByteArray("点号;X;Y\r\nP1;3677506;40539189\r\nP2;3678624;40538402\r\n") << names
                               << northings;
    // Runs of spaces of uneven length count as one separator. If each space separated a cell, P1
    // and its northing would have empty columns between them.
    QTest::newRow("spaces") << QByteArray("点号   X        Y\nP1  3677506  40539189\nP2 3678624 40538402\n") << names
                            << northings;
    // The byte-order mark must be dropped before the header is read. Left in place it would become
    // part of the first header, which would then no longer equal 点号.
    QTest::newRow("UTF-8 with a BOM") << QByteArray("\xEF\xBB\xBF点号,X,Y\nP1,3677506,40539189\nP2,3678624,40538402\n")
                                      << names << northings;
    QTest::newRow("GBK") << QByteArray("\xB5\xE3\xBA\xC5,X,Y\nP1,3677506,40539189\nP2,3678624,40538402\n") << names
                         << northings;
    // A comma and a line break inside quotes belong to the cell. A reader that splits the text
    // into lines first would make three rows of these two.
    QTest::newRow("quoted cells with commas and line breaks")
        << QByteArray("点号,X,Y,备注\n\"P1\",\"3677506\",40539189,\"桥,东侧\n第二行\"\nP2,3678624,40538402,\n") << names
        << northings;
    QTest::newRow("rows of different lengths")
        << QByteArray("点号,X,Y\nP1,3677506,40539189,12.5,JD\nP2,3678624,40538402\n") << names << northings;
}

void TestSurvey::delimitedText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, names);
    QFETCH(QStringList, northings);
    const SurveyRead read = readSurveyText(bytes, {});
    QVERIFY2(read.ok, qPrintable(read.error));
    QVERIFY(read.table.rolesByName);
    QCOMPARE(read.table.headers.first(), QString("点号"));
    QCOMPARE(QStringList(read.table.columns[0].toList()), names);
    QCOMPARE(QStringList(read.table.columns[1].toList()), northings);
    // The extra checks are chosen by the row's tag, which must match the text in
    // delimitedText_data() letter for letter. Rename one without the other and the checks are
    // silently left out while the test still passes.
    if (QTest::currentDataTag() == QByteArray("quoted cells with commas and line breaks"))
        QCOMPARE(read.table.columns[3][0], QString("桥,东侧\n第二行"));
    if (QTest::currentDataTag() == QByteArray("rows of different lengths")) {
        // The header has three cells and the first row five, so the table widens to five columns.
        // The shorter second row is filled up with empty cells, which keeps all columns the same
        // length.
        QCOMPARE(read.table.columnCount(), 5);  // nothing lost
        QCOMPARE(read.table.columns[4][0], QString("JD"));
        QCOMPARE(read.table.columns[4][1], QString());
    }
}

void TestSurvey::badFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QTest::newRow("corrupt XLSX") << "broken.xlsx" << QByteArray("PK\x03\x04 cut short") << "无法打开表格";
    // An XLSX saved with a password is an encrypted compound document, not a zip.
    QTest::newRow("password-protected XLSX") << "locked.xlsx"
                                             << (QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + QByteArray(504, '\0'))
                                             << "受密码保护";
    // These bytes are valid in neither encoding, so the reader has to give up with a message of
    // its own and not show the user garbled text.
    QTest::newRow("neither UTF-8 nor GBK") << "bad.csv" << QByteArray("X,Y\n\xFF\xFF\xFF,1\n") << "编码无法识别";
    // A line of nothing but commas has cells, yet all of them are empty, so it counts as no data
    // just like the blank lines.
    QTest::newRow("only empty lines") << "empty.csv" << QByteArray("\n\n,,\n") << "没有任何数据行";
    // 200 × 1024 × 1024 digits with no line break at all, so the reader has to stop at a limit of
    // its own and cannot wait for the line's end. The bytes are built in memory before the first
    // row of this test runs.
    QTest::newRow("a 200 MB line") << "long.csv" << QByteArray(200 * 1024 * 1024, '7') << "超过";
    QTest::newRow("missing") << "missing.csv" << QByteArray() << "文件不存在";
}

void TestSurvey::badFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const QString path = dir.filePath(name);
    // Empty bytes mean that no file is made at all, which is what the row called missing needs.
    // The inner scope closes the file, so its content is on disk before the reader opens it.
    if (!bytes.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const SurveySource source = inspectSurveyFile(path);
    // A file may be turned down when it is inspected or only when it is read, and a user sees one
    // message in either case. An inspection error is therefore put into a failed read, so the same
    // checks serve both.
    const SurveyRead read = source.ok ? readSurveyFile(path, 0, {}) : SurveyRead{false, false, {}, source.error};
    QVERIFY(!read.ok);
    QVERIFY2(read.error.contains(reason), qPrintable(read.error));
    QFile::remove(path);
}

void TestSurvey::cassRoundTrip()
{
    const SurveyTable table = readOk(dataDir + "cass.dat");
    // A CASS file has no header line, so its roles come from the format's fixed order: name, code,
    // easting, northing, height. The easting stands before the northing, the reverse of the X, Y
    // order in the other tables here.
    QCOMPARE(table.roles, QVector<ColumnRole>({ColumnRole::Name, ColumnRole::Code, ColumnRole::Easting,
                                                ColumnRole::Northing, ColumnRole::Height}));
    const std::vector<RowResult> results = convertAll(table, cgcs());
    const QString path = dir.filePath("again.dat");
    QVERIFY(writeSurveyFile(path, SurveyFormat::Cass, SurveyOutput{&table, &results, cgcs()}, {}).ok);
    // The output must equal the input byte for byte, which also covers line ends, decimals and
    // empty codes. The table's own coordinates go into the file, not the longitudes and latitudes
    // just computed.
    QCOMPARE(readBytes(path), readBytes(dataDir + "cass.dat"));

    // The forward direction writes the grid it computed.
    SurveyTable geographic;
    // A table built by hand has to be complete: one role and one column per header, with the
    // columns equally long. SurveyOutput takes the table and results by address, so both must
    // outlive the call that writes them.
    geographic.headers = QStringList{"点名", "经度", "纬度"};
    geographic.roles = {ColumnRole::Name, ColumnRole::Longitude, ColumnRole::Latitude};
    geographic.columns = {{QStringLiteral("G1")}, {QStringLiteral("120.420400481")}, {QStringLiteral("33.222522558")}};
    geographic.rolesByName = true;
    const std::vector<RowResult> forward = convertAll(geographic, cgcs(Direction::GeographicToGrid));
    QVERIFY(writeSurveyFile(path, SurveyFormat::Cass, SurveyOutput{&geographic, &forward, cgcs(Direction::GeographicToGrid)}, {}).ok);
    // The missing code and height leave empty fields with their commas in place, since CASS finds
    // its values by position. The longitude and latitude used here are the ones the sample point
    // K1 converts to, so the grid values come back to the millimetre.
    QCOMPARE(readBytes(path), QByteArray("G1,,40539189.000,3677506.000,\r\n"));
}

// Every format written, then read back by GDAL itself: the names and the results are
// there, the points where they belong.
void TestSurvey::everyFormatReadBack()
{
    const SurveyTable table = readOk(dataDir + "points.csv");
    const std::vector<RowResult> results = convertAll(table, cgcs());
    const SurveyOutput output{&table, &results, cgcs()};
    const QList<QPair<SurveyFormat, QString>> formats = {{SurveyFormat::Csv, "out.csv"}, {SurveyFormat::Xlsx, "out.xlsx"},
                                                         {SurveyFormat::GeoPackage, "out.gpkg"}, {SurveyFormat::Kml, "out.kml"},
                                                         {SurveyFormat::GeoJson, "out.geojson"}};
    for (const auto &[format, name] : formats) {
        const QString path = dir.filePath(name);
        const SurveyWrite written = writeSurveyFile(path, format, output, {});
        QVERIFY2(written.ok, qPrintable(name + ": " + written.error));
        GDALDatasetUniquePtr back = openWithGdal(path);
        QVERIFY2(back, qPrintable(name));
        OGRLayer *layer = back->GetLayer(0);
        const bool spatial = format != SurveyFormat::Csv && format != SurveyFormat::Xlsx;
        // Rows with no point (格式错误, 境外) have no place in a spatial file.
        QCOMPARE(int(layer->GetFeatureCount()), spatial ? 4 : 6);
        OGRFeatureUniquePtr first(layer->GetNextFeature());
        const int nameField = first->GetFieldIndex(format == SurveyFormat::Kml ? "Name" : "点号");
        QVERIFY2(nameField >= 0, qPrintable(name));
        QVERIFY2(QString::fromUtf8(first->GetFieldAsString(nameField)) == QString("K1"), qPrintable(name));
        // GDAL's KML reader without libkml (the Windows build's) reads no ExtendedData.
        if (format != SurveyFormat::Kml || GDALGetDriverByName("LIBKML")) {
            const int lon = first->GetFieldIndex("经度");
            QVERIFY2(lon >= 0, qPrintable(name));
            QVERIFY2(std::fabs(first->GetFieldAsDouble(lon) - 120.420400481) < 5e-10,
                     qPrintable(name + ": " + first->GetFieldAsString(lon)));
        }
        if (spatial) {
            const OGRPoint *point = first->GetGeometryRef()->toPoint();
            QVERIFY(std::fabs(point->getX() - 120.420400481) < 5e-10);
            QVERIFY(std::fabs(point->getY() - 33.222522558) < 5e-10);
        }
    }
    // Excel opens CSV files as UTF-8 only with the byte-order mark.
    QVERIFY(readBytes(dir.filePath("out.csv")).startsWith("\xEF\xBB\xBF"));
}

// A Shapefile of the points, with every file GIS programs look for: field names cut on a
// character's boundary to the 10 bytes dBASE holds and kept apart (GDAL's own cut leaves
// 图根点名称长 as invalid text), the attributes in UTF-8 or the system's code page as the
// .cpg names them, the points in their zone's CRS.
void TestSurvey::shapefileAsGisReadsIt()
{
    SurveyTable table = readOk(dataDir + "points.csv");
    table.headers << "图根点名称长" << "图根点名称短";
    table.columns << QVector<QString>(table.rowCount(), "图根") << QVector<QString>(table.rowCount(), "2");
    table.roles << ColumnRole::Other << ColumnRole::Other;
    const std::vector<RowResult> results = convertAll(table, cgcs());
    QTextCodec *system = QTextCodec::codecForLocale();
    for (const bool codePage : {false, true}) {
        if (codePage)
            QTextCodec::setCodecForLocale(QTextCodec::codecForName("GBK"));
        const QString path = dir.filePath(codePage ? "gbk.shp" : "utf8.shp");
        // Twice: the second set replaces the first whole.
        for (int run = 0; run < 2; ++run) {
            const SurveyWrite written = writeSurveyFile(path, codePage ? SurveyFormat::ShapefileCodePage : SurveyFormat::Shapefile,
                                                        SurveyOutput{&table, &results, cgcs()}, {});
            QVERIFY2(written.ok, qPrintable(written.error));
        }
        QTextCodec::setCodecForLocale(system);
        const QString base = path.left(path.size() - 4);
        for (const char *suffix : {".shx", ".dbf", ".prj"})
            QVERIFY2(QFileInfo::exists(base + suffix), suffix);
        QCOMPARE(readBytes(base + ".cpg"), codePage ? QByteArray("936") : QByteArray("UTF-8"));
        QCOMPARE(QDir(dir.path()).entryList({"*.part*"}, QDir::Files | QDir::Hidden), QStringList());
        GDALDatasetUniquePtr back = openWithGdal(path);
        QVERIFY(back);
        OGRLayer *layer = back->GetLayer(0);
        QCOMPARE(int(layer->GetFeatureCount()), 4);
        QCOMPARE(QString(layer->GetSpatialRef()->GetAuthorityCode(nullptr)), QString("4528"));
        OGRFeatureDefn *fields = layer->GetLayerDefn();
        QStringList names;
        for (int f = 0; f < fields->GetFieldCount(); ++f) {
            const QByteArray name = fields->GetFieldDefn(f)->GetNameRef();
            QVERIFY2(QString::fromUtf8(name).toUtf8() == name, name.constData());
            names << QString::fromUtf8(name);
            QVERIFY2(QTextCodec::codecForName(codePage ? "GBK" : "UTF-8")->fromUnicode(names.last()).size() <= 10,
                     qPrintable(names.last()));
        }
        QCOMPARE(names.removeDuplicates(), 0);
        QVERIFY2(names.contains(codePage ? "图根点名称" : "图根点"), qPrintable(names.join(',')));
        OGRFeatureUniquePtr first(layer->GetNextFeature());
        QCOMPARE(QString::fromUtf8(first->GetFieldAsString(0)), QString("K1"));
        QCOMPARE(QString::fromUtf8(first->GetFieldAsString(5)), QString("图根"));
        const OGRPoint *point = first->GetGeometryRef()->toPoint();
        QVERIFY(std::fabs(point->getX() - 40539189.0) < 1e-6 && std::fabs(point->getY() - 3677506.0) < 1e-6);
    }
}

// A spreadsheet shows a number as its cell's format says: each number column of the
// workbook carries the format of its decimals, so that 40540000.250 shows so and not as
// 40540000.25 (LibreOffice's CSV export of the workbook, which writes what the cells show).
void TestSurvey::xlsxCellsShowTheirDecimals()
{
    const SurveyTable table = readOk(dataDir + "points.csv");
    const std::vector<RowResult> results = convertAll(table, cgcs());
    const QString path = dir.filePath("decimals.xlsx");
    QVERIFY(writeSurveyFile(path, SurveyFormat::Xlsx, SurveyOutput{&table, &results, cgcs()}, {}).ok);
    // GDAL's virtual file system opens the workbook as the zip it is, so the XML inside can be
    // examined without a spreadsheet program.
    const QByteArray zip = "/vsizip/" + QFile::encodeName(path);
    QByteArray styles, sheet;
    for (auto [member, bytes] : {std::pair("/xl/styles.xml", &styles), std::pair("/xl/worksheets/sheet1.xml", &sheet)}) {
        VSILFILE *file = VSIFOpenL(zip + member, "rb");
        QVERIFY2(file, member);
        char buffer[4096];
        for (size_t got; (got = VSIFReadL(buffer, 1, sizeof buffer, file)) > 0;)
            bytes->append(buffer, int(got));
        VSIFCloseL(file);
    }
    QVERIFY(styles.contains("formatCode=\"0.000\"") && styles.contains("formatCode=\"0.000000000\""));
    // The cells of a column share its style: the input's Y (C), the result's longitude (F).
    const auto styleOf = [&](const char *cell) {
        // The closing quote is part of the search, so that C2 does not also find C20. The piece
        // returned ends before the first '>', so it holds the cell's attributes only, and it is
        // empty when the cell is missing.
        const int at = sheet.indexOf(QByteArray("<c r=\"") + cell + "\"");
        return at < 0 ? QByteArray() : sheet.mid(at, sheet.indexOf('>', at) - at);
    };
    QVERIFY2(styleOf("C2").contains(" s=\""), styleOf("C2").constData());
    // Row 1 is the header and rows 2 to 7 are the six points, so this compares the first and the
    // last cell of the column. Cutting at the s attribute drops the cell names, which differ
    // anyway.
    QCOMPARE(styleOf("C2").mid(styleOf("C2").indexOf(" s=")), styleOf("C7").mid(styleOf("C7").indexOf(" s=")));
    // Before the comparison C2 is renamed to F2, so the name cannot be what makes the two tags
    // differ. What is left is the style: three decimals for metres, nine for degrees.
    QVERIFY(styleOf("F2").contains(" s=\"") && styleOf("F2") != styleOf("C2").replace("C2", "F2"));
    // The text columns keep theirs.
    QVERIFY(!styleOf("A2").contains(" s=\""));

    // A sheet of several megabytes, styled piece by piece: every cell of a number column.
    QByteArray csv = "点号,X,Y\n";
    // Enough rows to push the sheet past 3 MB, so that cells fall across the borders between the
    // pieces. A cell missed at such a border would show up in the counts below.
    constexpr int rows = 40000;
    for (int i = 0; i < rows; ++i)
        csv += "P" + QByteArray::number(i) + "," + QByteArray::number(3677506.5 + i, 'f', 3) + ",40539189.25\n";
    const SurveyRead big = readSurveyText(csv, {});
    QVERIFY(big.ok);
    const std::vector<RowResult> bigResults = convertAll(big.table, cgcs());
    const QString bigPath = dir.filePath("big.xlsx");
    QVERIFY(writeSurveyFile(bigPath, SurveyFormat::Xlsx, SurveyOutput{&big.table, &bigResults, cgcs()}, {}).ok);
    QByteArray bigSheet;
    VSILFILE *file = VSIFOpenL("/vsizip/" + QFile::encodeName(bigPath) + "/xl/worksheets/sheet1.xml", "rb");
    QVERIFY(file);
    char buffer[1 << 16];
    for (size_t got; (got = VSIFReadL(buffer, 1, sizeof buffer, file)) > 0;)
        bigSheet.append(buffer, int(got));
    VSIFCloseL(file);
    // The shift binds tighter than the comparison, so this asks for more than 3 × 1048576 bytes.
    // Should the sheet ever become smaller, the check fails and does not let the test lose its
    // purpose unnoticed.
    QVERIFY(bigSheet.size() > 3 << 20);
    // Searching without a row number finds all cells of the column, the header's among them. The
    // header carries text and no number style, so the count has to come out at exactly the number
    // of data rows.
    for (const char *column : {"B", "C", "D"}) {
        const QByteArray cell = QByteArray("<c r=\"") + column;
        int styled = 0;
        for (int at = bigSheet.indexOf(cell); at >= 0; at = bigSheet.indexOf(cell, at + 1))
            styled += bigSheet.mid(at, bigSheet.indexOf('>', at) - at).contains(" s=\"");
        QCOMPARE(styled, rows);
    }
    // The skip stands after the checks of the XML, so a machine without LibreOffice still tests
    // the styles and leaves out only what they look like.
    if (QStandardPaths::findExecutable("soffice").isEmpty())
        QSKIP("LibreOffice is not installed: the cells' styles are checked, not how they show");
    QProcess office;
    // The private user profile lets the conversion run beside a LibreOffice that is already open
    // and leaves the user's settings alone.
    office.start("soffice", {"--headless", "-env:UserInstallation=file://" + dir.filePath("office"), "--convert-to",
                             // comma, quote, UTF-8, from row 1, cells as shown
                             "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true",
                             "--outdir", dir.filePath("shown"), path});
    QVERIFY(office.waitForFinished(120000));
    const QByteArray shown = readBytes(dir.filePath("shown/decimals.csv"));
    // A column has one format for all its cells, so the height 12.5 shows as 12.50 beside a value
    // with two decimals.
    QVERIFY2(shown.contains("40540000.250") && shown.contains("12.50,") && shown.contains("120.420400481"), shown.constData());
}

void TestSurvey::geoPackageCrs()
{
    const SurveyTable table = readOk(dataDir + "points.csv");
    for (Datum datum : allDatums) {
        JobOptions options = cgcs();
        options.datum = datum;
        const std::vector<RowResult> results = convertAll(table, options);
        const QString path = dir.filePath(QStringLiteral("crs-%1.gpkg").arg(datumKey(datum)));
        QVERIFY(writeSurveyFile(path, SurveyFormat::GeoPackage, SurveyOutput{&table, &results, options}, {}).ok);
        GDALDatasetUniquePtr back = openWithGdal(path);
        QCOMPARE(back->GetLayerCount(), 2);
        const OGRSpatialReference *geographic = back->GetLayerByName("points_lonlat")->GetSpatialRef();
        QCOMPARE(QString(geographic->GetAuthorityCode(nullptr)), QString::number(geographicEpsg(datum)));
        OGRLayer *zone = back->GetLayerByName("points_zone_40");
        QVERIFY(zone);
        QCOMPARE(QString(zone->GetSpatialRef()->GetAuthorityCode(nullptr)),
                 QString::number(zoneEpsg(datum, Zone{ZoneWidth::Three, 40})));
        OGRFeatureUniquePtr first(zone->GetNextFeature());
        const OGRPoint *point = first->GetGeometryRef()->toPoint();
        QVERIFY(std::fabs(point->getX() - 40539189) < 1e-3);
        QVERIFY(std::fabs(point->getY() - 3677506) < 1e-3);
    }
}

// A local grid: the scale from the projection height at the rows' mean latitude, the
// deformation per row, and a GeoPackage layer in the grid's own CRS.
void TestSurvey::localGridTable()
{
    const SurveyRead read = readSurveyText("点号,经度,纬度,H\nA,120.4,31.1,40\nB,120.6,31.3,50\nC,abc,31,0\n", {});
    QVERIFY(read.ok);
    JobOptions options = cgcs(Direction::GeographicToGrid);
    options.localGrid = true;
    options.local = LocalGrid{120.5, 1.0, 50000, -3000000};
    options.projectionHeight = 45;
    options = resolveLocalGrid(read.table, options);
    QVERIFY(std::fabs(options.referenceLatitude - 31.2) < 1e-12);
    QCOMPARE(options.local.scale, scaleForProjectionHeight(Datum::Cgcs2000, 45, 31.2));
    const std::vector<RowResult> results = convertAll(read.table, options);
    QVERIFY(results[0].ok && results[1].ok && !results[2].ok);
    for (int row = 0; row < 2; ++row) {
        const PointResult expected = geographicToGrid(Datum::Cgcs2000, localGrid(options.local), row ? 120.6 : 120.4,
                                                      row ? 31.3 : 31.1);
        QCOMPARE(results[size_t(row)].second, expected.easting);
        QCOMPARE(results[size_t(row)].point.deformation, lengthDeformation(Datum::Cgcs2000, expected, row ? 50 : 40));
    }
    QCOMPARE(resultHeaders(options)[2], QString("长度变形(mm/km)"));

    const QString path = dir.filePath("local.gpkg");
    const SurveyWrite written = writeSurveyFile(path, SurveyFormat::GeoPackage, SurveyOutput{&read.table, &results, options}, {});
    QVERIFY2(written.ok, qPrintable(written.error));
    GDALDatasetUniquePtr back = openWithGdal(path);
    OGRLayer *layer = back->GetLayerByName("points_local_grid");
    QVERIFY(layer);
    QCOMPARE(layer->GetSpatialRef()->GetProjParm(SRS_PP_CENTRAL_MERIDIAN), 120.5);
    QCOMPARE(layer->GetSpatialRef()->GetProjParm(SRS_PP_SCALE_FACTOR), options.local.scale);
    OGRFeatureUniquePtr first(layer->GetNextFeature());
    QVERIFY(std::fabs(first->GetGeometryRef()->toPoint()->getX() - results[0].second) < 1e-6);
    QCOMPARE(int(layer->GetFeatureCount()), 2);
}

// On CGCS2000: the web maps' columns beside the results, named so that no one takes
// them for survey values; and a table picked on a web map brought to the grid in one
// step. KML stays WGS84. (gcoord 1.0.8: 116.404 39.915 is 116.41662724378733
// 39.922699552216216 on BD-09.)
void TestSurvey::webMapColumnsAndInput()
{
    const SurveyRead read = readSurveyText("点号,经度,纬度\nA,116.404,39.915\n", {});
    JobOptions options = cgcs(Direction::GeographicToGrid);
    options.webColumns = WebSystem::Bd09;
    const std::vector<RowResult> results = convertAll(read.table, options);
    const QStringList headers = resultHeaders(options);
    QCOMPARE(headers.size(), 6);
    QVERIFY(headers[3].contains("百度经度") && headers[3].contains("BD-09") && headers[3].contains("仅供网络地图显示"));
    QCOMPARE(resultCell(results[0], ResultColumn::WebLon, options, false), QString("116.416627244"));
    QCOMPARE(resultCell(results[0], ResultColumn::WebLat, options, false), QString("39.922699552"));
    const QString csv = dir.filePath("web.csv");
    QVERIFY(writeSurveyFile(csv, SurveyFormat::Csv, SurveyOutput{&read.table, &results, options}, {}).ok);
    QVERIFY(QString::fromUtf8(readBytes(csv)).contains("百度纬度（BD-09，仅供网络地图显示）"));
    const QString kml = dir.filePath("web.kml");
    QVERIFY(writeSurveyFile(kml, SurveyFormat::Kml, SurveyOutput{&read.table, &results, options}, {}).ok);
    GDALDatasetUniquePtr back = openWithGdal(kml);
    OGRFeatureUniquePtr first(back->GetLayer(0)->GetNextFeature());
    QCOMPARE(first->GetGeometryRef()->toPoint()->getX(), 116.404);

    // The same point picked on Baidu's map: the grid of the CGCS2000 point.
    const SurveyRead picked = readSurveyText("点号,经度,纬度\nA,116.41662724378733,39.922699552216216\n", {});
    JobOptions fromBaidu = cgcs(Direction::GeographicToGrid);
    fromBaidu.webInput = WebSystem::Bd09;
    const RowResult grid = convertAll(picked.table, fromBaidu)[0];
    QVERIFY(grid.ok);
    QVERIFY(std::fabs(grid.first - results[0].first) < 1e-4 && std::fabs(grid.second - results[0].second) < 1e-4);
    QVERIFY(std::fabs(grid.lon - 116.404) < 1e-9);

    // Not on the other datums: there the columns would be meaningless.
    JobOptions beijing = options;
    beijing.datum = Datum::Beijing1954;
    QCOMPARE(resultHeaders(beijing).size(), 4);
}

void TestSurvey::dxfPointsAndLabels()
{
    const SurveyTable table = readOk(dataDir + "points.csv");
    const std::vector<RowResult> results = convertAll(table, cgcs());
    const QString path = dir.filePath("points.dxf");
    QVERIFY(writeSurveyFile(path, SurveyFormat::Dxf, SurveyOutput{&table, &results, cgcs()}, {}).ok);
    GDALDatasetUniquePtr back = openWithGdal(path);
    OGRLayer *layer = back->GetLayer(0);
    int points = 0;
    QStringList labels;
    for (const auto &feature : *layer) {
        const OGRPoint *p = feature->GetGeometryRef()->toPoint();
        const QString text = QString::fromUtf8(feature->GetFieldAsString("Text"));
        // GDAL reads a point and its label as two features, and only the label has text. That
        // tells them apart here, since both have a point as geometry.
        if (text.isEmpty()) {
            ++points;
            if (points == 1) {
                // X east, Y north, as CAD expects; the height as Z.
                QCOMPARE(p->getX(), 40539189.0);
                QCOMPARE(p->getY(), 3677506.0);
                QCOMPARE(p->getZ(), 12.5);
            }
        } else {
            labels << text;
        }
    }
    QCOMPARE(points, 4);
    // K4 and K5 have no result and get neither a mark nor a label, and the labels keep the order
    // of the table.
    QCOMPARE(labels, QStringList({"K1", "K2", "K3", "K6"}));

    // For CAD: a drawing in metres in the Chinese code page, labels in a font with Chinese
    // characters at their point's height, a layer per code and note.
    const QByteArray text = readBytes(path);
    QVERIFY(text.contains("$INSUNITS\n 70\n     6\n") || text.contains("$INSUNITS\r\n 70\r\n     6\r\n"));
    QVERIFY(text.contains("ANSI_936") && !text.contains("ANSI_1252"));
    QVERIFY(text.contains("SimSun"));
    QMap<QString, QString> layers;
    // A new loop over the layer starts reading at its first feature again, so the labels can be
    // gone through a second time after the points were counted.
    for (const auto &feature : *layer) {
        const QString text = QString::fromUtf8(feature->GetFieldAsString("Text"));
        const QString name = QString::fromUtf8(feature->GetFieldAsString("Layer"));
        if (!text.isEmpty()) {
            layers[text] = name;
            if (text == "K1")
                QCOMPARE(feature->GetGeometryRef()->toPoint()->getZ(), 12.5);
        }
    }
    // The layer's name is the point's code. A point without a code goes to a layer named 点, and a
    // note is appended after an underscore, so that doubtful points can be switched on and off by
    // themselves in CAD. The \U+ escapes come back from GDAL as they stand in the file.
    QCOMPARE(layers["K1"], QString("JD"));
    QCOMPARE(layers["K3"], QString("SD"));
    QCOMPARE(layers["K2"], QString("\\U+70b9"));  // 点: no code
    QCOMPARE(layers["K6"], QString("JD_\\U+8d85\\U+51fa\\U+672c\\U+5e26\\U+8303\\U+56f4"));  // JD_超出本带范围
}

// Eastings written without a zone stay so where the table's own coordinates go (CASS,
// DXF); a GIS layer in the zone's CRS gets them zoned, as the CRS has them. A zone given
// that contradicts an easting's own is noted.
void TestSurvey::eastingsWithoutZone()
{
    const SurveyRead read = readSurveyText("点号,X,Y,H\nU1,3677506,539189,12.5\nU2,3677506,39539189,1\n", {});
    QVERIFY(read.ok);
    JobOptions options = cgcs();
    options.zone.fixedZone = 40;
    const std::vector<RowResult> results = convertAll(read.table, options);
    QVERIFY(results[0].ok && results[0].point.zone.number == 40);
    QCOMPARE(noteText(results[0].error, results[0].notes), QString());
    QCOMPARE(noteText(results[1].error, results[1].notes), QString("带号与横坐标不符"));
    const SurveyOutput output{&read.table, &results, options};
    const QString cass = dir.filePath("unzoned.dat"), gpkg = dir.filePath("unzoned.gpkg");
    QVERIFY(writeSurveyFile(cass, SurveyFormat::Cass, output, {}).ok);
    QVERIFY(readBytes(cass).startsWith("U1,,539189.000,3677506.000,12.5\r\n"));
    QVERIFY(writeSurveyFile(gpkg, SurveyFormat::GeoPackage, output, {}).ok);
    GDALDatasetUniquePtr back = openWithGdal(gpkg);
    OGRFeatureUniquePtr first(back->GetLayerByName("points_zone_40")->GetNextFeature());
    QCOMPARE(first->GetGeometryRef()->toPoint()->getX(), 40539189.0);
}

// Every format writes the input's values as read and the results with the decimals
// chosen; a footnote stays under the table.
// A site's drawing as CAD programs show it: the labels' style names a font file they
// resolve, points are drawn as a mark sized to the drawing, the labels sit right of
// their marks, and the limits hold the points.
void TestSurvey::dxfAsCadShowsIt()
{
    const SurveyRead read = readSurveyText("点号,X,Y\n控制点1,3524726.049,39504743.722\n控制点2,3524826.049,39504843.722\n"
                                           "图根3,3524776.049,39504793.722\n", {});
    QVERIFY(read.ok);
    const std::vector<RowResult> results = convertAll(read.table, cgcs());
    const QString path = dir.filePath("site.dxf");
    QVERIFY(writeSurveyFile(path, SurveyFormat::Dxf, SurveyOutput{&read.table, &results, cgcs()}, {}).ok);
    QByteArray text = readBytes(path);
    // Line ends are made alike first, because the searches that follow look for exact lines ending
    // in \n.
    text.replace("\r\n", "\n");
    // A header variable's value: pair 0 its first (X), pair 1 the next (Y).
    const auto value = [&](const QByteArray &variable, int pair) {
        // In a DXF header the variable's name is followed by pairs of lines, a group code and then
        // its value. Two line ends from the name lead to the first value, and each further pair
        // takes two more: for pair 1 the loop steps over four, past the name, the code, X and the
        // code of Y.
        int at = text.indexOf(variable);
        for (int k = 0; at >= 0 && k < 2 + 2 * pair; ++k)
            at = text.indexOf('\n', at + 1);
        return at < 0 ? QByteArray() : text.mid(at + 1, text.indexOf('\n', at + 1) - at - 1).trimmed();
    };
    QCOMPARE(value("$PDMODE\n", 0), QByteArray("35"));
    // 100 m across: the smallest mark, half a metre.
    QCOMPARE(value("$PDSIZE\n", 0), QByteArray("0.500"));
    // The drawing's limits leave 5 m around these points: the smallest easting 39504743.722
    // becomes 39504738.722 and the largest, 39504843.722, becomes 39504848.722.
    QCOMPARE(value("$LIMMIN\n", 0), QByteArray("39504738.722"));
    QCOMPARE(value("$LIMMIN\n", 1), QByteArray("3524721.049"));
    QCOMPARE(value("$LIMMAX\n", 0), QByteArray("39504848.722"));
    QVERIFY(text.contains("\n  2\nunicode\n 70\n0\n 40\n0.0\n 41\n1.0\n 50\n0.0\n 71\n0\n 42\n2.0\n  3\nsimsun.ttc\n  4\n\n"));
    QVERIFY(!text.contains("AutoTextStyle"));
    // The first label: attached middle left (71 = 4), half a metre east of its point.
    const int label = text.indexOf("\nMTEXT\n");
    QVERIFY(label > 0);
    // The piece runs to the next group code 0, which begins the next entity, so the checks cannot
    // be met by a later label. The expected easting is 39504743.722 plus the offset of 0.5.
    const QByteArray mtext = text.mid(label, text.indexOf("\n  0\n", label) - label);
    QVERIFY2(mtext.contains("\n 71\n4\n") && mtext.contains("\n 10\n39504744.222\n"), mtext.constData());
    QVERIFY(mtext.contains("\\U+63a7\\U+5236\\U+70b9"));  // 控制点, in the drawing's escapes
    QVERIFY(mtext.contains("\n  7\nunicode\n"));
}

void TestSurvey::valuesWrittenAsRead()
{
    const SurveyTable table = readOk(dataDir + "headers.xls");
    JobOptions options = cgcs();
    options.decimals.degrees = 6;
    const std::vector<RowResult> results = convertAll(table, options);
    const SurveyOutput output{&table, &results, options};
    const QString csv = dir.filePath("written.csv"), json = dir.filePath("written.geojson"), cass = dir.filePath("written.dat");
    QVERIFY(writeSurveyFile(csv, SurveyFormat::Csv, output, {}).ok);
    QVERIFY(writeSurveyFile(json, SurveyFormat::GeoJson, output, {}).ok);
    QVERIFY(writeSurveyFile(cass, SurveyFormat::Cass, output, {}).ok);
    const QString csvText = QString::fromUtf8(readBytes(csv));
    QVERIFY2(csvText.contains("A1,40539188.965,3677506.125,9.87,JD,120.420400,33.222524,40,"), qPrintable(csvText));
    QVERIFY(csvText.contains("注：坐标系为CGCS2000，3度带"));
    const QByteArray jsonText = readBytes(json);
    QVERIFY(jsonText.contains("40539188.965,") && !jsonText.contains("40539188.96500"));
    QVERIFY(jsonText.contains("9.87,") && jsonText.contains("120.4204,"));
    GDALDatasetUniquePtr back = openWithGdal(json);
    OGRFeatureUniquePtr first(back->GetLayer(0)->GetNextFeature());
    QCOMPARE(first->GetFieldAsDouble("经度"), 120.4204);
    QVERIFY(readBytes(cass).startsWith("A1,JD,40539188.965,3677506.125,9.87\r\n"));
}

// CSV is written here, not by GDAL, for speed: GDAL's reader finds every cell as it was,
// and GDAL's writer, given what it read, writes the same bytes.
void TestSurvey::csvAsGdalWritesIt()
{
    SurveyTable table = readOk(dataDir + "points.csv");
    const int name = table.columnOf(ColumnRole::Name);
    QVERIFY(name >= 0);
    // Names with the characters that make CSV quoting hard: the comma, quotes, other common
    // separators, a line break, and spaces at the ends that a reader must not trim. The loop below
    // also stops at the table's last row, so a longer list does no damage.
    const QStringList awkward = {"点,名", "say \"hi\"", "semi;colon", "tab\there", "two\nlines", " spaced "};
    for (int i = 0; i < awkward.size() && i < table.rowCount(); ++i)
        table.columns[name][i] = awkward[i];
    table.headers[name] = "点号,名";
    const std::vector<RowResult> results = convertAll(table, cgcs());
    const QString ours = dir.filePath("ours.csv");
    QVERIFY(writeSurveyFile(ours, SurveyFormat::Csv, SurveyOutput{&table, &results, cgcs()}, {}).ok);

    GDALDatasetUniquePtr back = openWithGdal(ours);
    QVERIFY(back);
    OGRLayer *layer = back->GetLayer(0);
    QCOMPARE(int(layer->GetFeatureCount()), table.rowCount());
    const int field = layer->GetLayerDefn()->GetFieldIndex("点号,名");
    QVERIFY(field >= 0);
    for (int i = 0; i < table.rowCount(); ++i) {
        OGRFeatureUniquePtr feature(layer->GetNextFeature());
        QCOMPARE(QString::fromUtf8(feature->GetFieldAsString(field)), table.columns[name][i]);
    }

    const QString theirs = dir.filePath("theirs.csv");
    // GDAL normally also quotes text that looks like a number, and the CSV reader returns its
    // fields as text. Without IF_NEEDED the numbers would come out in quotes and the bytes could
    // not match. The list must end with a null pointer.
    const char *arguments[] = {"-f", "CSV", "-lco", "WRITE_BOM=YES", "-lco", "STRING_QUOTING=IF_NEEDED", nullptr};
    GDALVectorTranslateOptions *options = GDALVectorTranslateOptionsNew(const_cast<char **>(arguments), nullptr);
    // The handle is only another view of the dataset, which back still owns and closes.
    GDALDatasetH source = GDALDataset::ToHandle(back.get());
    GDALDatasetH written = GDALVectorTranslate(QFile::encodeName(theirs).constData(), nullptr, 1, &source, options, nullptr);
    GDALVectorTranslateOptionsFree(options);
    QVERIFY(written);
    // Closing writes out what GDAL still holds in its buffers, so it has to happen before the two
    // files are compared.
    GDALClose(written);
    QCOMPARE(readBytes(ours), readBytes(theirs));
}

void TestSurvey::failedSaveKeepsTheEarlierFile()
{
    const SurveyTable table = readOk(dataDir + "points.csv");
    const std::vector<RowResult> results = convertAll(table, cgcs());
    const SurveyOutput output{&table, &results, cgcs()};
    const QString earlier = dir.filePath("earlier.xlsx");
    QFile file(earlier);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("an earlier file");
    file.close();
    // A folder in the way of the temporary file's rename: the save fails, the file stays.
    QVERIFY(QDir(dir.path()).mkdir("folder.xlsx"));
    QVERIFY(!writeSurveyFile(dir.filePath("folder.xlsx"), SurveyFormat::Xlsx, output, {}).ok);
    // The second way to fail: the folder does not exist, so not even the temporary file can be
    // made.
    QVERIFY(!writeSurveyFile(dir.filePath("no/such/folder/x.xlsx"), SurveyFormat::Xlsx, output, {}).ok);
    QCOMPARE(readBytes(earlier), QByteArray("an earlier file"));
    QVERIFY(writeSurveyFile(earlier, SurveyFormat::Xlsx, output, {}).ok);
    // XLSX files are zips and begin with PK, so the earlier text has been replaced as a whole.
    QVERIFY(readBytes(earlier).startsWith("PK"));
    // Neither the failed saves nor the successful one may leave a temporary file behind. Hidden
    // files are included, in case its name begins with a dot.
    QCOMPARE(QDir(dir.path()).entryList({"*.part*"}, QDir::Files | QDir::Hidden), QStringList());
}

void TestSurvey::cancelledSaveKeepsTheEarlierFile()
{
    SurveyTable table = readOk(dataDir + "points.csv");
    // The first row is repeated until the table has 5006 rows, so that the writer has enough to do
    // to ask about cancelling along the way. All columns grow together, because the table needs
    // them equally long.
    for (int i = 0; i < 5000; ++i) {
        for (int c = 0; c < table.columnCount(); ++c)
            table.columns[c].append(table.columns[c][0]);
    }
    const std::vector<RowResult> results = convertAll(table, cgcs());
    const QString path = dir.filePath("cancelled.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("earlier");
    file.close();
    const SurveyWrite written =
        writeSurveyFile(path, SurveyFormat::Csv, SurveyOutput{&table, &results, cgcs()}, [](qint64, qint64) { return false; });
    // A cancelled save is not a success, but it has its own flag, so the caller can tell it from
    // an error and need not show a message.
    QVERIFY(written.cancelled && !written.ok);
    QCOMPARE(readBytes(path), QByteArray("earlier"));
    QCOMPARE(QDir(dir.path()).entryList({"*.part*"}, QDir::Files | QDir::Hidden), QStringList());
}

void TestSurvey::tabTextForExcel()
{
    const SurveyTable table = readOk(dataDir + "points.csv");
    const std::vector<RowResult> results = convertAll(table, cgcs());
    // The list picks rows by index, here the first and the fourth, and the header line is written
    // in any case.
    const QString text = rowsAsTabText(SurveyOutput{&table, &results, cgcs()}, {0, 3});
    QCOMPARE(text, QString("点号\tX\tY\tH\t编码\t经度\t纬度\t带号\t转换备注\n"
                           "K1\t3677506.000\t40539189.000\t12.5\tJD\t120.420400481\t33.222522558\t40\t\n"
                           "K4\t三六七\t40540000\t1\t\t\t\t\t格式错误\n"));
}

// The guiless main starts a core application only, so the tests run on machines without a display.
// The class is declared in a source file and not in a header, so its moc output has to be included
// below it.
QTEST_GUILESS_MAIN(TestSurvey)
#include "tst_survey.moc"
