#ifndef GKCONVERT_UI_FORMWIDGETS_H
#define GKCONVERT_UI_FORMWIDGETS_H

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The widgets of a row of options as the pages' form classes make them: created on the
// page, given their object name, and added to the row.
QLabel *formLabel(QWidget *page, QBoxLayout *row, const char *name);
// With items empty entries, whose texts retranslateUi sets.
QComboBox *formComboBox(QWidget *page, QBoxLayout *row, const char *name, int items);
// A box whose entries may be longer than the row has room for (the user's grids by
// name): as wide as widthInChars characters, its list as wide as its entries.
void keepComboBoxWidth(QComboBox *box, int widthInChars);
// At most widthInChars average characters wide.
QLineEdit *formLineEdit(QWidget *page, QBoxLayout *row, const char *name, int widthInChars);
QPushButton *formButton(QWidget *page, QBoxLayout *row, const char *name);

#endif
