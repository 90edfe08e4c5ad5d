#ifndef GKCONVERT_UI_RESIDUALPLOT_H
#define GKCONVERT_UI_RESIDUALPLOT_H

#include "survey/fitreportfile.h"

#include <QString>
#include <QWidget>

#include <vector>

// The residuals of a fit drawn at their points (drawResiduals, as the report's PDF draws
// them): each point where it lies on the plane, an arrow of its residual (east to the
// right, north up) scaled so that the largest is about a fifth of the drawing, the
// scale's arrow with its length in words, and the points' names.
class ResidualPlot : public QWidget
{
    Q_OBJECT

public:
    explicit ResidualPlot(QWidget *parent = nullptr);

    void setPoints(std::vector<ResidualMark> points);
    void clear();
    // The residual that the scale's arrow stands for, m (0 with no points), and its
    // label: "1 cm", "5 mm"...
    double scaleLength() const { return scale; }
    QString scaleText() const { return residualScaleText(scale); }

    QSize sizeHint() const override { return QSize(280, 200); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<ResidualMark> points;
    double scale = 0.0;
};

#endif
