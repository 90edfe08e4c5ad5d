// The transformation page through its widgets, offscreen: common points opened and
// pasted, the fit giving the command line's numbers, a blunder set aside and forced
// back in, check points, parameter files saved and loaded, and what is refused.

#include "modalhelper.h"
#include "windowfixture.h"

#include "adjustment/adjustment.h"
#include "lists/commonpoints.h"
#include "lists/listfile.h"
#include "textio/transformfile.h"
#include "ui/mainwindow.h"
#include "convertor/job.h"
#include "ui/residualplot.h"
#include "ui/surveymodel.h"
#include "ui/surveypage.h"
#include "ui/transformmodel.h"
#include "ui/transformpage.h"
#include "textio/systemcodec.h"

#include <QtTest>
#include <QLineEdit>

#include <utility>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

namespace {

const QString blunderFile = QStringLiteral(TEST_DATA_DIR "/transform/blunder.txt");

// The common points of a file as the command line reads them.
std::vector<CommonPoint> commandLinePoints(const QString &path, const Transformation &t)
{
    ListReader reader;
    if (!reader.open(path, ListReader::Accept::RegularFileOnly))
        qFatal("cannot read %s", qPrintable(path));
    ListBlock block;
    DecodedBlock decoded;
    std::vector<QString> texts;
    while (reader.next(&block)) {
        decodeListBlock(block, &decoded);
        for (const ListLine &line : decoded.lines)
            texts.push_back(line.text.toString());
    }
    std::vector<ListLine> lines;
    for (const QString &text : texts)
        lines.push_back(ListLine{QStringView(text)});
    return readCommonPoints(lines, t, false).points;
}

Transformation beijingToCgcs2000()
{
    Transformation t;
    t.model = TransformModel::Helmert7;
    t.input = PointInput::Grid;
    t.from = Datum::Beijing1954;
    t.to = Datum::Cgcs2000;
    t.helmert().convention = RotationConvention::PositionVector;
    return t;
}

}  // namespace

class TestTransformPage : public QObject, public WindowFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void layoutAndTexts();
    void fitGivesTheCommandLinesNumbers();
    void reportExportedAsTheCommandLineWritesIt();
    void forcedBackInAndCheckPoints();
    void pastedHeadersNameEachSide();
    void parameterFilesSavedAndLoaded();
    void refusesWhatCannotBeFitted();
    void fittedParametersServeTheSurveyPage();
    void numberedPointsAsTheCommandLineReadsThem();
    void threeParametersAsAnyModel();
    void largeFitCanBeStopped();
    void closingAsksAboutUnsavedWork();

private:
    TransformPage *page() const { return widget<TransformPage>("transformTab"); }
    void chooseSevenParameters();
    void openBlunderFile();
    // The state column of residual row.
    QString state(int row) const
    {
        ResidualsModel *r = page()->residuals();
        return r->index(row, r->useColumn() + 1).data().toString();
    }
};

void TestTransformPage::initTestCase()
{
    useOwnSettingsFolder();
}

void TestTransformPage::init()
{
    openWindow();
    widget<QTabWidget>("tabWidget")->setCurrentWidget(page());
}

void TestTransformPage::cleanup()
{
    closeWindow();
}

void TestTransformPage::chooseSevenParameters()
{
    widget<QComboBox>("modelComboBox")->setCurrentIndex(0);
    widget<QComboBox>("inputComboBox")->setCurrentIndex(0);
    widget<QComboBox>("conventionComboBox")->setCurrentIndex(1);
    widget<QComboBox>("fromDatumComboBox")->setCurrentIndex(0);
    widget<QComboBox>("toDatumComboBox")->setCurrentIndex(2);
    widget<QComboBox>("transformZoneComboBox")->setCurrentIndex(0);
}

void TestTransformPage::openBlunderFile()
{
    chooseInNextFileDialog(blunderFile);
    click("openCommonBtn");
    QCOMPARE(page()->commonPoints()->table().rowCount(), 12);
}

