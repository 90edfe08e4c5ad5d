#include "ui/mainwindow.h"
#include "ui/qttranslations.h"
#include "ui/windowgeometry.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    installQtTranslations(&app);
    MainWindow window;
    rememberWindowGeometry(&window);
    window.show();
    return app.exec();
}
