/*
 * Turns a chosen file into a table of results in one of three modes and keeps the mode, datum and
 * scale between runs. A file goes from openFile to computeFile, which hands it to showAreas,
 * showPairs or showSheets by the mode. Each of these collects its rows locally and gives them to
 * the model only at the end, so a file that cannot be read, or a run stopped at the progress
 * dialog, leaves the earlier table. Items that fail stay in the table with the reason in the last
 * column. A finished run and a change of mode both emit parcelsChanged, with outlines from
 * showAreas alone.
 */
#include "calcpage.h"

#include "calcmodel.h"
#include "savedgrids.h"
#include "stepprogress.h"
#include "ui_calcpage.h"
#include "zonespinbox.h"

#include "calcs/calclines.h"
#include "common/numbertext.h"
#include "lists/pointlines.h"
#include "survey/parcelfiles.h"
#include "survey/surveyio.h"
#include "textio/pointtext.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTableView>

#include <algorithm>

namespace {

// Gives the functions here tr in the MainWindow translation context, which the page's own tr would
// not use.
class Texts
{
    Q_DECLARE_TR_FUNCTIONS(MainWindow)
};

QSettings settings()
{
    return QSettings(QStringLiteral("gkconvert"), QStringLiteral("gkconvert"));
}

// The modes are the indexes of calcModeComboBox. In calcZoneComboBox the saved grids follow two
// fixed entries, so saved grid k stands at index k + 2.
constexpr int areaMode = 0, inverseMode = 1, sheetMode = 2;
constexpr int zoneFromEasting = 0, fixedZoneEntry = 1, firstSavedGrid = 2;
// Work beyond these is done behind a progress dialog, a step at a time: a parcel cuts
// its edges every few metres, so far fewer of them than lines.
constexpr int manyLines = 20000, manyParcels = 200;
// A loop asks the progress at item 0 and at each multiple of these, so a stop takes effect within
// 2000 lines or 20 parcels.
constexpr int linesPerStep = 2000, parcelsPerStep = 20;

QString dms(double degrees, int decimals)
{
    return QString::fromStdString(dmsText(degrees, decimals));
}

// A text file's lines, as the page reads CSV: UTF-8, or GBK.
bool readTextLines(const QString &path, QStringList *lines, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    // The split below keeps empty lines, so element i is line i + 1 of the file, which the
    // messages of showPairs and showSheets count on. Its pattern tries \r\n first; otherwise a
    // Windows line end would count as two.
    QByteArray text;
    if (!decodeSurveyText(file.readAll(), &text)) {
        *error = Texts::tr("不是 UTF-8 或 GBK 的文本");
        return false;
    }
    *lines = QString::fromUtf8(text).split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")));
    return true;
}

}  // namespace

// The kept choices are set before the signals are connected, so restoring them runs no handler;
// the closing modeChanged then brings the visible widgets into line with the restored mode.
CalcPage::CalcPage(QWidget *parent) : QWidget(parent), ui(new Ui_CalcPage), model(new CalcModel(this))
{
    ui->setupUi(this);
    ui->calcTable->setModel(model);
    QSettings kept = settings();
    ui->calcModeComboBox->setCurrentIndex(std::clamp(kept.value(QStringLiteral("calc/mode"), 0).toInt(), 0, 2));
    ui->calcDatumComboBox->setCurrentIndex(kept.value(QStringLiteral("calc/datum"), int(Datum::Cgcs2000)).toInt());
    ui->calcScaleComboBox->setCurrentIndex(std::clamp(kept.value(QStringLiteral("calc/scale"), 6).toInt(), 0, 7));
    fillGridChoices();
    connect(SavedGrids::instance(), &SavedGrids::changed, this, &CalcPage::fillGridChoices);
    connect(ui->calcModeComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this, &CalcPage::modeChanged);
    for (QComboBox *box : {ui->calcDatumComboBox, ui->calcZoneComboBox, ui->calcScaleComboBox})
        connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
            // One handler serves the three boxes and writes both kept values whichever box
            // changed. The spin box takes input only while the fixed zone entry is chosen.
            QSettings kept = settings();
            kept.setValue(QStringLiteral("calc/datum"), ui->calcDatumComboBox->currentIndex());
            kept.setValue(QStringLiteral("calc/scale"), ui->calcScaleComboBox->currentIndex());
            ui->calcZoneSpinBox->setEnabled(ui->calcZoneComboBox->currentIndex() == fixedZoneEntry);
        });
    connect(ui->calcOpenBtn, &QPushButton::clicked, this, &CalcPage::openFile);
    connect(ui->calcSaveBtn, &QPushButton::clicked, this, &CalcPage::saveResults);
    modeChanged();
}

