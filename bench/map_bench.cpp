// Times the map page offscreen: opening the page in the real window (the outlines read
// and the first frame painted) and building the other outlines' paths between events,
// then frames as a user pans and zooms, first over the outlines alone, then with a
// million points of a batch run. Prints milliseconds per frame and the peak memory of
// the process.
// Usage: map_bench [POINTS]

#include "ui/mainwindow.h"
#include "ui/mapmodel.h"
#include "ui/mappage.h"
#include "ui/mapview.h"

#include "peakmemory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {


// Paints frames, each after step has moved the view, and prints the mean and the worst.
void frames(const char *what, map::MapView *view, int count, const std::function<void(int)> &step)
{
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        step(i);
        QElapsedTimer timer;
        timer.start();
        view->viewport()->repaint();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    double sum = 0;
    for (double m : ms)
        sum += m;
    std::printf("  %-34s %6.1f ms per frame (worst %5.1f ms), scale %.0f px/degree\n", what, sum / count,
                *std::max_element(ms.begin(), ms.end()), view->scale());
}

}  // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;

    MainWindow window;
    window.resize(1280, 860);
    window.show();
    QApplication::processEvents();
    auto *tabs = window.findChild<QTabWidget *>("tabWidget");
    auto *page = window.findChild<MapPage *>("mapTab");
    map::MapView *view = page->view();

    QElapsedTimer timer;
    timer.start();
    tabs->setCurrentWidget(page);
    QApplication::processEvents();
    view->viewport()->repaint();
    std::printf("map page opened, outlines read, first frame painted: %.0f ms (view %dx%d)\n",
                timer.nsecsElapsed() / 1e6, view->viewport()->width(), view->viewport()->height());
    // The rest of the outlines' paths are built between events, as a user's first
    // moves would find them.
    timer.restart();
    while (!page->outlinesPrepared())
        QApplication::processEvents();
    std::printf("the other outlines ready to draw, between events: %.0f ms more\n", timer.nsecsElapsed() / 1e6);

    // A million lines of a batch run: most in a survey job of 60 by 80 km, the rest all
    // over China, as a list of several jobs would be.
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> jobLon(120.1, 120.75), jobLat(32.9, 33.6);
    std::uniform_real_distribution<double> anyLon(75, 134), anyLat(20, 50);
    std::vector<LocatedLine> lines(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const bool job = i % 10 != 0;
        lines[std::size_t(i)] = {i + 1, job ? jobLon(random) : anyLon(random), job ? jobLat(random) : anyLat(random)};
    }
    // The same moves without points and with them: the outlines' share and the points'.
    const QRectF job(map::sceneOf(120.1, 33.6), map::sceneOf(120.75, 32.9));
    const QPoint middle = view->viewport()->rect().center();
    auto moves = [&] {
        frames("China", view, 20, [&](int) { page->fitChina(); });
        frames("pan across China by 40 px", view, 40, [&](int i) {
            view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->value() + (i < 20 ? -40 : 40));
        });
        frames("zoom in about the middle, 12 steps", view, 12, [&](int) { view->zoomAbout(1.25, middle); });
        frames("pan at that zoom by 40 px", view, 40, [&](int i) {
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + (i < 20 ? -40 : 40));
        });
        frames("the survey job whole", view, 20, [&](int) { view->showRect(job); });
        frames("zoom in further, 10 steps", view, 10, [&](int) { view->zoomAbout(1.25, middle); });
        frames("zoom out to China, 25 steps", view, 25, [&](int) { view->zoomAbout(0.8, middle); });
    };
    std::printf("without points:\n");
    moves();
    timer.restart();
    page->setBatchResult(lines);
    std::printf("%d points handed to the map: %.0f ms\n", count, timer.nsecsElapsed() / 1e6);
    moves();
    std::printf("peak memory: %.0f MiB\n", peakMiB());
    return 0;
}
