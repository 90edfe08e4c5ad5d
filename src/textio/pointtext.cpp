#include "pointtext.h"

#include "systemcodec.h"
#include "texts.h"

#include "convertor/datum.h"
#include "convertor/gausskruger.h"
#include "convertor/transformation.h"
#include "convertor/zone.h"

#include "common/platform.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTextCodec>

QString pointErrorText(PointError error)
{
    switch (error) {
    case PointError::None:
        break;
    case PointError::Empty:
        return TextioTexts::tr("空行");
    case PointError::NoSpace:
        return TextioTexts::tr("缺少空格分隔的纵坐标");
    case PointError::BadX:
        return TextioTexts::tr("横坐标不是整数");
    case PointError::BadY:
        return TextioTexts::tr("纵坐标不是整数");
    case PointError::XOutOfRange:
        return TextioTexts::tr("横坐标数值过大");
    case PointError::YOutOfRange:
        return TextioTexts::tr("纵坐标数值过大");
    case PointError::NotText:
        return TextioTexts::tr("不是系统默认编码（%1）的文本")
            .arg(QString::fromLatin1(systemCodec()->name()));
    case PointError::TooLong:
        return TextioTexts::tr("行过长（超过 %1 字节），不是坐标行").arg(maxListLineBytes);
    case PointError::CellTooLong:
        return TextioTexts::tr("单元格超过 1 MiB 的文字，不是测量数据");
    case PointError::NulByte:
        return TextioTexts::tr("含有 NUL 字节（0x00），文件可能已损坏");
    case PointError::BeyondQuadrant:
        return TextioTexts::tr("纵坐标超出子午线象限（约 10002 km），椭球面上没有这样的点");
    case PointError::BeyondEllipsoid:
        return TextioTexts::tr("换算结果超出经纬度范围，不是椭球面上的点");
    case PointError::BeyondEarth:
        return TextioTexts::tr("转换结果超出地球范围（平面坐标超过 %1 km 或高程超过 %2 km）：参数与这个点不相配")
            .arg(maxPlaneCoordinate / 1000)
            .arg(maxResultHeight / 1000);
    case PointError::BeyondGrid:
        return TextioTexts::tr("超出格网范围");
    case PointError::NoSecondField:
        return TextioTexts::tr("缺少第二个坐标");
    case PointError::DecimalComma:
        return TextioTexts::tr("坐标中有逗号：小数点须用“.”，逗号只能分隔两个坐标");
    case PointError::FirstNotNumber:
        return TextioTexts::tr("第一个坐标不是数值");
    case PointError::SecondNotNumber:
        return TextioTexts::tr("第二个坐标不是数值");
    case PointError::NotFinite:
        return TextioTexts::tr("坐标不是有限的数值");
    case PointError::NotAngle:
        return TextioTexts::tr("不是十进制度或度分秒");
    case PointError::MinutesRange:
        return TextioTexts::tr("分或秒不小于60");
    case PointError::Hemispheres:
        return TextioTexts::tr("两个角度的半球字母属于同一种（都是经度或都是纬度）");
    case PointError::TooFewNumbers:
        return TextioTexts::tr("坐标个数不够");
    case PointError::ExtraFields:
        return TextioTexts::tr("坐标之后还有别的内容");
    case PointError::LatitudeRange:
        return TextioTexts::tr("纬度超出 ±90°");
    case PointError::LongitudeRange:
        return TextioTexts::tr("经度超出 ±180°");
    case PointError::NoZone:
        return TextioTexts::tr("横坐标不带带号，又未指定带号");
    case PointError::ZoneOutside:
        return TextioTexts::tr("带号不在中国的范围（6度带%1–%2，3度带%3–%4），境外")
            .arg(chinaSixDegreeZones.first)
            .arg(chinaSixDegreeZones.last)
            .arg(chinaThreeDegreeZones.first)
            .arg(chinaThreeDegreeZones.last);
    case PointError::NegativeEasting:
        return TextioTexts::tr("横坐标为负数，不是带号横坐标");
    case PointError::BeyondZoneEasting:
        return TextioTexts::tr("离中央子午线过远：横坐标超出本带的 1000 km，带号会被读错");
    case PointError::BeyondLocalGrid:
        return TextioTexts::tr("离独立坐标系的中央子午线超过 %1 km，不是这个坐标系的点").arg(zoneFalseEasting / 1000);
    case PointError::ClassicNeedsWholeMetres:
        return TextioTexts::tr("经典级数只用于%1国家坐标的整米坐标").arg(QString::fromUtf8(datumName(Datum::Beijing1954)));
    case PointError::DatumsDiffer:
        return TextioTexts::tr("两个坐标系的大地基准不同，须用转换参数");
    case PointError::TooFewPoints:
        return TextioTexts::tr("公共点太少");
    case PointError::DifferentZones:
        return TextioTexts::tr("两点（或各界址点）不在同一带或同一坐标系上");
    case PointError::ParcelTooFewVertices:
        return TextioTexts::tr("宗地不足 3 个界址点");
    case PointError::ParcelRepeatedVertex:
        return TextioTexts::tr("相邻两个界址点重合（宗地自行闭合，首点不必重复）");
    case PointError::ParcelCrossesItself:
        return TextioTexts::tr("宗地边界自相交");
    case PointError::ParcelLinesApart:
        return TextioTexts::tr("同一宗地的界址点行不相连，中间隔着别的宗地");
    case PointError::ParcelHasHoles:
        return TextioTexts::tr("宗地多边形带内环（岛），无法按单一边界计算面积");
    case PointError::NothingToFit:
        return TextioTexts::tr("这个模型不用拟合：它的参数是格网文件");
    case PointError::DegeneratePoints:
        return TextioTexts::tr("公共点的分布无法求定参数：点重合或共线，或二次高程曲面的点同在一个圆（一条二次曲线）上");
    }
    return QString();
}

