// Drives the survey page offscreen: opens a table of ROWS points (name, X, Y, H) as CSV
// or XLSX through the file dialog, converts it, scrolls to its end and saves it in the
// same format; prints how long each took and the peak memory of the process.
// Usage: survey_bench ROWS [csv|xlsx]

#include "modalhelper.h"

#include "survey/surveyio.h"
#include "ui/mainwindow.h"
#include "ui/surveymodel.h"
#include "ui/surveypage.h"

#include "peakmemory.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const QString format = argc > 2 ? QString::fromLatin1(argv[2]) : QStringLiteral("csv");

    QTemporaryDir work;
    const QString csv = work.filePath("points.csv");
    {
        std::mt19937_64 random(42);
        std::uniform_int_distribution<int> offset(-90000, 90000);
        std::uniform_int_distribution<int> northing(2000000, 5900000);
        QByteArray bytes = "点号,X,Y,H\n";
        for (int i = 0; i < rows; ++i)
            bytes += "P" + QByteArray::number(i) + ',' + QByteArray::number(northing(random)) + ".123,"
                     + QByteArray::number(40500000 + offset(random)) + ".456," + QByteArray::number(i % 500) + ".5\n";
        QFile file(csv);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(csv));
    }
    QString input = csv;
    if (format == QLatin1String("xlsx")) {
        // The XLSX as GDAL writes it from the same table.
        const SurveyRead read = readSurveyFile(csv, 0, {});
        const std::vector<RowResult> none;
        input = work.filePath("points.xlsx");
        std::vector<RowResult> results(size_t(read.table.rowCount()));
        if (!writeSurveyFile(input, SurveyFormat::Xlsx, SurveyOutput{&read.table, &results, JobOptions()}, {}).ok)
            qFatal("cannot write the XLSX");
    }

    MainWindow window;
    window.resize(1000, 700);
    window.show();
    window.findChild<QTabWidget *>("tabWidget")->setCurrentIndex(2);
    window.findChild<QComboBox *>("datumComboBox")->setCurrentIndex(2);
    auto *page = window.findChild<SurveyPage *>("surveyTab");
    auto *table = window.findChild<QTableView *>("pointTable");
    QApplication::processEvents();

    QElapsedTimer timer;
    chooseInNextFileDialog(input);
    timer.start();
    window.findChild<QPushButton *>("openPointsBtn")->click();
    const qint64 openMs = timer.elapsed();
    if (page->model()->table().rowCount() != rows)
        qFatal("read %d rows of %d", page->model()->table().rowCount(), rows);

    timer.restart();
    window.findChild<QPushButton *>("convertPointsBtn")->click();
    const qint64 convertMs = timer.elapsed();

    timer.restart();
    table->scrollToBottom();
    table->viewport()->repaint();
    const qint64 scrollMs = timer.elapsed();

    const QString output = work.filePath("saved." + format);
    chooseInNextFileDialog(output);
    timer.restart();
    window.findChild<QPushButton *>("savePointsBtn")->click();
    const qint64 saveMs = timer.elapsed();
    if (!QFile::exists(output))
        qFatal("nothing saved");

    std::fprintf(stderr, "%8d rows %s: open %6lld ms, convert %6lld ms, scroll to the end %4lld ms, save %6lld ms, peak %6.0f MiB\n",
                 rows, qPrintable(format), openMs, convertMs, scrollMs, saveMs, peakMiB());
    return 0;
}
