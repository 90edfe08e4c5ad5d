/*
 * Fits a coordinate transformation to common points, or loads one from a parameter file, and keeps
 * the result in held, with holds telling that there is one. The widgets are the source of the
 * options: chosenModel builds a Transformation from them whenever one is needed, and
 * optionsChanged enables the widgets that apply, saves the settings and hands the model to the
 * points' table. Points enter from a file or the clipboard through adoptTable, then computeParams
 * fits them and passes the report to the residuals' model, which showReport, saveParams and
 * exportReport read back. A tick in the residuals' table goes through setUse, which fits again.
 * fitUnsaved and pointsEdited record what closing the window would lose, and transformationChanged
 * is emitted after held has been replaced.
 */
#include "transformpage.h"

#include "gridshiftdialog.h"
#include "residualplot.h"
#include "savedgrids.h"
#include "stepprogress.h"
#include "tablefile.h"
#include "transformmodel.h"
#include "ui_transformpage.h"
#include "zonespinbox.h"

#include "common/numbertext.h"
#include "convertor/angles.h"
#include "lists/commonpoints.h"
#include "survey/commonpointtable.h"
#include "survey/fitreportfile.h"
#include "survey/surveyio.h"
#include "textio/fields.h"
#include "textio/pointtext.h"
#include "textio/safefile.h"
#include "textio/transformfile.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTableWidget>

#include <utility>

#include <cmath>

namespace {

// Gives this code a tr() whose context is MainWindow, so its strings are looked up among that
// context's translations. Another context name here would leave them untranslated until the
// translation files followed.
class Texts
{
    Q_DECLARE_TR_FUNCTIONS(MainWindow)
};

// A QSettings cannot be copied, so returning one by value relies on C++17 building it directly in
// the caller. Objects made with the same two names share one store, so a temporary one is enough
// for a single read or write.
QSettings settings()
{
    return QSettings(QStringLiteral("gkconvert"), QStringLiteral("gkconvert"));
}

// Indexed by the input box's current entry, so the order here must be that of the box. The index
// is also what is saved in the settings, so a new order would change the meaning of a choice
// already kept.
const PointInput inputs[] = {PointInput::Grid, PointInput::Geographic, PointInput::Xyz};

// The zone box's entries.
constexpr int zoneFromEasting = 0, fixedZoneEntry = 1, localGridEntry = 2, firstSavedGrid = 3;

// More common points than a fit on the window's thread should take; the command line
// takes more.
constexpr int maxPagePoints = 20000;
// Fits of more points than this show their progress: some 0.1 s of data snooping.
constexpr std::size_t progressFitPoints = 2000;

// The position of value in a fixed array, used to turn a value back into a box entry: for inputs,
// PointInput::Xyz gives 2. A value that is not there gives 0, the first entry, so the result is a
// valid index in any case.
template <typename T, std::size_t n>
int indexOf(const T (&values)[n], T value)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (values[i] == value)
            return int(i);
    }
    return 0;
}


// Text for a figure in the tables and the summary. A figure that is not finite, such as a
// precision the fit could not give, is shown as a dash and not as "nan".
QString fixed(double value, int decimals)
{
    return std::isfinite(value) ? QString::fromStdString(decimalsText(value, decimals)) : QStringLiteral("—");
}

}  // namespace

