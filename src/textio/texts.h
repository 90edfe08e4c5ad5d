#ifndef GKCONVERT_TEXTIO_TEXTS_H
#define GKCONVERT_TEXTIO_TEXTS_H

#include <QCoreApplication>

// The texts of this unit are shown by the window, so they are looked up under its
// context, where lupdate finds them too.
class TextioTexts
{
    Q_DECLARE_TR_FUNCTIONS(MainWindow)
};

#endif
