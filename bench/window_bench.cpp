// Drives the real window offscreen: loads a list file through the file dialog and runs
// the batch conversion with the result file, and prints how long each took and the
// peak memory of the process.
// Usage: window_bench LINES [--line-by-line]
//        window_bench --grids N
//   --line-by-line also times the naive way of filling the list box, one append per
//   line, for comparison. --grids N times the window's opening with N saved grids in
//   its settings (a scratch settings folder), and nothing else.

#include "modalhelper.h"

#include "textio/gridfile.h"
#include "ui/mainwindow.h"

#include "peakmemory.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextEdit>

#include <cstdio>
#include <random>

namespace {

void writeList(const QString &path, int lines)
{
    std::mt19937_64 random(42);
    std::uniform_int_distribution<int> zone(25, 45);
    std::uniform_int_distribution<int> offset(-150000, 150000);
    std::uniform_int_distribution<int> northing(2000000, 5900000);
    QByteArray bytes;
    bytes.reserve(lines * 17);
    for (int i = 0; i < lines; ++i) {
        bytes += QByteArray::number(zone(random) * 1000000 + 500000 + offset(random)) + ' '
                 + QByteArray::number(northing(random)) + '\n';
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}


}  // namespace

// The window opened with grids saved grids.
int openWithGrids(int grids)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    QStringList texts;
    for (int i = 0; i < grids; ++i) {
        SavedGrid grid;
        grid.definition = {117.25, false, 1.0, 0, 0, 50000, -3000000, QStringLiteral("工地%1").arg(i).toStdString()};
        texts << QString::fromUtf8(savedGridJson(grid));
    }
    QSettings(QStringLiteral("gkconvert"), QStringLiteral("gkconvert")).setValue(QStringLiteral("grids/list"), texts);
    QElapsedTimer timer;
    timer.start();
    MainWindow window;
    window.show();
    QApplication::processEvents();
    std::fprintf(stderr, "%8d saved grids: the window open in %lld ms\n", grids, timer.elapsed());
    return 0;
}

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 2 && QByteArray(argv[1]) == "--grids") {
        QApplication app(argc, argv);
        return openWithGrids(std::atoi(argv[2]));
    }
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 100000;
    const bool lineByLine = argc > 2 && QByteArray(argv[2]) == "--line-by-line";

    QTemporaryDir work;
    QDir::setCurrent(work.path());
    const QString list = work.filePath("list.txt");
    writeList(list, lines);

    MainWindow window;
    window.show();
    QApplication::processEvents();
    std::FILE *quiet = std::freopen("/dev/null", "w", stdout);  // the per-file line
    Q_UNUSED(quiet);

    QElapsedTimer timer;
    chooseInNextFileDialog(list);
    timer.start();
    window.findChild<QPushButton *>("addfileBtn")->click();
    const qint64 loadMs = timer.elapsed();

    window.findChild<QCheckBox *>("generateCheckBox")->setChecked(true);
    timer.restart();
    window.findChild<QPushButton *>("convertBtn")->click();
    const qint64 convertMs = timer.elapsed();

    const int shown = window.findChild<QTextBrowser *>("lonlatResult")->document()->blockCount();
    std::fprintf(stderr, "%8d lines: load %6lld ms, convert %6lld ms, peak %6.0f MiB, %d result lines\n", lines, loadMs,
                 convertMs, peakMiB(), shown);

    if (lineByLine) {
        QTextEdit baseline;
        QFile file(list);
        file.open(QIODevice::ReadOnly);
        const QList<QByteArray> raw = file.readAll().split('\n');
        timer.restart();
        for (const QByteArray &line : raw)
            baseline.append(QString::fromLatin1(line));
        std::fprintf(stderr, "%8d lines: one QTextEdit::append per line %lld ms\n", lines, timer.elapsed());
    }
    return 0;
}