// Restores the kept settings before the boxes are connected to optionsChanged. That method writes
// the whole set of options back, so a signal from the first box restored would save the others'
// defaults over values not yet read. One call at the end then brings the page into step.
TransformPage::TransformPage(QWidget *parent)
    : QWidget(parent), ui(new Ui_TransformPage), common(new CommonPointsModel(this)), fitted(new ResidualsModel(this))
{
    ui->setupUi(this);
    ui->commonPointsTable->setModel(common);
    ui->residualsTable->setModel(fitted);
    // Any change of the points by hand is work the page alone holds.
    connect(common, &QAbstractItemModel::dataChanged, this, [this] { pointsEdited = true; });
    // The report's 项目, 单位 and 限差, as they were last typed.
    for (const auto &[edit, key] : {std::pair(ui->projectEdit, "transform/project"),
                                    std::pair(ui->organizationEdit, "transform/organization"),
                                    std::pair(ui->limitEdit, "transform/limit")}) {
        // The text is set before textChanged is connected, so restoring it does not write it back.
        // The lambda keeps its own copy of the key, since the loop's variable is gone by the time
        // the user types.
        edit->setText(settings().value(QLatin1String(key)).toString());
        connect(edit, &QLineEdit::textChanged, this,
                [key = QLatin1String(key)](const QString &text) { settings().setValue(key, text); });
    }
    connect(common, &QAbstractItemModel::rowsInserted, this, [this] { pointsEdited = true; });
    connect(common, &QAbstractItemModel::rowsRemoved, this, [this] { pointsEdited = true; });

    QSettings kept = settings();
    ui->modelComboBox->setCurrentIndex(kept.value(QStringLiteral("transform/model"), 0).toInt());
    ui->inputComboBox->setCurrentIndex(kept.value(QStringLiteral("transform/input"), 0).toInt());
    ui->conventionComboBox->setCurrentIndex(kept.value(QStringLiteral("transform/convention"), 0).toInt());
    ui->heightsComboBox->setCurrentIndex(std::clamp(kept.value(QStringLiteral("transform/heights"), 0).toInt(), 0, 1));
    // The default is a Datum's number used as a box index, while chosenModel reads the same index
    // through allDatums. The enum, allDatums and the two datum boxes must therefore keep one
    // order.
    ui->fromDatumComboBox->setCurrentIndex(kept.value(QStringLiteral("transform/from"), int(Datum::Beijing1954)).toInt());
    ui->toDatumComboBox->setCurrentIndex(kept.value(QStringLiteral("transform/to"), int(Datum::Cgcs2000)).toInt());
    // The saved grids have to be in the zone box before one of them can be selected below.
    fillGridChoices();
    // Only the three fixed entries are restored by index. A kept 5 is clamped to 2 here, and
    // becomes a saved grid again only if its name is found below.
    ui->zoneComboBox->setCurrentIndex(std::clamp(kept.value(QStringLiteral("transform/zoneChoice"), 0).toInt(), 0,
                                                 firstSavedGrid - 1));
    {
        // A saved grid is found again by name, because its place in the list may have changed
        // since. With the grid now at position 2 of the list, entry 3 + 2 = 5 is selected.
        const int saved = SavedGrids::instance()->indexOf(kept.value(QStringLiteral("transform/gridName")).toString());
        if (kept.value(QStringLiteral("transform/zoneChoice"), 0).toInt() >= firstSavedGrid && saved >= 0)
            ui->zoneComboBox->setCurrentIndex(firstSavedGrid + saved);
    }
    // The list can change while the page is open, so the entries are filled again and the options
    // read anew, as the entry now selected may stand for another grid.
    connect(SavedGrids::instance(), &SavedGrids::changed, this, [this] {
        fillGridChoices();
        optionsChanged();
    });
    ui->zoneSpinBox->setValue(kept.value(QStringLiteral("transform/zone"), 40).toInt());
    ui->centralMeridianEdit->setText(kept.value(QStringLiteral("transform/centralMeridian")).toString());
    ui->projectionHeightEdit->setText(kept.value(QStringLiteral("transform/projectionHeight")).toString());

    for (QComboBox *box : {ui->modelComboBox, ui->inputComboBox, ui->conventionComboBox, ui->heightsComboBox,
                           ui->fromDatumComboBox, ui->toDatumComboBox, ui->zoneComboBox})
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &TransformPage::optionsChanged);
    connect(ui->zoneSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this, &TransformPage::optionsChanged);
    // editingFinished comes on Enter or when the field loses focus, so a half-typed meridian or
    // height is not taken as an option. Text set by code does not emit it either, which
    // loadParamsFile relies on.
    for (QLineEdit *edit : {ui->centralMeridianEdit, ui->projectionHeightEdit})
        connect(edit, &QLineEdit::editingFinished, this, &TransformPage::optionsChanged);
    connect(ui->openCommonBtn, &QPushButton::clicked, this, &TransformPage::openCommonPoints);
    connect(ui->pasteCommonBtn, &QPushButton::clicked, this, &TransformPage::pasteCommonPoints);
    connect(ui->computeParamsBtn, &QPushButton::clicked, this, &TransformPage::computeParams);
    connect(ui->saveParamsBtn, &QPushButton::clicked, this, &TransformPage::saveParams);
    connect(ui->exportReportBtn, &QPushButton::clicked, this, &TransformPage::exportReport);
    connect(ui->loadParamsBtn, &QPushButton::clicked, this, &TransformPage::loadParams);
    // The dialog writes a file of its own; held and the last fit stay as they were, and the page
    // only tells where the file went.
    connect(ui->gridShiftBtn, &QPushButton::clicked, this, [this] {
        GridShiftDialog dialog(this);
        if (dialog.exec() == QDialog::Accepted)
            ui->accuracyLabel->setText(Texts::tr("已保存格网参数文件“%1”：在正反算勾选“使用转换参数”选用它，或用 gkconvert-cli --transform")
                                           .arg(QDir::toNativeSeparators(dialog.savedFile())));
    });
    connect(fitted, &ResidualsModel::useChanged, this, &TransformPage::setUse);
    // uses is keyed by table row. Once the points change, a row number may mean another point, so
    // the choices made by hand are dropped.
    connect(common, &CommonPointsModel::pointsChanged, this, [this] { uses.clear(); });
    optionsChanged();
    ui->accuracyLabel->setText(Texts::tr("打开或粘贴公共点（两套坐标系中都有坐标的点），选择模型，然后计算参数"));
}

TransformPage::~TransformPage() = default;

