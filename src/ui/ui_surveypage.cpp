/*
 * Builds a page from top to bottom out of two rows of options, a row of buttons with the decimals
 * beside them, a table of points and a summary line. setupUi fills the members, null until then,
 * through small lambdas that create a widget, name it and put it in a row; it then hands over to
 * retranslateUi for the words. Combo box entries are made empty first and named by index
 * afterwards, so the counts in one method and the indexes in the other have to agree. No signal is
 * connected and no model is set here, so the form holds no behaviour of its own.
 */
#include "ui_surveypage.h"

#include "formwidgets.h"
#include "zonespinbox.h"

#include "convertor/datum.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

// Meant for one call on a page without a layout: a QWidget keeps the layout it already has, so a
// second call could not install another. Layouts made without a parent get their owner when they
// are added to surveyLayout.
void Ui_SurveyPage::setupUi(QWidget *page)
{
    page->setObjectName(QStringLiteral("surveyTab"));
    surveyLayout = new QVBoxLayout(page);
    surveyLayout->setObjectName(QStringLiteral("surveyLayout"));

    optionsLayout = new QHBoxLayout();
    optionsLayout->setObjectName(QStringLiteral("optionsLayout"));
    QHBoxLayout *row = optionsLayout;  // the row label(), combo() and edit() add to
    // The lambdas take the address of a member and store the new widget there. They capture row by
    // reference, so they follow it when it is pointed at another layout; capturing it by value
    // would leave later widgets in the first row.
    const auto label = [&](QLabel **out, const char *name) { *out = formLabel(page, row, name); };
    const auto combo = [&](QComboBox **out, const char *name, int items) { *out = formComboBox(page, row, name, items); };
    label(&datumLabel, "datumLabel");
    combo(&datumComboBox, "datumComboBox", 0);
    // The datums' names are their own, in every language: the table gives them.
    for (const Datum datum : allDatums)
        datumComboBox->addItem(QString::fromUtf8(datumName(datum)));
    label(&directionLabel, "directionLabel");
    combo(&directionComboBox, "directionComboBox", 3);
    keepComboBoxWidth(directionComboBox, 12);
    label(&zoneLabel, "zoneLabel");
    combo(&zoneComboBox, "zoneComboBox", 4);
    keepComboBoxWidth(zoneComboBox, 7);
    zoneSpinBox = new ZoneSpinBox(page);
    zoneSpinBox->setObjectName(QStringLiteral("zoneSpinBox"));
    zoneSpinBox->setValue(40);
    // Disabled from the start, and nothing in this class enables it again: the code that reacts to
    // a choice such as 指定带号 has to do that.
    zoneSpinBox->setEnabled(false);
    optionsLayout->addWidget(zoneSpinBox);
    label(&angleLabel, "angleLabel");
    combo(&angleComboBox, "angleComboBox", 3);
    optionsLayout->addStretch();
    surveyLayout->addLayout(optionsLayout);

    // A second row, so that the window keeps its width: web maps, and a local grid's
    // meridian and height when one is chosen.
    moreOptionsLayout = new QHBoxLayout();
    moreOptionsLayout->setObjectName(QStringLiteral("moreOptionsLayout"));
    // From here label() and combo() fill the second row. This must come before the first widget
    // meant for that row.
    row = moreOptionsLayout;
    label(&webLabel, "webLabel");
    combo(&webComboBox, "webComboBox", 5);
    // A zone change's target, in place of the web maps: the national grid's zones, or a
    // saved grid after them.
    label(&targetLabel, "targetLabel");
    // These three entries must stay first and in this order, since retranslateUi names them as 0,
    // 1 and 2. Saved grids can only follow them, from index 3 on.
    combo(&targetComboBox, "targetComboBox", 3);
    keepComboBoxWidth(targetComboBox, 11);
    targetZoneSpinBox = new ZoneSpinBox(page);
    targetZoneSpinBox->setObjectName(QStringLiteral("targetZoneSpinBox"));
    targetZoneSpinBox->setValue(40);
    moreOptionsLayout->addWidget(targetZoneSpinBox);
    const auto edit = [&](QLineEdit **out, const char *name, int width) { *out = formLineEdit(page, row, name, width); };
    label(&centralMeridianLabel, "centralMeridianLabel");
    // The box starts empty. The example it shows is placeholder text, which text() does not
    // return, so a reader of the field meets an empty string until something is typed.
    edit(&centralMeridianEdit, "centralMeridianEdit", 14);
    label(&projectionHeightLabel, "projectionHeightLabel");
    edit(&projectionHeightEdit, "projectionHeightEdit", 9);
    // Heights over a geoid.
    label(&geoidLabel, "geoidLabel");
    combo(&geoidComboBox, "geoidComboBox", 3);
    keepComboBoxWidth(geoidComboBox, 8);
    // A parameter file's transformation to another datum, or to levelled heights.
    useParamsCheckBox = new QCheckBox(page);
    useParamsCheckBox->setObjectName(QStringLiteral("useParamsCheckBox"));
    moreOptionsLayout->addWidget(useParamsCheckBox);
    paramsFileBtn = new QPushButton(page);
    paramsFileBtn->setObjectName(QStringLiteral("paramsFileBtn"));
    moreOptionsLayout->addWidget(paramsFileBtn);
    label(&paramsFileLabel, "paramsFileLabel");
    heightsComboBox = new QComboBox(page);
    heightsComboBox->setObjectName(QStringLiteral("heightsComboBox"));
    // Three empty entries for retranslateUi to name; without them its setItemText calls would have
    // no effect and the list would stay blank.
    heightsComboBox->addItems({QString(), QString(), QString()});
    moreOptionsLayout->addWidget(heightsComboBox);
    moreOptionsLayout->addStretch();
    surveyLayout->addLayout(moreOptionsLayout);

    buttonsLayout = new QHBoxLayout();
    buttonsLayout->setObjectName(QStringLiteral("buttonsLayout"));
    // Uses buttonsLayout directly and not row, which still points at the second options row.
    const auto button = [&](QPushButton **out, const char *name) { *out = formButton(page, buttonsLayout, name); };
    button(&openPointsBtn, "openPointsBtn");
    button(&pastePointsBtn, "pastePointsBtn");
    button(&convertPointsBtn, "convertPointsBtn");
    button(&copyPointsBtn, "copyPointsBtn");
    button(&savePointsBtn, "savePointsBtn");
    // The stretch sits between the two groups, keeping the buttons at the left and the decimals at
    // the right.
    buttonsLayout->addStretch();
    // The results' decimals, for the table and every format.
    decimalsLabel = new QLabel(page);
    decimalsLabel->setObjectName(QStringLiteral("decimalsLabel"));
    buttonsLayout->addWidget(decimalsLabel);
    // Makes a box running from 0 to most. The range is set before the value because QSpinBox
    // clamps a value to the range in force: with most 6, a value of 8 would become 6.
    const auto decimals = [&](QSpinBox **out, const char *name, int most, int value) {
        *out = new QSpinBox(page);
        (*out)->setObjectName(QString::fromLatin1(name));
        (*out)->setRange(0, most);
        (*out)->setValue(value);
        buttonsLayout->addWidget(*out);
    };
    // The three defaults are of similar fineness on the ground: 3 decimals of a metre are 1 mm, 9
    // of a degree of latitude about 0.1 mm (a degree is some 111 km), and 4 of a second about 3 mm
    // (a second is some 31 m).
    decimals(&metresDecimalsSpinBox, "metresDecimalsSpinBox", 6, 3);
    decimals(&degreesDecimalsSpinBox, "degreesDecimalsSpinBox", 12, 9);
    decimals(&secondsDecimalsSpinBox, "secondsDecimalsSpinBox", 8, 4);
    surveyLayout->addLayout(buttonsLayout);

    pointTable = new QTableView(page);
    pointTable->setObjectName(QStringLiteral("pointTable"));
    pointTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With whole rows selected, Shift extends the selection over a run of points and Ctrl adds or
    // removes single ones.
    pointTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    pointTable->setWordWrap(false);
    // Rows of one height, so that a million of them scroll without measuring each.
    pointTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    pointTable->verticalHeader()->setDefaultSectionSize(pointTable->fontMetrics().height() + 6);
    surveyLayout->addWidget(pointTable);

    pointSummaryLabel = new QLabel(page);
    pointSummaryLabel->setObjectName(QStringLiteral("pointSummaryLabel"));
    surveyLayout->addWidget(pointSummaryLabel);

    // Needs every labelled widget and every empty entry above to exist, as it uses the pointers
    // without checking them.
    retranslateUi(page);
}

