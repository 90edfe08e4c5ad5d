#ifndef GKCONVERT_UI_CUSTOMWIDGET_H
#define GKCONVERT_UI_CUSTOMWIDGET_H

#include <QDialog>

// The format hint of the batch page: three sample lines of a list file. Closing it
// only hides it; it stays a child of its parent.
class HintDialog : public QDialog
{
    Q_OBJECT

public:
    explicit HintDialog(QWidget *parent);
};

#endif
