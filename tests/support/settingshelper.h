#ifndef GKCONVERT_TESTS_SUPPORT_SETTINGSHELPER_H
#define GKCONVERT_TESTS_SUPPORT_SETTINGSHELPER_H

#include <QSettings>

// Forgets what the window remembered in an earlier test, so that each test starts from
// the window's defaults (the settings folder is the test's own, see tests/CMakeLists.txt).
inline void forgetSettings()
{
    QSettings(QStringLiteral("gkconvert"), QStringLiteral("gkconvert")).clear();
}

#endif
