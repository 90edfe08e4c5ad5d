#ifndef GKCONVERT_UI_MAINWINDOW_H
#define GKCONVERT_UI_MAINWINDOW_H

#include <QMainWindow>
#include <QStringList>

#include <memory>
#include <vector>

class ListReader;
struct LocatedLine;
class Ui_MainWindow;

// The tool's one window: a single conversion page with the nearest-place lookup, a
// batch conversion page for list files, the survey page and the map. Every action runs
// to completion on the GUI thread.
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
    // Selects line (from 1) of the list box and of the result box and shows it.
    void selectBatchLine(qint64 line);

signals:
    // A single conversion gave a point; after one that gave none, both are NaN.
    void singleConverted(double lon, double lat);
    // A batch run completed: where each located line lies.
    void batchConverted(const std::vector<LocatedLine> &lines);

private:
    // The menu bar: 文件 (打开, 保存, 另存为 for the page shown; 退出) and 帮助.
    void setupMenus();
    void warn(const QString &text);
    void loadList(ListReader *reader, const QString &path);

    std::unique_ptr<Ui_MainWindow> ui;
    QStringList datalist;
};

#endif
