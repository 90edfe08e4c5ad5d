/*
 * Draws the map: items for outlines, region names, dots, point names, ring and pin, and a view
 * that zooms, pans and lays a legend and a scale bar over them. The data items keep plain pointers
 * and read the outlines or the layer anew at each paint, so the data must stay alive, and a change
 * of points must be announced through layerChanged and setNames. What is drawn and how finely
 * follows from the painter's scale in pixels per scene unit. Text and dots are drawn with the
 * transform reset, which keeps their size at any zoom. Mouse events leave the view as signals
 * carrying scene positions.
 */
#include "mapview.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionGraphicsItem>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace map {

namespace {

class Texts
{
    Q_DECLARE_TR_FUNCTIONS(MainWindow)
};

// The whole world, so that points abroad can be reached by panning.
const QRectF worldRect(QPointF(-180.0, sceneOf(0, maxLatitude).y()), QPointF(180.0, sceneOf(0, -maxLatitude).y()));

// A dot seven pixels across: 1 its rim, 2 its fill, centred on the point's pixel.
constexpr int dotSize = 7;
// One column more than the dot is wide holds each string's closing zero, which strchr and strrchr
// need in PointsItem::paint.
constexpr char dotPattern[dotSize][dotSize + 1] = {
    "..111..", ".12221.", "1222221", "1222221", "1222221", ".12221.", "..111..",
};

// The part of an item that needs painting. Qt narrows exposedRect to it only for items with
// ItemUsesExtendedStyleOption, which is why the items calling this set that flag; a null rectangle
// stands for the whole item. These items stay at the origin, so their coordinates are scene
// coordinates.
QRectF sceneRectOf(const QStyleOptionGraphicsItem *option, const QRectF &bounds)
{
    return option->exposedRect.isNull() ? bounds : option->exposedRect & bounds;
}

// Draws the text in near white one pixel off in four directions and then in its colour on top, so
// that it reads over lines and dots. The shifts are pixels only if the caller has reset the
// transform.
void drawHaloText(QPainter *painter, const QRect &box, const QString &text, const QColor &colour)
{
    painter->setPen(QColor(255, 255, 255, 220));
    for (const QPoint d : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)})
        painter->drawText(box.translated(d), Qt::AlignCenter, text);
    painter->setPen(colour);
    painter->drawText(box, Qt::AlignCenter, text);
}

QPainterPath pinPath()
{
    // A drop, tip at the origin, 26 pixels tall.
    QPainterPath pin;
    pin.moveTo(0, 0);
    pin.cubicTo(-3, -8, -9, -12, -9, -18);
    // The head is half a circle of radius 9 round (0, -18), from the left end at 180 degrees
    // clockwise over the top to the right end, where the second curve takes over.
    pin.arcTo(QRectF(-9, -27, 18, 18), 180, -180);
    pin.cubicTo(9, -12, 3, -8, 0, 0);
    pin.closeSubpath();
    return pin;
}

const QColor markerColour(214, 39, 40);

}  // namespace

// Dots and legend both take their colours from here, so they agree. The last return is reached
// only by a value outside the enumeration.
QColor colourOf(PointKind kind)
{
    switch (kind) {
    case PointKind::Batch:
        return QColor(31, 119, 180);
    case PointKind::Plain:
        return QColor(44, 160, 44);
    case PointKind::OutsideZone:
        return QColor(255, 127, 14);
    case PointKind::Abroad:
        return QColor(148, 103, 189);
    case PointKind::Swapped:
        return QColor(227, 0, 120);
    }
    return Qt::black;
}

RegionItem::RegionItem(const MapOutlines *outlines, Level level, Style style)
    : outlines(outlines), level(level), style(style)
{
    setFlag(ItemUsesExtendedStyleOption);
    // The fill lies at the bottom and the lines at 1 to 3, the lowest level value on top, all
    // below the labels at 4 and the points from 5 up.
    setZValue(style == Style::Fill ? 0 : 3 - int(level));
}

QRectF RegionItem::boundingRect() const
{
    return outlines->bounds();
}

void RegionItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    // The view only scales and shifts, so m11 alone gives the pixels per scene unit.
    const double scale = painter->worldTransform().m11();
    if ((level == Level::City && scale < cityScale) || (level == Level::County && scale < countyScale))
        return;
    const QRectF exposed = sceneRectOf(option, boundingRect());
    if (style == Style::Fill) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(250, 247, 238));
    } else {
        static const QColor colours[] = {QColor(70, 70, 70), QColor(140, 140, 140), QColor(190, 190, 190)};
        // One pixel wide: wider pens leave the raster engine's fast line drawing for
        // its general stroker, several times slower on a hundred thousand vertices.
        QPen pen(colours[int(level)], 1.0);
        // Keeps the width in pixels. Otherwise the pen would be scaled with the map and be one
        // scene unit, a degree of longitude, wide.
        pen.setCosmetic(true);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
    }
    const Detail detail = detailAt(scale);
    for (const RegionPath &region : outlines->regions(level)) {
        // Regions out of sight are skipped by their bounds before their path is asked for.
        if (region.bounds.intersects(exposed))
            painter->drawPath(outlines->path(level, region, detail));
    }
}

LabelItem::LabelItem(const MapOutlines *outlines) : outlines(outlines)
{
    setFlag(ItemUsesExtendedStyleOption);
    setZValue(4);
}

QRectF LabelItem::boundingRect() const
{
    return outlines->bounds();
}

// Shows the names of one level at a time, chosen by the scale, in pixel coordinates. The transform
// is copied before it is reset, because it is still needed to find where each name goes.
void LabelItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    const QTransform t = painter->worldTransform();
    const double scale = t.m11();
    const Level level = scale < cityLabelScale ? Level::Province : scale < countyLabelScale ? Level::City : Level::County;
    const QRectF exposed = sceneRectOf(option, boundingRect());
    painter->save();
    painter->resetTransform();
    QFont font = painter->font();
    if (level == Level::Province)
        font.setBold(true);
    painter->setFont(font);
    const QFontMetrics metrics(font);
    const QColor colour = level == Level::County ? QColor(110, 110, 110) : QColor(60, 60, 60);
    std::vector<QRect> placed;
    for (const RegionPath &region : outlines->regions(level)) {
        if (!exposed.contains(region.labelAt))
            continue;
        const QPoint at = t.map(region.labelAt).toPoint();
        // The extra pixels give the halo room and keep neighbouring names from touching, since
        // boxes that overlap are refused.
        QRect box = metrics.boundingRect(region.label).adjusted(-2, -1, 2, 1);
        box.moveCenter(at);
        // The first name in a crowd is shown, the rest wait for more room.
        if (std::any_of(placed.begin(), placed.end(), [&](const QRect &r) { return r.intersects(box); }))
            continue;
        placed.push_back(box);
        drawHaloText(painter, box, region.label, colour);
    }
    painter->restore();
}

PointsItem::PointsItem(const PointLayer *layer) : layer(layer)
{
    setFlag(ItemUsesExtendedStyleOption);
    setZValue(5);
}

// Must be called after the layer's points are replaced. The bounds are a copy, so that the item's
// rectangle follows the layer only once the scene has been warned by prepareGeometryChange.
void PointsItem::layerChanged()
{
    prepareGeometryChange();
    bounds = layer->bounds();
    update();
}

QRectF PointsItem::boundingRect() const
{
    // Wide enough for the dots round the outer points at any zoom the view allows.
    const double margin = dotSize / MapView::minScale;
    // A layer of one point has null bounds too, so only null bounds together with an empty layer
    // mean that there is nothing to draw.
    return bounds.isNull() && layer->empty() ? QRectF() : bounds.adjusted(-margin, -margin, margin, margin);
}

