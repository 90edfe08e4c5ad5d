#ifndef GKCONVERT_UI_SAVEDGRIDS_H
#define GKCONVERT_UI_SAVEDGRIDS_H

#include "textio/gridfile.h"

#include <QObject>
#include <QString>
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
    // Replaces the list and keeps it; changed follows.
    void setGrids(const QVector<SavedGrid> &grids);
    // Reads the list from the settings again (another window's, a test's).
    void reload();

signals:
    void changed();

private:
    SavedGrids();
    QVector<SavedGrid> list;
};

// A grid's name as a page shows it.
QString gridName(const SavedGrid &grid);

// The saved grids as box's entries from first on ("坐标系：name", the name as data),
// after the box's own; the entry chosen stays with its grid by name when the list
// changes, and a grid removed gives way to the box's first entry.
void offerSavedGrids(QComboBox *box, int first);

#endif