void TestTransformPage::layoutAndTexts()
{
    auto *tabs = widget<QTabWidget>("tabWidget");
    // After 正反算 and before 地图.
    const int at = tabs->indexOf(page());
    QCOMPARE(tabs->tabText(at), QString("坐标转换"));
    QCOMPARE(tabs->widget(at - 1)->objectName(), QString("surveyTab"));
    QCOMPARE(tabs->widget(at + 1)->objectName(), QString("mapTab"));
    auto *model = widget<QComboBox>("modelComboBox");
    QStringList texts;
    for (int i = 0; i < model->count(); ++i)
        texts << model->itemText(i);
    QCOMPARE(texts, QStringList({"七参数", "四参数", "高程拟合（平面）", "高程拟合（曲面）", "三参数"}));
    for (const char *name : {"commonPointsTable", "residualsTable"})
        widget<QTableView>(name);
    widget<QTableWidget>("paramsTable");
    widget<QLabel>("accuracyLabel");
    widget<ResidualPlot>("residualPlot");
    // The datums and the input matter to the seven parameters only.
    model->setCurrentIndex(1);
    QVERIFY(!widget<QComboBox>("fromDatumComboBox")->isEnabled() && !widget<QComboBox>("inputComboBox")->isEnabled());
    model->setCurrentIndex(0);
    QVERIFY(widget<QComboBox>("fromDatumComboBox")->isEnabled() && widget<QComboBox>("inputComboBox")->isEnabled());
}

void TestTransformPage::fitGivesTheCommandLinesNumbers()
{
    chooseSevenParameters();
    openBlunderFile();
    click("computeParamsBtn");
    QVERIFY(page()->hasTransformation());
    FitOptions options;
    options.model = beijingToCgcs2000();
    const FitReport cli = fitTransformation(commandLinePoints(blunderFile, options.model), options);
    const HelmertParameters &p = page()->transformation().helmert(), &q = cli.transformation.helmert();
    QCOMPARE(p.tx, q.tx);
    QCOMPARE(p.ty, q.ty);
    QCOMPARE(p.tz, q.tz);
    QCOMPARE(p.rx, q.rx);
    QCOMPARE(p.ry, q.ry);
    QCOMPARE(p.rz, q.rz);
    QCOMPARE(p.scalePpm, q.scalePpm);
    QCOMPARE(p.convention, RotationConvention::PositionVector);
    // The parameters shown, with units; the blunder set aside; sigma0 in the label.
    auto *params = widget<QTableWidget>("paramsTable");
    QCOMPARE(params->item(0, 1)->text(), QString::number(q.tx, 'f', 4));
    QCOMPARE(params->item(0, 2)->text(), QString("m"));
    QCOMPARE(params->item(0, 3)->text(), "± " + QString::number(page()->residuals()->report().standardErrors[0], 'f', 4));
    QVERIFY(page()->residuals()->report().standardErrors[0] > 0);
    QCOMPARE(params->item(5, 2)->text(), QString("″"));
    QCOMPARE(state(4), QString("剔除（粗差）"));
    QCOMPARE(state(0), QString("参与"));
    QVERIFY2(widget<QLabel>("accuracyLabel")->text().contains("剔除粗差 1 点"), qPrintable(widget<QLabel>("accuracyLabel")->text()));
    // The plot's scale is that of the largest residual, the blunder's 0.6 m.
    QCOMPARE(widget<ResidualPlot>("residualPlot")->scaleText(), QString("50 cm"));
}

