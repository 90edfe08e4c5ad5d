#ifndef GKCONVERT_UI_UI_MAINWINDOW_H
#define GKCONVERT_UI_UI_MAINWINDOW_H

class MainWindow;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QSpacerItem;
class QStatusBar;
class QTabWidget;
class QTextBrowser;
class QTextEdit;
class QVBoxLayout;
class QWidget;

// Builds the widgets of the main window in the manner of generated form code: setupUi
// creates, names and lays out every widget and connects the signals, retranslateUi sets
// every visible text. The widgets belong to the window through their parents.
class Ui_MainWindow
{
public:
    QWidget *centralwidget = nullptr;
    QGridLayout *gridLayout = nullptr;
    QTabWidget *tabWidget = nullptr;

    QWidget *singleTab = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QLabel *xLabel = nullptr;
    QLineEdit *xlineEdit = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QLabel *yLabel = nullptr;
    QLineEdit *ylineEdit = nullptr;
    QHBoxLayout *horizontalLayout_3 = nullptr;
    QLabel *divideLabel = nullptr;
    QComboBox *divideComboBox = nullptr;
    QLabel *label = nullptr;
    QSpacerItem *horizontalSpacer = nullptr;
    QPushButton *pushButton = nullptr;
    QTextBrowser *textBrowser = nullptr;

    QWidget *batchTab = nullptr;
    QGridLayout *gridLayout_2 = nullptr;
    QPushButton *addfileBtn = nullptr;
    QPushButton *delfileBtn = nullptr;
    QPushButton *hintBtn = nullptr;
    QCheckBox *generateCheckBox = nullptr;
    QLabel *filePathLabel = nullptr;
    QPushButton *convertBtn = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QHBoxLayout *horizontalLayout_4 = nullptr;
    QLabel *lonlatLabel = nullptr;
    QSpacerItem *horizontalSpacer_2 = nullptr;
    QTextBrowser *lonlatResult = nullptr;
    QVBoxLayout *kmVerticalLayout = nullptr;
    QHBoxLayout *kmHorizontalLayout = nullptr;
    QLabel *kmLabel = nullptr;
    QCheckBox *editCheckBox = nullptr;
    QSpacerItem *horizontalSpacer_3 = nullptr;
    QTextEdit *kmTextEdit = nullptr;

    QMenuBar *menubar = nullptr;
    QStatusBar *statusbar = nullptr;

    void setupUi(MainWindow *window);
    void retranslateUi(MainWindow *window);

    // Makes the list box editable while edit mode is checked, read-only otherwise.
    void kmTextEditable();
};

#endif
