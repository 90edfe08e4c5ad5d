/*
 * Runs the map page: one graphics scene that holds the region outlines, the batch and survey point
 * layers, the single result's marker, the parcels and a ring round the current survey row. Results
 * come in through the set functions and the followed survey model; each replaces its own part,
 * tells the item concerned and rebuilds the legend. Mouse positions go the other way: pointAt
 * finds what lies under the cursor, and hover and choose turn that into text or signals. Outlines
 * are read at the first show and their paths built by a zero-interval timer, while survey changes
 * on a hidden page wait for the next show.
 */
#include "mappage.h"

#include "common/numbertext.h"
#include "textio/pointtext.h"

#include "mapmodel.h"
#include "mapview.h"
#include "surveymodel.h"
#include "ui_mappage.h"

#include "lists/resultline.h"
#include "outlines/datafile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// Supplies tr() in the MainWindow translation context, the one that the QT_TRANSLATE_NOOP entries
// in updateLegend also name; the two have to match for those texts to be found.
class Texts
{
    Q_DECLARE_TR_FUNCTIONS(MainWindow)
};

// How near the cursor a point must be to count as under it, pixels.
constexpr double hitPixels = 6.0;
// Points fitted to the view leave this share of it free round them.
constexpr double fitMargin = 0.08;
// The smallest span fitted, degrees: a single point is shown with its surroundings.
constexpr double minFitSpan = 0.02;
// Parcels in orange, apart from every kind of point.
const QColor parcelColour(230, 120, 0);

// China from Hainan's south coast to the Heilongjiang, the Pamirs to the Wusuli,
// when there are no outlines to fit.
const QRectF chinaRect(map::sceneOf(73.0, 54.0), map::sceneOf(135.5, 18.0));

// Serves the marker, the survey points and the bare cursor position. Batch points take
// formatResultLine instead, to read as they do on their own page.
QString angleText(double degrees)
{
    return QString::fromStdString(decimalsText(degrees, 6));
}

}  // namespace

// What pointAt found. index is a position in the layer named by source, not a row or line number,
// and it holds only until that layer's next setPoints(); the layer's id gives the row or line. For
// None and Marker it means nothing.
struct MapPage::Hit {
    enum Source { None, Marker, Survey, Batch } source = None;
    std::size_t index = 0;
};

MapPage::MapPage(QWidget *parent)
    : QWidget(parent), ui(new Ui_MapPage), outlines(new map::MapOutlines), batch(new map::PointLayer),
      survey(new map::PointLayer)
{
    ui->setupUi(this);
    scene = new QGraphicsScene(this);
    // A handful of items, each finding its own visible part: no index to keep.
    scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    // A fixed scene rectangle: without one, QGraphicsScene would grow its own to hold the items as
    // they are added.
    scene->setSceneRect(ui->mapView->sceneRect());
    ui->mapView->setScene(scene);

    batchItem = new map::PointsItem(batch.get());
    surveyItem = new map::PointsItem(survey.get());
    // Stacking is set relative to the batch points: survey points half a step above, parcels half
    // a step below. pointAt searches survey before batch to agree with it.
    surveyItem->setZValue(batchItem->zValue() + 0.5);
    marker = new map::MarkerItem;
    marker->setVisible(false);
    surveyNames = new map::PointLabelsItem(survey.get());
    ring = new map::RingItem;
    ring->setVisible(false);
    parcels = new QGraphicsPathItem;
    QPen parcelPen(parcelColour, 2);
    // A cosmetic pen stays 2 pixels wide at every zoom; otherwise the width would count in scene
    // units, which is 2 degrees.
    parcelPen.setCosmetic(true);
    parcels->setPen(parcelPen);
    // The low alpha lets the map under a parcel show through.
    parcels->setBrush(QColor(parcelColour.red(), parcelColour.green(), parcelColour.blue(), 60));
    parcels->setZValue(batchItem->zValue() - 0.5);
    // The scene owns the items from here on. loadOutlines removes whatever it does not recognise
    // as one of these, so a further lasting item has to be added to its test too.
    scene->addItem(parcels);
    scene->addItem(batchItem);
    scene->addItem(surveyItem);
    scene->addItem(surveyNames);
    scene->addItem(marker);
    scene->addItem(ring);

    // Paths are built a few milliseconds at a time whenever no event waits, so that the
    // page opens at once and stays responsive meanwhile.
    preparing = new QTimer(this);
    preparing->setInterval(0);
    connect(preparing, &QTimer::timeout, this, &MapPage::prepareOutlines);

    connect(ui->fitPointsBtn, &QPushButton::clicked, this, &MapPage::fitPoints);
    connect(ui->fitChinaBtn, &QPushButton::clicked, this, &MapPage::fitChina);
    connect(ui->saveMapBtn, &QPushButton::clicked, this, &MapPage::saveImage);
    connect(ui->mapView, &map::MapView::hovered, this, &MapPage::hover);
    connect(ui->mapView, &map::MapView::left, this, &MapPage::showHint);
    // Both kinds of click share choose(); the flag says whether the receiver is also asked to open
    // the point's page.
    connect(ui->mapView, &map::MapView::clicked, this, [this](QPointF p) { choose(p, false); });
    connect(ui->mapView, &map::MapView::doubleClicked, this, [this](QPointF p) { choose(p, true); });
    updateLegend();
    showHint();
}

