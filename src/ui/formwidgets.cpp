/*
 * Makes the labels, boxes, fields and buttons of an option row through one helper, added, so that
 * each gets its object name and its place in the row in the same way. The functions that make a
 * widget return it for the caller to fill; the page is its parent and deletes it.
 */
#include "formwidgets.h"

#include <QBoxLayout>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

template <typename T>
T *added(T *widget, QBoxLayout *row, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    row->addWidget(widget);
    return widget;
}

}  // namespace

QLabel *formLabel(QWidget *page, QBoxLayout *row, const char *name)
{
    return added(new QLabel(page), row, name);
}

QComboBox *formComboBox(QWidget *page, QBoxLayout *row, const char *name, int items)
{
    QComboBox *box = added(new QComboBox(page), row, name);
    for (int i = 0; i < items; ++i)
        box->addItem(QString());
    return box;
}

void keepComboBoxWidth(QComboBox *box, int widthInChars)
{
    // The width of the box follows the length set next, not its longest entry.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(widthInChars);
    if (QAbstractItemView *view = box->view())
        view->setTextElideMode(Qt::ElideNone);
}

QLineEdit *formLineEdit(QWidget *page, QBoxLayout *row, const char *name, int widthInChars)
{
    QLineEdit *edit = added(new QLineEdit(page), row, name);
    // Only an upper limit: a narrow row may still shrink the field.
    edit->setMaximumWidth(edit->fontMetrics().averageCharWidth() * widthInChars);
    return edit;
}

QPushButton *formButton(QWidget *page, QBoxLayout *row, const char *name)
{
    return added(new QPushButton(page), row, name);
}
