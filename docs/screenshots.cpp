// Renders the README pictures from the real window: the single page after converting
// the sample point (with the nearest-place service running), and the batch page after
// converting the three sample lines of the format hint.
// Usage: readme_screenshots OUT-DIR

#include "modalhelper.h"

#include "ui/mainwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QTemporaryDir work;
    QFile list(work.filePath("samples.txt"));
    list.open(QIODevice::WriteOnly);
    list.write("40537842 3693672\n40539189 3677506\n40538402 3678624\n");
    list.close();

    MainWindow window;
    window.show();
    window.findChild<QLineEdit *>("xlineEdit")->setText("40539189");
    window.findChild<QLineEdit *>("ylineEdit")->setText("3677506");
    window.findChild<QPushButton *>("pushButton")->click();
    QApplication::processEvents();
    window.grab().save(out + "/single.png");

    window.findChild<QTabWidget *>("tabWidget")->setCurrentIndex(1);
    chooseInNextFileDialog(list.fileName());
    std::freopen("/dev/null", "w", stdout);
    window.findChild<QPushButton *>("addfileBtn")->click();
    window.findChild<QPushButton *>("convertBtn")->click();
    QApplication::processEvents();
    window.grab().save(out + "/batch.png");
    return 0;
}