MapPage::~MapPage() = default;

// Also the text shown once the cursor leaves the map. A failure to read the outlines takes the
// place of the hint until a later load succeeds.
void MapPage::showHint()
{
    ui->mapInfoLabel->setText(!outlinesFailure.isEmpty()
                                  ? outlinesFailure
                                  : Texts::tr("滚轮缩放，拖动平移；指向地图可查看县区与点的坐标，单击点在其页面中选中，双击转到该页面。"));
}

map::MapView *MapPage::view() const
{
    return ui->mapView;
}

bool MapPage::outlinesPrepared() const
{
    return outlines->prepared();
}

void MapPage::prepareOutlines()
{
    // A step short enough not to be felt between a wheel turn and its frame.
    constexpr int stepMs = 10;
    if (outlines->prepare(stepMs))
        preparing->stop();
}

// Counts the points the layer kept, which can be fewer than the lines handed to setBatchResult,
// since setPoints drops coordinates outside the valid ranges.
std::size_t MapPage::batchPointCount() const
{
    return batch->size();
}

std::size_t MapPage::surveyPointCount() const
{
    return survey->size();
}

bool MapPage::loadOutlines(const QString &path)
{
    // Set before the outcome is known, so that showEvent does not try a failing file again at
    // every show.
    outlinesTried = true;
    // The region items draw from the outlines that load() is about to replace, so path building
    // stops and those items go first.
    preparing->stop();
    // items() returns a list of its own, so removing from the scene inside the loop is fine.
    // removeItem() hands ownership back, hence the delete.
    for (QGraphicsItem *item : scene->items()) {
        if (item != batchItem && item != surveyItem && item != marker && item != surveyNames && item != ring && item != parcels) {
            scene->removeItem(item);
            delete item;
        }
    }
    if (!outlines->load(path.toStdString())) {
        outlinesFailure = Texts::tr("无法读取行政区划边界“%1”：%2，地图只显示点。")
                              .arg(QDir::toNativeSeparators(path), outlines->error());
        showHint();
        return false;
    }
    outlinesFailure.clear();
    showHint();
    using map::Level;
    using Style = map::RegionItem::Style;
    scene->addItem(new map::RegionItem(outlines.get(), Level::Province, Style::Fill));
    // Listed from counties up to provinces: among items of equal z value the later one paints on
    // top, which leaves the province lines over the finer ones.
    for (const Level level : {Level::County, Level::City, Level::Province})
        scene->addItem(new map::RegionItem(outlines.get(), level, Style::Stroke));
    scene->addItem(new map::LabelItem(outlines.get()));
    // load() left every path unbuilt, so building starts over with each file.
    preparing->start();
    return true;
}

