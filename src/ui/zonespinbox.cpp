/*
 * Stepping and validation both ask chineseZoneOfNumber, because the range set in the constructor
 * spans both zone tables and so also admits numbers that belong to neither.
 */
#include "zonespinbox.h"

#include "convertor/zone.h"

#include <algorithm>

ZoneSpinBox::ZoneSpinBox(QWidget *parent) : QSpinBox(parent)
{
    setRange(std::min(chinaSixDegreeZones.first, chinaThreeDegreeZones.first),
             std::max(chinaSixDegreeZones.last, chinaThreeDegreeZones.last));
}

void ZoneSpinBox::stepBy(int steps)
{
    int number = value();
    Zone zone;
    for (int i = 0; i < std::abs(steps); ++i) {
        int next = number + (steps > 0 ? 1 : -1);
        while (next >= minimum() && next <= maximum() && !chineseZoneOfNumber(next, &zone))
            next += steps > 0 ? 1 : -1;
        if (next < minimum() || next > maximum())
            break;
        number = next;
    }
    // When no further zone lies in the step direction, number still holds the last one reached, so
    // the box stops there.
    setValue(number);
}

QValidator::State ZoneSpinBox::validate(QString &text, int &pos) const
{
    const QValidator::State state = QSpinBox::validate(text, pos);
    if (state != QValidator::Acceptable)
        return state;
    Zone zone;
    return chineseZoneOfNumber(valueFromText(text), &zone) ? QValidator::Acceptable : QValidator::Intermediate;
}
