/*
 * Runs the survey page: it takes a table from a file, the clipboard or a drop, converts its rows,
 * and copies or saves them. The widgets hold the options; optionsChanged() stores them in the
 * settings and passes currentOptions() to the model, from which conversion, summary and saving
 * read them. A table enters through adoptTable(), is converted by convertPoints() and leaves
 * through copyPoints() or writeTo(), which converts first when there are no results. The model's
 * pointsChanged() signal clears the saved note and rebuilds the summary.
 */
#include "surveypage.h"

#include "columnmapping.h"
#include "gridsdialog.h"
#include "savedgrids.h"
#include "surveymodel.h"
#include "geoidchoice.h"
#include "surveyparams.h"
#include "ui_surveypage.h"

#include "stepprogress.h"
#include "tablefile.h"
#include "zonespinbox.h"

#include "common/numbertext.h"
#include "convertor/angles.h"
#include "survey/surveyio.h"
#include "survey/tablejob.h"
#include "textio/fields.h"
#include "textio/pointtext.h"
#include "textio/transformfile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QUndoStack>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// Supplies tr() with the MainWindow context, the same one that savePoints() names when it
// translates the format filters.
class Texts
{
    Q_DECLARE_TR_FUNCTIONS(MainWindow)
};

// Where the page keeps what it remembers between runs.
QSettings settings()
{
    return QSettings(QStringLiteral("gkconvert"), QStringLiteral("gkconvert"));
}

// The zone box's entry of a local grid; the saved grids follow it. The target box's
// saved grids follow its fixed zone.
constexpr int localGridEntry = 3;
// A box entry minus this number is the index in the saved grids: entry 6 of the zone box is grid
// 2.
constexpr int firstSavedGrid = 4;
constexpr int targetZoneEntry = 2;
constexpr int firstTargetGrid = 3;

// Work on more rows than this can take a second and shows a progress dialog
// (bench/survey.sh: 100,000 rows save as XLSX in 1.4 s).
constexpr int largeRows = 50000;
// Up to this many rows convertPoints() makes the conversion an undo step; above it the history is
// cleared.
constexpr int maxUndoneRows = 200000;
// Rows converted between two calls of StepProgress::step(), and so the longest stretch before a
// cancel is noticed.
constexpr int stepRows = 50000;

}  // namespace

// The order of the steps matters. The model is set before the selection model is used, because
// setModel() gives the view a new one. The grid choices are filled before the zone and target
// boxes are restored, as restore() limits an index to the entries present. The option widgets are
// connected after they have been restored: optionsChanged() writes the settings, so an earlier
// call would store defaults over them.
SurveyPage::SurveyPage(QWidget *parent)
    : QWidget(parent), ui(new Ui_SurveyPage), points(new SurveyModel(this))
{
    ui->setupUi(this);
    ui->pointTable->setModel(points);
    ui->pointTable->installEventFilter(this);
    setAcceptDrops(true);

    // The options of the last run, so that a job's datum, zones and grid are set up once.
    const QSettings kept = settings();
    const auto restore = [&](QComboBox *box, const char *key) {
        box->setCurrentIndex(std::clamp(kept.value(QLatin1String(key), 0).toInt(), 0, box->count() - 1));
    };
    fillGridChoices();
    restore(ui->datumComboBox, "survey/datum");
    restore(ui->directionComboBox, "survey/direction");
    restore(ui->zoneComboBox, "survey/zoneChoice");
    restore(ui->targetComboBox, "survey/targetChoice");
    // A saved grid is chosen again by its name: the list may have changed since.
    const auto restoreGrid = [&](QComboBox *box, int first, const char *key) {
        if (box->currentIndex() < first)
            return;
        // The stored index tells only that a saved grid was chosen, the name tells which. If entry
        // 6 was chosen and its grid is now first in the list, 4 + 0 selects entry 4; a name no
        // longer in the list gives entry 0.
        const int index = SavedGrids::instance()->indexOf(kept.value(QLatin1String(key)).toString());
        box->setCurrentIndex(index >= 0 ? first + index : 0);
    };
    restoreGrid(ui->zoneComboBox, firstSavedGrid, "survey/gridName");
    restoreGrid(ui->targetComboBox, firstTargetGrid, "survey/targetGridName");
    ui->targetZoneSpinBox->setValue(kept.value(QStringLiteral("survey/targetZone"), 40).toInt());
    connect(SavedGrids::instance(), &SavedGrids::changed, this, [this] {
        fillGridChoices();
        optionsChanged();
    });
    restore(ui->webComboBox, "survey/web");
    restore(ui->angleComboBox, "survey/angles");
    restore(ui->heightsComboBox, "survey/heights");
    ui->zoneSpinBox->setValue(kept.value(QStringLiteral("survey/zone"), 40).toInt());
    ui->metresDecimalsSpinBox->setValue(kept.value(QStringLiteral("survey/metresDecimals"), 3).toInt());
    ui->degreesDecimalsSpinBox->setValue(kept.value(QStringLiteral("survey/degreesDecimals"), 9).toInt());
    ui->secondsDecimalsSpinBox->setValue(kept.value(QStringLiteral("survey/secondsDecimals"), 4).toInt());
    ui->centralMeridianEdit->setText(kept.value(QStringLiteral("survey/centralMeridian")).toString());
    ui->projectionHeightEdit->setText(kept.value(QStringLiteral("survey/projectionHeight")).toString());
    for (QComboBox *box : {ui->datumComboBox, ui->directionComboBox, ui->zoneComboBox, ui->webComboBox, ui->angleComboBox,
                           ui->targetComboBox})
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &SurveyPage::optionsChanged);
    for (QSpinBox *box : {static_cast<QSpinBox *>(ui->zoneSpinBox), static_cast<QSpinBox *>(ui->targetZoneSpinBox),
                          ui->metresDecimalsSpinBox, ui->degreesDecimalsSpinBox,
                          ui->secondsDecimalsSpinBox})
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, &SurveyPage::optionsChanged);
    for (QLineEdit *edit : {ui->centralMeridianEdit, ui->projectionHeightEdit})
        connect(edit, &QLineEdit::editingFinished, this, &SurveyPage::optionsChanged);
    connect(ui->openPointsBtn, &QPushButton::clicked, this, &SurveyPage::openPoints);
    connect(ui->pastePointsBtn, &QPushButton::clicked, this, &SurveyPage::pastePoints);
    connect(ui->convertPointsBtn, &QPushButton::clicked, this, &SurveyPage::convertPoints);
    connect(ui->copyPointsBtn, &QPushButton::clicked, this, &SurveyPage::copyPoints);
    connect(ui->savePointsBtn, &QPushButton::clicked, this, &SurveyPage::savePoints);
    // A change of the rows or results makes the note about the saved file out of date.
    connect(points, &SurveyModel::pointsChanged, this, [this] {
        savedNote.clear();
        updateSummary();
    });
    // The summary explains the current row's error, so it is rebuilt when another row becomes
    // current.
    connect(ui->pointTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &SurveyPage::updateSummary);
    connect(ui->pointSummaryLabel, &QLabel::linkActivated, this, &SurveyPage::swapColumns);
    ui->pointTable->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->pointTable, &QWidget::customContextMenuRequested, this, &SurveyPage::showRowMenu);

    // Open and save are the window's 文件 menu's keys (Ctrl+O, Ctrl+S, Ctrl+Shift+S),
    // which serve the page shown; undo and redo are the table's.
    QAction *undo = points->undoStack()->createUndoAction(this, Texts::tr("撤销"));
    undo->setShortcuts({QKeySequence::Undo});
    QAction *redo = points->undoStack()->createRedoAction(this, Texts::tr("重做"));
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    // With this context the keys work while the focus is in the page or one of its children, and
    // not elsewhere in the window. The actions must be added to the page for that, as they sit in
    // no menu here.
    for (QAction *action : {undo, redo}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
    // Both helpers must exist before optionsChanged() runs, since currentOptions() calls fill() on
    // each of them.
    params = new SurveyParams(this, ui.get(), [this] { optionsChanged(); });
    geoid = new GeoidChoice(this, ui->geoidComboBox, [this] { optionsChanged(); });
    optionsChanged();
}