// The model is kept as a plain pointer and read on later hovers, refreshes and saves, so it must
// stay alive as long as the page uses it. The first refresh happens at once, visible or not.
void MapPage::followSurvey(const SurveyModel *model, const QItemSelectionModel *selection)
{
    surveyModel = model;
    // When the selection has no current row, the index is invalid and its row -1, which hides the
    // ring.
    if (selection)
        connect(selection, &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex &current) { ringRow(current.row()); });
    connect(model, &SurveyModel::pointsChanged, this, [this] {
        // A hidden page only notes the change; showEvent does the work once, however many changes
        // came in between.
        if (isVisible())
            refreshSurvey();
        else
            surveyStale = true;
    });
    refreshSurvey();
}

// Rebuilds the survey layer from the model's results. The row number travels as the point's id,
// because rows without a place are skipped and the grid reorders the rest.
void MapPage::refreshSurvey()
{
    surveyStale = false;
    std::vector<map::MapPoint> points;
    if (surveyModel) {
        const std::vector<RowResult> &results = surveyModel->results();
        points.reserve(results.size());
        for (std::size_t row = 0; row < results.size(); ++row) {
            const RowResult &r = results[row];
            if (map::hasPlace(r))
                points.push_back({r.lon, r.lat, std::int64_t(row), map::kindOf(r)});
        }
    }
    survey->setPoints(std::move(points));
    surveyItem->layerChanged();
    // The points' names, by row, from the table's name column.
    std::vector<QString> names;
    if (surveyModel) {
        const SurveyTable &table = surveyModel->table();
        const int column = table.columnOf(ColumnRole::Name);
        if (column >= 0)
            names.assign(table.columns[column].begin(), table.columns[column].end());
    }
    // Set even when empty, so that names from an earlier table disappear when the new one has no
    // name column.
    surveyNames->setNames(std::move(names));
    // The ringed row may have moved or lost its place. In the latter case ringRow leaves ringed at
    // -1, and the ring stays away until another row becomes current.
    ringRow(ringed);
    updateLegend();
}

// Hides the ring first and shows it again only for a row that exists and has a place, so ringed is
// -1 whenever no ring is visible.
void MapPage::ringRow(int row)
{
    ringed = -1;
    ring->setVisible(false);
    if (!surveyModel || row < 0 || std::size_t(row) >= surveyModel->results().size())
        return;
    const RowResult &r = surveyModel->results()[std::size_t(row)];
    if (!map::hasPlace(r))
        return;
    ringed = row;
    ring->setPos(map::sceneOf(r.lon, r.lat));
    ring->setVisible(true);
}

// The marker's visibility doubles as the record of whether there is a single result; the legend,
// fitPoints and pointAt all ask it. NaN, sent after a conversion that gave no point, hides it.
void MapPage::setSingleResult(double lon, double lat)
{
    const bool shown = std::isfinite(lon) && std::isfinite(lat);
    marker->setVisible(shown);
    if (shown)
        marker->setPos(map::sceneOf(lon, lat));
    // The coordinates are kept as given for pointText, as the scene position has its latitude
    // clamped and would need projecting back.
    marker->setData(0, lon);
    marker->setData(1, lat);
    updateLegend();
}

// Replaces the points of the previous run. layerChanged() has to follow setPoints(), as the item
// merely refers to the layer.
void MapPage::setBatchResult(const std::vector<LocatedLine> &lines)
{
    std::vector<map::MapPoint> points;
    points.reserve(lines.size());
    for (const LocatedLine &l : lines)
        points.push_back({l.lon, l.lat, l.lineNumber, map::PointKind::Batch});
    batch->setPoints(std::move(points));
    batchItem->layerChanged();
    updateLegend();
}

// Takes corners with the longitude in x and the latitude in y. The parameter hides the member of
// the same name, so outlines means the parcels throughout this function.
void MapPage::setParcels(const std::vector<std::vector<QPointF>> &outlines)
{
    QPainterPath path;
    // With the default odd-even fill, ground covered by two overlapping parcels would come out
    // empty. Winding fill keeps it coloured when both run the same way round.
    path.setFillRule(Qt::WindingFill);
    parcelsShown = 0;
    for (const std::vector<QPointF> &outline : outlines) {
        // Fewer than three corners enclose no area; such an outline is neither drawn nor counted
        // in the legend.
        if (outline.size() < 3)
            continue;
        path.moveTo(map::sceneOf(outline.front().x(), outline.front().y()));
        for (std::size_t i = 1; i < outline.size(); ++i)
            path.lineTo(map::sceneOf(outline[i].x(), outline[i].y()));
        path.closeSubpath();
        ++parcelsShown;
    }
    parcels->setPath(path);
    updateLegend();
}

