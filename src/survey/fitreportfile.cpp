/*
 * Writes a fit's report as PDF, workbook or text, and draws the residual plot. writeFitReport
 * builds one FitReportDocument and lets the suffix of the path choose the writer, so the three
 * forms share the same wording. For the PDF, residualMarks turns the fit's points into marks,
 * residualScale picks a round length from them, and drawResiduals paints both into whatever
 * painter it is given. The PDF is laid out in memory in two passes before its file is opened. Text
 * and PDF bytes go through SafeFileWriter, while the workbook goes through writePlainTable.
 */
#include "fitreportfile.h"

#include "plaintable.h"
#include "surveygdal.h"

#include "common/numbertext.h"
#include "textio/safefile.h"
#include "textio/transformfile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <ogrsf_frmts.h>

#include <algorithm>
#include <cmath>

namespace {

// A round length at or below value: 1, 2 or 5 times a power of ten.
double roundDown(double value)
{
    // The value must be above zero, since the logarithm of zero has no finite power; residualScale
    // sees to that. For 0.037 the power is 0.01: 0.05 is too large, 0.02 fits and is returned.
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    // Largest step first, so that the first one that fits is the longest.
    for (const double step : {5.0, 2.0, 1.0}) {
        if (step * power <= value)
            return step * power;
    }
    // Reached when rounding in the logarithm puts the power itself a hair above the value.
    return power;
}

QColor colourOf(ResidualMark::Kind kind)
{
    switch (kind) {
    case ResidualMark::Kind::Used:
        return QColor(0x1f, 0x4e, 0x9d);
    case ResidualMark::Kind::SetAside:
        return QColor(0xd0, 0x21, 0x21);
    case ResidualMark::Kind::KeptOut:
        return QColor(0x80, 0x80, 0x80);
    case ResidualMark::Kind::Check:
        return QColor(0x1a, 0x8a, 0x3a);
    }
    // The switch has no default, so that a compiler can warn of a new kind; a value outside the
    // enum is drawn black.
    return Qt::black;
}

// Draws a line with a filled head at its end, in the painter's current pen; callers set the pen
// first.
void arrow(QPainter &painter, QPointF from, QPointF to, double headSize)
{
    painter.drawLine(from, to);
    const QPointF d = to - from;
    const double length = std::hypot(d.x(), d.y());
    // Very short arrows stay a bare line. This also keeps a zero residual from being divided by
    // its length below.
    if (length < headSize / 2)
        return;
    const QPointF unit = d / length, side(-unit.y(), unit.x());
    // The head takes at most half the arrow, so some shaft stays visible: with a head size of 10,
    // an arrow 12 long gets a head of 6.
    const double head = std::min(headSize, length / 2);
    QPainterPath tip;
    tip.moveTo(to);
    tip.lineTo(to - unit * head + side * head * 0.4);
    tip.lineTo(to - unit * head - side * head * 0.4);
    tip.closeSubpath();
    painter.fillPath(tip, painter.pen().color());
}

// Sets the reason and gives false, so that a writer can fail in one return statement. The error
// pointer must not be null.
bool fail(QString *error, const QString &text)
{
    *error = text;
    return false;
}

bool writeText(const QString &path, const FitReportDocument &d, QString *error)
{
    // The three calls are chained so that a failure stops the rest: commit is not reached unless
    // open and write went well.
    SafeFileWriter file;
    QString text = d.title + QLatin1Char('\n') + fitReportText(d);
    if (!file.open(path) || !file.write(text.toUtf8()) || !file.commit())
        return fail(error, file.error());
    return true;
}

// Numbers of the points' table are written as numbers, so that a spreadsheet can sum
// and sort them; names, states and dashes stay text. A point that could not be used has
// its reason with its state.
bool writeWorkbook(const QString &path, const FitReportDocument &d, QString *error)
{
    PlainSheet points{SurveyTexts::tr("点"), d.pointHeader, {}};
    const int columns = int(d.pointHeader.size());
    for (const QStringList &row : d.pointRows) {
        QVariantList cells;
        for (int c = 0; c < columns; ++c)
            cells << QVariant();
        cells[0] = row.value(0);
        if (row.size() < columns) {
            // A row shorter than the header has a name and then text instead of numbers. That text
            // is joined into the last column, where the other rows have their state.
            cells[columns - 1] = row.mid(1).join(QStringLiteral("："));
        } else {
            // The first and last cells are left out of the conversion, so a point named 007 keeps
            // its zeros.
            for (int c = 1; c < columns - 1; ++c) {
                bool ok = false;
                const double value = row[c].toDouble(&ok);
                if (ok)
                    cells[c] = value;
            }
            cells[columns - 1] = row.value(columns - 1);
        }
        points.rows.push_back(cells);
    }
    PlainSheet parameters{SurveyTexts::tr("参数"),
                          {SurveyTexts::tr("参数"), SurveyTexts::tr("数值"), SurveyTexts::tr("中误差"), SurveyTexts::tr("单位")},
                          {}};
    // A standard error that is not finite becomes an empty cell, which a spreadsheet's sums pass
    // over, rather than a NaN.
    for (const ParameterCell &cell : d.parameterCells)
        parameters.rows.push_back({cell.name, cell.value, std::isfinite(cell.standardError) ? QVariant(cell.standardError) : QVariant(),
                                   cell.unit});
    // Everything else goes into one column, a line to a row, under the report's title as the
    // column's header.
    PlainSheet rest{SurveyTexts::tr("报告"), {d.title}, {}};
    QStringList lines = d.header + d.systems + d.parameters + d.accuracy + d.verdict + d.prediction + d.summary;
    // The signatures share one row, as they share one line in the PDF.
    lines << d.residualSign << d.warnings << d.signatures.join(QStringLiteral("    "));
    for (const QString &line : lines)
        rest.rows.push_back({line});
    return writePlainTable(path, {points, parameters, rest}, error);
}

// A family that holds Chinese, so that every glyph of the report is embedded from it.
QString chineseFamily()
{
    // With no such family installed the name stays empty, and Qt picks the font.
    const QStringList families = QFontDatabase().families(QFontDatabase::SimplifiedChinese);
    return families.isEmpty() ? QString() : families.constFirst();
}

// Lays the report out on pdf and returns the pages it took; pages is the count the
// footers name (第 N 页 共 M 页), which a first pass finds. False on failure.
bool paintPdf(QPdfWriter &pdf, const FitReportDocument &d, const std::vector<ResidualMark> &marks, int pages, int *used)
{
    QPainter painter;
    if (!painter.begin(&pdf))
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    // All lengths below are in the writer's own units, with y growing downwards from the top of
    // the printable area.
    const QRect page = painter.viewport();
    // Units in a millimetre: at 300 to the inch, about 11.8.
    const double mm = pdf.resolution() / 25.4;
    QFont body(chineseFamily());
    body.setPointSizeF(9.5);
    QFont bold = body;
    bold.setBold(true);
    QFont title = bold;
    title.setPointSizeF(15);
    QFont small = body;
    small.setPointSizeF(7);
    // Measured for the PDF and not the screen; without the device the heights would be in the
    // screen's resolution and lines would overlap.
    const auto lineHeight = [&](const QFont &font) { return QFontMetricsF(font, &pdf).lineSpacing(); };
    // The footer's room at the bottom of every page.
    const double footer = lineHeight(small) + 2 * mm;
    // Content ends here, which leaves the footer's line and a gap of 2 mm. This room does not
    // depend on the page numbers, so both passes break their pages at the same places.
    const double bottom = page.height() - footer;
    int number = 1;
    double y = 0;
    const auto footOf = [&] {
        painter.setFont(small);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, page.height() - lineHeight(small), page.width(), lineHeight(small)), Qt::AlignCenter,
                         SurveyTexts::tr("第 %1 页 共 %2 页").arg(number).arg(pages));
    };
    const auto newPageIfNeeded = [&](double height) {
        if (y + height > bottom) {
            // The footer must come before newPage, because afterwards the painter draws on the
            // next page.
            footOf();
            pdf.newPage();
            ++number;
            y = 0;
        }
    };
    // One line without wrapping, for the title and the table's heading.
    const auto text = [&](const QString &s, const QFont &font) {
        newPageIfNeeded(lineHeight(font));
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, y, page.width(), lineHeight(font)), Qt::AlignLeft | Qt::AlignVCenter, s);
        y += lineHeight(font);
    };
    // A paragraph that may be longer than the page is wide.
    const auto wrapped = [&](const QString &s, const QFont &font) {
        // The height offered is ten pages, so that the measured height is set by the wrapped text
        // and not by the room.
        const QRectF room = QFontMetricsF(font, &pdf).boundingRect(QRectF(0, 0, page.width(), 10 * page.height()),
                                                                   Qt::TextWordWrap, s);
        newPageIfNeeded(room.height());
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, y, page.width(), room.height()), Qt::AlignLeft | Qt::TextWordWrap, s);
        y += room.height();
    };
    text(d.title, title);
    y += 2 * mm;
    // The parts keep the order of the report; an empty part leaves no gap.
    for (const QStringList *part : {&d.header, &d.systems, &d.parameters, &d.accuracy, &d.verdict, &d.prediction, &d.summary,
                                    &d.warnings}) {
        for (const QString &s : *part)
            wrapped(s, body);
        if (!part->isEmpty())
            y += 1.5 * mm;
    }

    // The residual plot, framed.
    if (!marks.empty()) {
        y += 1.5 * mm;
        const double height = 95 * mm;
        // The frame and one line of caption are asked for together, so that a page break does not
        // part them. It must come before the area is built, as a new page sets y back to 0.
        newPageIfNeeded(height + lineHeight(small));
        const QRectF area(0, y, page.width(), height);
        painter.setPen(QPen(Qt::gray, 0.3 * mm));
        painter.drawRect(area);
        // Must be set before drawResiduals, which takes its dots, margins and line widths from the
        // painter's font.
        painter.setFont(small);
        drawResiduals(painter, area.adjusted(2 * mm, 2 * mm, -2 * mm, -2 * mm), marks, residualScale(marks), Qt::black);
        y += height;
        wrapped(d.plotCaption, small);
        y += 2 * mm;
    }

    // The points' table: the names' column wide enough for the longest name.
    text(d.residualSign, bold);
    const int columns = int(d.pointHeader.size());
    QFontMetricsF metrics(body, &pdf);
    // The header's first cell counts as well. Names may push the column to a third of the page, 60
    // mm of the 180 mm that A4 leaves between its margins, plus 2 mm of gap; longer names are cut
    // with an ellipsis.
    double nameWidth = metrics.horizontalAdvance(d.pointHeader.value(0));
    for (const QStringList &row : d.pointRows)
        nameWidth = std::min(std::max(nameWidth, metrics.horizontalAdvance(row.value(0))), page.width() / 3.0);
    nameWidth += 2 * mm;
    // The other columns share the rest equally; the test avoids dividing by zero when there is one
    // column.
    const double other = columns > 1 ? (page.width() - nameWidth) / (columns - 1) : 0;
    const auto row = [&](const QStringList &cells, const QFont &font) {
        newPageIfNeeded(lineHeight(font));
        painter.setFont(font);
        painter.setPen(Qt::black);
        double x = 0;
        // Fewer cells than the header means a point without numbers. Its text gets the room to the
        // right of the name, aligned left, instead of one narrow column.
        const bool failed = cells.size() < columns;
        for (int c = 0; c < cells.size() && c < columns; ++c) {
            const double width = c == 0 ? nameWidth : failed && c > 0 ? page.width() - nameWidth : other;
            const Qt::Alignment align = c == 0 || failed ? Qt::AlignLeft : Qt::AlignRight;
            painter.drawText(QRectF(x, y, width - mm, lineHeight(font)), align | Qt::AlignVCenter,
                             metrics.elidedText(cells[c], Qt::ElideRight, width - mm));
            x += width;
        }
        y += lineHeight(font);
    };
    row(d.pointHeader, bold);
    painter.setPen(QPen(Qt::black, 0.2 * mm));
    painter.drawLine(QPointF(0, y), QPointF(page.width(), y));
    for (const QStringList &cells : d.pointRows)
        row(cells, body);

    // The lines to sign, together at the end.
    y += 8 * mm;
    newPageIfNeeded(lineHeight(body));
    painter.setFont(body);
    // Signatures stand side by side in thirds of the page, which holds up to three of them.
    const double third = page.width() / 3.0;
    for (int k = 0; k < d.signatures.size(); ++k)
        painter.drawText(QRectF(k * third, y, third, lineHeight(body)), Qt::AlignLeft | Qt::AlignVCenter, d.signatures[k]);
    y += lineHeight(body);
    // Earlier pages got their footers when they were left; the last page gets its footer here.
    footOf();
    *used = number;
    return painter.end();
}