SurveyPage::~SurveyPage() = default;

void SurveyPage::setPageTransformation(const Transformation *t)
{
    params->setPageTransformation(t);
}

void SurveyPage::fillGridChoices()
{
    offerSavedGrids(ui->zoneComboBox, firstSavedGrid);
    offerSavedGrids(ui->targetComboBox, firstTargetGrid);
}

// The dialog's answer is not read here. The page follows the list of saved grids through the
// changed signal connected in the constructor, which refills the boxes and applies the options
// again.
void SurveyPage::editGrids()
{
    // A new grid starts from the page: its datum, the meridian and height typed for a
    // local grid, and the table's mean latitude as B0.
    SavedGrid proposal;
    const JobOptions options = currentOptions();
    proposal.datum = options.datum;
    LocalGridDefinition &d = proposal.definition;
    d.fromHeight = true;
    // NAN stands for a meridian that is not known, and is replaced below if a local grid has been
    // typed in properly.
    d.centralMeridian = NAN;
    if (options.localGrid && !options.fixedScale && localGridProblem(options).isEmpty()) {
        d.centralMeridian = options.local.centralMeridian;
        d.projectionHeight = options.projectionHeight;
        if (points->table().rowCount() > 0)
            d.referenceLatitude = resolveLocalGrid(points->table(), options).referenceLatitude;
    } else {
        // Without a usable typed grid the mean latitude comes from the results shown: rows located
        // at 30° and 32° give 31°. If no row is located, the definition keeps its own default.
        double sum = 0;
        int count = 0;
        for (const RowResult &r : points->results()) {
            if (r.located) {
                sum += r.lat;
                ++count;
            }
        }
        if (count > 0)
            d.referenceLatitude = sum / count;
    }
    GridsDialog dialog(proposal, this);
    dialog.exec();
}

QItemSelectionModel *SurveyPage::selection() const
{
    return ui->pointTable->selectionModel();
}

void SurveyPage::warn(const QString &text)
{
    QMessageBox::warning(this, Texts::tr("警告"), text);
}

