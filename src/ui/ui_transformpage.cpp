/*
 * Builds the page from top to bottom: four rows of controls, a splitter area with three tables and
 * the residual plot, and a line for the accuracy. setupUi creates everything and then calls
 * retranslateUi, which creates no widget and can therefore run again when the language changes.
 * The two are tied by position: the item counts and column count chosen in setupUi must match the
 * indexes and header labels that retranslateUi fills.
 */
#include "ui_transformpage.h"

#include "formwidgets.h"
#include "residualplot.h"
#include "zonespinbox.h"

#include "convertor/datum.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

void Ui_TransformPage::setupUi(QWidget *page)
{
    page->setObjectName(QStringLiteral("transformTab"));
    transformLayout = new QVBoxLayout(page);
    transformLayout->setObjectName(QStringLiteral("transformLayout"));

    // The three lambdas below capture row by reference, so each call uses the layout row points to
    // at that moment. It must be set to the new layout before the first control of a row is made;
    // otherwise the control goes to the previous row, or a null layout is passed.
    QHBoxLayout *row = nullptr;
    const auto label = [&](QLabel **out, const char *name) { *out = formLabel(page, row, name); };
    const auto combo = [&](QComboBox **out, const char *name, int items) { *out = formComboBox(page, row, name, items); };
    const auto edit = [&](QLineEdit **out, const char *name, int width) { *out = formLineEdit(page, row, name, width); };

    modelLayout = new QHBoxLayout();
    modelLayout->setObjectName(QStringLiteral("modelLayout"));
    row = modelLayout;
    label(&modelLabel, "modelLabel");
    // The count must match the texts in retranslateUi: 5 here for the indexes 0 to 4 there.
    // QComboBox::setItemText adds no item, so a text for an index beyond the count would be lost.
    combo(&modelComboBox, "modelComboBox", 5);
    label(&inputLabel, "inputLabel");
    combo(&inputComboBox, "inputComboBox", 3);
    label(&conventionLabel, "conventionLabel");
    combo(&conventionComboBox, "conventionComboBox", 2);
    // The stretch at the end of a row takes up the spare width, so the controls stay together on
    // the left when the window grows.
    modelLayout->addStretch();
    transformLayout->addLayout(modelLayout);

    systemLayout = new QHBoxLayout();
    systemLayout->setObjectName(QStringLiteral("systemLayout"));
    row = systemLayout;
    label(&fromDatumLabel, "fromDatumLabel");
    // Starts with no items because the loop below adds one for each datum; retranslateUi leaves
    // both datum boxes alone.
    combo(&fromDatumComboBox, "fromDatumComboBox", 0);
    label(&toDatumLabel, "toDatumLabel");
    combo(&toDatumComboBox, "toDatumComboBox", 0);
    // The datums' names are their own, in every language: the table gives them.
    for (const Datum datum : allDatums) {
        // Both boxes are filled in the order of allDatums, so an item's position in either box is
        // the datum's position in that table, and equal indexes mean the same datum.
        fromDatumComboBox->addItem(QString::fromUtf8(datumName(datum)));
        toDatumComboBox->addItem(QString::fromUtf8(datumName(datum)));
    }
    // From here several object names carry a transform prefix that the members lack: heightsLabel
    // is found by name as transformHeightsLabel. A findChild call or a style sheet must use the
    // prefixed form.
    label(&heightsLabel, "transformHeightsLabel");
    combo(&heightsComboBox, "transformHeightsComboBox", 2);
    label(&zoneLabel, "transformZoneLabel");
    combo(&zoneComboBox, "transformZoneComboBox", 3);
    keepComboBoxWidth(zoneComboBox, 7);
    zoneSpinBox = new ZoneSpinBox(page);
    zoneSpinBox->setObjectName(QStringLiteral("transformZoneSpinBox"));
    // Zone 40 is a 3-degree zone, with its central meridian at 3 × 40 = 120° E.
    zoneSpinBox->setValue(40);
    // Added to the layout by hand, since none of the lambdas makes a ZoneSpinBox; its place in the
    // row comes from the order of the calls.
    systemLayout->addWidget(zoneSpinBox);
    label(&centralMeridianLabel, "transformCentralMeridianLabel");
    edit(&centralMeridianEdit, "transformCentralMeridianEdit", 14);
    label(&projectionHeightLabel, "transformProjectionHeightLabel");
    edit(&projectionHeightEdit, "transformProjectionHeightEdit", 9);
    systemLayout->addStretch();
    transformLayout->addLayout(systemLayout);

    transformButtonsLayout = new QHBoxLayout();
    transformButtonsLayout->setObjectName(QStringLiteral("transformButtonsLayout"));
    // Uses transformButtonsLayout directly and not row, which still points to systemLayout here. A
    // label or edit added among these buttons would land in the row above unless row were set
    // first.
    const auto button = [&](QPushButton **out, const char *name) { *out = formButton(page, transformButtonsLayout, name); };
    button(&openCommonBtn, "openCommonBtn");
    button(&pasteCommonBtn, "pasteCommonBtn");
    button(&computeParamsBtn, "computeParamsBtn");
    button(&saveParamsBtn, "saveParamsBtn");
    button(&exportReportBtn, "exportReportBtn");
    button(&loadParamsBtn, "loadParamsBtn");
    button(&gridShiftBtn, "gridShiftBtn");
    transformButtonsLayout->addStretch();
    transformLayout->addLayout(transformButtonsLayout);

    reportLayout = new QHBoxLayout();
    reportLayout->setObjectName(QStringLiteral("reportLayout"));
    row = reportLayout;
    label(&projectLabel, "projectLabel");
    edit(&projectEdit, "projectEdit", 24);
    label(&organizationLabel, "organizationLabel");
    edit(&organizationEdit, "organizationEdit", 20);
    label(&limitLabel, "limitLabel");
    edit(&limitEdit, "limitEdit", 8);
    reportLayout->addStretch();
    transformLayout->addLayout(reportLayout);

    // Takes a QTableView, so it serves paramsTable too: QTableWidget derives from it.
    const auto table = [&](QTableView *view, const char *name) {
        view->setObjectName(QString::fromLatin1(name));
        view->setWordWrap(false);
        // Fixed stops the user and the contents from changing row heights, so every row keeps the
        // default size set next.
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        // The height follows the view's font: a font 16 pixels high gives rows of 22. It is worked
        // out once, so a later font change does not alter it.
        view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    };
    // A widget created with a QSplitter as its parent joins that splitter by itself, in order of
    // creation. That is why no addWidget call appears for the panes, and why moving a constructor
    // would move its pane.
    pageSplitter = new QSplitter(Qt::Vertical, page);
    pageSplitter->setObjectName(QStringLiteral("pageSplitter"));
    upperSplitter = new QSplitter(Qt::Horizontal, pageSplitter);
    upperSplitter->setObjectName(QStringLiteral("upperSplitter"));
    commonPointsTable = new QTableView(upperSplitter);
    table(commonPointsTable, "commonPointsTable");
    commonPointsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // No rows yet, and four columns to match the four header labels set in retranslateUi.
    paramsTable = new QTableWidget(0, 4, upperSplitter);
    table(paramsTable, "paramsTable");
    // Blocks editing by the user only; code can still fill and change the cells.
    paramsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    paramsTable->verticalHeader()->hide();
    paramsTable->horizontalHeader()->setStretchLastSection(true);
    // Index 0 is the table created first and index 1 the pane created after it, so on resizing the
    // left pane gets the larger share. The lower splitter uses the same factors.
    upperSplitter->setStretchFactor(0, 3);
    upperSplitter->setStretchFactor(1, 2);
    lowerSplitter = new QSplitter(Qt::Horizontal, pageSplitter);
    lowerSplitter->setObjectName(QStringLiteral("lowerSplitter"));
    residualsTable = new QTableView(lowerSplitter);
    table(residualsTable, "residualsTable");
    residualsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Together with row selection this allows at most one selected row, unlike commonPointsTable,
    // which keeps the view's default mode.
    residualsTable->setSelectionMode(QAbstractItemView::SingleSelection);
    residualPlot = new ResidualPlot(lowerSplitter);
    residualPlot->setObjectName(QStringLiteral("residualPlot"));
    lowerSplitter->setStretchFactor(0, 3);
    lowerSplitter->setStretchFactor(1, 2);
    // The only item here with a stretch factor, so extra height goes to the tables and the plot
    // while the control rows keep theirs.
    transformLayout->addWidget(pageSplitter, 1);

    accuracyLabel = new QLabel(page);
    accuracyLabel->setObjectName(QStringLiteral("accuracyLabel"));
    accuracyLabel->setWordWrap(true);
    // Lets the user mark the text with the mouse and copy it; a QLabel does not allow that by
    // default.
    accuracyLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    transformLayout->addWidget(accuracyLabel);

    // Must come last: retranslateUi dereferences the widgets made above, and those not yet created
    // would still be null.
    retranslateUi(page);
}

