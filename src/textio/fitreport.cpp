/*
 * Turns a finished fit into the lines, parameter cells and table rows of a FitReportDocument, and
 * flattens that document into text. fitReportDocument asks the helpers for the longer parts:
 * systemsOf for the coordinate systems, heightRules for the checks on a height surface, summaryOf
 * for the counts. The fit itself is left unchanged. Both the summary and the table pair
 * report.points with points by index, so the two must be in the same order. The text overload
 * taking a FitReport builds the document first and then goes through the other.
 */
#include "fitreport.h"

#include "gridfile.h"
#include "pointtext.h"
#include "texts.h"

#include "common/numbertext.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

QString formatted(double value, int decimals)
{
    // Figures the fit could not give arrive as NaN and show as a dash, so callers need no test of
    // their own.
    return std::isfinite(value) ? QString::fromStdString(decimalsText(value, decimals)) : QStringLiteral("—");
}

// The national grid's zones the points' grid coordinates lie in, the commonest first.
std::vector<Zone> zonesOf(const Transformation &t, const std::vector<CommonPoint> &points)
{
    std::map<int, int> counts;
    for (const CommonPoint &p : points) {
        const PointResult r = gridToGeographic(t.from, t.grid, p.source[0], p.source[1]);
        if (r.error == PointError::None)
            ++counts[r.zone.number];
    }
    std::vector<std::pair<int, int>> ranked(counts.begin(), counts.end());
    // The map hands over the zone numbers in ascending order and the stable sort keeps that for
    // ties: counts 39:2, 40:5, 41:2 give 40, 39, 41.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    std::vector<Zone> zones;
    for (const auto &[number, count] : ranked) {
        Zone zone;
        if (chineseZoneOfNumber(number, &zone))
            zones.push_back(zone);
    }
    return zones;
}

// A plane system in full: the national grid's zones with their meridians, or the local
// grid's definition.
QString gridText(const Transformation &t, const std::vector<CommonPoint> &points)
{
    const GridSystem &g = t.grid;
    if (g.isLocal) {
        const LocalGrid &l = g.local;
        const QString definition = TextioTexts::tr("中央子午线 %1，k₀ = %2，东偏 %3 m，北偏 %4 m")
                                       .arg(QString::fromStdString(dmsText(l.centralMeridian, 2)),
                                            QString::fromStdString(decimalsText(l.scale, 10)),
                                            QString::fromStdString(spreadsheetDecimal(l.falseEasting)),
                                            QString::fromStdString(spreadsheetDecimal(l.falseNorthing)));
        return l.name.empty() ? TextioTexts::tr("独立坐标系（%1）").arg(definition)
                              : TextioTexts::tr("坐标系“%1”（%2）").arg(QString::fromStdString(l.name), definition);
    }
    QStringList zones;
    for (const Zone &z : zonesOf(t, points))
        zones << TextioTexts::tr("%1°带第 %2 带（中央子午线 %3°）")
                     .arg(int(z.width))
                     .arg(z.number)
                     .arg(QString::fromStdString(spreadsheetDecimal(centralMeridian(z))));
    // No zone is known when no point converts; the projection is then named alone.
    return zones.isEmpty() ? TextioTexts::tr("高斯-克吕格投影") : TextioTexts::tr("高斯-克吕格投影 %1").arg(zones.join(QStringLiteral("、")));
}

// Each side's system in full, and what the heights are.
QStringList systemsOf(const Transformation &t, const std::vector<CommonPoint> &points)
{
    QStringList lines;
    const bool joins = transformationTraits(t) & JoinsDatums;
    // Height models come first and return at once: they have one plane system and a change of
    // height, not a source and a target side.
    if (isHeightModel(t.model)) {
        lines << TextioTexts::tr("平面：%1 %2").arg(utf8(datumName(t.from)), gridText(t, points));
        lines << TextioTexts::tr("高程：大地高 h → 正常高 H（%1）").arg(heightDatumName());
        if (!t.geoid.empty())
            lines << TextioTexts::tr("高程异常模型：%1（移去—恢复：在其上拟合残差 h − H − N，H = h − N − ζ）")
                         .arg(t.geoid == egm96Name ? QStringLiteral("EGM96") : QString::fromStdString(t.geoid));
        return lines;
    }
    if (!joins) {
        lines << TextioTexts::tr("平面：源与目标的平面坐标（四参数不指明坐标系）");
        return lines;
    }
    const auto side = [&](Datum datum) {
        switch (t.input) {
        case PointInput::Xyz:
            return TextioTexts::tr("%1 空间直角坐标 X Y Z").arg(utf8(datumName(datum)));
        case PointInput::Geographic:
            return TextioTexts::tr("%1 大地经纬度").arg(utf8(datumName(datum)));
        case PointInput::Grid:
            break;
        }
        return TextioTexts::tr("%1 %2").arg(utf8(datumName(datum)), gridText(t, points));
    };
    lines << TextioTexts::tr("源：%1").arg(side(t.from)) << TextioTexts::tr("目标：%1").arg(side(t.to));
    // Geocentric X Y Z carry no height of their own, so the line on heights is left out for them.
    if (t.input != PointInput::Xyz)
        lines << (t.heights == HeightHandling::Keep
                      ? TextioTexts::tr("高程：正常高（%1），保持不变；只按平面求定参数，不评定高程精度").arg(heightDatumName())
                      : TextioTexts::tr("高程：大地高，随之转换"));
    return lines;
}

