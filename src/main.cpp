#include "ui/mainwindow.h"
#include "ui/qttranslations.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    installQtTranslations(&app);
    MainWindow window;
    window.show();
    return app.exec();
}
