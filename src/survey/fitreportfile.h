#ifndef GKCONVERT_SURVEY_FITREPORTFILE_H
#define GKCONVERT_SURVEY_FITREPORTFILE_H

#include "adjustment/adjustment.h"
#include "textio/fitreport.h"

#include <QColor>
#include <QDateTime>
#include <QRectF>
#include <QString>

#include <vector>

class QPainter;

// A fit's report as a file to sign and keep (PDF, XLSX or text), and the residual plot
// that the transformation page and the PDF both draw.

// A common point where it lies and its residual, as the plot draws it.
struct ResidualMark {
    enum class Kind { Used, SetAside, KeptOut, Check };
    double east = 0.0;  // position, m, on any plane
    double north = 0.0;
    double residualEast = 0.0;  // m
    double residualNorth = 0.0;
    QString name;
    Kind kind = Kind::Used;
};

// The points of a fit that can be drawn: on the grid's plane, east and north of the
// first for longitudes and latitudes, Y and Z for X Y Z; a height's residual upright.
std::vector<ResidualMark> residualMarks(const FitReport &report, const std::vector<CommonPoint> &points);
// The residual the scale's arrow stands for, m: 1, 2 or 5 times a power of ten at or
// below the largest (0 without points), and its label ("1 cm", "5 mm").
double residualScale(const std::vector<ResidualMark> &marks);
QString residualScaleText(double scale);
// Draws the marks into area: each point, its residual's arrow scaled so that scale is a
// fifth of the smaller side, its name, and the scale's arrow with its label. Points set
// aside are red, those kept out grey, check points green.
void drawResiduals(QPainter &painter, const QRectF &area, const std::vector<ResidualMark> &marks, double scale,
                   const QColor &text);

// Writes the report of a fit to path in the form its suffix names (reportFormatOf):
// PDF (A4, the fonts embedded, with the residual plot, 第 N 页 共 M 页 on every page and
// the lines to sign at the end), XLSX (a sheet 点 with one row per point, a sheet 参数
// with each parameter and its standard error as numbers, a sheet 报告 with the rest) or
// text (fitReportText). An earlier file is replaced only when the whole report is
// written. The PDF needs a QGuiApplication. False with the reason in Chinese.
bool writeFitReport(const QString &path, const FitReport &report, const std::vector<CommonPoint> &points,
                    const ReportContext &context, QString *error);

#endif
