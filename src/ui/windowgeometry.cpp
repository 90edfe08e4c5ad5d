#include "windowgeometry.h"

#include <QEvent>
#include <QSettings>
#include <QWidget>

namespace {

const char geometryKey[] = "window/geometry";

QSettings settings()
{
    return QSettings(QStringLiteral("gkconvert"), QStringLiteral("gkconvert"));
}

// Keeps the window's geometry whenever it closes; a child of the window, it goes with it.
class GeometryKeeper : public QObject
{
public:
    explicit GeometryKeeper(QWidget *window) : QObject(window), window(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Kept once the close is certain: a page may still refuse it.
        if (watched == window && event->type() == QEvent::Hide && !window->isVisible())
            settings().setValue(QLatin1String(geometryKey), window->saveGeometry());
        return false;
    }

private:
    QWidget *window;
};

}  // namespace

void rememberWindowGeometry(QWidget *window)
{
    const QByteArray kept = settings().value(QLatin1String(geometryKey)).toByteArray();
    if (!kept.isEmpty())
        window->restoreGeometry(kept);
    new GeometryKeeper(window);
}