// Builds the options afresh from the widgets and shows no message. It runs on each change of an
// option, so a local grid field that cannot be read is only marked with NAN, and
// localGridProblem() reports it when a conversion is asked for.
JobOptions SurveyPage::currentOptions() const
{
    JobOptions options;
    // A box without a choice has the index -1, which the limits here turn into the first entry.
    // The arrays indexed this way must keep the order of the entries in their boxes.
    options.datum = allDatums[std::max(0, ui->datumComboBox->currentIndex())];
    options.decimals.metres = ui->metresDecimalsSpinBox->value();
    options.decimals.degrees = ui->degreesDecimalsSpinBox->value();
    options.decimals.seconds = ui->secondsDecimalsSpinBox->value();
    static const Direction directions[] = {Direction::GridToGeographic, Direction::GeographicToGrid, Direction::GridToGrid};
    options.direction = directions[std::clamp(ui->directionComboBox->currentIndex(), 0, 2)];
    // The angles' form, of the input (longitude and latitude in) or of the results.
    static const AngleForm angleForms[] = {AngleForm::Decimal, AngleForm::Dms, AngleForm::DdMmss};
    options.angles = angleForms[std::clamp(ui->angleComboBox->currentIndex(), 0, 2)];
    // Entry 0 is three-degree zones, 1 six-degree zones, 2 a zone given by its number, 3 a typed
    // local grid, and 4 and up are the saved grids.
    const int zone = ui->zoneComboBox->currentIndex();
    options.zone.width = zone == 1 ? ZoneWidth::Six : ZoneWidth::Three;
    // In the inverse direction the easting's prefix gives the zone; a fixed zone serves
    // eastings written without one.
    options.zone.fixedZone = zone == 2 ? ui->zoneSpinBox->value() : 0;
    if (options.datum == Datum::Cgcs2000) {
        // Web maps' coordinates: columns added to the results, or a forward table's input.
        static const WebSystem choices[] = {WebSystem::Wgs84, WebSystem::Gcj02, WebSystem::Bd09, WebSystem::Gcj02,
                                            WebSystem::Bd09};
        // Entries 1 and 2 add GCJ-02 or BD-09 columns to the results. Entries 3 and 4 say that the
        // input is in one of these systems, which is ignored unless longitude and latitude are
        // converted to a grid. Entry 0 sets neither.
        const int web = std::clamp(ui->webComboBox->currentIndex(), 0, 4);
        if (web == 1 || web == 2)
            options.webColumns = choices[web];
        else if (web > 2 && options.direction == Direction::GeographicToGrid)
            options.webInput = choices[web];
    }
    if (options.direction == Direction::GridToGrid) {
        // Entry 0 is three-degree zones, 1 six-degree zones, 2 a zone given by its number, and
        // saved grids start at 3, so entry 5 is grids[2]. An entry past the end of the list
        // reaches the last branch and gives three-degree zones.
        const int target = ui->targetComboBox->currentIndex();
        const QVector<SavedGrid> grids = SavedGrids::instance()->grids();
        if (target >= firstTargetGrid && target - firstTargetGrid < grids.size()) {
            options.target = localGrid(localGridOf(grids[target - firstTargetGrid]));
            options.targetDatum = grids[target - firstTargetGrid].datum;
            options.targetOnOwnDatum = false;
            options.targetName = gridName(grids[target - firstTargetGrid]).toStdString();
        } else if (target == targetZoneEntry) {
            // The zone's width is looked up from its number, so the page does not ask for it.
            Zone zone;
            chineseZoneOfNumber(ui->targetZoneSpinBox->value(), &zone);
            options.target = nationalGrid(ZoneChoice{zone.width, ui->targetZoneSpinBox->value()});
            options.targetName = Texts::tr("%1带").arg(ui->targetZoneSpinBox->value()).toStdString();
        } else {
            options.target = nationalGrid(ZoneChoice{target == 1 ? ZoneWidth::Six : ZoneWidth::Three, 0});
            options.targetName = ui->targetComboBox->itemText(target == 1 ? 1 : 0).toStdString();
        }
    }
    // A transformation, and after it a zone change when the direction asks for one.
    params->fill(&options);
    geoid->fill(&options);
    // The check against the list covers an entry whose grid is no longer there. fixedScale sets a
    // saved grid, which brings its scale, apart from the typed local grid, whose scale is worked
    // out from the table by resolveLocalGrid().
    if (zone >= firstSavedGrid && zone - firstSavedGrid < SavedGrids::instance()->grids().size()) {
        // A saved grid: its datum is the one shown (optionsChanged keeps them together).
        options.localGrid = true;
        options.fixedScale = true;
        options.local = localGridOf(SavedGrids::instance()->grids()[zone - firstSavedGrid]);
    }
    if (zone == localGridEntry) {
        options.localGrid = true;
        LocalGridDefinition definition;
        if (readLocalGridField(LocalGridField::CentralMeridian, ui->centralMeridianEdit->text(), &definition) == LocalGridProblem::None)
            options.local.centralMeridian = definition.centralMeridian;
        else
            options.local.centralMeridian = NAN;  // refused when converting
        // An empty height counts as 0 m, while a text that cannot be read gives NAN and stops the
        // conversion later.
        const QString heightText = ui->projectionHeightEdit->text().trimmed();
        if (heightText.isEmpty())
            options.projectionHeight = 0;
        else if (readLocalGridField(LocalGridField::ProjectionHeight, heightText, &definition) == LocalGridProblem::None)
            options.projectionHeight = definition.projectionHeight;
        else
            options.projectionHeight = NAN;
    }
    return options;
}

// Turns the NAN marks left by currentOptions() into a message; an empty string means there is
// nothing to report. When both fields are unreadable, the meridian is reported and the height
// waits for the next try.
QString SurveyPage::localGridProblem(const JobOptions &options)
{
    if (!options.localGrid)
        return QString();
    if (std::isnan(options.local.centralMeridian))
        return localGridProblemText(LocalGridProblem::CentralMeridian, ui->centralMeridianEdit->text());
    if (std::isnan(options.projectionHeight))
        return localGridProblemText(LocalGridProblem::ProjectionHeight, ui->projectionHeightEdit->text());
    return QString();
}

