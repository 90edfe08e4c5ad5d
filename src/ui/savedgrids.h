#ifndef GKCONVERT_UI_SAVEDGRIDS_H
#define GKCONVERT_UI_SAVEDGRIDS_H

#include "textio/gridfile.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

class QComboBox;

// The coordinate systems the user keeps, in the order they were added: in the settings,
// each as its file's JSON, so that the window's list and a file exported from it are one
// definition. The pages offer them by name.
class SavedGrids : public QObject
{
    Q_OBJECT

public:
    // The window's one list.
    static SavedGrids *instance();

    QVector<SavedGrid> grids() const { return list; }
    // The grid named name, or -1.
    int indexOf(const QString &name) const;
    // Replaces the list and keeps it, merged with what another window may have kept
    // since this one read it: the grids this list adds, changes or leaves out are
    // added, changed or removed in the settings, and every other entry there stays
    // (another window's, or one that no longer reads). The list becomes the merged one;
    // changed follows. False, with error(), when the settings could not be written:
    // the grids then serve this window until it closes.
    bool setGrids(const QVector<SavedGrid> &grids);
    QString error() const { return writeError; }
    // Reads the list from the settings again (another window's, a test's).
    void reload();
    // The reasons of the entries the settings hold that no longer read (edited by
    // hand): kept there, never guessed at, and offered nowhere.
    QStringList unreadable() const { return broken; }

signals:
    void changed();

private:
    SavedGrids();
    // The entries the settings hold, and the grids this window shows from them.
    void take(const QStringList &texts);

    QVector<SavedGrid> list;
    QStringList broken;
    QString writeError;
};

// A grid's name as a page shows it.
QString gridName(const SavedGrid &grid);

// The saved grids as box's entries from first on ("坐标系：name", the name as data),
// after the box's own; the entry chosen stays with its grid by name when the list
// changes, and a grid removed gives way to the box's first entry.
void offerSavedGrids(QComboBox *box, int first);

#endif