// GB 50026 §4.4 on heights fitted on benchmarks: how many fit, how many check, and what
// such heights serve; each rule said met or not.
QStringList heightRules(const FitReport &report)
{
    const int unknowns = parameterCount(report.transformation.model);
    // Integer arithmetic that rounds up: 3 unknowns need 4.5 points, and (9 + 1) / 2 gives 5; 6
    // unknowns need 9, and 19 / 2 gives 9.
    const int fitted = (3 * unknowns + 1) / 2;
    // A tenth of the fitted points, rounded up, with a floor of minimumHeightChecks: 31 points
    // give 40 / 10 = 4, while 8 give 1, which the floor raises to 3.
    const int checks = std::max(minimumHeightChecks, (report.used + 9) / 10);
    const auto met = [](bool ok) { return ok ? TextioTexts::tr("满足") : TextioTexts::tr("不满足"); };
    return {TextioTexts::tr("GB 50026：拟合点 %1 个，须不少于未知数 %2 个的 1.5 倍（%3 个）：%4")
                .arg(report.used)
                .arg(unknowns)
                .arg(fitted)
                .arg(met(report.used >= fitted)),
            TextioTexts::tr("GB 50026：检核点 %1 个，须不少于 %2 个且不少于拟合点的 10%（%3 个）：%4")
                .arg(report.checkPoints)
                .arg(minimumHeightChecks)
                .arg(checks)
                .arg(met(report.checkPoints >= checks)),
            TextioTexts::tr("GB 50026：GNSS 拟合高程只用于五等及以下的高程测量")};
}

// A field's standard error, when the fit has one.
double standardErrorOf(const FitReport &report, int field)
{
    const ModelInfo &info = modelInfo(report.transformation.model);
    // standardErrors has entries for the estimated fields alone, so the index is the number of
    // estimated fields before this one: with fields estimated, fixed, estimated, field 2 is at
    // index 1. A fixed field, or an index beyond the end of the list, gives NaN.
    int k = 0;
    for (int f = 0; f < field; ++f)
        k += info.fields[f].estimated;
    return info.fields[field].estimated && std::size_t(k) < report.standardErrors.size() ? report.standardErrors[std::size_t(k)]
                                                                                         : std::numeric_limits<double>::quiet_NaN();
}

// The points given, used and set aside, each set aside with its reason, and the check points.
QStringList summaryOf(const FitReport &report, const std::vector<CommonPoint> &points)
{
    int given = 0, blunders = 0, excluded = 0, checks = 0, unusable = 0;
    QStringList reasons, checkNames;
    for (std::size_t i = 0; i < report.points.size() && i < points.size(); ++i) {
        const FitPoint &f = report.points[i];
        // Check points are taken out first, whatever their error or state, so they count neither
        // as given nor as set aside.
        if (points[i].check) {
            ++checks;
            checkNames << pointLabel(points[i]);
            continue;
        }
        ++given;
        // The order of the tests gives each point one reason: an error wins over a blunder, and a
        // blunder over the plain unused state, which would otherwise be reported as the user's
        // exclusion.
        if (f.error != PointError::None) {
            ++unusable;
            reasons << TextioTexts::tr("%1：无法使用（%2）").arg(pointLabel(points[i]), pointErrorText(f.error));
        } else if (f.setAside) {
            ++blunders;
            // Label and figures go into one arg call, which fills the markers in a single pass: a
            // point named "%2" stays as it is. Chained calls would replace text inside the label.
            reasons << TextioTexts::tr("%1：粗差（统计量 %2 > 临界值 %3）")
                           .arg(pointLabel(points[i]), formatted(f.statistic, 2), formatted(report.criticalValue, 2));
        } else if (!f.used) {
            ++excluded;
            reasons << TextioTexts::tr("%1：用户排除").arg(pointLabel(points[i]));
        }
    }
    QStringList lines;
    // The set-aside total is the sum of the three reasons: 1 blunder, 2 excluded and 1 unusable
    // show as 4. The sixth marker is filled even when no point is unusable, with an empty string,
    // or a bare %6 would be left in the line.
    lines << TextioTexts::tr("公共点 %1 个：参与计算 %2 个，剔除 %3 个（粗差 %4 个，用户排除 %5 个%6）")
                 .arg(given)
                 .arg(report.used)
                 .arg(blunders + excluded + unusable)
                 .arg(blunders)
                 .arg(excluded)
                 .arg(unusable > 0 ? TextioTexts::tr("，无法使用 %1 个").arg(unusable) : QString());
    lines << reasons;
    lines << (checks > 0 ? TextioTexts::tr("检核点 %1 个：%2").arg(checks).arg(checkNames.join(QStringLiteral("、")))
                         : TextioTexts::tr("检核点：无"));
    return lines;
}

}  // namespace