// The slot shared by the option widgets: it shows the fields that apply, stores the choices and
// passes them to the model. A saved grid's datum is put into its box first, so that the setting
// stored and the options read below both have it.
void SurveyPage::optionsChanged()
{
    const bool local = ui->zoneComboBox->currentIndex() == localGridEntry;
    for (QWidget *w : std::initializer_list<QWidget *>{ui->centralMeridianLabel, ui->centralMeridianEdit,
                                                       ui->projectionHeightLabel, ui->projectionHeightEdit})
        w->setVisible(local);
    // A saved grid brings its datum.
    const QVector<SavedGrid> grids = SavedGrids::instance()->grids();
    const int savedGrid = ui->zoneComboBox->currentIndex() - firstSavedGrid;
    if (savedGrid >= 0 && savedGrid < grids.size()) {
        // Without the blocker the new index would call optionsChanged() again from within itself.
        const QSignalBlocker block(ui->datumComboBox);
        ui->datumComboBox->setCurrentIndex(
            int(std::find(std::begin(allDatums), std::end(allDatums), grids[savedGrid].datum) - std::begin(allDatums)));
    }
    const bool regrid = ui->directionComboBox->currentIndex() == 2;
    for (QWidget *w : std::initializer_list<QWidget *>{ui->targetLabel, ui->targetComboBox, ui->targetZoneSpinBox})
        w->setVisible(regrid);
    ui->targetZoneSpinBox->setEnabled(ui->targetComboBox->currentIndex() == targetZoneEntry);
    ui->webLabel->setVisible(!regrid);
    ui->webComboBox->setVisible(!regrid);
    QSettings kept = settings();
    kept.setValue(QStringLiteral("survey/targetChoice"), ui->targetComboBox->currentIndex());
    kept.setValue(QStringLiteral("survey/targetZone"), ui->targetZoneSpinBox->value());
    // Grid names, like the local grid's two fields below, are stored only while their choice is
    // active. The last ones used therefore stay in the settings while another zone choice is made.
    if (savedGrid >= 0 && savedGrid < grids.size())
        kept.setValue(QStringLiteral("survey/gridName"), gridName(grids[savedGrid]));
    const int targetGrid = ui->targetComboBox->currentIndex() - firstTargetGrid;
    if (targetGrid >= 0 && targetGrid < grids.size())
        kept.setValue(QStringLiteral("survey/targetGridName"), gridName(grids[targetGrid]));
    if (local) {
        kept.setValue(QStringLiteral("survey/centralMeridian"), ui->centralMeridianEdit->text());
        kept.setValue(QStringLiteral("survey/projectionHeight"), ui->projectionHeightEdit->text());
    }
    kept.setValue(QStringLiteral("survey/datum"), ui->datumComboBox->currentIndex());
    kept.setValue(QStringLiteral("survey/useParams"), ui->useParamsCheckBox->isChecked());
    kept.setValue(QStringLiteral("survey/heights"), ui->heightsComboBox->currentIndex());
    // The heights' choice is the transformations' that move a height between ellipsoids.
    ui->heightsComboBox->setVisible(params->heightsApply());
    kept.setValue(QStringLiteral("survey/direction"), ui->directionComboBox->currentIndex());
    kept.setValue(QStringLiteral("survey/zoneChoice"), ui->zoneComboBox->currentIndex());
    kept.setValue(QStringLiteral("survey/zone"), ui->zoneSpinBox->value());
    kept.setValue(QStringLiteral("survey/web"), ui->webComboBox->currentIndex());
    kept.setValue(QStringLiteral("survey/angles"), ui->angleComboBox->currentIndex());
    kept.setValue(QStringLiteral("survey/metresDecimals"), ui->metresDecimalsSpinBox->value());
    kept.setValue(QStringLiteral("survey/degreesDecimals"), ui->degreesDecimalsSpinBox->value());
    kept.setValue(QStringLiteral("survey/secondsDecimals"), ui->secondsDecimalsSpinBox->value());
    ui->zoneSpinBox->setEnabled(ui->zoneComboBox->currentIndex() == 2);
    ui->webComboBox->setEnabled(allDatums[std::max(0, ui->datumComboBox->currentIndex())] == Datum::Cgcs2000);
    // Entry 1 of the angle box is degrees, minutes and seconds. The model compares the new options
    // with its own and decides whether the results stay.
    points->setOptions(currentOptions(), ui->angleComboBox->currentIndex() == 1);
}