void TransformPage::fillGridChoices()
{
    // The saved grids follow the three fixed entries, so entry 3 is grids[0] and entry 4 is
    // grids[1]. Code that goes from an entry to a grid subtracts firstSavedGrid.
    offerSavedGrids(ui->zoneComboBox, firstSavedGrid);
}

void TransformPage::warn(const QString &text)
{
    QMessageBox::warning(this, Texts::tr("警告"), text);
}

// Builds a Transformation from the widgets as they stand, with no parameters estimated yet. It
// reports no problem itself: a central meridian that cannot be read is passed on as NaN, for
// gridProblem to turn into a message. Box indexes are clamped because a combo box with nothing
// selected gives -1.
Transformation TransformPage::chosenModel() const
{
    Transformation t;
    // The model box lists the model table's rows in order.
    t.model = modelTable[std::clamp(ui->modelComboBox->currentIndex(), 0, int(std::size(modelTable)) - 1)].model;
    // A model without a choice of input is given Grid, whatever the disabled box shows.
    // optionsChanged counts on this when it decides from t.input whether the datum and zone boxes
    // apply.
    t.input = modelInfo(t.model).choosesInput ? inputs[std::clamp(ui->inputComboBox->currentIndex(), 0, 2)]
                                              : PointInput::Grid;
    // The convention is set only for a model with frame rotations. Entry 1 is the position vector
    // here and in loadParamsFile, and the two must agree.
    if (modelInfo(t.model).frameRotations)
        t.helmert().convention = ui->conventionComboBox->currentIndex() == 1 ? RotationConvention::PositionVector
                                                                           : RotationConvention::CoordinateFrame;
    t.from = allDatums[std::max(0, ui->fromDatumComboBox->currentIndex())];
    t.to = allDatums[std::max(0, ui->toDatumComboBox->currentIndex())];
    if (hasHeightChoice(t) && ui->heightsComboBox->currentIndex() == 1)
        t.heights = HeightHandling::Keep;
    const int zone = ui->zoneComboBox->currentIndex();
    // Zone 0 stands for a zone taken from the easting, and loadParamsFile reads it back the same
    // way. This national grid is also what remains when a saved grid's entry lies past the end of
    // the list.
    t.grid = nationalGrid(ZoneChoice{ZoneWidth::Three, zone == fixedZoneEntry ? ui->zoneSpinBox->value() : 0});
    const QVector<SavedGrid> grids = SavedGrids::instance()->grids();
    if (zone >= firstSavedGrid && zone - firstSavedGrid < grids.size())
        t.grid = localGrid(localGridOf(grids[zone - firstSavedGrid]));
    if (zone == localGridEntry) {
        LocalGridDefinition definition;
        if (readLocalGridField(LocalGridField::CentralMeridian, ui->centralMeridianEdit->text(), &definition) != LocalGridProblem::None)
            definition.centralMeridian = NAN;  // refused when fitting
        LocalGrid local;
        local.centralMeridian = definition.centralMeridian;
        t.grid = localGrid(local);
    }
    return t;
}

// The reason the typed local grid cannot be used, or an empty string when there is none or when
// the model does not go through a grid. computeParams asks first, before it reads any point. An
// empty projection height is accepted; text that cannot be read is not.
QString TransformPage::gridProblem() const
{
    const Transformation t = chosenModel();
    if (!t.grid.isLocal || inputForm(t) != PointInput::Grid || !(transformationTraits(t) & JoinsDatums))
        return QString();
    if (std::isnan(t.grid.local.centralMeridian))
        return localGridProblemText(LocalGridProblem::CentralMeridian, ui->centralMeridianEdit->text());
    LocalGridDefinition definition;
    const QString text = ui->projectionHeightEdit->text().trimmed();
    if (!text.isEmpty() && readLocalGridField(LocalGridField::ProjectionHeight, text, &definition) != LocalGridProblem::None)
        return localGridProblemText(LocalGridProblem::ProjectionHeight, text);
    return QString();
}