// Builds the whole PDF in memory and opens the target file only after both passes have succeeded,
// so a failed layout does not touch an earlier report.
bool writePdf(const QString &path, const FitReportDocument &d, const std::vector<ResidualMark> &marks, QString *error)
{
    // Fonts need a QGuiApplication. The cast gives null both for a console application and for
    // none at all.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return fail(error, SurveyTexts::tr("无法生成 PDF：程序没有图形环境"));
    // Twice: the first pass counts the pages that the second one's footers name.
    QByteArray bytes;
    int pages = 1;
    for (int pass = 0; pass < 2; ++pass) {
        // Drops the first pass's PDF, whose footers name a wrong count when there is more than one
        // page.
        bytes.clear();
        // Declared before the writer, so that it is destroyed after it and the writer's device
        // outlives it.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        // paintPdf derives its millimetre from this, so it has to be set before painting begins.
        pdf.setResolution(300);
        pdf.setTitle(d.title);
        pdf.setCreator(QStringLiteral("gkconvert"));
        int used = 0;
        if (!paintPdf(pdf, d, marks, pages, &used))
            return fail(error, SurveyTexts::tr("无法生成 PDF"));
        // After the first pass this is the true count, which the second pass prints in its
        // footers.
        pages = used;
    }
    SafeFileWriter file;
    if (!file.open(path) || !file.write(bytes) || !file.commit())
        return fail(error, file.error());
    return true;
}

}  // namespace

