#include "surveypage.h"

#include "columnmapping.h"
#include "surveymodel.h"
#include "ui_surveypage.h"

#include "stepprogress.h"
#include "tablefile.h"
#include "zonespinbox.h"

#include "common/numbertext.h"
#include "convertor/angles.h"
#include "survey/surveyio.h"
#include "textio/fields.h"
#include "textio/transformfile.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

class Texts
{
    Q_DECLARE_TR_FUNCTIONS(MainWindow)
};

// Where the page keeps what it remembers between runs.
QSettings settings()
{
    return QSettings(QStringLiteral("gkconvert"), QStringLiteral("gkconvert"));
}

// The zone box's entry of a local grid.
constexpr int localGridEntry = 3;

// The text of a line edit with full-width forms narrowed, in UTF-8.
std::string narrowed(const QString &text)
{
    QString out;
    for (const QChar c : text.trimmed())
        out += narrowFullWidth(c);
    return out.toStdString();
}

// Work on more rows than this can take a second and shows a progress dialog
// (bench/survey.sh: 100,000 rows save as XLSX in 1.4 s).
constexpr int largeRows = 50000;
constexpr int stepRows = 50000;

struct FormatChoice {
    SurveyFormat format;
    const char *filter;
    const char *suffix;
};

const FormatChoice formats[] = {
    {SurveyFormat::Csv, QT_TRANSLATE_NOOP("MainWindow", "CSV 表格（UTF-8）(*.csv)"), "csv"},
    {SurveyFormat::Xlsx, QT_TRANSLATE_NOOP("MainWindow", "Excel 工作簿 (*.xlsx)"), "xlsx"},
    {SurveyFormat::Cass, QT_TRANSLATE_NOOP("MainWindow", "CASS 坐标文件 (*.dat)"), "dat"},
    {SurveyFormat::Dxf, QT_TRANSLATE_NOOP("MainWindow", "DXF 图形 (*.dxf)"), "dxf"},
    {SurveyFormat::GeoPackage, QT_TRANSLATE_NOOP("MainWindow", "GeoPackage (*.gpkg)"), "gpkg"},
    {SurveyFormat::Kml, QT_TRANSLATE_NOOP("MainWindow", "KML（WGS84）(*.kml)"), "kml"},
    {SurveyFormat::GeoJson, QT_TRANSLATE_NOOP("MainWindow", "GeoJSON（WGS84）(*.geojson)"), "geojson"},
};

}  // namespace

SurveyPage::SurveyPage(QWidget *parent)
    : QWidget(parent), ui(new Ui_SurveyPage), points(new SurveyModel(this))
{
    ui->setupUi(this);
    ui->pointTable->setModel(points);
    ui->pointTable->installEventFilter(this);
    setAcceptDrops(true);

    for (QComboBox *box : {ui->datumComboBox, ui->directionComboBox, ui->zoneComboBox, ui->webComboBox, ui->angleComboBox})
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &SurveyPage::optionsChanged);
    connect(ui->zoneSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this, &SurveyPage::optionsChanged);
    // The last local grid is kept, so that a city survey's grid is set up once.
    ui->centralMeridianEdit->setText(settings().value(QStringLiteral("survey/centralMeridian")).toString());
    ui->projectionHeightEdit->setText(settings().value(QStringLiteral("survey/projectionHeight")).toString());
    for (QLineEdit *edit : {ui->centralMeridianEdit, ui->projectionHeightEdit})
        connect(edit, &QLineEdit::editingFinished, this, &SurveyPage::optionsChanged);
    connect(ui->openPointsBtn, &QPushButton::clicked, this, &SurveyPage::openPoints);
    connect(ui->pastePointsBtn, &QPushButton::clicked, this, &SurveyPage::pastePoints);
    connect(ui->convertPointsBtn, &QPushButton::clicked, this, &SurveyPage::convertPoints);
    connect(ui->copyPointsBtn, &QPushButton::clicked, this, &SurveyPage::copyPoints);
    connect(ui->savePointsBtn, &QPushButton::clicked, this, &SurveyPage::savePoints);
    connect(points, &SurveyModel::pointsChanged, this, &SurveyPage::updateSummary);
    connect(ui->paramsFileBtn, &QPushButton::clicked, this, &SurveyPage::chooseParamsFile);
    connect(ui->useParamsCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        if (on && !transformation)
            chooseParamsFile();
        if (on && !transformation) {
            const QSignalBlocker block(ui->useParamsCheckBox);
            ui->useParamsCheckBox->setChecked(false);
        }
        optionsChanged();
    });
    optionsChanged();
}

SurveyPage::~SurveyPage() = default;