// Can be called again when the language changes: it replaces texts only, leaving choices, typed
// values and entries behind the fixed ones alone. The Chinese literals are the lookup keys, and
// translate() returns them unchanged when no translation is installed, so rewording one also
// detaches it from its translations.
void Ui_SurveyPage::retranslateUi(QWidget *)
{
    datumLabel->setText(QCoreApplication::translate("MainWindow", "基准"));
    directionLabel->setText(QCoreApplication::translate("MainWindow", "方向"));
    directionComboBox->setItemText(0, QCoreApplication::translate("MainWindow", "公里网 → 经纬度"));
    directionComboBox->setItemText(1, QCoreApplication::translate("MainWindow", "经纬度 → 公里网"));
    directionComboBox->setItemText(2, QCoreApplication::translate("MainWindow", "公里网 → 公里网（换带）"));
    targetLabel->setText(QCoreApplication::translate("MainWindow", "换到"));
    targetComboBox->setItemText(0, QCoreApplication::translate("MainWindow", "3度带"));
    targetComboBox->setItemText(1, QCoreApplication::translate("MainWindow", "6度带"));
    targetComboBox->setItemText(2, QCoreApplication::translate("MainWindow", "指定带号"));
    targetComboBox->setToolTip(QCoreApplication::translate(
        "MainWindow", "换带：各点换到其所在的 3 度或 6 度带，或都换到指定的带，或换到自己的坐标系（同一基准）"));
    zoneLabel->setText(QCoreApplication::translate("MainWindow", "分带"));
    zoneComboBox->setItemText(0, QCoreApplication::translate("MainWindow", "3度带"));
    zoneComboBox->setItemText(1, QCoreApplication::translate("MainWindow", "6度带"));
    zoneComboBox->setItemText(2, QCoreApplication::translate("MainWindow", "指定带号"));
    zoneComboBox->setItemText(3, QCoreApplication::translate("MainWindow", "任意中央子午线"));
    centralMeridianLabel->setText(QCoreApplication::translate("MainWindow", "中央子午线"));
    centralMeridianEdit->setPlaceholderText(QCoreApplication::translate("MainWindow", "如 120°30′"));
    projectionHeightLabel->setText(QCoreApplication::translate("MainWindow", "投影面高程(m)"));
    projectionHeightEdit->setPlaceholderText(QStringLiteral("0"));
    webLabel->setText(QCoreApplication::translate("MainWindow", "网络地图"));
    // Entries 1 and 2 add columns to the results while 3 and 4 say what the input is, so code
    // going by the index depends on this order.
    webComboBox->setItemText(0, QCoreApplication::translate("MainWindow", "不用网络地图坐标"));
    webComboBox->setItemText(1, QCoreApplication::translate("MainWindow", "加高德/腾讯坐标（GCJ-02）列"));
    webComboBox->setItemText(2, QCoreApplication::translate("MainWindow", "加百度坐标（BD-09）列"));
    webComboBox->setItemText(3, QCoreApplication::translate("MainWindow", "输入为高德/腾讯坐标（GCJ-02）"));
    webComboBox->setItemText(4, QCoreApplication::translate("MainWindow", "输入为百度坐标（BD-09）"));
    webComboBox->setToolTip(QCoreApplication::translate(
        "MainWindow", "仅用于 CGCS2000：网络地图（高德、腾讯、百度）所用的偏移坐标，只供在这些地图上显示，不是测量坐标"));
    angleLabel->setText(QCoreApplication::translate("MainWindow", "角度"));
    angleComboBox->setItemText(0, QCoreApplication::translate("MainWindow", "十进制度"));
    angleComboBox->setItemText(1, QCoreApplication::translate("MainWindow", "度分秒"));
    // Entry 2 packs minutes and seconds behind the point, so the same digits differ from entry 0:
    // 117.1530 is 117 + 15/60 + 30/3600 = 117.258333 degrees here, but 117.153 degrees as a
    // decimal.
    angleComboBox->setItemText(2, QCoreApplication::translate("MainWindow", "度.分秒"));
    angleComboBox->setToolTip(QCoreApplication::translate(
        "MainWindow", "经纬度的写法：十进制度，度分秒（117°15′30″），或计算器的度.分秒（117.1530 即 117°15′30″）；读入时十进制度与度分秒都能读"));
    useParamsCheckBox->setText(QCoreApplication::translate("MainWindow", "使用转换参数"));
    useParamsCheckBox->setToolTip(QCoreApplication::translate(
        "MainWindow", "按参数文件（坐标转换页或 gkconvert-cli --fit 所得）把表中各点一步转换到另一基准，或把大地高换成正常高"));
    paramsFileBtn->setText(QCoreApplication::translate("MainWindow", "参数文件…"));
    heightsComboBox->setItemText(0, QCoreApplication::translate("MainWindow", "高程：大地高"));
    heightsComboBox->setItemText(1, QCoreApplication::translate("MainWindow", "高程：正常高（不变）"));
    heightsComboBox->setItemText(2, QCoreApplication::translate("MainWindow", "高程：拟合为正常高…"));
    heightsComboBox->setToolTip(QCoreApplication::translate(
        "MainWindow", "七参数与三参数：表中高程是大地高时随点转换到目标椭球；是正常高（水准高程）时按近似大地高参与转换，原值写出，只转换平面；或者转换后按高程拟合参数文件（在目标坐标系的水准点上求得）换成正常高"));
    geoidLabel->setText(QCoreApplication::translate("MainWindow", "高程"));
    geoidComboBox->setItemText(0, QCoreApplication::translate("MainWindow", "大地高"));
    geoidComboBox->setItemText(1, QCoreApplication::translate("MainWindow", "正常高 EGM96"));
    geoidComboBox->setItemText(2, QCoreApplication::translate("MainWindow", "正常高 格网…"));
    // The sign of N matters in the formula shown: h = 50 m with N = 12 m gives H = 38 m, and with
    // N = −10 m gives H = 60 m.
    geoidComboBox->setToolTip(QCoreApplication::translate(
        "MainWindow", "表中高程是大地高时，按高程异常格网换成正常高 H = h − N：PROJ 自带的 EGM96（用于 CGCS2000），或您自己的似大地水准面格网（GTX、GeoTIFF）"));
    decimalsLabel->setText(QCoreApplication::translate("MainWindow", "小数位数"));
    // The prefix is the only thing telling the three boxes apart, as they share one label: the
    // first reads 米 3. It is display only, and value() still returns the number.
    metresDecimalsSpinBox->setPrefix(QCoreApplication::translate("MainWindow", "米 "));
    degreesDecimalsSpinBox->setPrefix(QCoreApplication::translate("MainWindow", "度 "));
    secondsDecimalsSpinBox->setPrefix(QCoreApplication::translate("MainWindow", "秒 "));
    openPointsBtn->setText(QCoreApplication::translate("MainWindow", "打开…"));
    pastePointsBtn->setText(QCoreApplication::translate("MainWindow", "粘贴"));
    convertPointsBtn->setText(QCoreApplication::translate("MainWindow", "转换"));
    copyPointsBtn->setText(QCoreApplication::translate("MainWindow", "复制"));
    savePointsBtn->setText(QCoreApplication::translate("MainWindow", "另存为…"));
}
