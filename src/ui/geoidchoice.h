#ifndef GKCONVERT_UI_GEOIDCHOICE_H
#define GKCONVERT_UI_GEOIDCHOICE_H

#include "convertor/job.h"

#include <QObject>
#include <QString>

#include <functional>

class QComboBox;
class QWidget;

// 正反算's 高程 choice beside the datum: heights as they are, over EGM96 (PROJ's grid), or
// over a grid file of the user's, asked for when chosen and remembered over a restart.
// changed is called whenever the options it gives change.
class GeoidChoice : public QObject
{
    Q_OBJECT

public:
    GeoidChoice(QWidget *owner, QComboBox *box, std::function<void()> onChange);

    // The geoid found into the options; a grid that is not there, or that PROJ does not
    // read, leaves them without one and is told by problem().
    void fill(JobOptions *options) const;
    // Why the grid chosen cannot serve (gridMissingText, gridUnreadableText); empty when
    // it can, or when none is chosen.
    QString problem() const;

private:
    void chosen(int index);
    // The grid of the choice, found: its path, or the problem.
    bool resolve(std::string *path, QString *why) const;

    QWidget *page;
    QComboBox *box;
    std::function<void()> changed;
    QString file;  // the user's grid
    int last = 0;      // the choice now, and the one before it
    int previous = 0;
};

#endif
