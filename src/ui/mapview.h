#ifndef GKCONVERT_UI_MAPVIEW_H
#define GKCONVERT_UI_MAPVIEW_H

#include "mapmodel.h"

#include <QColor>
#include <QGraphicsItem>
#include <QGraphicsView>

#include <vector>

// The map page's view and the items it draws. Each layer is one item that paints only
// what lies in the exposed part of the scene, so that the cost of a frame follows what
// is on screen, not what is loaded.

namespace map {

QColor colourOf(PointKind kind);

// A level of outlines: filled (the provinces' land), or stroked, from the scale the
// level appears at.
class RegionItem : public QGraphicsItem
{
public:
    enum class Style { Fill, Stroke };
    RegionItem(const MapOutlines *outlines, Level level, Style style);
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    const MapOutlines *outlines;
    Level level;
    Style style;
};

// The names of the level the scale calls for, none over another.
class LabelItem : public QGraphicsItem
{
public:
    explicit LabelItem(const MapOutlines *outlines);
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    const MapOutlines *outlines;
};

// The points of a layer as dots of their kind's colour, at most one per screen pixel
// and kind: of the points that fall in one pixel, one is painted.
class PointsItem : public QGraphicsItem
{
public:
    explicit PointsItem(const PointLayer *layer);
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    // Call when the layer's points change.
    void layerChanged();
    // How many dots the last paint drew, after thinning.
    std::size_t paintedDots() const { return dots; }

private:
    const PointLayer *layer;
    QRectF bounds;
    std::size_t dots = 0;
};

// The names of a layer's points beside them, once the zoom leaves room: a name that
// would cover one already drawn waits for more room, as the regions' names do. None
// while the part on screen holds more points than a screen of names could show.
class PointLabelsItem : public QGraphicsItem
{
public:
    explicit PointLabelsItem(const PointLayer *layer);
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    // The names, by the points' ids (a point's id past the end has none); call when the
    // layer's points change.
    void setNames(std::vector<QString> names);
    // How many names the last paint drew.
    std::size_t paintedNames() const { return drawn; }

    // Names are drawn from this scale on, and for at most this many points in view.
    static constexpr double fromScale = 25.0;
    static constexpr std::size_t mostPoints = 3000;

private:
    const PointLayer *layer;
    std::vector<QString> names;
    std::size_t drawn = 0;
};

// A ring round the point chosen on its page, the same size at any zoom.
class RingItem : public QGraphicsItem
{
public:
    RingItem();
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
};

// The last single conversion: a pin whose tip is the point, the same size at any zoom.
class MarkerItem : public QGraphicsItem
{
public:
    MarkerItem();
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
};

// Pixels per degree of longitude from which each level is drawn.
constexpr double cityScale = 25.0;
constexpr double countyScale = 70.0;
// Labels: provinces below cityLabelScale, cities up to countyLabelScale, then counties.
constexpr double cityLabelScale = 50.0;
constexpr double countyLabelScale = 150.0;

// The map: wheel zooms about the cursor, a drag pans, a click or a double click reports
// the scene point; a legend and a scale bar are drawn over it.
class MapView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit MapView(QWidget *parent = nullptr);

    struct LegendEntry {
        QColor colour;
        QString text;
        bool marker = false;  // drawn as the pin, not as a dot
    };
    void setLegend(std::vector<LegendEntry> entries);
    const std::vector<LegendEntry> &legendEntries() const { return legend; }

    // Pixels per degree of longitude.
    double scale() const { return transform().m11(); }
    // Zooms by factor keeping the scene point under the viewport point anchor where it
    // is, within the zoom limits.
    void zoomAbout(double factor, QPoint anchor);
    // Shows rect (scene) whole, as large as fits beside the legend and above the scale
    // bar.
    void showRect(const QRectF &rect);
    // Where the legend is drawn, viewport pixels (empty without entries).
    QRect legendBox() const;
    // The scale bar's length in kilometres and in pixels, as last drawn.
    double scaleBarKilometres() const { return barKilometres; }
    int scaleBarPixels() const { return barPixels; }

    static constexpr double minScale = 1.0;
    static constexpr double maxScale = 1.0e6;
    // The strip along the bottom that the scale bar takes, pixels.
    static constexpr int scaleBarHeight = 40;

signals:
    void hovered(QPointF scene);
    void left();
    void clicked(QPointF scene);
    void doubleClicked(QPointF scene);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;

private:
    int legendRowHeight() const;
    void drawLegend(QPainter *painter);
    void drawScaleBar(QPainter *painter);

    std::vector<LegendEntry> legend;
    QPoint pressedAt;
    bool pressed = false;
    double barKilometres = 0;
    int barPixels = 0;
};

}  // namespace map

#endif
