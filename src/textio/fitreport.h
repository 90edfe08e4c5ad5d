#ifndef GKCONVERT_TEXTIO_FITREPORT_H
#define GKCONVERT_TEXTIO_FITREPORT_H

#include "transformfile.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <limits>
#include <vector>

// The report of a fit as a surveyor signs it: its parts, which the text, the workbook and
// the PDF (survey/fitreportfile.h) lay out each their way, from the command line and the
// transformation page alike.

// What a report to sign says beside the fit: whose work it is, on what files, against
// what limit. Every field may be left empty.
struct ReportContext {
    QString project;       // --project, 坐标转换's 项目
    QString organization;  // --organization, 单位
    QStringList inputs;    // the common points' file, and the check points' when apart
    // The limit of the check points' accuracy, m (--limit, 限差): the report says 合格 or
    // 不合格 against it; NaN for none.
    double limit = std::numeric_limits<double>::quiet_NaN();
    QDateTime when;  // the date it names; none when null (a report on standard output, the same for the same fit)
};

// GB 50026 §4.4: heights fitted on benchmarks are checked on at least this many of them,
// and on at least a tenth as many as were fitted; the report of a height surface says
// whether its check points meet both, and whether its fit points are 1.5 times its
// unknowns.
constexpr int minimumHeightChecks = 3;

// The height datum of levelled heights in China, which the reports name.
QString heightDatumName();

// A parameter as the workbook's 参数 sheet holds it: numbers in cells of their own.
struct ParameterCell {
    QString name;     // "tx", "s", "a1"
    double value;     // as reported
    double standardError;  // NaN without redundancy
    QString unit;     // "m", "″", "ppm"...
};

// The fit as a surveyor reads and signs it, in parts that the text, the workbook and
// the PDF lay out each their way.
struct FitReportDocument {
    QString title;           // 坐标转换参数报告
    QStringList header;      // 项目, 单位, the input files
    QStringList systems;     // the model and its convention, each side's system in full, the heights, the date
    QStringList parameters;  // "tx = 31.4345 ± 0.0021 m", and the strong correlations
    std::vector<ParameterCell> parameterCells;  // the same as numbers
    QStringList accuracy;    // sigma0 and the redundancy, internal and external accuracy, the test
    QStringList verdict;     // the external accuracy against the limit: 合格 or 不合格; GB 50026's rules for heights
    QStringList prediction;  // the transformed points' predicted error, and how it was worked out
    QStringList summary;     // the points given, used and set aside (each with its reason), the check points
    QString residualSign;    // 残差 = 目标 − 转换值
    QStringList pointHeader;                // 点名, the residuals' names, 点位误差, 统计量, 状态
    std::vector<QStringList> pointRows;      // one per common point, check points among them
    QStringList warnings;                   // 注意：…
    QString plotCaption;     // what the residual plot's arrows are
    QStringList signatures;  // 计算：…… 检查：…… 日期：……
};
FitReportDocument fitReportDocument(const FitReport &report, const std::vector<CommonPoint> &points,
                                    const ReportContext &context = ReportContext());
// The report as text: its parts in order, the points' table tab-separated.
QString fitReportText(const FitReportDocument &document);
QString fitReportText(const FitReport &report, const std::vector<CommonPoint> &points,
                      const ReportContext &context = ReportContext());

#endif
