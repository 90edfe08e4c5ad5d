/*
 * Lays out the map page as a row of buttons, the map and a line of information below it. setupUi
 * fills a page widget that the caller has created and ends with retranslateUi, which needs the
 * three buttons to exist.
 */
#include "ui_mappage.h"

#include "mapview.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

void Ui_MapPage::setupUi(QWidget *page)
{
    page->setObjectName(QStringLiteral("mapTab"));
    mapLayout = new QVBoxLayout(page);
    mapLayout->setObjectName(QStringLiteral("mapLayout"));

    mapButtonsLayout = new QHBoxLayout();
    mapButtonsLayout->setObjectName(QStringLiteral("mapButtonsLayout"));
    // Stores the new button through the pointer to the member and appends it to the row, so the
    // order of the calls is the order on screen.
    const auto button = [&](QPushButton **out, const char *name) {
        *out = new QPushButton(page);
        (*out)->setObjectName(QString::fromLatin1(name));
        mapButtonsLayout->addWidget(*out);
    };
    button(&fitPointsBtn, "fitPointsBtn");
    button(&fitChinaBtn, "fitChinaBtn");
    button(&saveMapBtn, "saveMapBtn");
    mapButtonsLayout->addStretch();
    mapLayout->addLayout(mapButtonsLayout);

    mapView = new map::MapView(page);
    mapView->setObjectName(QStringLiteral("mapView"));
    // Stretch 1 against 0 for the others gives the map the spare height.
    mapLayout->addWidget(mapView, 1);

    mapInfoLabel = new QLabel(page);
    mapInfoLabel->setObjectName(QStringLiteral("mapInfoLabel"));
    // Lets the user select the text with the mouse and copy it.
    mapInfoLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    mapLayout->addWidget(mapInfoLabel);

    retranslateUi(page);
}

void Ui_MapPage::retranslateUi(QWidget *)
{
    fitPointsBtn->setText(QCoreApplication::translate("MainWindow", "显示全部点"));
    fitChinaBtn->setText(QCoreApplication::translate("MainWindow", "全国"));
    saveMapBtn->setText(QCoreApplication::translate("MainWindow", "保存图片…"));
}
