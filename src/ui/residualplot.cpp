/*
 * Draws a fit's residuals in a widget: setPoints stores the marks and works out their scale once,
 * and each paint hands both to drawResiduals.
 */
#include "residualplot.h"

#include <QPainter>

ResidualPlot::ResidualPlot(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(160, 120);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

void ResidualPlot::setPoints(std::vector<ResidualMark> given)
{
    points = std::move(given);
    // Measured from the member, since given has been moved from.
    scale = residualScale(points);
    update();
}

void ResidualPlot::clear()
{
    setPoints({});
}

void ResidualPlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    painter.setFont(small);
    drawResiduals(painter, QRectF(rect()), points, scale, palette().color(QPalette::Text));
}