std::size_t MapPage::parcelCount() const
{
    return parcelsShown;
}

// Builds the entries anew from the current state, so it has to run after each change to the
// marker, the parcels or a layer. A source without points gets no entry.
void MapPage::updateLegend()
{
    using Entry = map::MapView::LegendEntry;
    std::vector<Entry> entries;
    if (marker->isVisible())
        entries.push_back({QColor(214, 39, 40), Texts::tr("单点转换"), true});
    if (parcelsShown > 0)
        entries.push_back({parcelColour, Texts::tr("宗地（%1 块）").arg(parcelsShown)});
    if (!batch->empty())
        entries.push_back({map::colourOf(map::PointKind::Batch), Texts::tr("批量转换（%1 点）").arg(batch->size())});
    const struct {
        map::PointKind kind;
        const char *text;
    } kinds[] = {
        {map::PointKind::Plain, QT_TRANSLATE_NOOP("MainWindow", "正反算（%1 点）")},
        {map::PointKind::OutsideZone, QT_TRANSLATE_NOOP("MainWindow", "超出本带范围（%1 点）")},
        {map::PointKind::Abroad, QT_TRANSLATE_NOOP("MainWindow", "境外（%1 点）")},
        {map::PointKind::Swapped, QT_TRANSLATE_NOOP("MainWindow", "横纵坐标可能颠倒（%1 点）")},
    };
    for (const auto &k : kinds) {
        // The table holds untranslated texts marked for extraction; tr() looks them up here, at
        // run time.
        if (survey->count(k.kind) > 0)
            entries.push_back({map::colourOf(k.kind), Texts::tr(k.text).arg(survey->count(k.kind))});
    }
    // Converted rows that have no place on the map are counted too, so that none goes
    // missing unsaid; footnotes are no rows of points.
    if (surveyModel && !surveyModel->results().empty()) {
        // With 100 results, 2 of them footnotes, and 95 points in the layer, 98 - 95 = 3 rows are
        // reported without a place. The comparison below also keeps the unsigned subtraction from
        // wrapping.
        const std::size_t rows = surveyModel->results().size() - std::size_t(surveyModel->table().footnotes);
        if (rows > survey->size())
            entries.push_back({QColor(150, 150, 150), Texts::tr("无位置（%1 行）").arg(rows - survey->size())});
    }
    ui->mapView->setLegend(std::move(entries));
}

void MapPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Reading waits for the first show, so a session that never opens the map does not pay for it.
    if (!outlinesTried)
        loadOutlines(QString::fromStdString(outlines::dataFile("outlines.txt")));
    if (surveyStale)
        refreshSurvey();
    // Fits once only, so that coming back to the page keeps the part of the map last looked at.
    if (!fitted) {
        fitted = true;
        // Once the layout has given the view its size.
        QMetaObject::invokeMethod(this, &MapPage::fitChina, Qt::QueuedConnection);
    }
}

void MapPage::fitChina()
{
    ui->mapView->showRect(outlines->loaded() ? outlines->bounds() : chinaRect);
}

