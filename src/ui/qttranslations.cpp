#include "qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool installQtTranslations(QCoreApplication *app)
{
    // Dates, sizes and numbers in Qt's dialogs as Chinese, whatever the system's locale
    // (a C locale shows them in English).
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // Parented to the application, so it lives as long as the texts it translates.
    auto *translator = new QTranslator(app);
    // qtbase's catalogue, where the widgets' texts are: qt_zh_CN only gathers it with
    // those of modules the program does not ship, and fails to load without them.
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
