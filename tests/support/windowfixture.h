#ifndef GKCONVERT_TESTS_SUPPORT_WINDOWFIXTURE_H
#define GKCONVERT_TESTS_SUPPORT_WINDOWFIXTURE_H

#include "modalhelper.h"
#include "settingshelper.h"
#include "widgetlookup.h"

#include "ui/mainwindow.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The window as the page tests drive it, offscreen: a new MainWindow for each test
// from the window's defaults, a scratch folder beside it, widgets found by object name.
// A test class derives from it beside QObject and calls openWindow in init and
// closeWindow in cleanup.
class WindowFixture
{
protected:
    // What the window remembers goes to a folder of this run's, not the user's (ctest
    // gives each suite one already; a suite run by hand gets its own here).
    void useOwnSettingsFolder()
    {
        settingsHome = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(settingsHome->path()));
    }
    void openWindow()
    {
        closeUnexpectedDialogs();
        forgetSettings();
        work = std::make_unique<QTemporaryDir>();
        window = std::make_unique<MainWindow>();
        window->show();
    }
    void closeWindow()
    {
        window.reset();
        work.reset();
        const QStringList unexpected = takeUnexpectedDialogs();
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QStringLiteral(" / "))));
    }
    // The window closed and started again, as a user's next day: its settings and the
    // scratch folder kept.
    void restartWindow()
    {
        window.reset();
        window = std::make_unique<MainWindow>();
        window->show();
    }

    template<typename T>
    T *widget(const char *name) const
    {
        return childWidget<T>(window.get(), name);
    }
    void click(const char *button) const { QTest::mouseClick(widget<QPushButton>(button), Qt::LeftButton); }

    std::unique_ptr<QTemporaryDir> settingsHome;
    std::unique_ptr<QTemporaryDir> work;
    std::unique_ptr<MainWindow> window;
};

#endif