// Fits the batch points, survey points, marker and parcels together, or the whole country when
// there are none.
void MapPage::fitPoints()
{
    // Corners by hand: QRectF takes a rectangle of one point for none at all.
    std::vector<QPointF> corners;
    for (const map::PointLayer *layer : {batch.get(), survey.get()}) {
        if (!layer->empty())
            corners.insert(corners.end(), {layer->bounds().topLeft(), layer->bounds().bottomRight()});
    }
    if (marker->isVisible())
        corners.push_back(marker->pos());
    if (parcelsShown > 0) {
        // The path's own rectangle, because the item's boundingRect() is widened by the pen, whose
        // width of 2 would count as scene units there.
        const QRectF b = parcels->path().boundingRect();
        corners.insert(corners.end(), {b.topLeft(), b.bottomRight()});
    }
    if (corners.empty()) {
        fitChina();
        return;
    }
    double left = corners.front().x(), right = left, top = corners.front().y(), bottom = top;
    for (const QPointF &c : corners) {
        left = std::min(left, c.x());
        right = std::max(right, c.x());
        top = std::min(top, c.y());
        bottom = std::max(bottom, c.y());
    }
    QRectF r(QPointF(left, top), QPointF(right, bottom));
    // Taken before the resizing, since setWidth and setHeight hold the left and top edges still
    // and would push a single point out of the middle.
    const QPointF centre = r.center();
    r.setWidth(std::max(r.width(), minFitSpan));
    r.setHeight(std::max(r.height(), minFitSpan));
    r.moveCenter(centre);
    // A lone point gets a rectangle of 0.02 units, and the margin of 0.08 on both sides makes it
    // 0.0232.
    ui->mapView->showRect(r.adjusted(-r.width() * fitMargin, -r.height() * fitMargin, r.width() * fitMargin,
                                     r.height() * fitMargin));
}

// Tries the marker, then the survey, then the batch points, and the first with a hit wins, even if
// a point of a later source lies nearer.
MapPage::Hit MapPage::pointAt(QPointF scene) const
{
    Hit hit;
    const double scale = ui->mapView->scale();
    if (marker->isVisible()) {
        // The pin's head or its tip.
        const QPointF d = (scene - marker->pos()) * scale;
        // The marker is sized in pixels, so the distance is scaled to pixels before it is compared
        // with the marker's rectangle.
        if (marker->boundingRect().contains(d)) {
            hit.source = Hit::Marker;
            return hit;
        }
    }
    // Turns the pixel radius into scene units, so that the reach looks the same at every zoom: at
    // 40 pixels a degree, 6 pixels are 0.15.
    const double radius = hitPixels / scale;
    for (const auto &[layer, source] : {std::pair(survey.get(), Hit::Survey), std::pair(batch.get(), Hit::Batch)}) {
        const std::ptrdiff_t i = layer->nearest(scene, radius);
        if (i >= 0) {
            hit.source = source;
            hit.index = std::size_t(i);
            return hit;
        }
    }
    return hit;
}

// Returns an empty text for no hit, which hover takes as the sign to show the bare cursor
// position.
QString MapPage::pointText(const Hit &hit) const
{
    switch (hit.source) {
    case Hit::None:
        break;
    case Hit::Marker:
        return Texts::tr("单点转换：经度 %1，纬度 %2")
            .arg(angleText(marker->data(0).toDouble()), angleText(marker->data(1).toDouble()));
    case Hit::Batch: {
        // As the line reads on the batch page.
        const QStringList lonLat = formatResultLine(GeoPoint{batch->lon[hit.index], batch->lat[hit.index]}).split(' ');
        return Texts::tr("第 %1 行：经度 %2，纬度 %3").arg(batch->id[hit.index]).arg(lonLat.value(0), lonLat.value(1));
    }
    case Hit::Survey: {
        // Rows count from 0 inside and from 1 in the text: row 4 named A1 reads "点 A1（第 5 行）".
        const int row = int(survey->id[hit.index]);
        QString name;
        const SurveyTable &table = surveyModel->table();
        const int nameColumn = table.columnOf(ColumnRole::Name);
        if (nameColumn >= 0 && row < table.rowCount())
            name = table.columns[nameColumn][row].trimmed();
        QString text = name.isEmpty() ? Texts::tr("第 %1 行").arg(row + 1)
                                      : Texts::tr("点 %1（第 %2 行）").arg(name).arg(row + 1);
        text += Texts::tr("：经度 %1，纬度 %2").arg(angleText(survey->lon[hit.index]), angleText(survey->lat[hit.index]));
        // The index relies on the layer having been rebuilt since the results last changed, which
        // the pointsChanged handler and showEvent see to.
        const RowResult &r = surveyModel->results()[std::size_t(row)];
        const QString note = noteText(r.error, r.notes);
        if (!note.isEmpty())
            text += QStringLiteral("；") + note;
        return text;
    }
    }
    return QString();
}

