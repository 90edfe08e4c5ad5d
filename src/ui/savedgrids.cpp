/*
 * Keeps the user's grids in a list mirrored in the settings as JSON texts, and fills combo boxes
 * from it. reload and setGrids both end with changed, after which a page can refill its box
 * through offerSavedGrids. The name is the key: indexOf and the boxes find a grid by it alone.
 */
#include "savedgrids.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QSettings>
#include <QStringList>

namespace {

class Texts
{
    Q_DECLARE_TR_FUNCTIONS(MainWindow)
};

QSettings settings()
{
    return QSettings(QStringLiteral("gkconvert"), QStringLiteral("gkconvert"));
}

const QString listKey = QStringLiteral("grids/list");

}  // namespace

SavedGrids::SavedGrids()
{
    reload();
}

SavedGrids *SavedGrids::instance()
{
    static SavedGrids *grids = new SavedGrids;
    return grids;
}

void SavedGrids::reload()
{
    list.clear();
    // A definition the settings hold that no longer reads (edited by hand) is left out,
    // not guessed at.
    for (const QString &json : settings().value(listKey).toStringList()) {
        const GridFile file = parseGridJson(json.toUtf8());
        // Of two definitions with one name the first stays, since indexOf could not reach the
        // second.
        if (file.ok && indexOf(gridName(file.grid)) < 0)
            list << file.grid;
    }
    emit changed();
}

int SavedGrids::indexOf(const QString &name) const
{
    for (int i = 0; i < list.size(); ++i) {
        if (gridName(list[i]) == name)
            return i;
    }
    return -1;
}

void SavedGrids::setGrids(const QVector<SavedGrid> &grids)
{
    list = grids;
    QStringList texts;
    for (const SavedGrid &grid : grids)
        texts << QString::fromUtf8(savedGridJson(grid));
    settings().setValue(listKey, texts);
    emit changed();
}

QString gridName(const SavedGrid &grid)
{
    return QString::fromStdString(grid.definition.name);
}

void offerSavedGrids(QComboBox *box, int first)
{
    // Read before the entries go; empty when no saved grid is current, and then the selection is
    // left alone.
    const QString chosen = box->currentIndex() >= first ? box->currentData().toString() : QString();
    // Refilling, and even the fall back to entry 0, emits no currentIndexChanged.
    const QSignalBlocker block(box);
    while (box->count() > first)
        box->removeItem(first);
    for (const SavedGrid &grid : SavedGrids::instance()->grids())
        box->addItem(Texts::tr("坐标系：%1").arg(gridName(grid)), gridName(grid));
    if (!chosen.isEmpty()) {
        const int index = box->findData(chosen);
        box->setCurrentIndex(index >= 0 ? index : 0);
    }
}
