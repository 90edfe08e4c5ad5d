#ifndef GKCONVERT_UI_COLUMNMAPPING_H
#define GKCONVERT_UI_COLUMNMAPPING_H

#include "survey/surveytable.h"

#include <QDialog>
#include <QVector>

class QComboBox;

// Asks what each column of a table holds, when its header did not say: one row per
// column with its first values and a choice of role, proposed by guessRoles.
class ColumnMappingDialog : public QDialog
{
    Q_OBJECT

public:
    ColumnMappingDialog(const SurveyTable &table, QWidget *parent);

    // The roles chosen, one per column.
    QVector<ColumnRole> roles() const;

private:
    QVector<QComboBox *> choices;
};

#endif