// Like pointErrorText, a kind without a case here yields the empty string.
QString errorKindText(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::None:
        break;
    case ErrorKind::Format:
        return TextioTexts::tr("格式错误");
    case ErrorKind::NoZone:
        return TextioTexts::tr("缺少带号");
    case ErrorKind::Abroad:
        return TextioTexts::tr("境外");
    case ErrorKind::Range:
        return TextioTexts::tr("超出范围");
    case ErrorKind::Other:
        return TextioTexts::tr("无法换算");
    }
    return QString();
}

// Collects the parts in a fixed order, the error's kind first, and joins them at the end, so no
// separator is left over when some are absent. With no error and the bits OutsideZone and
// ZoneMismatch it gives "超出本带范围；带号与横坐标不符".
QString noteText(PointError error, unsigned notes)
{
    QStringList parts;
    if (error != PointError::None)
        parts << errorKindText(errorKind(error));
    // notes is a set of bits, and each is tested by itself: several can apply to one point, also
    // beside an error.
    if (notes & OutsideZone)
        parts << TextioTexts::tr("超出本带范围");
    if (notes & AxesSwapped)
        parts << TextioTexts::tr("横纵坐标可能颠倒");
    if (notes & LooksZoned)
        parts << TextioTexts::tr("横坐标像是带带号的国家坐标");
    if (notes & LargeDeformation)
        parts << TextioTexts::tr("长度变形超过 ±%1 mm/km").arg(deformationLimit);
    if (notes & ZoneMismatch)
        parts << TextioTexts::tr("带号与横坐标不符");
    if (notes & SpacedAngles)
        parts << TextioTexts::tr("像是用空格分开的度分秒，却按十进制度读了（度分秒请写作 117°15′30.5″）");
    if (notes & BeyondFitArea)
        parts << TextioTexts::tr("超出公共点范围");
    return parts.join(QStringLiteral("；"));
}

// The first marker takes the user's own text, unparsed, so that the message quotes what was typed;
// the markers after it take the limits.
QString localGridProblemText(LocalGridProblem problem, const QString &typed)
{
    switch (problem) {
    case LocalGridProblem::None:
        break;
    case LocalGridProblem::CentralMeridian:
        return TextioTexts::tr("中央子午线“%1”不是 ±%2° 以内的十进制度或度分秒（如 120.5 或 120°30′）").arg(typed).arg(maxMeridian);
    case LocalGridProblem::Scale:
        return TextioTexts::tr("比例 k₀“%1”不在 %2 与 %3 之间").arg(typed).arg(minLocalScale).arg(maxLocalScale);
    case LocalGridProblem::ProjectionHeight:
        return TextioTexts::tr("投影面高程“%1”不是 ±%2 米以内的数值").arg(typed).arg(maxProjectionHeight);
    case LocalGridProblem::ReferenceLatitude:
        return TextioTexts::tr("参考纬度“%1”不是 ±%2° 以内的十进制度或度分秒").arg(typed).arg(maxReferenceLatitude);
    // One reason serves both offsets; the quoted value tells the user which of them is meant.
    case LocalGridProblem::FalseOrigin:
        return TextioTexts::tr("东偏或北偏“%1”不是 ±%2 km 以内的数值").arg(typed).arg(maxFalseOrigin / 1000);
    }
    return QString();
}