void SurveyPage::warn(const QString &text)
{
    QMessageBox::warning(this, Texts::tr("警告"), text);
}

SurveyOptions SurveyPage::currentOptions() const
{
    SurveyOptions options;
    options.datum = allDatums[std::max(0, ui->datumComboBox->currentIndex())];
    options.direction = ui->directionComboBox->currentIndex() == 1 ? Direction::GeographicToGrid
                                                                   : Direction::GridToGeographic;
    const int zone = ui->zoneComboBox->currentIndex();
    options.zone.width = zone == 1 ? ZoneWidth::Six : ZoneWidth::Three;
    // In the inverse direction the easting's prefix gives the zone; a fixed zone serves
    // eastings written without one.
    options.zone.fixedZone = zone == 2 ? ui->zoneSpinBox->value() : 0;
    if (options.datum == Datum::Cgcs2000) {
        // Web maps' coordinates: columns added to the results, or a forward table's input.
        static const WebSystem choices[] = {WebSystem::Wgs84, WebSystem::Gcj02, WebSystem::Bd09, WebSystem::Gcj02,
                                            WebSystem::Bd09};
        const int web = std::clamp(ui->webComboBox->currentIndex(), 0, 4);
        if (web == 1 || web == 2)
            options.webColumns = choices[web];
        else if (web > 2 && options.direction == Direction::GeographicToGrid)
            options.webInput = choices[web];
    }
    if (ui->useParamsCheckBox->isChecked() && transformation) {
        options.transformation = transformation;
        options.transformationName = transformationName;
    }
    if (zone == localGridEntry) {
        options.localGrid = true;
        double meridian = 0, height = 0;
        PointError error = PointError::None;
        if (parseAngle(narrowed(ui->centralMeridianEdit->text()), &meridian) == PointError::None
            && std::fabs(meridian) <= 180)
            options.local.centralMeridian = meridian;
        else
            options.local.centralMeridian = NAN;  // refused when converting
        const QString heightText = ui->projectionHeightEdit->text().trimmed();
        if (heightText.isEmpty())
            options.projectionHeight = 0;
        else if (parseDecimal(heightText, &height, &error) && std::fabs(height) <= 10000)
            options.projectionHeight = height;
        else
            options.projectionHeight = NAN;
    }
    return options;
}

QString SurveyPage::localGridProblem(const SurveyOptions &options)
{
    if (!options.localGrid)
        return QString();
    if (std::isnan(options.local.centralMeridian))
        return Texts::tr("中央子午线“%1”不是 ±180° 以内的十进制度或度分秒（如 120.5 或 120°30′）")
            .arg(ui->centralMeridianEdit->text());
    if (std::isnan(options.projectionHeight))
        return Texts::tr("投影面高程“%1”不是 ±10000 米以内的数值").arg(ui->projectionHeightEdit->text());
    return QString();
}