QString heightDatumName()
{
    return TextioTexts::tr("1985国家高程基准");
}

FitReportDocument fitReportDocument(const FitReport &report, const std::vector<CommonPoint> &points,
                                    const ReportContext &context)
{
    const Transformation &t = report.transformation;
    const ModelInfo &info = modelInfo(t.model);
    const bool heightModel = isHeightModel(t.model);
    FitReportDocument d;
    d.title = TextioTexts::tr("坐标转换参数报告");
    if (!context.project.isEmpty())
        d.header << TextioTexts::tr("项目：%1").arg(context.project);
    if (!context.organization.isEmpty())
        d.header << TextioTexts::tr("单位：%1").arg(context.organization);
    // The first input is the common points' file, and later ones are labelled as check points'
    // files. The file name is shown without its folder.
    for (int k = 0; k < context.inputs.size(); ++k)
        d.header << (k == 0 ? TextioTexts::tr("公共点文件：%1") : TextioTexts::tr("检核点文件：%1"))
                        .arg(QFileInfo(context.inputs[k]).fileName());

    d.systems << TextioTexts::tr("模型：%1").arg(utf8(modelKey(t.model)));
    // The convention is read from t.helmert(), so the test keeps this away from models without
    // frame rotations.
    if (info.frameRotations)
        d.systems << TextioTexts::tr("旋转约定：%1，%2旋转矩阵")
                         .arg(utf8(conventionKey(t.helmert().convention)),
                              t.helmert().exact ? TextioTexts::tr("严密") : TextioTexts::tr("小角度"));
    d.systems << systemsOf(t, points);
    if (context.when.isValid())
        d.systems << TextioTexts::tr("日期：%1").arg(context.when.toString(QStringLiteral("yyyy-MM-dd HH:mm")));

    if (*info.formula)
        d.parameters << utf8(info.formula);
    for (int k = 0; k < info.fieldCount; ++k) {
        const ParameterField &field = info.fields[k];
        d.parameters << parameterLine(t, field, standardErrorOf(report, k));
        // t is const here, so field.value works on a copy and the report's transformation stays as
        // it was.
        Transformation values = t;
        d.parameterCells.push_back({utf8(field.symbol), field.value(values), standardErrorOf(report, k), utf8(field.unit)});
    }
    if (const QStringList pairs = strongCorrelations(report); !pairs.isEmpty())
        d.parameters << TextioTexts::tr("强相关的参数（|r| > %1）：%2").arg(strongCorrelation).arg(pairs.join(QStringLiteral("，")));

    // The accuracy of what the model gives: a plane point's, or a height's.
    const QString what = heightModel ? TextioTexts::tr("高程") : TextioTexts::tr("点位");
    d.accuracy << TextioTexts::tr("单位权中误差 σ₀ = %1 m（多余观测 %2）").arg(formatted(report.sigma0, 4)).arg(report.redundancy);
    // For a height model the plane figures hold the height accuracy and go under the word chosen
    // above, so a separate height part would name heights twice. With kept heights there is no
    // fitted height to assess.
    const bool heights = std::isfinite(report.internalHeight) && t.heights != HeightHandling::Keep && !heightModel;
    d.accuracy << TextioTexts::tr("内符合精度：%1 %2 m%3")
                      .arg(what, formatted(report.internalPlane, 4),
                           heights ? TextioTexts::tr("，高程 %1 m").arg(formatted(report.internalHeight, 4)) : QString());
    if (report.checkPoints > 0)
        d.accuracy << TextioTexts::tr("外符合精度（%1 个检核点）：%2 %3 m%4")
                          .arg(report.checkPoints)
                          .arg(what, formatted(report.externalPlane, 4),
                               heights ? TextioTexts::tr("，高程 %1 m").arg(formatted(report.externalHeight, 4)) : QString());
    d.accuracy << TextioTexts::tr("粗差检验：α = %1，临界值 F = %2").arg(report.alpha).arg(formatted(report.criticalValue, 2));
    if (heightModel)
        d.verdict << heightRules(report);

    // The comparison uses the unrounded figures: against a limit of 0.05, an accuracy of 0.05003
    // prints as 0.0500 and still fails, while exactly 0.05 passes.
    if (std::isfinite(context.limit)) {
        if (report.checkPoints > 0 && std::isfinite(report.externalPlane))
            d.verdict << TextioTexts::tr("限差 %1 m：外符合精度 %2 m，%3")
                             .arg(formatted(context.limit, 4), formatted(report.externalPlane, 4),
                                  report.externalPlane <= context.limit ? TextioTexts::tr("合格") : TextioTexts::tr("不合格"));
        else
            d.verdict << TextioTexts::tr("限差 %1 m：没有检核点，未作评定").arg(formatted(context.limit, 4));
    }
    if (std::isfinite(report.predictedMean))
        d.prediction << TextioTexts::tr("转换点的预计精度（%1）：平均 %2 m，最大 %3 m")
                            .arg(what, formatted(report.predictedMean, 4), formatted(report.predictedMax, 4))
                     << TextioTexts::tr("（参数的协方差 σ₀²Q 传播到公共点范围内 %1 处：各公共点、其重心及重心与各点的中点，"
                                        "σ = σ₀·√(J·Q·Jᵀ)；只含参数的误差，不含待转换点自身的误差）")
                            .arg(report.predictedPlaces);
    d.summary = summaryOf(report, points);

    d.residualSign = TextioTexts::tr("残差 = 目标 − 转换值（m）");
    d.pointHeader << TextioTexts::tr("点名") << residualHeaders(t) << (heightModel ? TextioTexts::tr("高程误差") : TextioTexts::tr("点位误差"))
                  << TextioTexts::tr("统计量") << TextioTexts::tr("状态");
    for (std::size_t i = 0; i < report.points.size() && i < points.size(); ++i) {
        const FitPoint &f = report.points[i];
        QStringList row{pointLabel(points[i])};
        // A point with an error gets a row of two cells, its name and the reason, so a layout must
        // not expect each row to be as long as pointHeader.
        if (f.error != PointError::None) {
            row << pointErrorText(f.error);
        } else {
            // The number of residual cells comes from the point, while the header's comes from
            // residualHeaders; the two must agree or the later columns shift.
            for (int k = 0; k < f.components; ++k)
                row << formatted(f.residual[k], 4);
            row << formatted(f.pointError, 4) << formatted(f.statistic, 2);
            // Same priority as in summaryOf: check point, then blunder, then unused, so that a
            // set-aside point that is also unused is still named as a blunder.
            row << (points[i].check ? TextioTexts::tr("检核点")
                    : f.setAside    ? TextioTexts::tr("剔除（粗差）")
                    : !f.used       ? TextioTexts::tr("不参与")
                                    : TextioTexts::tr("参与"));
        }
        d.pointRows.push_back(row);
    }
    for (const FitWarning &w : report.warnings)
        d.warnings << TextioTexts::tr("注意：%1").arg(fitWarningText(w, report, points));
    d.plotCaption = heightModel ? TextioTexts::tr("图中箭头为各点高程残差 ΔH，向上为正（按平面位置画出）；蓝：参与，红：剔除（粗差），灰：不参与，绿：检核点")
                                : TextioTexts::tr("图中箭头为各点平面残差（东、北）；蓝：参与，红：剔除（粗差），灰：不参与，绿：检核点");
    d.signatures << TextioTexts::tr("计算：________________") << TextioTexts::tr("检查：________________")
                 << TextioTexts::tr("日期：________________");
    return d;
}

QString fitReportText(const FitReportDocument &d)
{
    QString out;
    const auto line = [&](const QString &s) { out += s + QLatin1Char('\n'); };
    // The parts come in the order of the report, and an empty one adds nothing, not even a blank
    // line. The title, the plot's caption and the parameter cells are not written to the text.
    for (const QStringList *part : {&d.header, &d.systems, &d.parameters, &d.accuracy, &d.verdict, &d.prediction, &d.summary})
        for (const QString &s : *part)
            line(s);
    line(QString());
    line(d.residualSign);
    line(d.pointHeader.join(QLatin1Char('\t')));
    for (const QStringList &row : d.pointRows)
        line(row.join(QLatin1Char('\t')));
    if (!d.warnings.isEmpty()) {
        line(QString());
        for (const QString &w : d.warnings)
            line(w);
    }
    line(QString());
    line(d.signatures.join(QStringLiteral("    ")));
    return out;
}

QString fitReportText(const FitReport &report, const std::vector<CommonPoint> &points, const ReportContext &context)
{
    return fitReportText(fitReportDocument(report, points, context));
}
