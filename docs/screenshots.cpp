// Renders the README pictures from the real window: the single page after converting
// the sample point (with the nearest-place service running), the batch page after
// converting the three sample lines of the format hint, and the survey page with the
// tests' sample points (an .xls as LibreOffice saves one) converted on CGCS2000, the map page after a batch run, and the
// transformation page after a seven-parameter fit, the survey page's zone change onto a
// saved grid and that grid's dialog, and the calculations page with three parcels' areas.
// Usage: readme_screenshots OUT-DIR

#include "modalhelper.h"

#include "ui/gridsdialog.h"
#include "ui/mainwindow.h"
#include "ui/qttranslations.h"
#include "ui/savedgrids.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTableView>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

int main(int argc, char *argv[])
{
    // Settings of their own, so that the pictures do not depend on what a run before
    // left, nor touch the user's.
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    QApplication app(argc, argv);
    installQtTranslations(&app);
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

    // The survey page with the sample points of the tests, CGCS2000, converted.
    window.findChild<QTabWidget *>("tabWidget")->setCurrentIndex(2);
    window.findChild<QComboBox *>("datumComboBox")->setCurrentIndex(2);
    chooseInNextFileDialog(QStringLiteral(GKCONVERT_SOURCE_DIR "/tests/data/survey/headers.xls"));
    window.findChild<QPushButton *>("openPointsBtn")->click();
    window.findChild<QPushButton *>("convertPointsBtn")->click();
    QApplication::processEvents();
    window.grab().save(out + "/survey.png");

    // The map page after a batch run of 5,000 points spread over a survey job around
    // Yancheng, with the survey page's points beside them.
    QFile job(work.filePath("job.txt"));
    job.open(QIODevice::WriteOnly);
    quint32 seed = 7;
    auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (int i = 0; i < 5000; ++i)
        job.write(QByteArray::number(40510000 + next() % 60000) + ' ' + QByteArray::number(3640000 + next() % 80000) + '\n');
    job.close();
    window.findChild<QTabWidget *>("tabWidget")->setCurrentIndex(1);
    window.findChild<QPushButton *>("delfileBtn")->click();
    chooseInNextFileDialog(job.fileName());
    window.findChild<QPushButton *>("addfileBtn")->click();
    window.findChild<QPushButton *>("convertBtn")->click();
    QTabWidget *tabs = window.findChild<QTabWidget *>("tabWidget");
    tabs->setCurrentWidget(tabs->findChild<QWidget *>("mapTab"));
    window.resize(1000, 720);
    QApplication::processEvents();
    window.findChild<QPushButton *>("fitPointsBtn")->click();
    QApplication::processEvents();
    window.grab().save(out + "/map.png");

    // The transformation page: the tests' common points from Beijing 1954 to CGCS2000,
    // a blunder among them, fitted with seven parameters.
    tabs->setCurrentWidget(tabs->findChild<QWidget *>("transformTab"));
    window.findChild<QComboBox *>("modelComboBox")->setCurrentIndex(0);
    window.findChild<QComboBox *>("inputComboBox")->setCurrentIndex(0);
    window.findChild<QComboBox *>("conventionComboBox")->setCurrentIndex(1);
    window.findChild<QComboBox *>("fromDatumComboBox")->setCurrentIndex(0);
    window.findChild<QComboBox *>("toDatumComboBox")->setCurrentIndex(2);
    window.findChild<QComboBox *>("transformZoneComboBox")->setCurrentIndex(0);
    chooseInNextFileDialog(QStringLiteral(GKCONVERT_SOURCE_DIR "/tests/data/transform/blunder.txt"));
    window.findChild<QPushButton *>("openCommonBtn")->click();
    window.findChild<QPushButton *>("computeParamsBtn")->click();
    QApplication::processEvents();
    window.grab().save(out + "/transform.png");

    // 正反算's zone change of the same points onto a construction grid of the user's own,
    // and that grid's definition.
    SavedGrid site;
    site.datum = Datum::Cgcs2000;
    site.definition = {120.5, true, 1.0, 12, 33.2, 50000, -3000000, "盐城某工地"};
    SavedGrids::instance()->setGrids({site});
    window.resize(840, 580);
    tabs->setCurrentIndex(2);
    window.findChild<QComboBox *>("directionComboBox")->setCurrentIndex(2);
    window.findChild<QComboBox *>("zoneComboBox")->setCurrentIndex(0);
    window.findChild<QComboBox *>("targetComboBox")->setCurrentIndex(3);
    window.findChild<QPushButton *>("convertPointsBtn")->click();
    QApplication::processEvents();
    window.grab().save(out + "/zonechange.png");
    GridEditDialog edit(site, &window);
    edit.show();
    QApplication::processEvents();
    edit.grab().save(out + "/grid.png");
    edit.close();

    // 测量计算: three rural parcels near Yancheng, their areas on the plane and the ellipsoid.
    QFile parcels(work.filePath("parcels.txt"));
    parcels.open(QIODevice::WriteOnly);
    parcels.write("# 宗地 界址点 X Y\n"
                  "320981001 J1 40538120.512 3678301.207\n320981001 J2 40538402.331 3678288.940\n"
                  "320981001 J3 40538417.006 3678052.118\n320981001 J4 40538131.775 3678040.362\n"
                  "320981002 J1 40538402.331 3678288.940\n320981002 J2 40538655.870 3678279.402\n"
                  "320981002 J3 40538690.114 3678130.556\n320981002 J4 40538560.239 3678046.771\n"
                  "320981002 J5 40538417.006 3678052.118\n"
                  "320981003 J1 40539010.440 3677920.315\n320981003 J2 40539604.918 3677903.662\n"
                  "320981003 J3 40539588.207 3677411.080\n320981003 J4 40538995.613 3677430.951\n");
    parcels.close();
    window.resize(1000, 520);
    tabs->setCurrentWidget(tabs->findChild<QWidget *>("calcTab"));
    window.findChild<QComboBox *>("calcModeComboBox")->setCurrentIndex(0);
    chooseInNextFileDialog(parcels.fileName());
    window.findChild<QPushButton *>("calcOpenBtn")->click();
    QApplication::processEvents();
    window.grab().save(out + "/calc.png");
    return 0;
}
