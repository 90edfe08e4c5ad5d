#include "lookup/localservice.h"
#include "lookup/lookup.h"
#include "ui/mainwindow.h"
#include "ui/qttranslations.h"
#include "ui/startfolder.h"
#include "ui/windowgeometry.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    installQtTranslations(&app);
    leaveTheProgramFolder();
    // The nearest-place service beside the window, for as long as it is open.
    LocalService service(serviceBase(), LocalService::besideProgram());
    service.start();
    service.serveTheWindow();
    MainWindow window;
    rememberWindowGeometry(&window);
    window.show();
    return app.exec();
}
