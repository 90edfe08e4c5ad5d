/*
 * Builds a form with one line per column of a table and reads the user's choices back. The
 * constructor fills each combo box with the roles on offer and stores each role's number as item
 * data; roles() later turns that data back into roles, in column order, so the result depends on
 * neither the position nor the wording of an entry.
 */
#include "columnmapping.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

class Texts
{
    // tr() looks its texts up in the MainWindow context, so translations belong there and not
    // under the dialog's name.
    Q_DECLARE_TR_FUNCTIONS(MainWindow)
};

const ColumnRole choosable[] = {ColumnRole::Other,  ColumnRole::Name,      ColumnRole::Northing, ColumnRole::Easting,
                                ColumnRole::Height, ColumnRole::Code,      ColumnRole::Longitude, ColumnRole::Latitude};

}  // namespace

ColumnMappingDialog::ColumnMappingDialog(const SurveyTable &table, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("columnMappingDialog"));
    setWindowTitle(Texts::tr("指定各列内容"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Texts::tr("未能从表头识别坐标列，请指定每一列的内容（X 为北坐标，Y 为东坐标）："), this));
    auto *form = new QFormLayout;
    for (int c = 0; c < table.columnCount(); ++c) {
        QStringList sample;
        for (int r = 0; r < table.rowCount() && sample.size() < 3; ++r)
            sample << table.columns[c][r];
        // Unnamed columns are numbered from one: c = 0 shows as 列1.
        const QString header = table.headers.value(c).isEmpty() ? Texts::tr("列%1").arg(c + 1) : table.headers.value(c);
        auto *choice = new QComboBox(this);
        choice->setObjectName(QStringLiteral("roleComboBox_%1").arg(c));
        for (ColumnRole role : choosable)
            choice->addItem(roleName(role), int(role));
        choice->setCurrentIndex(choice->findData(int(table.roles.value(c))));
        // One arg call for both texts, so a %1 inside a header or cell is not taken for a place
        // marker.
        form->addRow(QStringLiteral("%1（%2）").arg(header, sample.join(QStringLiteral("，"))), choice);
        choices << choice;
    }
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("mappingButtons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QVector<ColumnRole> ColumnMappingDialog::roles() const
{
    QVector<ColumnRole> result;
    for (const QComboBox *choice : choices)
        result << ColumnRole(choice->currentData().toInt());
    return result;
}