// Runs after any change of the options, and must be called by hand after code has changed them
// with signals blocked, as loadParamsFile does.
void TransformPage::optionsChanged()
{
    const Transformation t = chosenModel();
    const ModelInfo &model = modelInfo(t.model);
    ui->inputComboBox->setEnabled(model.choosesInput);
    ui->conventionComboBox->setEnabled(model.frameRotations);
    // Only a model that joins datums goes through their ellipsoids and their grids.
    const bool datums = (transformationTraits(t) & JoinsDatums) && t.input != PointInput::Xyz;
    ui->heightsComboBox->setEnabled(datums);
    ui->fromDatumComboBox->setEnabled(datums);
    ui->toDatumComboBox->setEnabled(datums);
    const bool grid = (transformationTraits(t) & JoinsDatums) && t.input == PointInput::Grid;
    ui->zoneComboBox->setEnabled(grid);
    ui->zoneSpinBox->setEnabled(grid && ui->zoneComboBox->currentIndex() == fixedZoneEntry);
    const bool local = grid && ui->zoneComboBox->currentIndex() == localGridEntry;
    for (QWidget *w : std::initializer_list<QWidget *>{ui->centralMeridianLabel, ui->centralMeridianEdit,
                                                       ui->projectionHeightLabel, ui->projectionHeightEdit})
        w->setVisible(local);
    QSettings kept = settings();
    // A saved grid brings its datum, the source's.
    const QVector<SavedGrid> grids = SavedGrids::instance()->grids();
    const int saved = ui->zoneComboBox->currentIndex() - firstSavedGrid;
    if (grid && saved >= 0 && saved < grids.size()) {
        // Without the blocker, setting the datum would emit currentIndexChanged and enter this
        // method again in the middle of its work.
        const QSignalBlocker block(ui->fromDatumComboBox);
        ui->fromDatumComboBox->setCurrentIndex(int(grids[saved].datum));
        // The name is kept beside the entry's index because the constructor finds a saved grid by
        // name. It is written only while such a grid is chosen, so another choice leaves the last
        // name in place.
        kept.setValue(QStringLiteral("transform/gridName"), gridName(grids[saved]));
    }
    kept.setValue(QStringLiteral("transform/model"), ui->modelComboBox->currentIndex());
    kept.setValue(QStringLiteral("transform/input"), ui->inputComboBox->currentIndex());
    kept.setValue(QStringLiteral("transform/convention"), ui->conventionComboBox->currentIndex());
    kept.setValue(QStringLiteral("transform/heights"), ui->heightsComboBox->currentIndex());
    kept.setValue(QStringLiteral("transform/from"), ui->fromDatumComboBox->currentIndex());
    kept.setValue(QStringLiteral("transform/to"), ui->toDatumComboBox->currentIndex());
    kept.setValue(QStringLiteral("transform/zoneChoice"), ui->zoneComboBox->currentIndex());
    kept.setValue(QStringLiteral("transform/zone"), ui->zoneSpinBox->value());
    kept.setValue(QStringLiteral("transform/centralMeridian"), ui->centralMeridianEdit->text());
    kept.setValue(QStringLiteral("transform/projectionHeight"), ui->projectionHeightEdit->text());
    // Another model may need other columns, so they are looked for again in the points already
    // there. computeParams checks the outcome with columnsComplete.
    common->setTransformation(t);
    ui->commonPointsTable->resizeColumnsToContents();
}

