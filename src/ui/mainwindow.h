#ifndef GKCONVERT_UI_MAINWINDOW_H
#define GKCONVERT_UI_MAINWINDOW_H

#include <QMainWindow>
#include <QStringList>

#include <memory>

class ListReader;
class Ui_MainWindow;

// The tool's one window: a single conversion page with the nearest-place lookup and a
// batch conversion page for list files. Every action runs to completion on the GUI
// thread.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

public slots:
    // Converts the typed easting and northing, asks for the nearest place and shows
    // longitude and latitude unrounded.
    void singleConvert();
    // The modal warning for a zone number outside both ranges.
    void msg();
    // Asks for a list file and appends its lines to the list.
    void getfile();
    // Forgets every loaded line.
    void clearfile();
    // Opens another format hint dialog.
    void gethint();
    // Converts every list line into the result box and, when asked, a result file.
    void batchConvert();

private:
    void warn(const QString &text);
    void loadList(ListReader *reader, const QString &path);

    std::unique_ptr<Ui_MainWindow> ui;
    QStringList datalist;
};

#endif