// Sets the dots straight into an image and draws that once, which bounds the work by the pixels
// and not by the points. First each point is reduced to its pixel, with repeats of a kind dropped,
// then each kind's dots are stamped, and last the image without its border is copied to the
// painter.
void PointsItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    dots = 0;
    const QTransform t = painter->worldTransform();
    const QRect device(0, 0, painter->device()->width(), painter->device()->height());
    const QRect area = t.mapRect(sceneRectOf(option, boundingRect())).toAlignedRect() & device;
    if (area.isEmpty() || layer->empty())
        return;
    const int w = area.width(), h = area.height();
    // Dots whose centres fall just outside the area still reach into it: centres are
    // taken within pad of it, and the image has room for their dots whole.
    constexpr int pad = dotSize / 2;
    const int cw = w + 2 * pad, ch = h + 2 * pad;
    // The padding in scene units, with a pixel to spare for rounding, so that visit also offers
    // the points just outside.
    const double reach = (pad + 1) / t.m11();
    const QRectF scene = t.inverted().mapRect(QRectF(area)).adjusted(-reach, -reach, reach, reach);

    // One dot per pixel and kind; a pixel keeps the first point of each kind.
    std::vector<std::uint8_t> taken(std::size_t(cw) * ch, 0);
    std::vector<std::uint32_t> pixels[pointKindCount];
    // The pixel a point is in is the one QGraphicsView::mapFromScene rounds it to.
    const double m11 = t.m11(), m22 = t.m22();
    // The 0.5 makes the cut to int below round to the nearest pixel. With the area starting at 0,
    // a point at 10.6 gives 10.6 + 3 + 0.5 = 14.1 and so column 14, which is pixel 11 after the
    // padding of 3.
    const double dx = t.dx() - area.left() + pad + 0.5, dy = t.dy() - area.top() + pad + 0.5;
    layer->visit(scene, [&](std::size_t i) {
        const double px = m11 * layer->x[i] + dx, py = m22 * layer->y[i] + dy;
        // Tested before the conversion to int, which would turn -0.4 into column 0. Written as a
        // negation, it also turns away coordinates that are not numbers.
        if (!(px >= 0 && py >= 0 && px < cw && py < ch))
            return;
        const std::uint32_t at = std::uint32_t(int(py)) * std::uint32_t(cw) + std::uint32_t(int(px));
        // One bit for each kind in a byte, so there is room for eight kinds at most.
        const std::uint8_t bit = std::uint8_t(1u << int(layer->kind[i]));
        if (taken[at] & bit)
            return;
        taken[at] |= bit;
        pixels[int(layer->kind[i])].push_back(at);
    });

    // A second border lets a dot centred on the outermost column be written whole. For an area 100
    // wide, centres span 106 columns and the image 112, and the area's left edge is at column 6.
    const int iw = cw + 2 * pad, ih = ch + 2 * pad;
    QImage image(iw, ih, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    auto *bits = reinterpret_cast<QRgb *>(image.bits());
    // In pixels, not bytes: a pixel of this format takes four. The colours are opaque, so their
    // plain values are valid in a premultiplied image.
    const std::ptrdiff_t stride = image.bytesPerLine() / 4;
    // Later kinds are stamped over earlier ones where their dots meet.
    for (int k = 0; k < pointKindCount; ++k) {
        const QColor fillColour = colourOf(PointKind(k));
        const QRgb fill = fillColour.rgba(), rim = fillColour.darker(160).rgba();
        // Each row of the dot as its span of rim, fill and rim.
        struct Span {
            int from, to;  // offsets from the centre, inclusive
        };
        Span rows[dotSize];
        for (int r = 0; r < dotSize; ++r) {
            const char *row = dotPattern[r];
            const int first = int(std::strchr(row, '1') - row), last = int(std::strrchr(row, '1') - row);
            // For \".12221.\" the outer ones are at 1 and 5, which gives -2 to 2 about the centre.
            rows[r] = {first - pad, last - pad};
        }
        for (const std::uint32_t at : pixels[k]) {
            const int cx = int(at % std::uint32_t(cw)) + pad, cy = int(at / std::uint32_t(cw)) + pad;
            // No clipping is needed below: every centre is at least pad away from the image's
            // edges.
            QRgb *centre = bits + std::ptrdiff_t(cy) * stride + cx;
            for (int r = 0; r < dotSize; ++r) {
                QRgb *row = centre + (r - pad) * stride;
                const Span span = rows[r];
                row[span.from] = rim;
                row[span.to] = rim;
                // The top and bottom rows are rim throughout.
                std::fill(row + span.from + 1, row + span.to, r == 0 || r == dotSize - 1 ? rim : fill);
            }
        }
        dots += pixels[k].size();
    }
    painter->save();
    painter->resetTransform();
    painter->drawImage(area.topLeft(), image, QRect(2 * pad, 2 * pad, w, h));
    painter->restore();
}

PointLabelsItem::PointLabelsItem(const PointLayer *layer) : layer(layer)
{
    setFlag(ItemUsesExtendedStyleOption);
    setZValue(5.5);
}