// Pairs report and points by index, so both must be in the same order; the longer list's tail is
// ignored. Points with an error get no mark, so a mark's index need not be its point's index.
std::vector<ResidualMark> residualMarks(const FitReport &report, const std::vector<CommonPoint> &points)
{
    std::vector<ResidualMark> marks;
    const Transformation &t = report.transformation;
    for (std::size_t i = 0; i < report.points.size() && i < points.size(); ++i) {
        const FitPoint &f = report.points[i];
        if (f.error != PointError::None)
            continue;
        const CommonPoint &c = points[i];
        ResidualMark p;
        p.name = pointLabel(c);
        if (inputForm(t) == PointInput::Geographic) {
            // Metres of a degree near the points: enough to draw them.
            p.east = c.source[0] * 111320.0 * std::cos(c.source[1] * M_PI / 180);
            p.north = c.source[1] * 110574.0;
        } else if (inputForm(t) == PointInput::Xyz) {
            // Y is drawn to the right and Z upwards; X has no place in the plot.
            p.east = c.source[1];
            p.north = c.source[2];
        } else {
            p.east = c.source[0];
            p.north = c.source[1];
        }
        if (f.components >= 2) {
            p.residualEast = f.residual[0];
            p.residualNorth = f.residual[1];
        } else {
            p.residualNorth = f.residual[0];  // a height's residual, drawn upright
        }
        // The order decides where several apply: a check point stays one even when it is unused,
        // and a point set aside is told apart from one merely kept out.
        p.kind = c.check      ? ResidualMark::Kind::Check
                 : f.setAside ? ResidualMark::Kind::SetAside
                 : !f.used    ? ResidualMark::Kind::KeptOut
                              : ResidualMark::Kind::Used;
        marks.push_back(p);
    }
    return marks;
}

