#ifndef GKCONVERT_LISTS_LISTTEXTS_H
#define GKCONVERT_LISTS_LISTTEXTS_H

#include <QCoreApplication>
#include <QString>

// The lists' texts are shown by the window, so they are looked up under its context,
// where lupdate finds them too.
class ListTexts
{
    Q_DECLARE_TR_FUNCTIONS(MainWindow)
};

#endif
