/*
 * Keeps the user's coordinate systems as a list of JSON strings under one settings key and offers
 * them in combo boxes. Loading parses each string and sorts it into usable grids or failure
 * reasons. Saving compares the new list with the one last loaded, applies only the differences to
 * a fresh read of the settings, then loads the merged result. Grids are matched by name
 * throughout, and listeners hear of a reload or save through changed().
 */
#include "savedgrids.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QSet>
#include <QSettings>
#include <QStringList>

namespace {

class Texts
{
    Q_DECLARE_TR_FUNCTIONS(MainWindow)
};

// QSettings cannot be copied, so this return by value relies on C++17's guaranteed elision.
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
    take(settings().value(listKey).toStringList());
    emit changed();
}

// Where two readable entries share a name, the first wins. Callers emit changed() themselves.
void SavedGrids::take(const QStringList &texts)
{
    list.clear();
    broken.clear();
    QSet<QString> names;
    for (const QString &json : texts) {
        const GridFile file = parseGridJson(json.toUtf8());
        if (!file.ok) {
            broken << file.error;
            continue;
        }
        const QString name = gridName(file.grid);
        if (!names.contains(name)) {
            names.insert(name);
            list << file.grid;
        }
    }
}

int SavedGrids::indexOf(const QString &name) const
{
    for (int i = 0; i < list.size(); ++i) {
        if (gridName(list[i]) == name)
            return i;
    }
    return -1;
}

bool SavedGrids::setGrids(const QVector<SavedGrid> &grids)
{
    // What this window did since it read the list: by name, a definition's JSON.
    QHash<QString, QByteArray> before, after;
    for (const SavedGrid &grid : list)
        before.insert(gridName(grid), savedGridJson(grid));
    for (const SavedGrid &grid : grids)
        after.insert(gridName(grid), savedGridJson(grid));
    // A name new to this window has an empty value in before, so it counts as a change too.
    const auto ours = [&](const QString &name) { return after.contains(name) && before.value(name) != after.value(name); };

    QSettings kept = settings();
    QStringList texts;
    QSet<QString> written;
    // With A and B loaded, A edited, B dropped and C added, stored A, B, D become A, D, C: A is
    // replaced in place and D is kept as found.
    for (const QString &json : kept.value(listKey).toStringList()) {
        const GridFile file = parseGridJson(json.toUtf8());
        const QString name = file.ok ? gridName(file.grid) : QString();
        if (file.ok && before.contains(name) && !after.contains(name))
            continue;  // removed here
        if (file.ok && ours(name)) {
            if (!written.contains(name))
                texts << QString::fromUtf8(after.value(name));
            written.insert(name);
            continue;
        }
        texts << json;
    }
    // An unchanged grid that has vanished from the settings is not put back, so another window's
    // removal stands.
    for (const SavedGrid &grid : grids) {
        const QString name = gridName(grid);
        if (ours(name) && !written.contains(name)) {
            texts << QString::fromUtf8(after.value(name));
            written.insert(name);
        }
    }
    kept.setValue(listKey, texts);
    // Forces the write now, so that status() below reflects its outcome.
    kept.sync();
    writeError.clear();
    if (kept.status() != QSettings::NoError) {
        writeError = Texts::tr("无法保存到设置文件“%1”（只读或无法写入）：坐标系只在这个窗口关闭前有效")
                         .arg(QDir::toNativeSeparators(kept.fileName()));
        list = grids;
    } else {
        take(texts);
    }
    emit changed();
    return writeError.isEmpty();
}

QString gridName(const SavedGrid &grid)
{
    return QString::fromStdString(grid.definition.name);
}

void offerSavedGrids(QComboBox *box, int first)
{
    const QString chosen = box->currentIndex() >= first ? box->currentData().toString() : QString();
    // Rebuilding emits no index signals from the box, even when the choice falls back to entry 0.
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
