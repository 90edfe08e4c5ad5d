#ifndef GKCONVERT_UI_UI_MAPPAGE_H
#define GKCONVERT_UI_UI_MAPPAGE_H

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace map {
class MapView;
}

// Builds the widgets of the map page (地图), in the manner of generated form code:
// setupUi creates, names and lays out every widget, retranslateUi sets every text,
// under the window's translation context.
class Ui_MapPage
{
public:
    QVBoxLayout *mapLayout = nullptr;
    QHBoxLayout *mapButtonsLayout = nullptr;
    QPushButton *fitPointsBtn = nullptr;
    QPushButton *fitChinaBtn = nullptr;
    QPushButton *saveMapBtn = nullptr;
    map::MapView *mapView = nullptr;
    QLabel *mapInfoLabel = nullptr;

    void setupUi(QWidget *page);
    void retranslateUi(QWidget *page);
};

#endif
