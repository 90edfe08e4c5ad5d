/*
 * Gathers the widgets of the transformation page as public pointers, filled by setupUi and given
 * their texts by retranslateUi. The controls sit in rows above a nest of splitters, with the
 * accuracy label at the bottom. The object only refers to the widgets and has no destructor, so
 * their lifetime is that of the page's Qt object tree.
 */
#ifndef GKCONVERT_UI_UI_TRANSFORMPAGE_H
#define GKCONVERT_UI_UI_TRANSFORMPAGE_H

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTableView;
class QTableWidget;
class QVBoxLayout;
class QWidget;
class ResidualPlot;
class ZoneSpinBox;

// Builds the widgets of the transformation page (坐标转换), in the manner of generated
// form code: setupUi creates, names and lays out every widget, retranslateUi sets every
// text, under the window's translation context.
class Ui_TransformPage
{
public:
    QVBoxLayout *transformLayout = nullptr;
    QHBoxLayout *modelLayout = nullptr;
    QHBoxLayout *systemLayout = nullptr;
    QLabel *modelLabel = nullptr;
    QComboBox *modelComboBox = nullptr;
    QLabel *inputLabel = nullptr;
    QComboBox *inputComboBox = nullptr;
    QLabel *conventionLabel = nullptr;
    QComboBox *conventionComboBox = nullptr;
    QLabel *heightsLabel = nullptr;
    // Its object name is transformHeightsComboBox; the zone, central meridian and projection
    // height widgets are prefixed in the same way.
    QComboBox *heightsComboBox = nullptr;
    QLabel *fromDatumLabel = nullptr;
    QComboBox *fromDatumComboBox = nullptr;
    QLabel *toDatumLabel = nullptr;
    QComboBox *toDatumComboBox = nullptr;
    QLabel *zoneLabel = nullptr;
    QComboBox *zoneComboBox = nullptr;
    ZoneSpinBox *zoneSpinBox = nullptr;
    QLabel *centralMeridianLabel = nullptr;
    QLineEdit *centralMeridianEdit = nullptr;
    QLabel *projectionHeightLabel = nullptr;
    QLineEdit *projectionHeightEdit = nullptr;
    QHBoxLayout *transformButtonsLayout = nullptr;
    QPushButton *openCommonBtn = nullptr;
    QPushButton *pasteCommonBtn = nullptr;
    QPushButton *computeParamsBtn = nullptr;
    QPushButton *saveParamsBtn = nullptr;
    QPushButton *exportReportBtn = nullptr;
    QPushButton *loadParamsBtn = nullptr;
    QPushButton *gridShiftBtn = nullptr;
    // What the report to sign says beside the fit.
    QHBoxLayout *reportLayout = nullptr;
    QLabel *projectLabel = nullptr;
    QLineEdit *projectEdit = nullptr;
    QLabel *organizationLabel = nullptr;
    QLineEdit *organizationEdit = nullptr;
    QLabel *limitLabel = nullptr;
    QLineEdit *limitEdit = nullptr;
    QSplitter *upperSplitter = nullptr;
    QSplitter *lowerSplitter = nullptr;
    // The outermost splitter, stacking upperSplitter (common points and parameters) over
    // lowerSplitter (residuals and plot).
    QSplitter *pageSplitter = nullptr;
    // A plain view: setupUi gives it no model, so it stays empty until one is set. The same holds
    // for residualsTable, while paramsTable holds its own items.
    QTableView *commonPointsTable = nullptr;
    QTableWidget *paramsTable = nullptr;
    QTableView *residualsTable = nullptr;
    ResidualPlot *residualPlot = nullptr;
    // Neither method sets its text, so a language change leaves the old text until it is written
    // again.
    QLabel *accuracyLabel = nullptr;

    // To be called once for a page: a second call would create another set of widgets and
    // overwrite these pointers.
    void setupUi(QWidget *page);
    void retranslateUi(QWidget *page);
};

#endif