CalcPage::~CalcPage() = default;

void CalcPage::fillGridChoices()
{
    offerSavedGrids(ui->calcZoneComboBox, firstSavedGrid);
    // Set here as well as in the box's handler, since the constructor fills the choices before
    // that handler is connected.
    ui->calcZoneSpinBox->setEnabled(ui->calcZoneComboBox->currentIndex() == fixedZoneEntry);
}

// Table, summary and outlines belong to the mode they were computed in, so a change drops them.
// saveResults depends on this: it names the sheet after the current mode, and leftover rows would
// be saved under the wrong name.
void CalcPage::modeChanged()
{
    const int mode = ui->calcModeComboBox->currentIndex();
    settings().setValue(QStringLiteral("calc/mode"), mode);
    // Map sheets are found from longitude and latitude, with a scale and no grid, so the zone
    // widgets give way to the scale's.
    for (QWidget *w : std::initializer_list<QWidget *>{ui->calcZoneLabel, ui->calcZoneComboBox, ui->calcZoneSpinBox})
        w->setVisible(mode != sheetMode);
    ui->calcScaleLabel->setVisible(mode == sheetMode);
    ui->calcScaleComboBox->setVisible(mode == sheetMode);
    model->clear();
    ui->calcSummaryLabel->clear();
    emit parcelsChanged({});
}

// A saved grid carries its own datum, which goes before the one in the datum box. For the two
// fixed entries saved is negative and the box decides; with nothing selected there, -1 is clamped
// to the first datum.
Datum CalcPage::datum() const
{
    const QVector<SavedGrid> grids = SavedGrids::instance()->grids();
    const int saved = ui->calcZoneComboBox->currentIndex() - firstSavedGrid;
    if (saved >= 0 && saved < grids.size())
        return grids[saved].datum;
    return allDatums[std::clamp(ui->calcDatumComboBox->currentIndex(), 0, 2)];
}

// Must read the zone box as datum does, since the two results are used together. With two saved
// grids, index 3 gives grids[1], and index 4 falls through to the national grid.
GridSystem CalcPage::grid() const
{
    const QVector<SavedGrid> grids = SavedGrids::instance()->grids();
    const int choice = ui->calcZoneComboBox->currentIndex();
    if (choice >= firstSavedGrid && choice - firstSavedGrid < grids.size())
        return localGrid(localGridOf(grids[choice - firstSavedGrid]));
    if (choice == fixedZoneEntry) {
        // The spin box holds a number only; the zone's width is looked up from it, because a
        // ZoneChoice needs both.
        Zone zone;
        chineseZoneOfNumber(ui->calcZoneSpinBox->value(), &zone);
        return nationalGrid(ZoneChoice{zone.width, ui->calcZoneSpinBox->value()});
    }
    return nationalGrid();
}

void CalcPage::warn(const QString &text)
{
    QMessageBox::warning(this, Texts::tr("警告"), text);
}