double residualScale(const std::vector<ResidualMark> &marks)
{
    double largest = 0;
    for (const ResidualMark &p : marks) {
        const double r = std::hypot(p.residualEast, p.residualNorth);
        // A residual that is not finite must not set the scale for the others.
        if (std::isfinite(r))
            largest = std::max(largest, r);
    }
    // With a largest residual of 0.0074 m the arrow stands for 0.005 m. Marks whose residuals are
    // all zero still get a scale, 1 mm.
    return largest > 0 ? roundDown(largest) : marks.empty() ? 0.0 : 0.001;
}

// Expects the lengths residualScale gives, whose single leading digit makes whole numbers enough
// in metres and centimetres: 0.02 becomes 2 cm, 0.1 becomes 10 cm.
QString residualScaleText(double scale)
{
    if (scale <= 0)
        return QString();
    if (scale >= 1)
        return QString::fromStdString(decimalsText(scale, 0)) + QStringLiteral(" m");
    if (scale >= 0.01)
        return QString::fromStdString(decimalsText(scale * 100, 0)) + QStringLiteral(" cm");
    const double mm = scale * 1000;
    // Decimals appear below 1 mm: 0.0002 m is 0.2 mm, whose logarithm rounds down to -1, so one
    // decimal is shown.
    const int decimals = std::max(0, -int(std::floor(std::log10(mm))));
    return QString::fromStdString(decimalsText(mm, decimals)) + QStringLiteral(" mm");
}

