#include "gridline.h"

#include "listtexts.h"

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
        result.error = LineError::Empty;
        return result;
    }
    const qsizetype firstSpace = line.indexOf(QLatin1Char(' '));
    if (firstSpace < 0) {
        result.error = LineError::NoSpace;
        return result;
    }
    qsizetype secondSpace = line.indexOf(QLatin1Char(' '), firstSpace + 1);
    if (secondSpace < 0)
        secondSpace = line.size();

    const IntegerParse x = parseInteger(line.left(firstSpace));
    if (x.error != IntegerError::None) {
        result.error = x.error == IntegerError::OutOfRange ? LineError::XOutOfRange : LineError::BadX;
        return result;
    }
    const IntegerParse y = parseInteger(line.mid(firstSpace + 1, secondSpace - firstSpace - 1));
    if (y.error != IntegerError::None) {
        result.error = y.error == IntegerError::OutOfRange ? LineError::YOutOfRange : LineError::BadY;
        return result;
    }
    result.point = GridPoint{x.value, y.value};
    return result;
}

QString lineErrorText(LineError error)
{
    switch (error) {
    case LineError::None:
        break;
    case LineError::Empty:
        return ListTexts::tr("空行");
    case LineError::NoSpace:
        return ListTexts::tr("缺少空格分隔的纵坐标");
    case LineError::BadX:
        return ListTexts::tr("横坐标不是整数");
    case LineError::BadY:
        return ListTexts::tr("纵坐标不是整数");
    case LineError::XOutOfRange:
        return ListTexts::tr("横坐标数值过大");
    case LineError::YOutOfRange:
        return ListTexts::tr("纵坐标数值过大");
    case LineError::NotText:
        return ListTexts::tr("不是系统默认编码（%1）的文本")
            .arg(QString::fromLatin1(QTextCodec::codecForLocale()->name()));
    case LineError::TooLong:
        return ListTexts::tr("行过长（超过 %1 字节），不是坐标行").arg(maxLineBytes);
    case LineError::BeyondQuadrant:
        return ListTexts::tr("纵坐标超出子午线象限（约 10002 km），椭球面上没有这样的点");
    case LineError::BeyondEllipsoid:
        return ListTexts::tr("换算结果超出经纬度范围，不是椭球面上的点");
    case LineError::NoSecondField:
        return ListTexts::tr("缺少第二个坐标");
    case LineError::DecimalComma:
        return ListTexts::tr("坐标中有逗号：小数点须用“.”，逗号只能分隔两个坐标");
    case LineError::FirstNotNumber:
        return ListTexts::tr("第一个坐标不是数值");
    case LineError::SecondNotNumber:
        return ListTexts::tr("第二个坐标不是数值");
    case LineError::NotFinite:
        return ListTexts::tr("坐标不是有限的数值");
    case LineError::NotAngle:
        return ListTexts::tr("不是十进制度或度分秒");
    case LineError::MinutesRange:
        return ListTexts::tr("分或秒不小于60");
    case LineError::Hemispheres:
        return ListTexts::tr("两个角度的半球字母属于同一种（都是经度或都是纬度）");
    case LineError::LatitudeRange:
        return ListTexts::tr("纬度超出 ±90°");
    case LineError::LongitudeRange:
        return ListTexts::tr("经度超出 ±180°");
    case LineError::NoZone:
        return ListTexts::tr("横坐标不带带号，又未指定带号");
    case LineError::ZoneOutside:
        return ListTexts::tr("带号不在中国的范围（6度带13–23，3度带25–45），境外");
    }
    return QString();
}