QRectF PointLabelsItem::boundingRect() const
{
    // Names run to the right of their points, up to a screen's width at the smallest
    // scale they are drawn at.
    const QRectF bounds = layer->bounds();
    return bounds.isNull() ? QRectF() : bounds.adjusted(-1, -1, 2000.0 / fromScale, 1);
}

void PointLabelsItem::setNames(std::vector<QString> given)
{
    prepareGeometryChange();  // the layer's points have moved too
    names = std::move(given);
    update();
}

void PointLabelsItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    drawn = 0;
    const QTransform t = painter->worldTransform();
    if (t.m11() < fromScale || names.empty())
        return;
    const QRectF exposed = sceneRectOf(option, boundingRect());
    std::vector<std::size_t> shown;
    bool crowded = false;
    // Once the points in sight exceed mostPoints no names are drawn at all, and the rest of the
    // visit passes without further tests. The exact check of each point keeps any that visit
    // offers from beyond the area out of the count.
    layer->visit(exposed, [&](std::size_t i) {
        if (crowded || !exposed.contains(QPointF(layer->x[i], layer->y[i])))
            return;
        shown.push_back(i);
        crowded = shown.size() > mostPoints;
    });
    if (crowded)
        return;
    painter->save();
    painter->resetTransform();
    const QFontMetrics metrics(painter->font());
    std::vector<QRect> placed;
    for (const std::size_t i : shown) {
        const std::int64_t id = layer->id[i];
        // Names are looked up by the point's id, its row, and not by its index in the layer. Ids
        // without a name are passed over.
        if (id < 0 || std::size_t(id) >= names.size() || names[std::size_t(id)].isEmpty())
            continue;
        const QString &name = names[std::size_t(id)];
        const QPoint at = t.map(QPointF(layer->x[i], layer->y[i])).toPoint();
        QRect box = metrics.boundingRect(name).adjusted(-2, -1, 2, 1);
        // Starts the name 5 pixels right of the point, clear of the dot, which reaches 3, and
        // centres it in height. Where names collide, the one that visit gave first stays.
        box.moveTopLeft(at + QPoint(5, -box.height() / 2));
        if (std::any_of(placed.begin(), placed.end(), [&](const QRect &r) { return r.intersects(box); }))
            continue;
        placed.push_back(box);
        drawHaloText(painter, box, name, QColor(30, 30, 30));
    }
    drawn = placed.size();
    painter->restore();
}

// With ItemIgnoresTransformations the item's coordinates are pixels about its position. The ring
// lies above the pin at 6.
RingItem::RingItem()
{
    setFlag(ItemIgnoresTransformations);
    setZValue(6.5);
}

// The radius of 8 and half the white pen's 4 make 10; one more is for the smoothed edge.
QRectF RingItem::boundingRect() const
{
    return QRectF(-11, -11, 22, 22);
}

void RingItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    // The wider white circle leaves a pixel showing on either side of the black one, so the ring
    // stands out on dark and light ground.
    painter->setPen(QPen(Qt::white, 4));
    painter->drawEllipse(QPointF(0, 0), 8, 8);
    painter->setPen(QPen(QColor(0, 0, 0), 2));
    painter->drawEllipse(QPointF(0, 0), 8, 8);
}

MarkerItem::MarkerItem()
{
    setFlag(ItemIgnoresTransformations);
    setZValue(6);
}

// The path with two pixels more on each side for its pen. MapPage::pointAt takes this rectangle as
// the area that counts as the pin.
QRectF MarkerItem::boundingRect() const
{
    return QRectF(-11, -29, 22, 31);
}

void MarkerItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(markerColour.darker(150), 1.2));
    painter->setBrush(markerColour);
    painter->drawPath(pinPath());
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::white);
    painter->drawEllipse(QPointF(0, -18), 3.5, 3.5);
}

MapView::MapView(QWidget *parent) : QGraphicsView(parent)
{
    setDragMode(ScrollHandDrag);
    // Qt must not move the view by itself on a change of scale: zoomAbout and showRect place it
    // through the scroll bars, whose values work although the bars are hidden.
    setTransformationAnchor(NoAnchor);
    setResizeAnchor(AnchorViewCenter);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every layer paints the whole view anyway; one update a frame is cheapest.
    setViewportUpdateMode(FullViewportUpdate);
    setBackgroundBrush(QColor(214, 230, 242));
    setSceneRect(worldRect);
    // Without tracking, moves would arrive only while a button is held, and hovering would name
    // nothing.
    viewport()->setMouseTracking(true);
}

