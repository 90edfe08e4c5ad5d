#ifndef GKCONVERT_UI_UI_CALCPAGE_H
#define GKCONVERT_UI_UI_CALCPAGE_H

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableView;
class QVBoxLayout;
class QWidget;
class ZoneSpinBox;

// Builds the widgets of the survey calculations page (测量计算), in the manner of generated
// form code: setupUi creates, names and lays out every widget, retranslateUi sets every
// text, under the window's translation context.
class Ui_CalcPage
{
public:
    QVBoxLayout *calcLayout = nullptr;
    QHBoxLayout *calcOptionsLayout = nullptr;
    QLabel *calcModeLabel = nullptr;
    QComboBox *calcModeComboBox = nullptr;
    QLabel *calcDatumLabel = nullptr;
    QComboBox *calcDatumComboBox = nullptr;
    QLabel *calcZoneLabel = nullptr;
    QComboBox *calcZoneComboBox = nullptr;  // 按横坐标带号, 指定带号, then the saved grids
    ZoneSpinBox *calcZoneSpinBox = nullptr;
    QLabel *calcScaleLabel = nullptr;
    QComboBox *calcScaleComboBox = nullptr;
    QPushButton *calcOpenBtn = nullptr;
    QPushButton *calcSaveBtn = nullptr;
    QTableView *calcTable = nullptr;
    QLabel *calcSummaryLabel = nullptr;

    void setupUi(QWidget *page);
    void retranslateUi(QWidget *page);
};

#endif