void TransformPage::openCommonPoints()
{
    QFileDialog dialog(this, Texts::tr("打开公共点"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({Texts::tr("公共点 (*.xlsx *.xls *.ods *.csv *.txt *.dat)"), Texts::tr("所有文件 (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    openFile(dialog.selectedFiles().constFirst());
}

// Takes two kinds of file. A table file goes through the table reader with its columns as they
// are; anything else is read as lines of numbers and laid out as a table with the chosen model's
// columns, so that adoptTable receives the same form from both.
void TransformPage::openFile(const QString &path)
{
    SurveyTable table;
    if (isCommonPointTableFile(path)) {
        if (readTableFile(this, path, &table)) {
            adoptTable(std::move(table));
            pointsEdited = false;  // the file holds them
            pointsFile = path;
        }
        return;
    }
    // Lines of common points, read as the command line's --fit reads them.
    const Transformation t = chosenModel();
    const CommonPointRead read = readCommonPointFile(path, t, false, false);
    if (!read.ok) {
        warn(Texts::tr("无法打开“%1”：%2").arg(QDir::toNativeSeparators(path), read.error));
        return;
    }
    table = emptyCommonPointTable(t);
    const QVector<CommonPointSlot> shown = commonPointSlots(t);
    // How many numbers the source side takes in a line: 2 for a plane point, else 3. The target's
    // numbers start after them.
    const int sourceCount = sourceNumbers(t) == 2 ? 2 : 3;
    for (const QStringList &point : read.written) {
        table.columns[0] << point.value(0);
        for (int k = 0; k < shown.size(); ++k) {
            // The position of a number after the name. With two source numbers, the target's
            // second one (index 1) is 2 + 1 = 3, so it is read from field 4, as field 0 is the
            // name. With LevelledHeight the target starts at 3 whatever the source count is.
            // QStringList::value gives an empty string for a field the line lacks, so a short line
            // leaves a blank cell.
            const int value = shown[k].target ? (transformationTraits(t) & LevelledHeight ? 3 : sourceCount) + shown[k].index
                                              : shown[k].index;
            table.columns[k + 1] << point.value(1 + value);
        }
        // Lines have nothing for the last column, but it needs a cell per point to stay as long as
        // the others.
        table.columns.last() << QString();
    }
    adoptTable(std::move(table));
    pointsEdited = false;
    pointsFile = path;
}

void TransformPage::pasteCommonPoints()
{
    const QString text = QApplication::clipboard()->text();
    if (text.trimmed().isEmpty()) {
        warn(Texts::tr("剪贴板中没有文字"));
        return;
    }
    SurveyRead read = readSurveyText(text.toUtf8(), SurveyProgress());
    if (!read.ok) {
        warn(Texts::tr("无法读取粘贴的内容：%1").arg(read.error));
        return;
    }
    // The table is moved out of read, which must not be used for its points after this.
    adoptTable(std::move(read.table));
    pointsEdited = common->table().rowCount() > 0;  // in no file
    pointsFile.clear();
}

// Checks a table and makes it the page's points. The checks come before setTable, so a table that
// is refused leaves the present points, residuals and plot as they were. The limit is inclusive:
// 20000 rows are taken and 20001 refused.
void TransformPage::adoptTable(SurveyTable &&table)
{
    // The reader takes a first row of text over numbers for the header; a row naming
    // each side's columns that it left as data is the header here.
    adoptHeaderRow(&table);
    if (table.rowCount() > maxPagePoints) {
        warn(Texts::tr("表中有 %1 行，多于本页所能计算的 %2 个公共点；请用命令行 gkconvert-cli --fit")
                 .arg(table.rowCount())
                 .arg(maxPagePoints));
        return;
    }
    // The columns must suit the model chosen now. The model can still be changed afterwards, which
    // is why computeParams checks them again.
    const Transformation t = chosenModel();
    if (!findCommonPointColumns(table, t).complete(t)) {
        warn(Texts::tr("表中找不到%1所需的两套坐标列。列的顺序应为：%2")
                 .arg(ui->modelComboBox->currentText(), commonPointHeaders(t).join(QStringLiteral("、"))));
        return;
    }
    common->setTable(std::move(table));
    // The residuals name rows of the table just replaced, so they and the plot go with it.
    fitted->clear();
    ui->residualPlot->clear();
    ui->commonPointsTable->resizeColumnsToContents();
    ui->accuracyLabel->setText(Texts::tr("共 %1 个点，尚未计算").arg(common->table().rowCount()));
}

// Fits the chosen model to the points and makes the result the page's transformation. It works on
// local copies until the fit has passed its checks, so a refusal or a cancelled fit leaves held
// and the last report in place.
void TransformPage::computeParams()
{
    const QString problem = gridProblem();
    if (!problem.isEmpty()) {
        warn(problem);
        return;
    }
    if (!common->columnsComplete()) {
        warn(Texts::tr("表中缺少%1所需的列：%2")
                 .arg(ui->modelComboBox->currentText(), commonPointHeaders(chosenModel()).join(QStringLiteral("、"))));
        return;
    }
    FitOptions options;
    options.model = chosenModel();
    CommonPointRows rows = commonPointsOfTable(common->table(), common->columns(), options.model, &common->checks());
    // badRow and badColumn count from 0 and are negative or unused when the rows are good; the
    // message counts from 1, so badRow 4 is shown as row 5. A column without a header is named by
    // its number.
    if (rows.badRow >= 0) {
        warn(Texts::tr("第 %1 行的“%2”列：%3")
                 .arg(rows.badRow + 1)
                 .arg(common->table().headers.value(rows.badColumn, Texts::tr("列%1").arg(rows.badColumn + 1)))
                 .arg(rows.error == PointError::TooFewNumbers ? Texts::tr("是空的") : Texts::tr("不是数值")));
        return;
    }
    // rows.rows[i] is the table row that point i came from. The two numbers differ once a row
    // gives no point, so the choices in uses are looked up by table row and not by i.
    for (std::size_t i = 0; i < rows.points.size(); ++i) {
        const auto use = uses.find(rows.rows[i]);
        if (use != uses.end())
            rows.points[i].use = use->second;
    }
    Transformation &t = options.model;
    if (t.grid.isLocal && t.grid.local.name.empty() && (transformationTraits(t) & JoinsDatums) && inputForm(t) == PointInput::Grid) {
        // The projection surface at the points' mean latitude, as the survey page sets it
        // (a saved grid's is its own).
        LocalGridDefinition definition;
        definition.centralMeridian = t.grid.local.centralMeridian;
        definition.falseEasting = t.grid.local.falseEasting;
        definition.falseNorthing = t.grid.local.falseNorthing;
        definition.fromHeight = true;
        const QString heightText = ui->projectionHeightEdit->text().trimmed();
        // The result needs no check, since gridProblem has already refused text that cannot be
        // read. An empty field leaves the definition's own height.
        if (!heightText.isEmpty())
            readLocalGridField(LocalGridField::ProjectionHeight, heightText, &definition);
        double sum = 0;
        int count = 0;
        for (const CommonPoint &p : rows.points) {
            // The latitudes are computed with the grid as it stands before the projection surface
            // is set, as that surface itself depends on their mean.
            const PointResult r = gridToGeographic(t.from, t.grid, p.source[0], p.source[1]);
            // A point that cannot be converted is left out of both the sum and the count.
            // Latitudes 30 and 31 with one failed point give 61 / 2 = 30.5.
            if (r.error == PointError::None) {
                sum += r.lat;
                ++count;
            }
        }
        // With no latitude at all there is nothing to divide by, and the grid is left as
        // chosenModel made it.
        if (count > 0) {
            definition.referenceLatitude = sum / count;
            t.grid.local = resolveLocalGrid(t.from, definition);
        }
    }
    // Tens of thousands of points with blunders among them take seconds: behind a
    // progress dialog that can stop the fit.
    StepProgress progress(this, Texts::tr("正在求定参数（剔除粗差）…"), rows.points.size() > progressFitPoints);
    // The callback's result tells the fit whether to go on. It refers to progress on this stack,
    // so options must not be used for a fit once this method has returned.
    options.progress = [&](int setAside) { return progress.step(setAside, 0); };
    const FitReport report = fitTransformation(rows.points, options);
    // Stopping is the user's own choice, so it is handled before the errors and gives no warning.
    if (report.cancelled)
        return;
    if (report.error != PointError::None) {
        warn(Texts::tr("无法求定参数：%1").arg(fitErrorText(report)));
        return;
    }
    // Parameters that their own file would refuse are no result.
    if (const ParameterFile back = parseTransformationJson(transformationJson(report, rows.points)); !back.ok) {
        warn(Texts::tr("无法求定参数：求得的参数不合理（%1）").arg(back.error));
        return;
    }
    // From here the new result replaces the old one. The signal comes last, so that whoever
    // receives it finds held, the report and the tables already in agreement.
    holds = true;
    held = report.transformation;
    fitUnsaved = true;
    // The table rows go along with the points so that the residuals' model can report a tick by
    // table row, which is the key that uses needs.
    fitted->setReport(report, rows.points, rows.rows);
    showParameters(held, report.standardErrors);
    showReport();
    emit transformationChanged();
}

// Forces a point into the fit or out of it and fits again at once. The choice stays in uses for
// later fits, so a point ticked back in is not set aside by the blunder search, until a change of
// the points clears it.
void TransformPage::setUse(int row, bool use)
{
    uses[row] = use ? CommonPoint::Use::ForcedIn : CommonPoint::Use::ForcedOut;
    computeParams();
}

// Fills the parameter table from the model's list of fields, so a model with other fields needs no
// change here. A loaded file is shown without standard errors, which leaves the last column blank.
void TransformPage::showParameters(const Transformation &t, const std::vector<double> &standardErrors)
{
    struct Row {
        QString name;
        QString value;
        QString unit;
        QString error;
    };
    std::vector<Row> rows;
    const ModelInfo &info = modelInfo(t.model);
    Transformation values = t;
    // Counts through standardErrors separately from the fields, because the errors hold entries
    // for estimated fields only. If the second of three fields is not estimated, the first takes
    // error 0 and the third takes error 1.
    std::size_t estimated = 0;
    for (int k = 0; k < info.fieldCount; ++k) {
        const ParameterField &field = info.fields[k];
        QString error;
        if (field.estimated && estimated < standardErrors.size())
            error = QStringLiteral("± ") + fixed(standardErrors[estimated++], field.decimals);
        rows.push_back({QString::fromUtf8(field.label), fixed(field.value(values), field.decimals),
                        QString::fromUtf8(field.unit), error});
    }
    if (info.frameRotations) {
        rows.push_back({Texts::tr("旋转约定"),
                        t.helmert().convention == RotationConvention::CoordinateFrame ? Texts::tr("坐标框架")
                                                                                    : Texts::tr("位置矢量"),
                        QString(), QString()});
        rows.push_back({Texts::tr("旋转矩阵"), t.helmert().exact ? Texts::tr("严密") : Texts::tr("小角度"), QString(),
                        QString()});
    }
    ui->paramsTable->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        // The table widget owns the items it is given and deletes the one an item replaces, so
        // filling the table again leaks nothing.
        ui->paramsTable->setItem(r, 0, new QTableWidgetItem(rows[std::size_t(r)].name));
        auto *value = new QTableWidgetItem(rows[std::size_t(r)].value);
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ui->paramsTable->setItem(r, 1, value);
        ui->paramsTable->setItem(r, 2, new QTableWidgetItem(rows[std::size_t(r)].unit));
        auto *error = new QTableWidgetItem(rows[std::size_t(r)].error);
        error->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ui->paramsTable->setItem(r, 3, error);
    }
    ui->paramsTable->resizeColumnsToContents();
}

void TransformPage::showReport()
{
    const FitReport &report = fitted->report();
    const std::vector<CommonPoint> &points = fitted->points();
    // A fit without heights has no finite height precision, and the height part of both precision
    // texts is then left out.
    const bool heights = std::isfinite(report.internalHeight);
    QStringList parts;
    parts << Texts::tr("σ₀ = %1 m（多余观测 %2）").arg(fixed(report.sigma0, 4)).arg(report.redundancy);
    parts << Texts::tr("内符合精度：点位 %1 m%2")
                 .arg(fixed(report.internalPlane, 4),
                      heights ? Texts::tr("，高程 %1 m").arg(fixed(report.internalHeight, 4)) : QString());
    if (report.checkPoints > 0)
        parts << Texts::tr("外符合精度（%1 个检核点）：点位 %2 m%3")
                     .arg(report.checkPoints)
                     .arg(fixed(report.externalPlane, 4),
                          heights ? Texts::tr("，高程 %1 m").arg(fixed(report.externalHeight, 4)) : QString());
    // Adds up the flags of the points that were set aside; with none, the sentence on blunders is
    // not shown.
    int setAside = 0;
    for (const FitPoint &p : report.points)
        setAside += p.setAside;
    if (setAside > 0)
        parts << Texts::tr("剔除粗差 %1 点（α = %2，临界值 F = %3）").arg(setAside).arg(report.alpha).arg(fixed(report.criticalValue, 2));
    // The figures are joined on one line, and the warnings follow on a line each.
    QString text = parts.join(QStringLiteral("；"));
    for (const FitWarning &w : report.warnings)
        text += QStringLiteral("\n") + Texts::tr("注意：%1").arg(fitWarningText(w, report, points));
    ui->accuracyLabel->setText(text);
    ui->residualsTable->resizeColumnsToContents();

    ui->residualPlot->setPoints(residualMarks(report, points));
}

void TransformPage::saveParams()
{
    // A held transformation is not enough: the file is written from the fit's report and its
    // points. loadParamsFile clears both, so loaded parameters end here with their own message.
    if (fitted->report().points.empty()) {
        warn(holds ? Texts::tr("载入的参数文件无需再保存；保存的是计算所得的参数") : Texts::tr("还没有计算参数"));
        return;
    }
    QFileDialog dialog(this, Texts::tr("保存参数"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({Texts::tr("转换参数 (*.json)")});
    dialog.setDefaultSuffix(QStringLiteral("json"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    SafeFileWriter file;
    // The calls run in order and stop at the first failure, and commit is what completes the file.
    // fitUnsaved is cleared only after it, so a failed save still brings the question on closing.
    if (!file.open(path) || !file.write(transformationJson(fitted->report(), fitted->points())) || !file.commit()) {
        warn(Texts::tr("无法保存“%1”：%2").arg(QDir::toNativeSeparators(path), file.error()));
        return;
    }
    fitUnsaved = false;
}

// The question to ask before closing, or an empty string when nothing would be lost. The case of
// both kinds of work comes first, since either of the later tests would mention only one.
QString TransformPage::unsavedWork() const
{
    if (fitUnsaved && pointsEdited)
        return Texts::tr("坐标转换页的公共点已改动，求得的参数尚未保存。仍要关闭吗？");
    if (fitUnsaved)
        return Texts::tr("坐标转换页求得的参数尚未保存。仍要关闭吗？");
    // Points that were edited until none remained are not worth a question.
    if (pointsEdited && common->table().rowCount() > 0)
        return Texts::tr("坐标转换页的公共点已改动，没有存在任何文件中。仍要关闭吗？");
    return QString();
}

void TransformPage::showEvent(QShowEvent *event)
{
    // The filter is installed on the first show and not in the constructor, where the page may not
    // yet be inside its final window and window() could return the page itself. The flag keeps
    // later shows from installing it again.
    if (!watchingWindow) {
        window()->installEventFilter(this);
        watchingWindow = true;
    }
    QWidget::showEvent(event);
}

// Watches the window's close event so that the page can ask about its own unsaved work without the
// window knowing of it. No is the default button, so pressing Enter keeps the window open.
bool TransformPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window() && event->type() == QEvent::Close) {
        const QString question = unsavedWork();
        if (!question.isEmpty()
            && QMessageBox::question(this, Texts::tr("尚未保存"), question, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No)
                   != QMessageBox::Yes) {
            // Both steps are needed. A close event starts out accepted, so without ignore() Qt
            // would still close the window; returning true keeps the event from the window's own
            // handler.
            event->ignore();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TransformPage::exportReport()
{
    if (fitted->report().points.empty()) {
        warn(holds ? Texts::tr("报告是计算参数的报告：载入的参数文件没有可导出的计算") : Texts::tr("还没有计算参数"));
        return;
    }
    QFileDialog dialog(this, Texts::tr("导出报告"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({Texts::tr("PDF 报告 (*.pdf)"), Texts::tr("Excel 工作簿 (*.xlsx)"), Texts::tr("文本 (*.txt)")});
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    ReportContext context;
    // reportContext has already shown its warning when it returns false, so nothing more is said
    // here.
    if (!reportContext(&context))
        return;
    QString error;
    if (!writeFitReport(path, fitted->report(), fitted->points(), context, &error))
        warn(Texts::tr("无法导出报告“%1”：%2").arg(QDir::toNativeSeparators(path), error));
}

// Gathers what the report says beyond the fit itself: the names typed, the points' file, the limit
// and the time. False means that the limit was refused and the user has been told.
bool TransformPage::reportContext(ReportContext *context)
{
    context->project = ui->projectEdit->text().trimmed();
    context->organization = ui->organizationEdit->text().trimmed();
    // Pasted points have no file, and the report then lists no input.
    if (!pointsFile.isEmpty())
        context->inputs << pointsFile;
    const QString limit = ui->limitEdit->text().trimmed();
    if (!limit.isEmpty()) {
        double metres = 0;
        PointError ignored = PointError::None;
        // Written as !(metres > 0) so that NaN is refused along with zero and negative numbers:
        // 0.05 is taken, 0 is not. The parser's own reason is dropped, as the warning is the same
        // for each. An empty field is no error and leaves the context's limit unset.
        if (!parseDecimal(limit, &metres, &ignored, cellForms) || !(metres > 0)) {
            warn(Texts::tr("限差“%1”应为正数（米）").arg(limit));
            return false;
        }
        context->limit = metres;
    }
    context->when = QDateTime::currentDateTime();
    return true;
}

void TransformPage::loadParams()
{
    QFileDialog dialog(this, Texts::tr("载入参数"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({Texts::tr("转换参数 (*.json)"), Texts::tr("所有文件 (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    loadParamsFile(dialog.selectedFiles().constFirst());
}

// Makes a parameter file's transformation the page's own and shows its systems in the options. An
// unreadable file changes nothing and gives false. held takes the transformation from the file
// itself and not from chosenModel, which would return the options without the parameters' values.
bool TransformPage::loadParamsFile(const QString &path)
{
    const ParameterFile file = readParameterFile(path);
    if (!file.ok) {
        warn(Texts::tr("无法使用参数文件“%1”：%2").arg(QDir::toNativeSeparators(path), file.error));
        return false;
    }
    const Transformation &t = file.transformation;
    {
        // The systems of the file, shown as the page's options.
        const QSignalBlocker blocks[] = {QSignalBlocker(ui->modelComboBox), QSignalBlocker(ui->inputComboBox),
                                         QSignalBlocker(ui->conventionComboBox), QSignalBlocker(ui->heightsComboBox),
                                         QSignalBlocker(ui->fromDatumComboBox),
                                         QSignalBlocker(ui->toDatumComboBox), QSignalBlocker(ui->zoneComboBox),
                                         QSignalBlocker(ui->zoneSpinBox)};
        // modelInfo returns a reference into modelTable, so the difference of the addresses is the
        // model's row, which is also its entry in the box.
        ui->modelComboBox->setCurrentIndex(int(&modelInfo(t.model) - modelTable));
        ui->inputComboBox->setCurrentIndex(indexOf(inputs, t.input));
        ui->conventionComboBox->setCurrentIndex(t.helmert().convention == RotationConvention::PositionVector ? 1 : 0);
        ui->heightsComboBox->setCurrentIndex(t.heights == HeightHandling::Keep ? 1 : 0);
        // A file that does not name a datum leaves that box at its present choice.
        if (file.hasFrom)
            ui->fromDatumComboBox->setCurrentIndex(int(t.from));
        if (file.hasTo)
            ui->toDatumComboBox->setCurrentIndex(int(t.to));
        // A local grid whose name is among the saved ones selects that entry. Any other is shown
        // as a typed grid, with its central meridian written as text for chosenModel to read back.
        const int saved = SavedGrids::instance()->indexOf(QString::fromStdString(t.grid.local.name));
        if (t.grid.isLocal && saved >= 0) {
            ui->zoneComboBox->setCurrentIndex(firstSavedGrid + saved);
        } else if (t.grid.isLocal) {
            ui->zoneComboBox->setCurrentIndex(localGridEntry);
            ui->centralMeridianEdit->setText(QString::fromStdString(dmsText(t.grid.local.centralMeridian, 4)));
        } else if (t.grid.zone.fixedZone != 0) {
            ui->zoneComboBox->setCurrentIndex(fixedZoneEntry);
            ui->zoneSpinBox->setValue(t.grid.zone.fixedZone);
        } else {
            ui->zoneComboBox->setCurrentIndex(zoneFromEasting);
        }
    }
    // Called after the blockers have gone out of scope, so the boxes set above are enabled, saved
    // and passed to the points' table in a single step.
    optionsChanged();
    holds = true;
    held = t;
    // The last fit's residuals do not belong to the loaded parameters. Clearing them also makes
    // saveParams and exportReport decline, as there is no computation to write.
    fitted->clear();
    ui->residualPlot->clear();
    showParameters(t);
    ui->accuracyLabel->setText(Texts::tr("参数文件：%1").arg(QDir::toNativeSeparators(path)));
    emit transformationChanged();
    return true;
}
