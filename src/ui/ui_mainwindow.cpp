/*
 * Builds the main window's two tabs, one converting a single point and one a batch, with the menu
 * and status bars around them. setupUi creates the widgets without text, calls retranslateUi to
 * fill the texts in, and then wires the signals to MainWindow's slots. The order matters:
 * retranslateUi works through the pointers setupUi has stored, and connecting slots by name needs
 * the object names and the finished widget tree. One connection captures the Ui_MainWindow object
 * itself, so it must stay in place for as long as the window can send signals.
 */
#include "ui_mainwindow.h"

#include "mainwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMetaObject>
#include <QPushButton>
#include <QSpacerItem>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Prefers 40 by 20 pixels and takes up spare width, which pushes the items before it in a row to
// the left. A QSpacerItem is no QObject and has no parent: the layout it is added to deletes it,
// so each result must go into exactly one layout.
QSpacerItem *makeSpacer()
{
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

}  // namespace

// Meant to run once per window: a second call would build a second set of widgets and overwrite
// the pointers to the first. The row layouts are created without a parent and get one when
// addLayout puts them into an outer layout.
void Ui_MainWindow::setupUi(MainWindow *window)
{
    window->setObjectName(QStringLiteral("MainWindow"));
    window->resize(840, 580);

    centralwidget = new QWidget(window);
    centralwidget->setObjectName(QStringLiteral("centralwidget"));
    gridLayout = new QGridLayout(centralwidget);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    tabWidget = new QTabWidget(centralwidget);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    tabWidget->setTabBarAutoHide(false);

    // No parent yet: addTab below hands the page to the tab widget, which owns it from then on.
    singleTab = new QWidget();
    singleTab->setObjectName(QStringLiteral("singleTab"));
    verticalLayout = new QVBoxLayout(singleTab);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    xLabel = new QLabel(singleTab);
    xLabel->setObjectName(QStringLiteral("xLabel"));
    horizontalLayout->addWidget(xLabel);
    xlineEdit = new QLineEdit(singleTab);
    xlineEdit->setObjectName(QStringLiteral("xlineEdit"));
    horizontalLayout->addWidget(xlineEdit);
    verticalLayout->addLayout(horizontalLayout);

    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    yLabel = new QLabel(singleTab);
    yLabel->setObjectName(QStringLiteral("yLabel"));
    horizontalLayout_2->addWidget(yLabel);
    ylineEdit = new QLineEdit(singleTab);
    ylineEdit->setObjectName(QStringLiteral("ylineEdit"));
    horizontalLayout_2->addWidget(ylineEdit);
    verticalLayout->addLayout(horizontalLayout_2);

    horizontalLayout_3 = new QHBoxLayout();
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    divideLabel = new QLabel(singleTab);
    divideLabel->setObjectName(QStringLiteral("divideLabel"));
    horizontalLayout_3->addWidget(divideLabel);
    divideComboBox = new QComboBox(singleTab);
    // Two blank entries hold the places that retranslateUi fills by index. setItemText does
    // nothing for an index that does not exist, so another choice needs another addItem here as
    // well as its text there.
    divideComboBox->addItem(QString());
    divideComboBox->addItem(QString());
    divideComboBox->setObjectName(QStringLiteral("divideComboBox"));
    horizontalLayout_3->addWidget(divideComboBox);
    label = new QLabel(singleTab);
    label->setObjectName(QStringLiteral("label"));
    horizontalLayout_3->addWidget(label);
    horizontalSpacer = makeSpacer();
    horizontalLayout_3->addItem(horizontalSpacer);
    verticalLayout->addLayout(horizontalLayout_3);

    pushButton = new QPushButton(singleTab);
    pushButton->setObjectName(QStringLiteral("pushButton"));
    QSizePolicy buttonPolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    buttonPolicy.setHorizontalStretch(0);
    buttonPolicy.setVerticalStretch(0);
    // setSizePolicy replaces the whole policy, so the button's own height-for-width flag is
    // carried over. With Minimum across and Fixed down, the button widens with the tab but keeps
    // its height, and the spare height goes to the text browser below.
    buttonPolicy.setHeightForWidth(pushButton->sizePolicy().hasHeightForWidth());
    pushButton->setSizePolicy(buttonPolicy);
    pushButton->setMinimumSize(QSize(0, 0));
    verticalLayout->addWidget(pushButton);

    textBrowser = new QTextBrowser(singleTab);
    textBrowser->setObjectName(QStringLiteral("textBrowser"));
    verticalLayout->addWidget(textBrowser);

    // The order of the two addTab calls makes this tab index 0 and the batch tab index 1;
    // setCurrentIndex(0) below relies on it to open the window here.
    tabWidget->addTab(singleTab, QString());

    batchTab = new QWidget();
    batchTab->setObjectName(QStringLiteral("batchTab"));
    gridLayout_2 = new QGridLayout(batchTab);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));

    addfileBtn = new QPushButton(batchTab);
    addfileBtn->setObjectName(QStringLiteral("addfileBtn"));
    // The tab is a grid of six columns, and the numbers are row, column, rows spanned and columns
    // spanned. This button covers columns 0 to 2 and the next three widgets take columns 3, 4 and
    // 5, so row 0 is filled without overlap.
    gridLayout_2->addWidget(addfileBtn, 0, 0, 1, 3);
    delfileBtn = new QPushButton(batchTab);
    delfileBtn->setObjectName(QStringLiteral("delfileBtn"));
    gridLayout_2->addWidget(delfileBtn, 0, 3, 1, 1);
    hintBtn = new QPushButton(batchTab);
    hintBtn->setObjectName(QStringLiteral("hintBtn"));
    gridLayout_2->addWidget(hintBtn, 0, 4, 1, 1);
    generateCheckBox = new QCheckBox(batchTab);
    generateCheckBox->setObjectName(QStringLiteral("generateCheckBox"));
    gridLayout_2->addWidget(generateCheckBox, 0, 5, 1, 1);
    filePathLabel = new QLabel(batchTab);
    filePathLabel->setObjectName(QStringLiteral("filePathLabel"));
    gridLayout_2->addWidget(filePathLabel, 1, 0, 1, 6);
    convertBtn = new QPushButton(batchTab);
    convertBtn->setObjectName(QStringLiteral("convertBtn"));
    // Columns 2 and 3 are the middle two of the six, so the button straddles the border between
    // the two panes in row 3.
    gridLayout_2->addWidget(convertBtn, 2, 2, 1, 2);

    verticalLayout_2 = new QVBoxLayout();
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    horizontalLayout_4 = new QHBoxLayout();
    horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
    lonlatLabel = new QLabel(batchTab);
    lonlatLabel->setObjectName(QStringLiteral("lonlatLabel"));
    lonlatLabel->setMinimumSize(QSize(0, 0));
    horizontalLayout_4->addWidget(lonlatLabel);
    horizontalSpacer_2 = makeSpacer();
    horizontalLayout_4->addItem(horizontalSpacer_2);
    verticalLayout_2->addLayout(horizontalLayout_4);
    lonlatResult = new QTextBrowser(batchTab);
    lonlatResult->setObjectName(QStringLiteral("lonlatResult"));
    verticalLayout_2->addWidget(lonlatResult);
    // The right half of row 3; the pane built next takes columns 0 to 2 on the left. The grid
    // numbers decide the place, but the Tab key by default follows the order of creation.
    gridLayout_2->addLayout(verticalLayout_2, 3, 3, 1, 3);

    kmVerticalLayout = new QVBoxLayout();
    kmVerticalLayout->setObjectName(QStringLiteral("kmVerticalLayout"));
    kmHorizontalLayout = new QHBoxLayout();
    kmHorizontalLayout->setObjectName(QStringLiteral("kmHorizontalLayout"));
    kmLabel = new QLabel(batchTab);
    kmLabel->setObjectName(QStringLiteral("kmLabel"));
    kmHorizontalLayout->addWidget(kmLabel);
    editCheckBox = new QCheckBox(batchTab);
    editCheckBox->setObjectName(QStringLiteral("editCheckBox"));
    kmHorizontalLayout->addWidget(editCheckBox);
    horizontalSpacer_3 = makeSpacer();
    kmHorizontalLayout->addItem(horizontalSpacer_3);
    kmVerticalLayout->addLayout(kmHorizontalLayout);
    kmTextEdit = new QTextEdit(batchTab);
    kmTextEdit->setObjectName(QStringLiteral("kmTextEdit"));
    // Has to agree with the check box, which starts unchecked: kmTextEditable runs only when the
    // box changes. Read-only stops the user's typing and pasting, while code can still set the
    // text.
    kmTextEdit->setReadOnly(true);
    // Pasted text loses its formatting and comes in as plain characters.
    kmTextEdit->setAcceptRichText(false);
    kmVerticalLayout->addWidget(kmTextEdit);
    gridLayout_2->addLayout(kmVerticalLayout, 3, 0, 1, 3);

    tabWidget->addTab(batchTab, QString());

    gridLayout->addWidget(tabWidget, 0, 0, 1, 1);

    window->setCentralWidget(centralwidget);
    menubar = new QMenuBar(window);
    menubar->setObjectName(QStringLiteral("menubar"));
    // Only a starting size, since the main window lays out its menu bar itself.
    menubar->setGeometry(QRect(0, 0, 476, 18));
    window->setMenuBar(menubar);
    statusbar = new QStatusBar(window);
    statusbar->setObjectName(QStringLiteral("statusbar"));
    window->setStatusBar(statusbar);

    // Comes after both addTab calls and every addItem, because it looks up tabs and list entries
    // that must already exist.
    retranslateUi(window);

    tabWidget->setCurrentIndex(0);

    // The lambda ignores the state passed and reads the box again in kmTextEditable. With the
    // window as context the connection ends with the window, but the captured pointer is not
    // tracked by Qt.
    QObject::connect(editCheckBox, &QCheckBox::stateChanged, window, [this] { kmTextEditable(); });
    QObject::connect(pushButton, &QPushButton::clicked, window, &MainWindow::singleConvert);
    QObject::connect(addfileBtn, &QPushButton::clicked, window, &MainWindow::getfile);
    QObject::connect(delfileBtn, &QPushButton::clicked, window, &MainWindow::clearfile);
    QObject::connect(hintBtn, &QPushButton::clicked, window, &MainWindow::gethint);
    QObject::connect(convertBtn, &QPushButton::clicked, window, &MainWindow::batchConvert);
    // Enter in either field converts, as the button does.
    QObject::connect(xlineEdit, &QLineEdit::returnPressed, window, &MainWindow::singleConvert);
    QObject::connect(ylineEdit, &QLineEdit::returnPressed, window, &MainWindow::singleConvert);

    // Connects any slot of the window named after a child and its signal, such as
    // on_convertBtn_clicked. A slot named that way and also connected above would run twice per
    // click.
    QMetaObject::connectSlotsByName(window);
}

