#ifndef GKCONVERT_UI_RESIDUALPLOT_H
#define GKCONVERT_UI_RESIDUALPLOT_H

#include <QString>
#include <QWidget>

#include <vector>

// The residuals of a fit drawn at their points: each point where it lies on the plane,
// an arrow of its residual (east to the right, north up) scaled so that the largest is
// about a fifth of the drawing, the scale's arrow with its length in words, and the
// points' names. Points set aside are red, those kept out grey, check points green.
class ResidualPlot : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { Used, SetAside, KeptOut, Check };
    struct Point {
        double east = 0.0;  // position, m, on any plane
        double north = 0.0;
        double residualEast = 0.0;  // m
        double residualNorth = 0.0;
        QString name;
        Kind kind = Kind::Used;
    };

    explicit ResidualPlot(QWidget *parent = nullptr);

    void setPoints(std::vector<Point> points);
    void clear();
    // The residual that the scale's arrow stands for, m (0 with no points), and its
    // label: "1 cm", "5 mm"...
    double scaleLength() const { return scale; }
    QString scaleText() const;

    QSize sizeHint() const override { return QSize(280, 200); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<Point> points;
    double scale = 0.0;
};

#endif