// Puts the summary together: the counts, what the conversion applied, the current row's error, the
// footnotes and the saved note. The options come from the model, where a conversion has left the
// resolved ones, so the scale and reference latitude shown are those used and not those typed.
void SurveyPage::updateSummary()
{
    const SurveyTable &table = points->table();
    const int rows = table.rowCount() - table.footnotes;
    const std::vector<RowResult> &results = points->results();
    QString summary;
    offerSwap = false;
    if (results.empty()) {
        summary = rows == 0 ? Texts::tr("表中还没有点：打开、粘贴或拖入文件，或在最后一行输入")
                            : Texts::tr("共 %1 个点，尚未转换").arg(rows);
    } else {
        // Each kind of note counted on its own, as the notes name them.
        int bad = 0, noZone = 0, outside = 0, abroad = 0, range = 0, other = 0, beyondFit = 0, swapped = 0;
        // A row has one kind of error at most but can carry several note bits. A row that is
        // outside its zone and also looks swapped is counted twice, so the counts need not add up
        // to the number of rows.
        for (const RowResult &r : results) {
            const ErrorKind kind = errorKind(r.error);
            bad += kind == ErrorKind::Format;
            noZone += kind == ErrorKind::NoZone;
            abroad += kind == ErrorKind::Abroad;
            range += kind == ErrorKind::Range;
            other += kind == ErrorKind::Other;
            outside += (r.notes & OutsideZone) != 0;
            beyondFit += (r.notes & BeyondFitArea) != 0;
            swapped += (r.notes & AxesSwapped) != 0;
        }
        // Most rows look swapped: the columns are, and one edit mends them.
        offerSwap = 2 * swapped > int(results.size());
        QStringList parts{Texts::tr("共 %1 个点").arg(rows)};
        if (bad)
            parts << Texts::tr("格式错误 %1").arg(bad);
        if (noZone)
            parts << Texts::tr("缺少带号 %1").arg(noZone);
        if (outside)
            parts << Texts::tr("超出本带范围 %1").arg(outside);
        if (abroad)
            parts << Texts::tr("境外 %1").arg(abroad);
        if (range)
            parts << Texts::tr("超出范围 %1").arg(range);
        if (other)
            parts << Texts::tr("无法换算 %1").arg(other);
        if (beyondFit)
            parts << Texts::tr("超出公共点范围 %1").arg(beyondFit);
        summary = parts.join(QStringLiteral("，"));
        const JobOptions &options = points->options();
        // The transformation of every row, named once here rather than in each row's note.
        const QString targetName = QString::fromStdString(options.targetName);
        if (options.transformation)
            summary += Texts::tr("；按%1转换").arg(QString::fromStdString(options.transformationName));
        if (options.heightSurface)
            summary += Texts::tr("，按高程拟合“%1”得正常高").arg(QString::fromStdString(options.heightSurfaceName));
        if (options.direction == Direction::GridToGrid)
            summary += options.target.isLocal
                           ? Texts::tr("；换带到坐标系“%1”（k₀ = %2）")
                                 .arg(targetName, QString::fromStdString(decimalsText(options.target.local.scale, 10)))
                           : Texts::tr("；换带到%1").arg(targetName);
        if (options.localGrid && options.fixedScale)
            summary += Texts::tr("；坐标系“%1”：k₀ = %2").arg(QString::fromStdString(options.local.name),
                                                            QString::fromStdString(decimalsText(options.local.scale, 10)));
        else if (options.localGrid)
            summary += Texts::tr("；独立坐标系：中央子午线 %1，参考纬度（表中各点的平均纬度）%2，投影面高程 %3 m，k₀ = %4")
                           .arg(QString::fromStdString(dmsText(options.local.centralMeridian, 2)),
                                QString::fromStdString(dmsText(options.referenceLatitude, 2)),
                                QString::fromStdString(decimalsText(options.projectionHeight, 3)),
                                QString::fromStdString(decimalsText(options.local.scale, 9)));
        // Why the current row failed, which its note says only in short.
        const int current = ui->pointTable->currentIndex().row();
        // The current row can be the view's blank last one, which has no result, or -1 when there
        // is none.
        if (current >= 0 && size_t(current) < results.size() && results[size_t(current)].error != PointError::None)
            summary += Texts::tr("；第 %1 行：%2").arg(current + 1).arg(rowErrorText(table, results[size_t(current)]));
    }
    if (table.footnotes > 0)
        summary += Texts::tr("；表末 %1 行注释，不是点").arg(table.footnotes);
    if (!savedNote.isEmpty())
        summary += QStringLiteral("；") + savedNote;
    // The link needs rich text, so the summary is escaped first: a name in it with a < would
    // otherwise be read as markup. Without the link, plain text shows names as they are.
    if (offerSwap) {
        ui->pointSummaryLabel->setTextFormat(Qt::RichText);
        ui->pointSummaryLabel->setText(summary.toHtmlEscaped() + QStringLiteral("；<a href=\"swap\">")
                                       + Texts::tr("交换X/Y列") + QStringLiteral("</a>"));
    } else {
        ui->pointSummaryLabel->setTextFormat(Qt::PlainText);
        ui->pointSummaryLabel->setText(summary);
    }
}