void CalcPage::openFile()
{
    const int mode = ui->calcModeComboBox->currentIndex();
    QFileDialog dialog(this, Texts::tr("打开"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(mode == areaMode ? QStringList{Texts::tr("界址点 (*.txt *.dat *.csv *.xlsx *.xls *.ods *.dxf *.gpkg *.shp *.kml)"),
                                                         Texts::tr("所有文件 (*)")}
                          : mode == inverseMode ? QStringList{Texts::tr("点对 (*.txt *.dat *.csv)"), Texts::tr("所有文件 (*)")}
                                                : QStringList{Texts::tr("经纬度 (*.txt *.dat *.csv)"), Texts::tr("所有文件 (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    computeFile(dialog.selectedFiles().constFirst());
}

void CalcPage::computeFile(const QString &path)
{
    // Areas get the path itself, as their file may be a workbook or a polygon layer; the other two
    // modes work on decoded lines of text.
    const int mode = ui->calcModeComboBox->currentIndex();
    if (mode == areaMode) {
        showAreas(path);
        return;
    }
    QStringList lines;
    QString error;
    if (!readTextLines(path, &lines, &error)) {
        warn(Texts::tr("无法打开“%1”：%2").arg(QDir::toNativeSeparators(path), error));
        return;
    }
    if (mode == inverseMode)
        showPairs(lines);
    else
        showSheets(lines);
}

void CalcPage::showAreas(const QString &path)
{
    const ParcelFileRead read = readParcelFile(path, datum(), grid());
    if (!read.ok) {
        warn(Texts::tr("无法打开“%1”：%2").arg(QDir::toNativeSeparators(path), read.error));
        return;
    }
    // A file with problems but no parcels is not refused here: its table lists the reasons.
    if (read.parcels.empty() && read.problems.empty()) {
        warn(Texts::tr("“%1”中没有宗地").arg(QDir::toNativeSeparators(path)));
        return;
    }
    const QStringList headers{Texts::tr("宗地"),         Texts::tr("界址点数"),     Texts::tr("平面面积(m²)"),
                              Texts::tr("平面周长(m)"),  Texts::tr("椭球面积(m²)"), Texts::tr("椭球周长(m)"),
                              Texts::tr("亩"),           Texts::tr("公顷"),         Texts::tr("备注")};
    std::vector<QVariantList> rows;
    std::vector<std::vector<QPointF>> outlines;
    double plane = 0, ellipsoidal = 0;
    // refused starts with what the reader could not turn into parcels, and the loop adds the
    // parcels whose area fails, so the summary counts both.
    int counted = 0, refused = int(read.problems.size());
    const Datum d = datum();
    const GridSystem g = grid();
    const qint64 total = qint64(read.parcels.size());
    StepProgress progress(this, Texts::tr("正在计算 %1 宗地的面积…").arg(total), total > manyParcels);
    for (std::size_t k = 0; k < read.parcels.size(); ++k) {
        // Returning here skips setTable, the summary and the signal, so the earlier results stay
        // whole.
        if (k % parcelsPerStep == 0 && !progress.step(qint64(k), total))
            return;
        const Parcel &parcel = read.parcels[k];
        const ParcelArea a = parcelArea(parcel, d, g);
        const QString name = QString::fromStdString(parcel.name);
        if (a.error != PointError::None) {
            // A negative badVertex means that the error belongs to no single vertex, and the
            // remark then gives the reason alone.
            const QString vertex = a.badVertex >= 0 ? Texts::tr("界址点 %1：").arg(QString::fromStdString(parcel.vertices[std::size_t(a.badVertex)].name))
                                                    : QString();
            // The vertex count is made a double because the model formats and right-aligns doubles
            // only. Values that could not be computed are invalid QVariants, which show as empty
            // cells and not as 0.
            rows.push_back({name, double(a.vertices), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                            vertex + pointErrorText(a.error)});
            ++refused;
            continue;
        }
        rows.push_back({name, double(a.vertices), a.planeArea, a.planePerimeter, a.ellipsoidalArea, a.ellipsoidalPerimeter, a.mu,
                        a.hectares, QString()});
        // The sums take the unrounded areas, so the total may differ in its last place from the
        // sum of the values shown: two parcels of 0.004 m² each show 0.00, their total 0.01.
        plane += a.planeArea;
        ellipsoidal += a.ellipsoidalArea;
        ++counted;
        std::vector<QPointF> outline;
        for (const auto &[lon, lat] : parcelOutline(parcel, d, g))
            outline.emplace_back(lon, lat);
        // Reached by computed parcels only, so a refused one has a row but no outline.
        outlines.push_back(outline);
    }
    // What could not be read is listed too, so that no line goes missing unsaid.
    const bool features = isPolygonLayerFile(path);
    // The problem's number counts features in a polygon layer and lines in other files, and the
    // wording follows.
    for (const CalcLineProblem &problem : read.problems)
        rows.push_back({QString(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                        (features ? Texts::tr("第 %1 个要素：%2") : Texts::tr("第 %1 行：%2")).arg(problem.line).arg(pointErrorText(problem.error))});
    // A single parcel would only be repeated by a total. Mu and hectares are derived from the
    // ellipsoidal sum, not the plane one: 25000 m² gives 2.5 hectares.
    if (counted > 1)
        rows.push_back({Texts::tr("合计"), QVariant(), plane, QVariant(), ellipsoidal, QVariant(), ellipsoidal / squareMetresPerMu,
                        ellipsoidal / squareMetresPerHectare, Texts::tr("%1 宗").arg(counted)});
    // One entry per header, in the same order: areas to 2 places, perimeters to 3, mu and hectares
    // to 4. A column added to the headers needs its entry here and a cell in each kind of row
    // above.
    model->setTable(headers, std::move(rows), {-1, 0, 2, 3, 2, 3, 4, 4, -1});
    ui->calcTable->resizeColumnsToContents();
    QString summary = Texts::tr("“%1”：%2 宗，平面面积合计 %3 m²，椭球面积合计 %4 m²（%5 亩，%6 公顷）")
                          .arg(QFileInfo(path).fileName())
                          .arg(counted)
                          .arg(QString::fromStdString(decimalsText(plane, 2)), QString::fromStdString(decimalsText(ellipsoidal, 2)),
                               QString::fromStdString(decimalsText(ellipsoidal / squareMetresPerMu, 4)),
                               QString::fromStdString(decimalsText(ellipsoidal / squareMetresPerHectare, 4)));
    if (refused > 0)
        summary += Texts::tr("；%1 处无法计算").arg(refused);
    ui->calcSummaryLabel->setText(summary);
    emit parcelsChanged(outlines);
}

void CalcPage::showPairs(const QStringList &lines)
{
    const QStringList headers{Texts::tr("起点"),       Texts::tr("终点"),       Texts::tr("坐标距离(m)"), Texts::tr("坐标方位角"),
                              Texts::tr("大地线长(m)"), Texts::tr("大地方位角"), Texts::tr("子午线收敛角"), Texts::tr("长度比"),
                              Texts::tr("备注")};
    std::vector<QVariantList> rows;
    int refused = 0;
    const Datum d = datum();
    const GridSystem g = grid();
    StepProgress progress(this, Texts::tr("正在计算 %1 行…").arg(lines.size()), lines.size() > manyLines);
    for (int i = 0; i < lines.size(); ++i) {
        if (i % linesPerStep == 0 && !progress.step(i, lines.size()))
            return;
        if (isCalcComment(lines[i]))
            continue;
        const PairLine line = inverseOfLine(lines[i], d, g);
        const PointPair &pair = line.pair;
        const InverseProblem &r = line.result;
        const PointError error = line.error;
        if (error != PointError::None) {
            rows.push_back({QString::fromStdString(pair.from), QString::fromStdString(pair.to), QVariant(), QVariant(), QVariant(),
                            QVariant(), QVariant(), QVariant(), Texts::tr("第 %1 行：%2").arg(i + 1).arg(pointErrorText(error))});
            ++refused;
            continue;
        }
        // Angles go in as finished text, degrees, minutes and seconds with 4 decimals, and so have
        // -1 below; distances and the scale factor stay numbers and are rounded by the model.
        rows.push_back({QString::fromStdString(pair.from), QString::fromStdString(pair.to), r.gridDistance, dms(r.gridBearing, 4),
                        r.geodesicDistance, dms(r.azimuth, 4), dms(r.convergence, 4), r.scaleFactor, QString()});
    }
    model->setTable(headers, std::move(rows), {-1, -1, 4, -1, 4, -1, -1, 10, -1});
    ui->calcTable->resizeColumnsToContents();
    // Each row is either a pair or a refused line, with no total among them, so 10 rows with 3
    // refused make 7 pairs.
    ui->calcSummaryLabel->setText(Texts::tr("%1 对点%2").arg(model->rowCount() - refused).arg(refused > 0 ? Texts::tr("；%1 行无法计算").arg(refused) : QString()));
    emit parcelsChanged({});
}

void CalcPage::showSheets(const QStringList &lines)
{
    const QStringList headers{Texts::tr("点名"), Texts::tr("图幅号"), Texts::tr("西"), Texts::tr("南"),
                              Texts::tr("东"),   Texts::tr("北"),     Texts::tr("理论面积(m²)"), Texts::tr("备注")};
    // The scale is the denominator kept as the entry's data, not the index kept in the settings;
    // the summary prints it after "1:".
    const int scale = ui->calcScaleComboBox->currentData().toInt();
    std::vector<QVariantList> rows;
    int refused = 0;
    const Datum d = datum();
    StepProgress progress(this, Texts::tr("正在计算 %1 行…").arg(lines.size()), lines.size() > manyLines);
    for (int i = 0; i < lines.size(); ++i) {
        if (i % linesPerStep == 0 && !progress.step(i, lines.size()))
            return;
        if (isCalcComment(lines[i]))
            continue;
        const PointLine point = readLonLatLine(lines[i], AngleForm::Decimal);
        SheetOfPoint s;
        // Two steps can fail, reading the line and finding its sheet. The second runs only after
        // the first succeeds, and both errors end in the same refused row; s is read only when
        // neither failed.
        PointError error = point.error;
        if (error == PointError::None) {
            s = sheetOfPoint(d, point.values[0], point.values[1], scale);
            error = s.error;
        }
        const QString name = point.name.toString();
        if (error != PointError::None) {
            rows.push_back({name, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                            Texts::tr("第 %1 行：%2").arg(i + 1).arg(pointErrorText(error))});
            ++refused;
            continue;
        }
        // The sheet's four edges are text with 2 decimals of a second; the area is the only number
        // in the row.
        rows.push_back({name, QString::fromStdString(s.sheet.number), dms(s.sheet.west, 2), dms(s.sheet.south, 2),
                        dms(s.sheet.east, 2), dms(s.sheet.north, 2), s.area, QString()});
    }
    model->setTable(headers, std::move(rows), {-1, -1, -1, -1, -1, -1, 2, -1});
    ui->calcTable->resizeColumnsToContents();
    ui->calcSummaryLabel->setText(Texts::tr("%1 个点，比例尺 1:%2%3")
                                      .arg(model->rowCount() - refused)
                                      .arg(scale)
                                      .arg(refused > 0 ? Texts::tr("；%1 行无法计算").arg(refused) : QString()));
    emit parcelsChanged({});
}

void CalcPage::saveResults()
{
    if (model->rowCount() == 0) {
        warn(Texts::tr("还没有计算结果"));
        return;
    }
    QFileDialog dialog(this, Texts::tr("保存结果"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({Texts::tr("Excel 工作簿 (*.xlsx)"), Texts::tr("CSV (*.csv)")});
    dialog.setDefaultSuffix(QStringLiteral("xlsx"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    QString error;
    // The rows come from the model, not from a new computation, so refused lines and the total are
    // saved as well.
    if (!writePlainTable(path, {model->plainSheet(ui->calcModeComboBox->currentText())}, &error))
        warn(Texts::tr("无法保存“%1”：%2").arg(QDir::toNativeSeparators(path), error));
}