void SurveyPage::chooseParamsFile()
{
    QFileDialog dialog(this, Texts::tr("选择参数文件"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({Texts::tr("转换参数 (*.json)"), Texts::tr("所有文件 (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    useParamsFile(dialog.selectedFiles().constFirst());
}

bool SurveyPage::useParamsFile(const QString &path)
{
    const ParameterFile file = readParameterFile(path);
    if (!file.ok) {
        warn(Texts::tr("无法使用参数文件“%1”：%2").arg(QDir::toNativeSeparators(path), file.error));
        return false;
    }
    transformation = std::make_shared<const Transformation>(file.transformation);
    transformationName = QFileInfo(path).fileName();
    ui->paramsFileLabel->setText(transformationName);
    ui->paramsFileLabel->setToolTip(QDir::toNativeSeparators(path));
    {
        const QSignalBlocker block(ui->useParamsCheckBox);
        ui->useParamsCheckBox->setChecked(true);
    }
    optionsChanged();
    return true;
}

QString SurveyPage::transformationProblem(const SurveyOptions &options) const
{
    const Transformation *t = options.transformation.get();
    if (!t)
        return QString();
    if (t->model == TransformModel::Helmert7 && t->input == PointInput::Xyz)
        return Texts::tr("参数文件“%1”用于空间直角坐标（XYZ），表中没有这样的列").arg(transformationName);
    if (t->model == TransformModel::Helmert7 && t->from != options.datum)
        return Texts::tr("参数文件“%1”的源基准是%2，表的基准是%3：请选择%2")
            .arg(transformationName, QString::fromUtf8(datumName(t->from)), QString::fromUtf8(datumName(options.datum)));
    const SurveyTable &table = points->table();
    if (!hasCoordinateColumns(table, inputDirection(*t)))
        return inputDirection(*t) == Direction::GridToGeographic
                   ? Texts::tr("参数文件“%1”用于公里网坐标，表中没有 X 与 Y 两列").arg(transformationName)
                   : Texts::tr("参数文件“%1”用于经纬度，表中没有经度与纬度两列").arg(transformationName);
    if (isHeightModel(t->model) && table.columnOf(ColumnRole::Height) < 0)
        return Texts::tr("参数文件“%1”是高程拟合，表中没有高程（大地高）列").arg(transformationName);
    return QString();
}

void SurveyPage::optionsChanged()
{
    const bool local = ui->zoneComboBox->currentIndex() == localGridEntry;
    for (QWidget *w : std::initializer_list<QWidget *>{ui->centralMeridianLabel, ui->centralMeridianEdit,
                                                       ui->projectionHeightLabel, ui->projectionHeightEdit})
        w->setVisible(local);
    if (local) {
        QSettings kept = settings();
        kept.setValue(QStringLiteral("survey/centralMeridian"), ui->centralMeridianEdit->text());
        kept.setValue(QStringLiteral("survey/projectionHeight"), ui->projectionHeightEdit->text());
    }
    ui->zoneSpinBox->setEnabled(ui->zoneComboBox->currentIndex() == 2);
    ui->webComboBox->setEnabled(allDatums[std::max(0, ui->datumComboBox->currentIndex())] == Datum::Cgcs2000);
    ui->angleComboBox->setEnabled(ui->directionComboBox->currentIndex() == 0);
    points->setOptions(currentOptions(), ui->angleComboBox->currentIndex() == 1);
}

void SurveyPage::updateSummary()
{
    const int rows = points->table().rowCount();
    const std::vector<RowResult> &results = points->results();
    if (results.empty()) {
        ui->pointSummaryLabel->setText(rows == 0 ? Texts::tr("表中还没有点：打开、粘贴或拖入文件，或在最后一行输入")
                                                 : Texts::tr("共 %1 个点，尚未转换").arg(rows));
        return;
    }
    int noted = 0, unreadable = 0;
    for (const RowResult &r : results) {
        noted += r.notes != 0;
        unreadable += (r.notes & RowFormatError) != 0;
    }
    QString summary = Texts::tr("共 %1 个点，%2 个点有备注，%3 行无法读取").arg(rows).arg(noted).arg(unreadable);
    const SurveyOptions &options = points->options();
    if (options.localGrid)
        summary += Texts::tr("；独立坐标系：中央子午线 %1，参考纬度（表中各点的平均纬度）%2，投影面高程 %3 m，k₀ = %4")
                       .arg(QString::fromStdString(dmsText(options.local.centralMeridian, 2)),
                            QString::fromStdString(dmsText(options.referenceLatitude, 2)),
                            QString::fromStdString(decimalsText(options.projectionHeight, 3)),
                            QString::fromStdString(decimalsText(options.local.scale, 9)));
    ui->pointSummaryLabel->setText(summary);
}

void SurveyPage::openPoints()
{
    QFileDialog dialog(this, Texts::tr("打开测量数据"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({Texts::tr("测量数据 (*.xlsx *.xls *.ods *.csv *.txt *.dat)"), Texts::tr("所有文件 (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    openFile(dialog.selectedFiles().constFirst());
}

void SurveyPage::openFile(const QString &path)
{
    SurveyTable table;
    if (readTableFile(this, path, &table))
        adoptTable(std::move(table));
}

void SurveyPage::pastePoints()
{
    const QString text = QApplication::clipboard()->text();
    if (text.trimmed().isEmpty()) {
        warn(Texts::tr("剪贴板中没有文字"));
        return;
    }
    SurveyRead read;
    {
        StepProgress progress(this, Texts::tr("正在读取粘贴的内容…"), text.size() > largeTableBytes);
        read = readSurveyText(text.toUtf8(), progress.callback());
    }
    if (read.cancelled)
        return;
    if (!read.ok) {
        warn(Texts::tr("无法读取粘贴的内容：%1").arg(read.error));
        return;
    }
    adoptTable(std::move(read.table));
}

bool SurveyPage::adoptTable(SurveyTable table)
{
    if (!table.rolesByName) {
        ColumnMappingDialog mapping(table, this);
        if (mapping.exec() != QDialog::Accepted)
            return false;
        table.roles = mapping.roles();
    }
    const bool grid = hasCoordinateColumns(table, Direction::GridToGeographic);
    const bool geographic = hasCoordinateColumns(table, Direction::GeographicToGrid);
    if (!grid && !geographic) {
        warn(Texts::tr("表中没有坐标列：需要 X 与 Y（公里网），或经度与纬度"));
        return false;
    }
    // The columns decide the direction when they hold one pair only.
    if (grid != geographic) {
        const QSignalBlocker block(ui->directionComboBox);
        ui->directionComboBox->setCurrentIndex(grid ? 0 : 1);
        ui->angleComboBox->setEnabled(grid);
        points->setOptions(currentOptions(), ui->angleComboBox->currentIndex() == 1);
    }
    points->setTable(std::move(table));
    return true;
}

void SurveyPage::convertPoints()
{
    const SurveyTable &table = points->table();
    const QString problem = localGridProblem(points->options());
    if (!problem.isEmpty()) {
        warn(problem);
        return;
    }
    const SurveyOptions options = resolveLocalGrid(table, points->options());
    const QString unusable = transformationProblem(options);
    if (!unusable.isEmpty()) {
        warn(unusable);
        return;
    }
    if (!options.transformation && !hasCoordinateColumns(table, options.direction)) {
        warn(options.direction == Direction::GridToGeographic
                 ? Texts::tr("表中没有 X 与 Y 两列，无法由公里网换算经纬度")
                 : Texts::tr("表中没有经度与纬度两列，无法换算公里网"));
        return;
    }
    const int rows = table.rowCount();
    std::vector<RowResult> results;
    results.reserve(size_t(rows));
    StepProgress progress(this, Texts::tr("正在转换 %1 个点…").arg(rows), rows > largeRows);
    for (int first = 0; first < rows; first += stepRows) {
        const int last = std::min(rows, first + stepRows);
        for (int row = first; row < last; ++row)
            results.push_back(convertRow(table, row, options));
        if (!progress.step(last, rows))
            return;  // the results shown stay as they were
    }
    points->setResults(std::move(results), options);
    emit pointsConverted();
}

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
    const SurveyOutput output{&points->table(), &points->results(), points->options(), points->showsDms()};
    QApplication::clipboard()->setText(rowsAsTabText(output, chosen));
}

void SurveyPage::savePoints()
{
    if (points->table().rowCount() == 0) {
        warn(Texts::tr("表中还没有点"));
        return;
    }
    QFileDialog dialog(this, Texts::tr("另存为"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList filters;
    for (const FormatChoice &f : formats)
        filters << QCoreApplication::translate("MainWindow", f.filter);
    dialog.setNameFilters(filters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString path = dialog.selectedFiles().constFirst();
    const int chosen = std::max(0, filters.indexOf(dialog.selectedNameFilter()));
    FormatChoice format = formats[chosen];
    // A suffix the user typed names the format; none takes the filter's.
    const QString suffix = QFileInfo(path).suffix().toLower();
    bool known = false;
    for (const FormatChoice &f : formats) {
        if (suffix == QLatin1String(f.suffix)) {
            format = f;
            known = true;
        }
    }
    if (!known)
        path += QLatin1Char('.') + QLatin1String(format.suffix);

    if (points->results().empty())
        convertPoints();
    if (points->results().empty())
        return;
    const SurveyOptions options = points->options();
    const bool placed = format.format == SurveyFormat::Csv || format.format == SurveyFormat::Xlsx
                        || format.format == SurveyFormat::Cass || format.format == SurveyFormat::Dxf;
    if (!resultsHavePlaces(options) && !placed) {
        warn(Texts::tr("四参数转换的结果是平面坐标，参数文件没有指明它的坐标系：请保存为 CSV、XLSX、CASS 或 DXF"));
        return;
    }
    if (isWgs84Format(format.format) && resultDatum(options) != Datum::Cgcs2000) {
        const auto answer = QMessageBox::question(
            this, Texts::tr("坐标系不符"),
            Texts::tr("KML 和 GeoJSON 的经纬度按定义是 WGS84。%1 的经纬度与 WGS84 相差数十米，"
                      "写入后点位会偏移数十米。\n\nCGCS2000 与 WGS84 只差几厘米，可以直接写入；"
                      "%1 的点请改存为 GeoPackage（带正确的坐标系）。\n\n仍要按 WGS84 写入吗？")
                .arg(QString::fromUtf8(datumName(resultDatum(options)))),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
    }
    const SurveyOutput output{&points->table(), &points->results(), options, points->showsDms()};
    SurveyWrite written;
    {
        StepProgress progress(this, Texts::tr("正在保存…"), points->table().rowCount() > largeRows);
        written = writeSurveyFile(path, format.format, output, progress.callback());
    }
    if (!written.ok && !written.cancelled)
        warn(Texts::tr("无法保存“%1”：%2").arg(QDir::toNativeSeparators(path), written.error));
}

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

bool SurveyPage::eventFilter(QObject *watched, QEvent *event)
{
    // The table's own Ctrl+C copies one cell; here it copies the rows.
    if (watched == ui->pointTable && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        copyPoints();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
