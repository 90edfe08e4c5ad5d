#include "commonpoints.h"

#include "listtexts.h"

#include "common/numbertext.h"
#include "convertor/angles.h"
#include "textio/fields.h"
#include "textio/pointtext.h"

#include <string>

CommonPointRead readCommonPoints(const std::vector<ListLine> &lines, const Transformation &t, bool check)
{
    CommonPointRead read;
    const int side = sourceNumbers(t);
    const bool heights = transformationTraits(t) & LevelledHeight;
    const int count = heights ? 4 : 2 * side;
    const bool angles = inputForm(t) == PointInput::Geographic;
    bool seenPoint = false;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const ListLine &line = lines[index];
        const QString where = ListTexts::tr("第 %1 行：").arg(index + 1);
        if (line.fault != PointError::None) {
            read.error = where + pointErrorText(line.fault);
            return read;
        }
        if (isCommentLine(line.text))
            continue;
        const PointLine point = readPointLine(line.text, count, angles, true, true);
        if (point.error != PointError::None) {
            // A first line without a number is a header.
            if (!seenPoint) {
                seenPoint = true;
                if (!holdsNumber(line.text, angles))
                    continue;
            }
            const QString reason = point.error == PointError::ExtraFields
                                       ? ListTexts::tr("%1 个坐标之后还有别的内容").arg(count)
                                   : point.error == PointError::TooFewNumbers
                                       ? ListTexts::tr("应有 %1 个坐标（源%2个、目标%3个），前面可有点名")
                                             .arg(count)
                                             .arg(heights ? 3 : side)
                                             .arg(heights ? 1 : side)
                                       : pointErrorText(point.error);
            read.error = where + reason;
            return read;
        }
        seenPoint = true;
        CommonPoint p;
        p.name = point.name.toString().toStdString();
        p.line = qint64(index + 1);
        p.check = check;
        const int sourceCount = heights ? 3 : side;
        for (int k = 0; k < sourceCount; ++k)
            p.source[k] = point.values[k];
        for (int k = 0; k < count - sourceCount; ++k)
            p.target[k] = point.values[sourceCount + k];
        read.points.push_back(p);
    }
    read.ok = true;
    return read;
}

