/*
 * Stacks three bands on a page: a row of choices and file buttons, a table, and a summary text
 * under it. setupUi must run before anything uses the members, which are null until then, and it
 * finishes by having retranslateUi fill in the words. The widgets are children of the page and are
 * deleted with it. No signal is connected here, so the controls do nothing by themselves.
 */
#include "ui_calcpage.h"

#include "formwidgets.h"
#include "zonespinbox.h"

#include "convertor/datum.h"
#include "geometry/mapsheet.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <iterator>

void Ui_CalcPage::setupUi(QWidget *page)
{
    page->setObjectName(QStringLiteral("calcTab"));
    calcLayout = new QVBoxLayout(page);
    calcLayout->setObjectName(QStringLiteral("calcLayout"));

    calcOptionsLayout = new QHBoxLayout();
    calcOptionsLayout->setObjectName(QStringLiteral("calcOptionsLayout"));
    QHBoxLayout *row = calcOptionsLayout;
    calcModeLabel = formLabel(page, row, "calcModeLabel");
    // The three entries get their words by index in retranslateUi. QComboBox::setItemText does
    // nothing for an index that does not exist, so an entry added there needs this count raised
    // too.
    calcModeComboBox = formComboBox(page, row, "calcModeComboBox", 3);
    calcDatumLabel = formLabel(page, row, "calcDatumLabel");
    calcDatumComboBox = formComboBox(page, row, "calcDatumComboBox", 0);
    // The datums' names are their own, in every language: the table gives them.
    for (const Datum datum : allDatums)
        calcDatumComboBox->addItem(QString::fromUtf8(datumName(datum)));
    calcZoneLabel = formLabel(page, row, "calcZoneLabel");
    calcZoneComboBox = formComboBox(page, row, "calcZoneComboBox", 2);
    keepComboBoxWidth(calcZoneComboBox, 8);
    calcZoneSpinBox = new ZoneSpinBox(page);
    calcZoneSpinBox->setObjectName(QStringLiteral("calcZoneSpinBox"));
    calcZoneSpinBox->setValue(40);
    row->addWidget(calcZoneSpinBox);
    calcScaleLabel = formLabel(page, row, "calcScaleLabel");
    calcScaleComboBox = formComboBox(page, row, "calcScaleComboBox", 0);
    // The scale is stored as item data beside its text: 10000 reads 1:10000, and currentData()
    // gives the integer back without parsing.
    for (const int scale : geometry::sheetScales)
        calcScaleComboBox->addItem(QStringLiteral("1:%1").arg(scale), scale);
    calcOpenBtn = formButton(page, row, "calcOpenBtn");
    calcSaveBtn = formButton(page, row, "calcSaveBtn");
    row->addStretch();
    calcLayout->addLayout(calcOptionsLayout);

    calcTable = new QTableView(page);
    calcTable->setObjectName(QStringLiteral("calcTable"));
    calcTable->setWordWrap(false);
    calcTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Added to the font's height: a 16 pixel font gives 22 pixel rows.
    calcTable->verticalHeader()->setDefaultSectionSize(calcTable->fontMetrics().height() + 6);
    calcTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Stretch 1 gives the table the spare height when the window grows.
    calcLayout->addWidget(calcTable, 1);

    calcSummaryLabel = new QLabel(page);
    calcSummaryLabel->setObjectName(QStringLiteral("calcSummaryLabel"));
    calcSummaryLabel->setWordWrap(true);
    calcSummaryLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    calcLayout->addWidget(calcSummaryLabel);

    // Comes last because it writes through the pointers set above.
    retranslateUi(page);
}

// Texts are replaced in place, so a second call after a language change keeps the current choices
// and any entries appended behind the fixed ones.
void Ui_CalcPage::retranslateUi(QWidget *)
{
    calcModeLabel->setText(QCoreApplication::translate("MainWindow", "计算"));
    calcModeComboBox->setItemText(0, QCoreApplication::translate("MainWindow", "面积"));
    calcModeComboBox->setItemText(1, QCoreApplication::translate("MainWindow", "坐标反算"));
    calcModeComboBox->setItemText(2, QCoreApplication::translate("MainWindow", "图幅号"));
    calcDatumLabel->setText(QCoreApplication::translate("MainWindow", "基准"));
    calcZoneLabel->setText(QCoreApplication::translate("MainWindow", "分带"));
    calcZoneComboBox->setItemText(0, QCoreApplication::translate("MainWindow", "按横坐标带号"));
    calcZoneComboBox->setItemText(1, QCoreApplication::translate("MainWindow", "指定带号"));
    calcScaleLabel->setText(QCoreApplication::translate("MainWindow", "比例尺"));
    calcOpenBtn->setText(QCoreApplication::translate("MainWindow", "打开…"));
    calcSaveBtn->setText(QCoreApplication::translate("MainWindow", "保存结果…"));
}