void SurveyPage::openPoints()
{
    QFileDialog dialog(this, Texts::tr("打开测量数据"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({Texts::tr("测量数据 (*.xlsx *.xls *.ods *.csv *.txt *.dat)"), Texts::tr("所有文件 (*)")});
    const QString folder = settings().value(QStringLiteral("survey/openFolder")).toString();
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    // The folder is remembered as soon as a file is chosen, even if that file then cannot be read.
    settings().setValue(QStringLiteral("survey/openFolder"), QFileInfo(path).absolutePath());
    openFile(path);
}

// Serves both the open dialog and a dropped file. The question comes before the reading, so a
// refusal costs no wait, and a table that cannot be read leaves the one shown in place.
void SurveyPage::openFile(const QString &path)
{
    if (!mayDropResults(Texts::tr("表中的转换结果尚未保存。仍要打开“%1”吗？").arg(QDir::toNativeSeparators(path))))
        return;
    SurveyTable table;
    if (readTableFile(this, path, &table))
        adoptTable(std::move(table), path);
}

void SurveyPage::pastePoints()
{
    const QString text = QApplication::clipboard()->text();
    if (text.trimmed().isEmpty()) {
        warn(Texts::tr("剪贴板中没有文字"));
        return;
    }
    if (!mayDropResults(Texts::tr("表中的转换结果尚未保存。仍要用粘贴的内容替换整个表吗？")))
        return;
    SurveyRead read;
    {
        // The inner scope closes the progress dialog before a warning or the column dialog can
        // appear.
        StepProgress progress(this, Texts::tr("正在读取粘贴的内容…"), text.size() > largeTableBytes);
        read = readSurveyText(text.toUtf8(), progress.callback());
    }
    if (read.cancelled)
        return;
    if (!read.ok) {
        warn(Texts::tr("无法读取粘贴的内容：%1").arg(read.error));
        return;
    }
    adoptTable(std::move(read.table), QString());
}

// True when there are no unsaved results or the user agrees to lose them. No is the default
// button, so a hasty Enter keeps the results.
bool SurveyPage::mayDropResults(const QString &question)
{
    if (!points->hasUnsavedResults())
        return true;
    return QMessageBox::question(this, Texts::tr("转换结果尚未保存"), question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No)
           == QMessageBox::Yes;
}

// Puts a table that has been read into the page, or returns false and leaves the old one as it
// was. Roles that were not found by name are asked from the user first, because the coordinate
// check and the choice of direction both depend on them.
bool SurveyPage::adoptTable(SurveyTable table, const QString &path)
{
    if (!table.rolesByName) {
        ColumnMappingDialog mapping(table, this);
        if (mapping.exec() != QDialog::Accepted)
            return false;
        table.roles = mapping.roles();
    }
    if (!hasCoordinateColumns(table, Direction::GridToGeographic) && !hasCoordinateColumns(table, Direction::GeographicToGrid)) {
        warn(Texts::tr("表中没有坐标列：需要 X 与 Y（公里网），或经度与纬度"));
        return false;
    }
    // The columns decide the direction when they hold one pair only, and it is not the
    // current direction's.
    const Direction direction = currentOptions().direction;
    // The box changes with its signals blocked and the model is told directly. The options must go
    // in before the table: on a change of direction setOptions() replaces a table without rows by
    // an empty one, which would throw away the headers of a new table that has no rows yet.
    if (const Direction asked = directionForTable(table, direction); asked != direction) {
        const QSignalBlocker block(ui->directionComboBox);
        ui->directionComboBox->setCurrentIndex(asked == Direction::GridToGeographic ? 0 : 1);
        points->setOptions(currentOptions(), ui->angleComboBox->currentIndex() == 1);
    }
    points->setTable(std::move(table));
    sourcePath = path;
    // The saved path belongs to the table before this one. Clearing it makes saveAgain() ask for a
    // name instead of writing the new table over that file.
    savedPath.clear();
    savedFormat = -1;
    fitColumns();
    return true;
}

// Has to run again after a new table or a conversion, because spans are tied to row numbers and to
// the number of columns, and result columns can come or go.
void SurveyPage::fitColumns()
{
    // A footnote spans the table, as it does in the sheet, and widens no column.
    QTableView *view = ui->pointTable;
    view->clearSpans();
    const SurveyTable &table = points->table();
    const int data = table.rowCount() - table.footnotes;
    for (int row = data; row < table.rowCount(); ++row)
        view->setSpan(row, 0, 1, points->columnCount());
    // The header and the first rows' cells measure each column, as the view would for
    // the rows on screen, footnotes left out.
    constexpr int measuredRows = 500;
    // No more than 500 rows are measured, so a table of a million rows takes no longer here than
    // one of 500. A wider cell further down does not widen its column.
    for (int column = 0; column < points->columnCount(); ++column) {
        int width = view->horizontalHeader()->sectionSizeHint(column);
        for (int row = 0; row < std::min(data, measuredRows); ++row)
            width = std::max(width, view->sizeHintForIndex(points->index(row, column)).width());
        // The grid line takes a pixel of its own, as the view's own measure allows for.
        view->setColumnWidth(column, width + (view->showGrid() ? 1 : 0) + 1);
    }
}

// Checks the options and the table, collects the results in a local list and hands them to the
// model when the list is complete, so a refusal or a cancel changes nothing. The list has an entry
// for each row, footnotes too, because the model finds a result by its row number.
void SurveyPage::convertPoints()
{
    const SurveyTable &table = points->table();
    const QString problem = geoid->problem().isEmpty() ? localGridProblem(points->options()) : geoid->problem();
    if (!problem.isEmpty()) {
        warn(problem);
        return;
    }
    // Resolved anew for each conversion, since a typed local grid depends on the rows and these
    // may have been edited since the last one.
    const JobOptions options = resolveLocalGrid(table, points->options());
    if (const QString unusable = tableProblem(table, options); !unusable.isEmpty()) {
        warn(unusable);
        return;
    }
    const int rows = table.rowCount();
    std::vector<RowResult> results;
    results.reserve(size_t(rows));
    StepProgress progress(this, Texts::tr("正在转换 %1 个点…").arg(rows), rows > largeRows);
    const RowConverter rowsOf(table, options);
    // With 120,000 rows the steps end at 50,000, 100,000 and 120,000. When the dialog is shown,
    // step() lets events through; being window-modal, it keeps the user from editing the table
    // while it is read. Up to 50,000 rows there is one step and no dialog.
    for (int first = 0; first < rows; first += stepRows) {
        const int last = std::min(rows, first + stepRows);
        for (int row = first; row < last; ++row)
            results.push_back(rowsOf.convert(row));
        if (!progress.step(last, rows))
            return;  // the results shown stay as they were
    }
    // A conversion can be undone; past this many rows the results it replaced would cost
    // as much memory again, and it starts a new history instead.
    if (rows <= maxUndoneRows) {
        points->convertedTo(std::move(results), options);
    } else {
        // This drops the steps of earlier cell and row edits as well, not just those of earlier
        // conversions.
        points->undoStack()->clear();
        points->setResults(std::move(results), options);
    }
    // The results and the notes whole, however long.
    fitColumns();
    emit pointsConverted();
}

// Copies whole rows even if single cells are selected. The set makes a row with several selected
// cells count once and puts the rows in table order; the blank last row is left out. With no point
// selected, the whole table is copied.
void SurveyPage::copyPoints()
{
    std::set<int> rows;
    for (const QModelIndex &index : ui->pointTable->selectionModel()->selectedIndexes()) {
        if (index.row() < points->table().rowCount())
            rows.insert(index.row());
    }
    QVector<int> chosen(rows.begin(), rows.end());
    if (chosen.isEmpty()) {
        for (int row = 0; row < points->table().rowCount(); ++row)
            chosen << row;
    }
    // The output holds pointers to the model's own table and results, so it must be used before
    // either of them changes.
    const SurveyOutput output{&points->table(), &points->results(), points->options(), points->showsDms()};
    QApplication::clipboard()->setText(rowsAsTabText(output, chosen));
}

// The filters are listed in the order of surveyFormats, so the position of a filter is also the
// format number that savedFormat and writeTo() use. Adding a filter without a format would shift
// them apart.
void SurveyPage::savePoints()
{
    if (points->table().rowCount() == 0) {
        warn(Texts::tr("表中还没有点"));
        return;
    }
    QFileDialog dialog(this, Texts::tr("另存为"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList filters;
    for (const SurveyFormatInfo &f : surveyFormats)
        filters << QCoreApplication::translate("MainWindow", f.filter);
    dialog.setNameFilters(filters);
    // The input's name with the chosen format's suffix, in the folder last saved to.
    const QString folder = settings().value(QStringLiteral("survey/saveFolder")).toString();
    const QString base = sourcePath.isEmpty() ? Texts::tr("测量成果") : QFileInfo(sourcePath).completeBaseName();
    dialog.setDirectory(QDir::toNativeSeparators(!folder.isEmpty() ? folder : !sourcePath.isEmpty() ? QFileInfo(sourcePath).absolutePath() : QString()));
    // Never a file that is there already, the input least of all: 成果 and a number set
    // the results apart.
    const QDir into = dialog.directory();
    // For points.xlsx opened and XLSX chosen, the name tried first is points.xlsx; if the folder
    // has it, points_成果.xlsx is next, then points_成果2.xlsx and so on until a name is free.
    const auto propose = [&](int format) {
        const QString suffix = QLatin1Char('.') + QLatin1String(surveyFormats[format].suffix);
        QString name = base + suffix;
        for (int n = 1; into.exists(name); ++n)
            name = base + Texts::tr("_成果") + (n > 1 ? QString::number(n) : QString()) + suffix;
        dialog.selectFile(name);
    };
    const int last = std::max(0, savedFormat);
    dialog.selectNameFilter(filters[last]);
    propose(last);
    // Another format proposes a name again, as both the suffix and the files already there differ.
    // A filter not in the list counts as the first.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString &filter) {
        propose(std::max(0, int(filters.indexOf(filter))));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // From here on the path and format returned by saveTarget() are used, not the name and filter
    // as they were chosen in the dialog.
    const SaveTarget target = saveTarget(dialog.selectedFiles().constFirst(), std::max(0, int(filters.indexOf(dialog.selectedNameFilter()))));
    const QString &path = target.path;
    // The folder is remembered after a successful write, so a failed or cancelled save does not
    // change where the next dialog opens.
    if (writeTo(path, target.format))
        settings().setValue(QStringLiteral("survey/saveFolder"), QFileInfo(path).absolutePath());
}

// Writes to the last path in the last format without asking for a name. Until this table has been
// saved once there is no such path, and it works as savePoints() does.
void SurveyPage::saveAgain()
{
    if (savedPath.isEmpty() || savedFormat < 0) {
        savePoints();
        return;
    }
    writeTo(savedPath, savedFormat);
}

// Saves to a path in the format with the given number and tells whether the file was written. A
// table not yet converted is converted first; if that is refused or cancelled the results are
// still empty, and nothing more is said because convertPoints() has shown its own warning.
bool SurveyPage::writeTo(const QString &path, int chosen)
{
    const SurveyFormatInfo &format = surveyFormats[chosen];
    if (points->results().empty())
        convertPoints();
    if (points->results().empty())
        return false;
    // Read after the conversion above, which puts the resolved options into the model.
    const JobOptions options = points->options();
    const FormatFit fit = formatFit(format.format, options);
    if (fit.kind == FormatFit::Refused) {
        warn(fit.text);
        return false;
    }
    if (fit.kind == FormatFit::Ask
        && QMessageBox::question(this, Texts::tr("坐标系不符"), fit.text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               != QMessageBox::Yes)
        return false;
    const SurveyOutput output{&points->table(), &points->results(), options, points->showsDms()};
    SurveyWrite written;
    {
        // The inner scope closes the progress dialog before a failure is reported.
        StepProgress progress(this, Texts::tr("正在保存…"), points->table().rowCount() > largeRows);
        written = writeSurveyFile(path, format.format, output, progress.callback());
    }
    // A cancelled save ends without a message, as the user asked for it. The path and the unsaved
    // mark stay as they were in both cases.
    if (!written.ok) {
        if (!written.cancelled)
            warn(Texts::tr("无法保存“%1”：%2").arg(QDir::toNativeSeparators(path), written.error));
        return false;
    }
    points->markSaved();
    savedPath = path;
    savedFormat = chosen;
    // Set after the conversion, whose pointsChanged() would have cleared the note. markSaved()
    // emits no signal, so the summary is rebuilt by hand.
    savedNote = Texts::tr("已保存到 %1").arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
    updateSummary();
    return true;
}

// Pastes tab-separated lines over the table from the current cell on, or from the top left cell
// when there is none. The text "1\t2\r\n3\t4\r\n" splits into three lines; the empty last one is
// removed so that it does not count as a row, and the carriage returns are taken off.
void SurveyPage::pasteIntoTable()
{
    const QModelIndex at = ui->pointTable->currentIndex();
    const QString text = QApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    QVector<QStringList> cells;
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString line : lines) {
        line.remove(QLatin1Char('\r'));
        cells << line.split(QLatin1Char('\t'));
    }
    points->pasteCells(std::max(0, at.row()), std::max(0, at.column()), cells);
}

void SurveyPage::clearSelectedCells()
{
    points->clearCells(ui->pointTable->selectionModel()->selectedIndexes());
}

// A click below the rows has no valid index and counts as the row after the last point, so
// inserting there appends a row.
void SurveyPage::showRowMenu(const QPoint &at)
{
    const QModelIndex index = ui->pointTable->indexAt(at);
    QMenu menu(this);
    const int row = index.isValid() ? index.row() : points->table().rowCount();
    QAction *insert = menu.addAction(Texts::tr("插入行"));
    QAction *remove = menu.addAction(Texts::tr("删除行"));
    QAction *copy = menu.addAction(Texts::tr("复制"));
    menu.addSeparator();
    QAction *swap = menu.addAction(Texts::tr("交换X/Y列"));
    QVector<int> rows;
    for (const QModelIndex &selected : ui->pointTable->selectionModel()->selectedRows())
        rows << selected.row();
    // Rows selected as a whole are the ones removed, wherever among the points the click was. With
    // none selected, it is the row under the mouse.
    if (rows.isEmpty() && index.isValid())
        rows << row;
    remove->setEnabled(!rows.isEmpty() && row < points->table().rowCount());
    // Closing the menu without a choice returns a null action, which matches none of the branches
    // below.
    QAction *chosen = menu.exec(ui->pointTable->viewport()->mapToGlobal(at));
    if (chosen == insert)
        points->insertEmptyRows(std::min(row, points->table().rowCount()), 1);
    else if (chosen == remove)
        points->removeTableRows(rows);
    else if (chosen == copy)
        copyPoints();
    else if (chosen == swap)
        swapColumns();
}

// Called from the row menu and from the link in the summary. The warning means that a coordinate
// column is missing; two columns with equal values are accepted without one.
void SurveyPage::swapColumns()
{
    if (!points->swapCoordinateColumns())
        warn(Texts::tr("表中没有可交换的两列坐标"));
}

// The limit is the view's row count, so the blank last row can be selected too. Other numbers are
// ignored.
void SurveyPage::selectPoint(int row)
{
    if (row < 0 || row >= points->rowCount())
        return;
    ui->pointTable->selectRow(row);
    ui->pointTable->scrollTo(points->index(row, 0));
}

void SurveyPage::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

// Takes the first local file and ignores the rest, since the page shows one table at a time. A
// drop with no local file in it is not accepted and does nothing.
void SurveyPage::dropEvent(QDropEvent *event)
{
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            openFile(url.toLocalFile());
            return;
        }
    }
}

// The window is looked up when the page is shown, because in the constructor the page may not be
// inside its final window yet. The flag keeps a later show from installing the filter again.
void SurveyPage::showEvent(QShowEvent *event)
{
    // Closing the window asks first when results are not saved.
    if (!watchingWindow && window() != this) {
        window()->installEventFilter(this);
        watchingWindow = true;
    }
    QWidget::showEvent(event);
}

// Watches the table for keys and the window for its closing. Returning true ends the handling of
// an event, so the table does not act on the same key a second time.
bool SurveyPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->pointTable && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The table's own Ctrl+C copies one cell; here it copies the rows.
        if (key->matches(QKeySequence::Copy)) {
            copyPoints();
            return true;
        }
        if (key->matches(QKeySequence::Paste)) {
            pasteIntoTable();
            return true;
        }
        // Delete with a modifier held is left to the table.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            clearSelectedCells();
            return true;
        }
    }
    // The question is the last condition, so it is asked on a close event only. Refusing must
    // ignore the event, which keeps the window open, and return true, which keeps the window's own
    // handler from accepting it after all.
    if (watched == window() && event->type() == QEvent::Close
        && !mayDropResults(Texts::tr("正反算页的转换结果尚未保存。仍要关闭吗？"))) {
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