void MapView::setLegend(std::vector<LegendEntry> entries)
{
    legend = std::move(entries);
    viewport()->update();
}

// Scales about the point under anchor, a position in the viewport.
void MapView::zoomAbout(double factor, QPoint anchor)
{
    // Limits the resulting scale and works back to the factor that reaches it. If the limit were
    // 100, a step of 1.25 from 90 would become 100 / 90, about 1.11; at the limit it is 1.
    factor = std::clamp(scale() * factor, minScale, maxScale) / scale();
    const QPointF before = mapToScene(anchor);
    // Qualified, because the scale() of this class, which reads the current scale, hides the
    // base's.
    QGraphicsView::scale(factor, factor);
    // Back under the anchor: the scroll bars move the view in whole pixels.
    const QPointF moved = mapFromScene(before) - QPointF(anchor);
    // If the point has gone from 200 to 230, adding 30 to the scroll value brings it back by 30.
    // At the end of the scroll range it stays off the anchor.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + qRound(moved.x()));
    verticalScrollBar()->setValue(verticalScrollBar()->value() + qRound(moved.y()));
}

// The box ends 8 pixels from the right edge. Its width is the longest text and 36 for symbol and
// margins; drawLegend takes the same 36 off again, so the two must change together.
QRect MapView::legendBox() const
{
    if (legend.empty())
        return QRect();
    const QFontMetrics metrics(font());
    int textWidth = 0;
    for (const LegendEntry &e : legend)
        textWidth = std::max(textWidth, metrics.horizontalAdvance(e.text));
    return QRect(viewport()->width() - textWidth - 44, 8, textWidth + 36, int(legend.size()) * legendRowHeight() + 8);
}

int MapView::legendRowHeight() const
{
    // At least 16, since the small pin of a marker entry is about 15 tall.
    return std::max(QFontMetrics(font()).height(), 16) + 4;
}

// Fits rect into the area free of legend and scale bar, so the legend should be up to date before
// the call. A view with less than 50 clear pixels either way is left as it is.
void MapView::showRect(const QRectF &rect)
{
    const QRectF r = rect.normalized();
    // The part of the view that the legend and the scale bar leave clear.
    const QRect clear = viewport()->rect().adjusted(0, 0, -(legendBox().width() + 16), -scaleBarHeight);
    if (clear.width() < 50 || clear.height() < 50)
        return;
    // The smaller ratio lets both sides fit: 10 by 8 units in 800 by 400 pixels give 80 and 50, so
    // 50. The tiny lower bound avoids dividing by zero.
    const double fit =
        std::min(clear.width() / std::max(r.width(), 1e-9), clear.height() / std::max(r.height(), 1e-9));
    const double s = std::clamp(fit, minScale, maxScale);
    setTransform(QTransform::fromScale(s, s));
    // centerOn puts the point at the view's middle; it goes to the middle of the clear part.
    centerOn(r.center());
    // In a view 1000 wide with 800 clear the middles are 499 and 399, and scrolling by 100 moves
    // the map that far left.
    const QPoint shift = viewport()->rect().center() - clear.center();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + shift.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() + shift.y());
}

void MapView::wheelEvent(QWheelEvent *event)
{
    // A usual wheel notch counts 120. Finer devices send parts of it, and the power makes them add
    // up: two halves zoom as much as one whole step of 1.25.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0)
        zoomAbout(std::pow(1.25, steps), event->position().toPoint());
    event->accept();
}

void MapView::mousePressEvent(QMouseEvent *event)
{
    pressed = event->button() == Qt::LeftButton;
    pressedAt = event->pos();
    QGraphicsView::mousePressEvent(event);
}

void MapView::mouseMoveEvent(QMouseEvent *event)
{
    // The base class goes first, so that a drag has already scrolled the view when the position is
    // converted.
    QGraphicsView::mouseMoveEvent(event);
    emit hovered(mapToScene(event->pos()));
}