QString jobProblemText(JobProblem problem, const JobOptions &options)
{
    const QString name = QString::fromStdString(options.transformationName);
    const auto datum = [](Datum d) { return QString::fromUtf8(datumName(d)); };
    const Transformation *t = options.transformation.get();
    const QString model = t ? QLatin1String(modelKey(t->model)) : QString();
    switch (problem) {
    case JobProblem::None:
        break;
    case JobProblem::SourceDatum:
        return TextioTexts::tr("%1的源基准是%2，点的基准是%3：请选择%2")
            .arg(name, datum(options.reverse ? t->to : t->from), datum(options.datum));
    case JobProblem::HeightsWithoutChoice:
        return TextioTexts::tr("保持正常高和高程拟合只用于 helmert-7 和 translation-3 的公里网或经纬度：%1 的高程按其模型")
            .arg(model);
    case JobProblem::SurfaceWithKept:
        return TextioTexts::tr("高程拟合把转换所得的大地高换成正常高，不能与保持不变的正常高（heights keep）同用");
    case JobProblem::SurfaceReversed:
        return TextioTexts::tr("高程拟合不能用于反向转换：正常高换不回另一基准的大地高");
    case JobProblem::NotHeightSurface:
        return TextioTexts::tr("%1不是高程拟合的参数文件（模型为 %2）")
            .arg(QString::fromStdString(options.heightSurfaceName),
                 QLatin1String(modelKey(options.heightSurface->model)));
    case JobProblem::ZoneChangeDatum: {
        const Datum points = t && (transformationTraits(*t) & JoinsDatums) ? (options.reverse ? t->from : t->to)
                                                                           : options.datum;
        return TextioTexts::tr("换带只在同一基准之内：坐标系“%1”在%2上，点在%3上；不同基准之间须用转换参数")
            .arg(QString::fromStdString(options.targetName), datum(options.targetDatum), datum(points));
    }
    case JobProblem::ZoneChangeNotGrid:
        return TextioTexts::tr("换带读入公里网坐标：%1的结果不是某一基准上的公里网坐标").arg(name);
    case JobProblem::EpsgOnLocalGrid:
        return TextioTexts::tr("独立坐标系没有 EPSG 代码");
    case JobProblem::GeoidWithoutHeight:
        return TextioTexts::tr("这个转换不给出大地高，无法按高程异常格网求正常高");
    case JobProblem::GeoidOnXyz:
        return TextioTexts::tr("空间直角坐标没有高程，无法用高程异常格网");
    case JobProblem::GeoidTwice:
        return TextioTexts::tr("高程拟合参数已求得正常高，不能再用高程异常格网");
    case JobProblem::GeoidNotOnWgs84:
        return TextioTexts::tr("EGM96 的高程异常对应 WGS84/CGCS2000 椭球，只用于 CGCS2000 的大地高");
    }
    return QString();
}

namespace {

QString pathText(const std::string &path)
{
    return QDir::toNativeSeparators(platform::pathsAreUtf8() ? QString::fromStdString(path) : QFile::decodeName(path.c_str()));
}

}  // namespace

QString gridMissingText(const QString &given, const GridLookup &lookup)
{
    QStringList places;
    for (const std::string &place : lookup.looked)
        places << pathText(place);
    return TextioTexts::tr("找不到格网文件“%1”：已查找 %2").arg(given, places.join(TextioTexts::tr("、")));
}

QString gridUnreadableText(const std::string &path, const std::string &reason)
{
    return TextioTexts::tr("无法读取格网文件“%1”：%2").arg(pathText(path), QString::fromStdString(reason));
}

bool findReadableGrid(const QString &given, GridKind kind, const QString &besideFolder, std::string *path, QString *problem)
{
    const auto inPlatformForm = [](const QString &text) {
        return platform::pathsAreUtf8() ? text.toUtf8().toStdString() : QFile::encodeName(text).toStdString();
    };
    const GridLookup lookup = findGridFile(inPlatformForm(given), besideFolder.isEmpty() ? std::string() : inPlatformForm(besideFolder));
    if (!lookup.found) {
        *problem = gridMissingText(given == QLatin1String(egm96Name) ? given : QDir::toNativeSeparators(given), lookup);
        return false;
    }
    std::string reason;
    if (!gridReadable(lookup.path, kind, &reason)) {
        *problem = gridUnreadableText(lookup.path, reason);
        return false;
    }
    *path = lookup.path;
    return true;
}