// The county is that of the cursor itself, while the coordinates are those of the point under it,
// if there is one. Without outlines the county part is left out, as an empty answer would wrongly
// read as lying in no county.
void MapPage::hover(QPointF scene)
{
    double lon = 0, lat = 0;
    map::lonLatOf(scene, &lon, &lat);
    QStringList parts;
    if (outlines->loaded()) {
        const QString county = outlines->countyAt(lon, lat);
        parts << (county.isEmpty() ? Texts::tr("不在县级行政区内") : county);
    }
    const QString point = pointText(pointAt(scene));
    if (!point.isEmpty())
        parts << point;
    else
        parts << Texts::tr("经度 %1，纬度 %2").arg(angleText(lon), angleText(lat));
    ui->mapInfoLabel->setText(parts.join(QStringLiteral(" · ")));
    if (!point.isEmpty())
        QToolTip::showText(ui->mapView->viewport()->mapToGlobal(ui->mapView->mapFromScene(scene)), point,
                           ui->mapView->viewport());
    else
        QToolTip::hideText();
}

// Sends the id and not the layer index: the survey row from 0, or the batch line number as it was
// given. A click on the marker or on empty map sends nothing.
void MapPage::choose(QPointF scene, bool open)
{
    const Hit hit = pointAt(scene);
    if (hit.source == Hit::Survey)
        emit surveyRowChosen(int(survey->id[hit.index]), open);
    else if (hit.source == Hit::Batch)
        emit batchLineChosen(batch->id[hit.index], open);
}

void MapPage::saveImage()
{
    // A dialog object, as the static getSaveFileName() has no way to set the suffix added to a
    // name typed without one.
    QFileDialog dialog(this, Texts::tr("保存图片"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({Texts::tr("PNG 图片 (*.png)")});
    dialog.setDefaultSuffix(QStringLiteral("png"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    QString error;
    if (!saveImageTo(path, &error))
        QMessageBox::warning(this, Texts::tr("警告"),
                             Texts::tr("无法保存图片“%1”：%2").arg(QDir::toNativeSeparators(path), error));
}

// error must point to a string, as each failing path writes to it without a test; on success it is
// left alone.
bool MapPage::saveImageTo(const QString &path, QString *error)
{
    // The view as drawn, its legend and scale bar included, under a title line: the
    // survey table's datum and the date, so that a printed map says what it shows.
    const QImage view = ui->mapView->viewport()->grab().toImage();
    QStringList title{Texts::tr("公里网坐标转换")};
    if (surveyModel && !surveyModel->results().empty())
        title << Texts::tr("正反算：%1").arg(QString::fromUtf8(datumName(resultDatum(surveyModel->options()))));
    title << QDate::currentDate().toString(Qt::ISODate);
    const QFontMetrics metrics(font());
    const int titleHeight = metrics.height() + 12;
    QImage image(view.width(), view.height() + titleHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The block ends the painter before the image is encoded.
        QPainter painter(&image);
        painter.setFont(font());
        painter.setPen(Qt::black);
        painter.drawText(QRect(8, 0, image.width() - 16, titleHeight), Qt::AlignVCenter | Qt::AlignLeft,
                         title.join(QStringLiteral(" · ")));
        painter.drawImage(0, titleHeight, view);
    }
    // Encoding goes to memory first, so that a picture that cannot be made fails before the target
    // file is opened.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A view of zero width gives a null image, which counts as a failure here.
    if (image.isNull() || !image.save(&buffer, "PNG")) {
        *error = Texts::tr("无法生成图片");
        return false;
    }
    SafeFileWriter file;
    // The chain stops at the first step that fails, and its message is copied before cancel() is
    // called.
    if (!file.open(path) || !file.write(png) || !file.commit()) {
        *error = file.error();
        file.cancel();
        return false;
    }
    return true;
}