// Compares only the places of press and release: an offset of 2 and 1 is a click, 2 and 2 adds up
// to 4 and is not. The button must have gone down here as well.
void MapView::mouseReleaseEvent(QMouseEvent *event)
{
    QGraphicsView::mouseReleaseEvent(event);
    // A press that did not move is a click, not the end of a drag.
    if (pressed && event->button() == Qt::LeftButton && (event->pos() - pressedAt).manhattanLength() < 4)
        emit clicked(mapToScene(event->pos()));
    pressed = false;
}

// A double click comes after an ordinary click: the first release has already sent clicked. It
// does not set pressed, so the second release sends nothing more.
void MapView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QGraphicsView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit doubleClicked(mapToScene(event->pos()));
}

void MapView::leaveEvent(QEvent *event)
{
    QGraphicsView::leaveEvent(event);
    emit left();
}

// Runs after the items, in viewport pixels, so legend and scale bar stay put while the map moves.
// Full viewport updates redraw them at every scroll.
void MapView::drawForeground(QPainter *painter, const QRectF &)
{
    painter->save();
    painter->resetTransform();
    drawScaleBar(painter);
    drawLegend(painter);
    painter->restore();
}

void MapView::drawLegend(QPainter *painter)
{
    if (legend.empty())
        return;
    painter->setFont(font());
    const int rowHeight = legendRowHeight();
    const QRect box = legendBox();
    const int textWidth = box.width() - 36;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QColor(160, 160, 160));
    painter->setBrush(QColor(255, 255, 255, 230));
    painter->drawRoundedRect(box, 4, 4);
    int y = box.top() + 4;
    for (const LegendEntry &e : legend) {
        const QPointF centre(box.left() + 14, y + rowHeight / 2.0);
        if (e.marker) {
            painter->save();
            // The pin is drawn upwards from its tip, so the tip goes 7 below the middle of the row
            // to centre it.
            painter->translate(centre + QPointF(0, 7));
            painter->scale(0.55, 0.55);
            painter->setPen(QPen(e.colour.darker(150), 1.2));
            painter->setBrush(e.colour);
            painter->drawPath(pinPath());
            painter->restore();
        } else {
            painter->setPen(e.colour.darker(160));
            painter->setBrush(e.colour);
            painter->drawEllipse(centre, 3.5, 3.5);
        }
        painter->setPen(QColor(40, 40, 40));
        painter->drawText(QRect(box.left() + 26, y, textWidth + 8, rowHeight), Qt::AlignVCenter | Qt::AlignLeft, e.text);
        y += rowHeight;
    }
}

void MapView::drawScaleBar(QPainter *painter)
{
    // True at the middle of the view: Mercator's scale changes with the latitude.
    double lon = 0, lat = 0;
    lonLatOf(mapToScene(viewport()->rect().center()), &lon, &lat);
    const double metresPerPixel = metresPerSceneUnit(lat) / scale();
    const int longest = 150;
    // The longest of 1, 2, 5 times a power of ten that fits.
    double km = 1e-3;
    // Lengths rise through the loops, so the last that fits is kept. At 1000 metres a pixel 100 km
    // takes 100 pixels and 200 km would take 200, over the 150 allowed, so the bar shows 100 km.
    // If not even a metre fits, the starting value of 0.001 km stands.
    for (double decade = 1e-3; decade <= 1e4; decade *= 10) {
        for (const double step : {1.0, 2.0, 5.0}) {
            if (step * decade * 1000 / metresPerPixel <= longest)
                km = step * decade;
        }
    }
    barKilometres = km;
    barPixels = int(std::lround(km * 1000 / metresPerPixel));
    // Six significant digits hide the small errors that repeated multiplication by ten leaves in
    // km.
    const QString text = Texts::tr("%1 公里").arg(QLocale::c().toString(km, 'g', 6));
    const int textWidth = painter->fontMetrics().horizontalAdvance(text);
    const int x = 12, y = viewport()->height() - 14;
    // Smoothing off keeps the bar's straight lines sharp.
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(255, 255, 255, 200));
    painter->drawRect(x - 6, y - 22, std::max(barPixels, textWidth) + 12, 30);
    painter->setPen(QPen(QColor(40, 40, 40), 2));
    painter->drawLine(x, y, x + barPixels, y);
    painter->drawLine(x, y - 5, x, y);
    painter->drawLine(x + barPixels, y - 5, x + barPixels, y);
    painter->drawText(QRect(x, y - 22, textWidth + 4, 16), Qt::AlignLeft | Qt::AlignVCenter, text);
}

}  // namespace map
