#include "gridline.h"

#include "listtexts.h"

#include "convertor/zone.h"

#include <QTextCodec>

#include <limits>

namespace {

// The digit value of the code point at text[i], advancing i past it; -1 when it is not
// a decimal digit. Digits outside the BMP arrive as surrogate pairs.
int takeDigit(QStringView text, qsizetype &i)
{
    const QChar c = text[i];
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
        ++i;
        return c.unicode() - '0';
    }
    uint ucs4 = c.unicode();
    qsizetype width = 1;
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        ucs4 = QChar::surrogateToUcs4(c, text[i + 1]);
        width = 2;
    }
    if (QChar::category(ucs4) != QChar::Number_DecimalDigit)
        return -1;
    i += width;
    return QChar::digitValue(ucs4);
}

}  // namespace

IntegerParse parseInteger(QStringView text)
{
    IntegerParse result;
    qsizetype i = 0;
    qsizetype end = text.size();
    while (i < end && text[i].isSpace())
        ++i;
    while (end > i && text[end - 1].isSpace())
        --end;

    bool negative = false;
    if (i < end && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i == end)
        return result;

    // The magnitude may reach 2^63 for the most negative value.
    const std::uint64_t limit = negative ? std::uint64_t(1) << 63 : std::uint64_t(std::numeric_limits<std::int64_t>::max());
    const std::uint64_t limitTens = limit / 10;
    const int limitUnits = int(limit % 10);
    std::uint64_t magnitude = 0;
    bool overflow = false;
    while (i < end) {
        const int digit = takeDigit(text, i);
        if (digit < 0)
            return result;
        if (magnitude > limitTens || (magnitude == limitTens && digit > limitUnits))
            overflow = true;
        else if (!overflow)
            magnitude = magnitude * 10 + std::uint64_t(digit);
    }
    if (overflow) {
        result.error = IntegerError::OutOfRange;
        return result;
    }
    result.value = negative ? std::int64_t(0 - magnitude) : std::int64_t(magnitude);
    result.error = IntegerError::None;
    return result;
}

ParsedLine parseGridLine(QStringView line)
{
    ParsedLine result;
    if (line.isEmpty()) {
        result.error = PointError::Empty;
        return result;
    }
    const qsizetype firstSpace = line.indexOf(QLatin1Char(' '));
    if (firstSpace < 0) {
        result.error = PointError::NoSpace;
        return result;
    }
    qsizetype secondSpace = line.indexOf(QLatin1Char(' '), firstSpace + 1);
    if (secondSpace < 0)
        secondSpace = line.size();

    const IntegerParse x = parseInteger(line.left(firstSpace));
    if (x.error != IntegerError::None) {
        result.error = x.error == IntegerError::OutOfRange ? PointError::XOutOfRange : PointError::BadX;
        return result;
    }
    const IntegerParse y = parseInteger(line.mid(firstSpace + 1, secondSpace - firstSpace - 1));
    if (y.error != IntegerError::None) {
        result.error = y.error == IntegerError::OutOfRange ? PointError::YOutOfRange : PointError::BadY;
        return result;
    }
    result.point = GridPoint{x.value, y.value};
    return result;
}

QString pointErrorText(PointError error)
{
    switch (error) {
    case PointError::None:
        break;
    case PointError::Empty:
        return ListTexts::tr("空行");
    case PointError::NoSpace:
        return ListTexts::tr("缺少空格分隔的纵坐标");
    case PointError::BadX:
        return ListTexts::tr("横坐标不是整数");
    case PointError::BadY:
        return ListTexts::tr("纵坐标不是整数");
    case PointError::XOutOfRange:
        return ListTexts::tr("横坐标数值过大");
    case PointError::YOutOfRange:
        return ListTexts::tr("纵坐标数值过大");
    case PointError::NotText:
        return ListTexts::tr("不是系统默认编码（%1）的文本")
            .arg(QString::fromLatin1(QTextCodec::codecForLocale()->name()));
    case PointError::TooLong:
        return ListTexts::tr("行过长（超过 %1 字节），不是坐标行").arg(maxLineBytes);
    case PointError::BeyondQuadrant:
        return ListTexts::tr("纵坐标超出子午线象限（约 10002 km），椭球面上没有这样的点");
    case PointError::BeyondEllipsoid:
        return ListTexts::tr("换算结果超出经纬度范围，不是椭球面上的点");
    case PointError::NoSecondField:
        return ListTexts::tr("缺少第二个坐标");
    case PointError::DecimalComma:
        return ListTexts::tr("坐标中有逗号：小数点须用“.”，逗号只能分隔两个坐标");
    case PointError::FirstNotNumber:
        return ListTexts::tr("第一个坐标不是数值");
    case PointError::SecondNotNumber:
        return ListTexts::tr("第二个坐标不是数值");
    case PointError::NotFinite:
        return ListTexts::tr("坐标不是有限的数值");
    case PointError::NotAngle:
        return ListTexts::tr("不是十进制度或度分秒");
    case PointError::MinutesRange:
        return ListTexts::tr("分或秒不小于60");
    case PointError::Hemispheres:
        return ListTexts::tr("两个角度的半球字母属于同一种（都是经度或都是纬度）");
    case PointError::LatitudeRange:
        return ListTexts::tr("纬度超出 ±90°");
    case PointError::LongitudeRange:
        return ListTexts::tr("经度超出 ±180°");
    case PointError::NoZone:
        return ListTexts::tr("横坐标不带带号，又未指定带号");
    case PointError::ZoneOutside:
        return ListTexts::tr("带号不在中国的范围（6度带%1–%2，3度带%3–%4），境外")
            .arg(chinaSixDegreeZones.first)
            .arg(chinaSixDegreeZones.last)
            .arg(chinaThreeDegreeZones.first)
            .arg(chinaThreeDegreeZones.last);
    case PointError::NegativeEasting:
        return ListTexts::tr("横坐标为负数，不是带号横坐标");
    case PointError::BeyondZoneEasting:
        return ListTexts::tr("离中央子午线过远：横坐标超出本带的 1000 km，带号会被读错");
    case PointError::DatumsDiffer:
        return ListTexts::tr("两个坐标系的大地基准不同，须用转换参数");
    }
    return QString();
}