// Changes texts only, so it can run again after a change of language. The Chinese strings are both
// the lookup keys and the wording shown when no translation is found; editing one loses its
// translation until the translation file has the new key.
void Ui_MainWindow::retranslateUi(MainWindow *window)
{
    window->setWindowTitle(QCoreApplication::translate("MainWindow", "公里网坐标-->经纬度坐标 by Orlavin"));
    xLabel->setText(QCoreApplication::translate("MainWindow", "横坐标"));
    yLabel->setText(QCoreApplication::translate("MainWindow", "纵坐标"));
    divideLabel->setText(QCoreApplication::translate("MainWindow", "分度带"));
    divideComboBox->setItemText(0, QCoreApplication::translate("MainWindow", "3度带"));
    divideComboBox->setItemText(1, QCoreApplication::translate("MainWindow", "6度带"));
    // By this note an easting of 39500000 has 8 digits and lies in zone 39.
    label->setText(QCoreApplication::translate("MainWindow", "  注：横坐标8位，前2位为带号"));
    pushButton->setText(QCoreApplication::translate("MainWindow", "转换"));
    // Looked up by page, so the title stays right if the tabs are reordered.
    tabWidget->setTabText(tabWidget->indexOf(singleTab), QCoreApplication::translate("MainWindow", "单个转换"));

    addfileBtn->setText(QCoreApplication::translate("MainWindow", "加载文本文件"));
    delfileBtn->setText(QCoreApplication::translate("MainWindow", "清除文件"));
    hintBtn->setText(QCoreApplication::translate("MainWindow", "注：文本格式"));
    generateCheckBox->setText(QCoreApplication::translate("MainWindow", "生成TXT"));
    // A further call puts this label back to its "none chosen" text, whatever it was showing.
    filePathLabel->setText(QCoreApplication::translate("MainWindow", "文本路径：<未选>"));
    convertBtn->setText(QCoreApplication::translate("MainWindow", "开始转换"));
    lonlatLabel->setText(QCoreApplication::translate("MainWindow", "经纬度坐标"));
    kmLabel->setText(QCoreApplication::translate("MainWindow", "公里网坐标"));
    editCheckBox->setText(QCoreApplication::translate("MainWindow", "编辑模式"));
    tabWidget->setTabText(tabWidget->indexOf(batchTab), QCoreApplication::translate("MainWindow", "批量转换"));
}

void Ui_MainWindow::kmTextEditable()
{
    kmTextEdit->setReadOnly(!editCheckBox->isChecked());
}
