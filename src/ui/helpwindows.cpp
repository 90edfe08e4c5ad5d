/*
 * Shows the manual in a browser window and puts together the about text. showManual is the way in
 * for the manual: it makes the window when none is there, and the constructor registers the
 * resource before it reads the page from it. aboutText collects the library versions into one HTML
 * string.
 */
#include "helpwindows.h"

#include <GeographicLib/Constants.hpp>
#include <boost/version.hpp>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <QCoreApplication>
#include <QFile>
#include <QPointer>

namespace {

class Texts
{
    Q_DECLARE_TR_FUNCTIONS(MainWindow)
};

}  // namespace

// The manual is a resource of this static library: linked in by name.
static void loadManualResource()
{
    // The macro must not expand inside a namespace, hence a function outside the unnamed one.
    Q_INIT_RESOURCE(manual);
}

ManualWindow::ManualWindow(QWidget *parent) : QTextBrowser(parent)
{
    loadManualResource();
    setObjectName(QStringLiteral("manualWindow"));
    setWindowTitle(Texts::tr("gkconvert 使用说明"));
    setOpenExternalLinks(true);
    QFile manual(QStringLiteral(":/manual/manual.html"));
    if (manual.open(QIODevice::ReadOnly))
        setHtml(QString::fromUtf8(manual.readAll()));
    resize(640, 560);
}

void ManualWindow::showManual()
{
    // Closing deletes the window and QPointer then turns null, so the next call makes a new one.
    static QPointer<ManualWindow> window;
    if (!window) {
        window = new ManualWindow;
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

QString aboutText()
{
    int projMajor = 0, projMinor = 0, projPatch = 0;
    OSRGetPROJVersion(&projMajor, &projMinor, &projPatch);
    // BOOST_VERSION packs three numbers: 108300 gives 1, 1083 % 1000 = 83 and 0, so 1.83.0.
    const QString boost = QStringLiteral("%1.%2.%3").arg(BOOST_VERSION / 100000).arg(BOOST_VERSION / 100 % 1000).arg(BOOST_VERSION % 100);
    QStringList libraries{
        QStringLiteral("Qt %1（LGPL-3.0）").arg(QString::fromLatin1(qVersion())),
        QStringLiteral("GDAL %1（MIT）").arg(QString::fromLatin1(GDALVersionInfo("RELEASE_NAME"))),
        QStringLiteral("PROJ %1.%2.%3（MIT）").arg(projMajor).arg(projMinor).arg(projPatch),
        QStringLiteral("GeographicLib %1（MIT）").arg(QStringLiteral(GEOGRAPHICLIB_VERSION_STRING)),
        QStringLiteral("Boost %1（BSL-1.0）").arg(boost),
        QStringLiteral("Eigen（MPL-2.0）"),
    };
    return Texts::tr("<h3>gkconvert %1</h3>"
                     "<p>公里网坐标与经纬度的换算，以及基准之间的转换。</p>"
                     "<p>构建：%2，%3</p>"
                     "<p>所用的库：<br>%4</p>")
        .arg(QStringLiteral(GKCONVERT_VERSION), QStringLiteral(GKCONVERT_BUILD_TYPE), QStringLiteral(GKCONVERT_COMPILER),
             libraries.join(QStringLiteral("<br>")));
}