// 导出报告 writes the report the command line's --report writes: the same writer on the
// same fit, so the PDF shows the command line's numbers, every point and the blunder.
void TestTransformPage::reportExportedAsTheCommandLineWritesIt()
{
    const QString pdf = work->filePath("报告.pdf");
    SeenBox box;
    closeNextMessageBox(&box);
    click("exportReportBtn");
    QVERIFY2(box.text.contains("还没有计算参数"), qPrintable(box.text));
    chooseSevenParameters();
    openBlunderFile();
    click("computeParamsBtn");
    // What the report to sign says beside the fit, typed once and kept.
    for (const auto &[name, text] : {std::pair("projectEdit", "大丰区控制网改算"), std::pair("organizationEdit", "某测绘院"),
                                     std::pair("limitEdit", "0.05")}) {
        widget<QLineEdit>(name)->setText(QString::fromUtf8(text));
    }
    chooseInNextFileDialog(pdf);
    click("exportReportBtn");
    QFile written(pdf);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.read(5) == "%PDF-");
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdftotext.isEmpty())
        QSKIP("pdftotext (poppler-utils, which scripts/setup.sh installs) reads the PDF's text");
    QProcess reader;
    reader.start(pdftotext, {"-layout", pdf, "-"});
    QVERIFY(reader.waitForFinished(30000));
    const QString text = QString::fromUtf8(reader.readAllStandardOutput()).simplified();
    FitOptions options;
    options.model = beijingToCgcs2000();
    const std::vector<CommonPoint> points = commandLinePoints(blunderFile, options.model);
    const FitReportDocument cli = fitReportDocument(fitTransformation(points, options), points);
    QStringList lines = cli.parameters + cli.accuracy;
    for (const QStringList &row : cli.pointRows)
        lines << row.join(QLatin1Char(' '));
    for (const QString &line : lines)
        QVERIFY2(text.contains(line.simplified()), qPrintable(line));
    QVERIFY(text.contains("P5") && text.contains("剔除（粗差）"));
    for (const char *part : {"项目：大丰区控制网改算", "单位：某测绘院", "公共点文件：blunder.txt", "限差 0.0500 m：没有检核点",
                             "P5：粗差（统计量", "计算：", "检查："})
        QVERIFY2(text.contains(QString::fromUtf8(part)), part);
    restartWindow();
    QCOMPARE(widget<QLineEdit>("projectEdit")->text(), QString("大丰区控制网改算"));
    QCOMPARE(widget<QLineEdit>("limitEdit")->text(), QString("0.05"));
    // A limit that is no length is said before anything is written.
    widget<QLineEdit>("limitEdit")->setText("很小");
    openBlunderFile();
    click("computeParamsBtn");
    chooseInNextFileDialog(work->filePath("另一个.pdf"));
    SeenBox refused;
    closeNextMessageBox(&refused);
    click("exportReportBtn");
    QVERIFY2(refused.text.contains("限差“很小”应为正数"), qPrintable(refused.text));
    QVERIFY(!QFile::exists(work->filePath("另一个.pdf")));
}

