/*
 * Gathers the survey page's layouts, labels, inputs, table and buttons as public pointers, so that
 * the code driving the page reaches each one by member name. The two methods share these members:
 * setupUi has to run first, because the texts go onto widgets that must already exist. The class
 * has no destructor, so destroying the object deletes none of the widgets.
 */
#ifndef GKCONVERT_UI_UI_SURVEYPAGE_H
#define GKCONVERT_UI_UI_SURVEYPAGE_H

// Pointers need no more than these declarations, so code that calls into a widget must include
// that widget's own header.
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class QVBoxLayout;
class QWidget;
class ZoneSpinBox;

// Builds the widgets of the survey page (正反算), in the manner of generated form code:
// setupUi creates, names and lays out every widget, retranslateUi sets every text,
// under the window's translation context.
class Ui_SurveyPage
{
public:
    // Each pointer starts as null, so using a member before setupUi fails at once instead of
    // reaching a random address.
    QVBoxLayout *surveyLayout = nullptr;
    QHBoxLayout *optionsLayout = nullptr;
    QHBoxLayout *moreOptionsLayout = nullptr;
    QLabel *datumLabel = nullptr;
    QComboBox *datumComboBox = nullptr;
    QLabel *directionLabel = nullptr;
    QComboBox *directionComboBox = nullptr;
    QLabel *zoneLabel = nullptr;
    QComboBox *zoneComboBox = nullptr;
    ZoneSpinBox *zoneSpinBox = nullptr;
    QLabel *targetLabel = nullptr;
    QComboBox *targetComboBox = nullptr;
    ZoneSpinBox *targetZoneSpinBox = nullptr;
    QLabel *centralMeridianLabel = nullptr;
    QLineEdit *centralMeridianEdit = nullptr;
    QLabel *projectionHeightLabel = nullptr;
    QLineEdit *projectionHeightEdit = nullptr;
    QLabel *webLabel = nullptr;
    QComboBox *webComboBox = nullptr;
    QLabel *angleLabel = nullptr;
    QComboBox *angleComboBox = nullptr;
    QCheckBox *useParamsCheckBox = nullptr;
    QPushButton *paramsFileBtn = nullptr;
    QLabel *paramsFileLabel = nullptr;
    QComboBox *heightsComboBox = nullptr;
    QLabel *geoidLabel = nullptr;
    QComboBox *geoidComboBox = nullptr;  // heights over a geoid
    QHBoxLayout *buttonsLayout = nullptr;
    QPushButton *openPointsBtn = nullptr;
    QPushButton *pastePointsBtn = nullptr;
    QPushButton *convertPointsBtn = nullptr;
    QPushButton *copyPointsBtn = nullptr;
    QPushButton *savePointsBtn = nullptr;
    QLabel *decimalsLabel = nullptr;
    QSpinBox *metresDecimalsSpinBox = nullptr;
    QSpinBox *degreesDecimalsSpinBox = nullptr;
    QSpinBox *secondsDecimalsSpinBox = nullptr;
    QTableView *pointTable = nullptr;
    QLabel *pointSummaryLabel = nullptr;

    void setupUi(QWidget *page);
    // Needs the widgets in place, so it must not be called on a fresh object.
    void retranslateUi(QWidget *page);
};

#endif
