#include "residualplot.h"

#include "common/numbertext.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// A round length at or below value: 1, 2 or 5 times a power of ten.
double roundDown(double value)
{
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    for (const double step : {5.0, 2.0, 1.0}) {
        if (step * power <= value)
            return step * power;
    }
    return power;
}

QColor colourOf(ResidualPlot::Kind kind)
{
    switch (kind) {
    case ResidualPlot::Kind::Used:
        return QColor(0x1f, 0x4e, 0x9d);
    case ResidualPlot::Kind::SetAside:
        return QColor(0xd0, 0x21, 0x21);
    case ResidualPlot::Kind::KeptOut:
        return QColor(0x80, 0x80, 0x80);
    case ResidualPlot::Kind::Check:
        return QColor(0x1a, 0x8a, 0x3a);
    }
    return Qt::black;
}

void arrow(QPainter &painter, QPointF from, QPointF to)
{
    painter.drawLine(from, to);
    const QPointF d = to - from;
    const double length = std::hypot(d.x(), d.y());
    if (length < 3)
        return;
    const QPointF unit = d / length, side(-unit.y(), unit.x());
    const double head = std::min(7.0, length / 2);
    QPainterPath tip;
    tip.moveTo(to);
    tip.lineTo(to - unit * head + side * head * 0.4);
    tip.lineTo(to - unit * head - side * head * 0.4);
    tip.closeSubpath();
    painter.fillPath(tip, painter.pen().color());
}

}  // namespace

ResidualPlot::ResidualPlot(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(160, 120);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

void ResidualPlot::setPoints(std::vector<Point> given)
{
    points = std::move(given);
    double largest = 0;
    for (const Point &p : points) {
        const double r = std::hypot(p.residualEast, p.residualNorth);
        if (std::isfinite(r))
            largest = std::max(largest, r);
    }
    scale = largest > 0 ? roundDown(largest) : points.empty() ? 0.0 : 0.001;
    update();
}

void ResidualPlot::clear()
{
    setPoints({});
}

QString ResidualPlot::scaleText() const
{
    if (scale <= 0)
        return QString();
    if (scale >= 1)
        return QString::fromStdString(decimalsText(scale, 0)) + QStringLiteral(" m");
    if (scale >= 0.01)
        return QString::fromStdString(decimalsText(scale * 100, 0)) + QStringLiteral(" cm");
    const double mm = scale * 1000;
    const int decimals = std::max(0, -int(std::floor(std::log10(mm))));
    return QString::fromStdString(decimalsText(mm, decimals)) + QStringLiteral(" mm");
}

void ResidualPlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (points.empty())
        return;
    double west = points.front().east, east = west, south = points.front().north, north = south;
    for (const Point &p : points) {
        west = std::min(west, p.east);
        east = std::max(east, p.east);
        south = std::min(south, p.north);
        north = std::max(north, p.north);
    }
    const double margin = 28;
    const double spanE = std::max(east - west, 1.0), spanN = std::max(north - south, 1.0);
    const double pixels = std::min((width() - 2 * margin) / spanE, (height() - 2 * margin - 16) / spanN);
    if (!(pixels > 0))
        return;
    const QPointF centre((west + east) / 2, (south + north) / 2);
    const auto at = [&](double e, double n) {
        return QPointF(width() / 2.0 + (e - centre.x()) * pixels, (height() - 16) / 2.0 - (n - centre.y()) * pixels);
    };
    // The scale's arrow is a fifth of the drawing's smaller side.
    const double arrowPixels = std::min(width(), height()) / 5.0;
    const double perMetre = scale > 0 ? arrowPixels / scale : 0;
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    painter.setFont(small);
    for (const Point &p : points) {
        const QPointF where = at(p.east, p.north);
        const QColor colour = colourOf(p.kind);
        painter.setPen(QPen(colour, 1.5));
        painter.setBrush(colour);
        painter.drawEllipse(where, 2.5, 2.5);
        if (std::isfinite(p.residualEast) && std::isfinite(p.residualNorth))
            arrow(painter, where, where + QPointF(p.residualEast * perMetre, -p.residualNorth * perMetre));
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(where + QPointF(5, -4), p.name);
    }
    const QPointF start(10, height() - 10);
    painter.setPen(QPen(palette().color(QPalette::Text), 1.5));
    arrow(painter, start, start + QPointF(arrowPixels, 0));
    painter.drawText(start + QPointF(arrowPixels + 6, 4), scaleText());
}
