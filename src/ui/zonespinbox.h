#ifndef GKCONVERT_UI_ZONESPINBOX_H
#define GKCONVERT_UI_ZONESPINBOX_H

#include <QSpinBox>

// A spin box of China's zone numbers only: the 6-degree zones and the 3-degree zones,
// their ranges taken from the core; stepping passes over the numbers between them, and
// a typed number outside both is not accepted.
class ZoneSpinBox : public QSpinBox
{
    Q_OBJECT

public:
    explicit ZoneSpinBox(QWidget *parent = nullptr);

    void stepBy(int steps) override;

protected:
    QValidator::State validate(QString &text, int &pos) const override;
};

#endif