void TestTransformPage::forcedBackInAndCheckPoints()
{
    chooseSevenParameters();
    openBlunderFile();
    CommonPointsModel *points = page()->commonPoints();
    // Two check points, ticked in the table.
    for (const int row : {1, 10})
        QVERIFY(points->setData(points->index(row, points->columnCount() - 1), Qt::Checked, Qt::CheckStateRole));
    click("computeParamsBtn");
    QCOMPARE(state(1), QString("检核点"));
    QCOMPARE(page()->residuals()->report().checkPoints, 2);
    QVERIFY(widget<QLabel>("accuracyLabel")->text().contains("外符合精度（2 个检核点）"));
    // The blunder ticked back in: the fit takes it, and says it fails its test.
    ResidualsModel *residuals = page()->residuals();
    QVERIFY(residuals->setData(residuals->index(4, residuals->useColumn()), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(state(4), QString("参与（未通过检验）"));
    QVERIFY(page()->residuals()->report().points[4].used);
    // A sound point unticked stays out.
    QVERIFY(residuals->setData(residuals->index(0, residuals->useColumn()), Qt::Unchecked, Qt::CheckStateRole));
    QCOMPARE(state(0), QString("不参与"));
    QCOMPARE(state(4), QString("参与（未通过检验）"));
    // A check point cannot be ticked into the fit.
    QVERIFY(!(residuals->flags(residuals->index(1, residuals->useColumn())) & Qt::ItemIsUserCheckable));
}

void TestTransformPage::pastedHeadersNameEachSide()
{
    // Cells from Excel, each side's columns named as surveyors name them, X before Y.
    QFile file(blunderFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString text = QStringLiteral("点名\tX54\tY54\tH54\tX2000\tY2000\tH2000\n");
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() == 7)
            text += QStringList{f[0], f[2], f[1], f[3], f[5], f[4], f[6]}.join('\t') + '\n';
    }
    QApplication::clipboard()->setText(text);
    chooseSevenParameters();
    click("pasteCommonBtn");
    QCOMPARE(page()->commonPoints()->table().rowCount(), 12);
    click("computeParamsBtn");
    QCOMPARE(state(4), QString("剔除（粗差）"));
    FitOptions options;
    options.model = beijingToCgcs2000();
    const FitReport cli = fitTransformation(commandLinePoints(blunderFile, options.model), options);
    QCOMPARE(page()->transformation().helmert().tx, cli.transformation.helmert().tx);
    // The headers show the file's names beside the roles taken.
    QCOMPARE(page()->commonPoints()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QString("源X（北）（X54）"));
}

void TestTransformPage::parameterFilesSavedAndLoaded()
{
    chooseSevenParameters();
    openBlunderFile();
    // Levelled heights: the file says so, and 正反算 takes it as its heights' choice.
    widget<QComboBox>("transformHeightsComboBox")->setCurrentIndex(1);
    click("computeParamsBtn");
    QCOMPARE(widget<QComboBox>("heightsComboBox")->currentIndex(), 1);
    const QString path = work->filePath("params.json");
    chooseInNextFileDialog(path);
    click("saveParamsBtn");
    const ParameterFile saved = readParameterFile(path);
    QVERIFY2(saved.ok, qPrintable(saved.error));
    QCOMPARE(saved.transformation.helmert().rz, page()->transformation().helmert().rz);
    QCOMPARE(saved.transformation.heights, HeightHandling::Keep);

    // A fresh window takes the file's systems and parameters.
    window = std::make_unique<MainWindow>();
    window->show();
    widget<QComboBox>("toDatumComboBox")->setCurrentIndex(1);
    widget<QComboBox>("conventionComboBox")->setCurrentIndex(0);
    widget<QComboBox>("transformHeightsComboBox")->setCurrentIndex(0);
    chooseInNextFileDialog(path);
    click("loadParamsBtn");
    QVERIFY(page()->hasTransformation());
    QCOMPARE(widget<QComboBox>("transformHeightsComboBox")->currentIndex(), 1);
    QCOMPARE(widget<QComboBox>("toDatumComboBox")->currentIndex(), 2);
    QCOMPARE(widget<QComboBox>("conventionComboBox")->currentIndex(), 1);
    QCOMPARE(widget<QTableWidget>("paramsTable")->item(5, 1)->text(),
             QString::number(saved.transformation.helmert().rz, 'f', 6));
    QVERIFY(widget<QLabel>("accuracyLabel")->text().contains("params.json"));
}

void TestTransformPage::refusesWhatCannotBeFitted()
{
    chooseSevenParameters();
    QApplication::clipboard()->setText("P1 40510368.281 3648349.900 34.482 40510434.460 3648301.411 -17.790\n"
                                       "P2 40529663.630 3648710.248 15.859 40529729.959 3648661.803 -36.274\n");
    click("pasteCommonBtn");
    SeenBox box;
    closeNextMessageBox(&box);
    click("computeParamsBtn");
    QVERIFY(box.shown);
    QVERIFY2(box.text.contains("公共点太少：helmert-7需要至少 3 个，可用的只有 2 个"), qPrintable(box.text));
    QVERIFY(!page()->hasTransformation());
    // A cell that is no number is named with its row and column.
    CommonPointsModel *points = page()->commonPoints();
    QVERIFY(points->setData(points->index(1, 2), "40529663,630", Qt::EditRole));
    closeNextMessageBox(&box);
    click("computeParamsBtn");
    QVERIFY2(box.text.startsWith("第 2 行"), qPrintable(box.text));
}

// 使用转换参数 on 正反算 with no parameter file: the parameters just fitted here, named
// as the page's; a new fit replaces them there too.
void TestTransformPage::fittedParametersServeTheSurveyPage()
{
    chooseSevenParameters();
    openBlunderFile();
    click("computeParamsBtn");
    QVERIFY(page()->hasTransformation());
    auto *survey = widget<SurveyPage>("surveyTab");
    widget<QTabWidget>("tabWidget")->setCurrentWidget(survey);
    const QString table = work->filePath("bj54.csv");
    QFile csv(table);
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write("点号,X,Y,H\nP1,3648349.900,40510368.281,34.482\n");
    csv.close();
    survey->openFile(table);
    widget<QComboBox>("datumComboBox")->setCurrentIndex(0);
    QTest::mouseClick(widget<QCheckBox>("useParamsCheckBox"), Qt::LeftButton);  // no file dialog: the page's serve
    QVERIFY(widget<QCheckBox>("useParamsCheckBox")->isChecked());
    QCOMPARE(widget<QLabel>("paramsFileLabel")->text(), QString("坐标转换页的参数"));
    click("convertPointsBtn");
    SurveyModel *points = survey->model();
    QCOMPARE(int(points->results().size()), 1);
    JobOptions job;
    job.transformation = std::make_shared<const Transformation>(page()->transformation());
    const PointResult moved = Job(job).convert(40510368.281, 3648349.900, 34.482);
    const auto resultCell = [&](int r) { return points->index(0, points->resultColumn() + r).data().toString(); };
    QCOMPARE(resultCell(0), QString::number(moved.northing, 'f', 3));
    QCOMPARE(resultCell(1), QString::number(moved.easting, 'f', 3));
    QCOMPARE(resultCell(2), QString::number(moved.height, 'f', 3));
    QCOMPARE(resultCell(4), QString());
    const QString status = widget<QLabel>("pointSummaryLabel")->text();
    QVERIFY2(status.contains("按坐标转换页的参数转换"), qPrintable(status));

    // Set the blunder back in: a new fit, which the survey page takes.
    const double before = moved.northing;
    widget<QTabWidget>("tabWidget")->setCurrentWidget(page());
    ResidualsModel *residuals = page()->residuals();
    QVERIFY(residuals->setData(residuals->index(4, residuals->useColumn()), Qt::Checked, Qt::CheckStateRole));
    job.transformation = std::make_shared<const Transformation>(page()->transformation());
    const PointResult again = Job(job).convert(40510368.281, 3648349.900, 34.482);
    QVERIFY(std::fabs(again.northing - before) > 1e-4);
    click("convertPointsBtn");
    QCOMPARE(resultCell(0), QString::number(again.northing, 'f', 3));
}

// Lines the command line fits, with numbers for names (101 E N h E' N' h'): the page
// takes the first number for the name, as the command line does, and fits the same.
void TestTransformPage::numberedPointsAsTheCommandLineReadsThem()
{
    QFile in(blunderFile);
    QVERIFY(in.open(QIODevice::ReadOnly));
    // A comment first, as the command line's files begin: read the same.
    // In the system's encoding, as a list file is (GBK on a Chinese Windows).
    QByteArray numbered = systemCodec()->fromUnicode(QStringLiteral("# 公共点：北京1954 → CGCS2000\n\n"));
    int number = 100;
    for (const QByteArray &line : in.readAll().split('\n')) {
        if (!line.isEmpty())
            numbered += QByteArray::number(++number) + line.mid(line.indexOf(' ')) + '\n';
    }
    const QString path = work->filePath("numbered.txt");
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(numbered);
    out.close();
    chooseSevenParameters();
    page()->openFile(path);
    QCOMPARE(page()->commonPoints()->table().rowCount(), 12);
    click("computeParamsBtn");
    QVERIFY(page()->hasTransformation());
    FitOptions options;
    options.model = beijingToCgcs2000();
    const std::vector<CommonPoint> lines = commandLinePoints(path, options.model);
    QCOMPARE(lines.front().name, std::string("101"));
    const FitReport cli = fitTransformation(lines, options);
    QCOMPARE(page()->residuals()->report().points.size(), cli.points.size());
    QCOMPARE(page()->transformation().helmert().tx, cli.transformation.helmert().tx);
    QCOMPARE(page()->transformation().helmert().rz, cli.transformation.helmert().rz);
    QCOMPARE(page()->transformation().helmert().scalePpm, cli.transformation.helmert().scalePpm);
}

// A model added as a row of the model table works on the page with nothing of its own:
// three parameters on the common points, shown with their errors, no rotation to choose.
void TestTransformPage::threeParametersAsAnyModel()
{
    chooseSevenParameters();
    widget<QComboBox>("modelComboBox")->setCurrentIndex(4);
    QVERIFY(!widget<QComboBox>("conventionComboBox")->isEnabled());
    openBlunderFile();
    click("computeParamsBtn");
    QVERIFY(page()->hasTransformation());
    QCOMPARE(page()->transformation().model, TransformModel::Translation3);
    auto *params = widget<QTableWidget>("paramsTable");
    QCOMPARE(params->rowCount(), 3);
    QCOMPARE(params->item(2, 0)->text(), QString("ΔZ (tz)"));
    QVERIFY(params->item(2, 3)->text().startsWith("± "));
}

// A fit of thousands of points runs behind a progress dialog whose 取消 stops it, with
// no parameters; asked again, it fits.
void TestTransformPage::largeFitCanBeStopped()
{
    QByteArray lines;
    for (int i = 0; i < 3000; ++i) {
        const double e = 40530000.0 + 37.0 * (i % 60) * 11, n = 3670000.0 + 53.0 * (i / 60) * 7;
        const double blunder = i % 500 == 7 ? 0.7 : 0.0;
        lines += QStringLiteral("P%1 %2 %3 %4 %5\n")
                     .arg(i)
                     .arg(e, 0, 'f', 3)
                     .arg(n, 0, 'f', 3)
                     .arg(e + 12.5 + blunder + 0.001 * (i % 7), 0, 'f', 3)
                     .arg(n - 30.25 + 0.001 * (i % 5), 0, 'f', 3)
                     .toUtf8();
    }
    const QString path = work->filePath("large.txt");
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(lines);
    out.close();
    widget<QComboBox>("modelComboBox")->setCurrentIndex(1);
    page()->openFile(path);
    QCOMPARE(page()->commonPoints()->table().rowCount(), 3000);
    bool shown = false;
    QTimer::singleShot(0, page(), [&] {
        for (QProgressDialog *dialog : page()->findChildren<QProgressDialog *>()) {
            shown = true;
            dialog->cancel();
        }
    });
    click("computeParamsBtn");
    QVERIFY(shown);
    QVERIFY(!page()->hasTransformation());
    click("computeParamsBtn");
    QVERIFY(page()->hasTransformation());
    QCOMPARE(page()->residuals()->report().used, 3000 - 6);
}

QTEST_MAIN(TestTransformPage)
// The window's close asks first while the page holds work that is nowhere else: fitted
// parameters not saved, points edited since they were opened; not for points as their
// file holds them, nor after the parameters were saved.
void TestTransformPage::closingAsksAboutUnsavedWork()
{
    chooseSevenParameters();
    openBlunderFile();
    QVERIFY(window->close());  // as the file holds them: no question (the guard would fail the test)
    window->show();
    click("computeParamsBtn");
    SeenBox unsavedFit;
    closeNextMessageBox(&unsavedFit);  // answered No
    QVERIFY(!window->close());
    QVERIFY2(unsavedFit.text.contains("求得的参数尚未保存"), qPrintable(unsavedFit.text));
    chooseInNextFileDialog(work->filePath("kept.json"));
    click("saveParamsBtn");
    QVERIFY(window->close());
    window->show();
    CommonPointsModel *points = page()->commonPoints();
    QVERIFY(points->setData(points->index(0, 1), "40510368.282", Qt::EditRole));
    SeenBox edited;
    closeNextMessageBox(&edited);
    QVERIFY(!window->close());
    QVERIFY2(edited.text.contains("公共点已改动"), qPrintable(edited.text));
}

#include "tst_transformpage.moc"