void drawResiduals(QPainter &painter, const QRectF &area, const std::vector<ResidualMark> &marks, double scale,
                   const QColor &text)
{
    // The extent below starts from the first mark, so there has to be one.
    if (marks.empty())
        return;
    double west = marks.front().east, east = west, south = marks.front().north, north = south;
    for (const ResidualMark &p : marks) {
        west = std::min(west, p.east);
        east = std::max(east, p.east);
        south = std::min(south, p.north);
        north = std::max(north, p.north);
    }
    // Sizes in the painter's units, from its font: the same drawing on a screen and a page.
    const double em = QFontMetricsF(painter.font(), painter.device()).height();
    // The margin leaves room around the outer points for names and arrows, and the strip at the
    // bottom is kept for the scale's arrow.
    const double margin = 2 * em, legend = 1.2 * em;
    // At least 1 m, so that a single point, or points on one line, do not divide by zero.
    const double spanE = std::max(east - west, 1.0), spanN = std::max(north - south, 1.0);
    // One factor for both directions keeps the network's shape. An area of 1000 by 600 with em 20
    // and spans of 2000 m and 1000 m gives 0.46 and 0.496, and 0.46 is taken.
    const double pixels = std::min((area.width() - 2 * margin) / spanE, (area.height() - 2 * margin - legend) / spanN);
    // Also true for NaN; an area too small for its margins draws nothing.
    if (!(pixels > 0))
        return;
    const QPointF centre((west + east) / 2, (south + north) / 2);
    const QPointF middle(area.center().x(), area.top() + (area.height() - legend) / 2.0);
    // North is negated because the painter's y grows downwards.
    const auto at = [&](double e, double n) {
        return middle + QPointF((e - centre.x()) * pixels, -(n - centre.y()) * pixels);
    };
    // The scale's arrow is a fifth of the drawing's smaller side.
    const double arrowLength = std::min(area.width(), area.height()) / 5.0;
    // Residuals have their own scale, far larger than the map's. With an arrow of 100 units for
    // 0.02 m, a residual of 0.037 m is 185 long. A scale from residualScale keeps the longest
    // below 2.5 arrows, half the smaller side.
    const double perMetre = scale > 0 ? arrowLength / scale : 0;
    const double dot = em / 5, line = em / 9, head = em / 2;
    for (const ResidualMark &p : marks) {
        const QPointF where = at(p.east, p.north);
        const QColor colour = colourOf(p.kind);
        painter.setPen(QPen(colour, line));
        painter.setBrush(colour);
        painter.drawEllipse(where, dot, dot);
        // Without a finite residual the point still gets its dot and name.
        if (std::isfinite(p.residualEast) && std::isfinite(p.residualNorth))
            arrow(painter, where, where + QPointF(p.residualEast * perMetre, -p.residualNorth * perMetre), head);
        painter.setPen(text);
        painter.drawText(where + QPointF(em * 0.4, -em * 0.3), p.name);
    }
    // The scale's arrow lies in the strip at the bottom left, drawn with the same function as the
    // residuals so that lengths compare directly.
    const QPointF start(area.left() + em * 0.7, area.bottom() - em * 0.7);
    painter.setPen(QPen(text, line));
    arrow(painter, start, start + QPointF(arrowLength, 0), head);
    painter.drawText(start + QPointF(arrowLength + em * 0.4, em * 0.3), residualScaleText(scale));
}

// The error pointer is written on failure and must be valid. The marks are computed for the PDF
// alone, as the other forms have no plot.
bool writeFitReport(const QString &path, const FitReport &report, const std::vector<CommonPoint> &points,
                    const ReportContext &context, QString *error)
{
    const FitReportDocument d = fitReportDocument(report, points, context);
    switch (reportFormatOf(path)) {
    case ReportFormat::Pdf:
        return writePdf(path, d, residualMarks(report, points), error);
    case ReportFormat::Xlsx:
        return writeWorkbook(path, d, error);
    case ReportFormat::Text:
        return writeText(path, d, error);
    case ReportFormat::None:
        break;
    }
    // Reached through None, before any file is opened.
    return fail(error, SurveyTexts::tr("报告应为 .pdf、.xlsx 或 .txt 文件"));
}