// The page argument is unused, as every text goes through a member. Only labels, item texts,
// placeholders, tooltips and headers are replaced, so typed values and the chosen items survive a
// language change.
void Ui_TransformPage::retranslateUi(QWidget *)
{
    modelLabel->setText(QCoreApplication::translate("MainWindow", "模型"));
    // An item's index is its stable identity, since the text varies with the language. Reordering
    // these lines changes what an index means to code reading currentIndex: 0 is seven parameters,
    // 4 is three parameters.
    modelComboBox->setItemText(0, QCoreApplication::translate("MainWindow", "七参数"));
    modelComboBox->setItemText(1, QCoreApplication::translate("MainWindow", "四参数"));
    modelComboBox->setItemText(2, QCoreApplication::translate("MainWindow", "高程拟合（平面）"));
    modelComboBox->setItemText(3, QCoreApplication::translate("MainWindow", "高程拟合（曲面）"));
    modelComboBox->setItemText(4, QCoreApplication::translate("MainWindow", "三参数"));
    inputLabel->setText(QCoreApplication::translate("MainWindow", "坐标"));
    inputComboBox->setItemText(0, QCoreApplication::translate("MainWindow", "公里网（X、Y、大地高）"));
    inputComboBox->setItemText(1, QCoreApplication::translate("MainWindow", "经纬度（大地高）"));
    inputComboBox->setItemText(2, QCoreApplication::translate("MainWindow", "空间直角坐标 XYZ"));
    conventionLabel->setText(QCoreApplication::translate("MainWindow", "旋转"));
    // The two conventions differ in the sign of the rotations: a rotation of +1″ in one is −1″ in
    // the other, with translations and scale unchanged.
    conventionComboBox->setItemText(0, QCoreApplication::translate("MainWindow", "坐标框架（EPSG 1032）"));
    conventionComboBox->setItemText(1, QCoreApplication::translate("MainWindow", "位置矢量（EPSG 1033）"));
    heightsLabel->setText(QCoreApplication::translate("MainWindow", "高程"));
    heightsComboBox->setItemText(0, QCoreApplication::translate("MainWindow", "大地高"));
    heightsComboBox->setItemText(1, QCoreApplication::translate("MainWindow", "正常高"));
    heightsComboBox->setToolTip(QCoreApplication::translate(
        "MainWindow", "公共点的高程：大地高随点转换，参与计算；正常高（水准高程）不参与计算，只按平面求定参数，应用参数时原值写出"));
    fromDatumLabel->setText(QCoreApplication::translate("MainWindow", "源基准"));
    toDatumLabel->setText(QCoreApplication::translate("MainWindow", "目标基准"));
    zoneLabel->setText(QCoreApplication::translate("MainWindow", "分带"));
    zoneComboBox->setItemText(0, QCoreApplication::translate("MainWindow", "按横坐标带号"));
    zoneComboBox->setItemText(1, QCoreApplication::translate("MainWindow", "指定带号"));
    zoneComboBox->setItemText(2, QCoreApplication::translate("MainWindow", "任意中央子午线"));
    centralMeridianLabel->setText(QCoreApplication::translate("MainWindow", "中央子午线"));
    centralMeridianEdit->setPlaceholderText(QCoreApplication::translate("MainWindow", "如 120°30′"));
    projectionHeightLabel->setText(QCoreApplication::translate("MainWindow", "投影面高程(m)"));
    // Not passed through translate, as the digit needs no translation. A placeholder is only a
    // hint: while it shows, text() returns an empty string and not "0".
    projectionHeightEdit->setPlaceholderText(QStringLiteral("0"));
    openCommonBtn->setText(QCoreApplication::translate("MainWindow", "打开公共点…"));
    pasteCommonBtn->setText(QCoreApplication::translate("MainWindow", "粘贴"));
    computeParamsBtn->setText(QCoreApplication::translate("MainWindow", "计算参数"));
    saveParamsBtn->setText(QCoreApplication::translate("MainWindow", "保存参数…"));
    exportReportBtn->setText(QCoreApplication::translate("MainWindow", "导出报告…"));
    loadParamsBtn->setText(QCoreApplication::translate("MainWindow", "载入参数…"));
    gridShiftBtn->setText(QCoreApplication::translate("MainWindow", "格网参数…"));
    gridShiftBtn->setToolTip(QCoreApplication::translate(
        "MainWindow", "用您自己的 NTv2 或 GeoTIFF 格网在两个基准之间转换：选好格网与基准，存成参数文件，供正反算“使用转换参数”和 gkconvert-cli --transform 使用"));
    projectLabel->setText(QCoreApplication::translate("MainWindow", "项目"));
    organizationLabel->setText(QCoreApplication::translate("MainWindow", "单位"));
    limitLabel->setText(QCoreApplication::translate("MainWindow", "限差(m)"));
    limitEdit->setPlaceholderText(QCoreApplication::translate("MainWindow", "如 0.05"));
    limitEdit->setToolTip(QCoreApplication::translate("MainWindow", "检核点外符合精度的限差：报告据此写明合格或不合格"));
    // The labels go to columns 0 to 3 in this order: parameter, value, unit, standard error. Code
    // filling the rows has to keep to it.
    paramsTable->setHorizontalHeaderLabels({QCoreApplication::translate("MainWindow", "参数"),
                                            QCoreApplication::translate("MainWindow", "数值"),
                                            QCoreApplication::translate("MainWindow", "单位"),
                                            QCoreApplication::translate("MainWindow", "中误差")});
}
