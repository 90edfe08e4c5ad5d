#ifndef GKCONVERT_UI_GRIDSDIALOG_H
#define GKCONVERT_UI_GRIDSDIALOG_H

#include "textio/gridfile.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

// One coordinate system's definition, edited: its name, datum, central meridian, scale
// (k0, or a projection height at a reference latitude B0) and false origin. k0 is shown
// as the fields give it; OK takes only a definition that serves.
class GridEditDialog : public QDialog
{
    Q_OBJECT

public:
    GridEditDialog(const SavedGrid &grid, QWidget *parent = nullptr);

    SavedGrid grid() const { return edited; }

    void accept() override;

private:
    // Reads the fields; the problem in Chinese, or empty.
    QString readFields(SavedGrid *grid) const;
    void showScale();

    SavedGrid edited;
    QLineEdit *nameEdit;
    QComboBox *datumBox;
    QLineEdit *meridianEdit;
    QComboBox *scaleBox;
    QLineEdit *heightEdit;
    QLineEdit *latitudeEdit;
    QLineEdit *scaleEdit;
    QLineEdit *eastingEdit;
    QLineEdit *northingEdit;
    QLabel *scaleLabel;
};

// The list of the user's coordinate systems (SavedGrids): new, edit, remove, import and
// export. A new grid starts from proposal: the survey page's meridian and height, and
// the latitude of its table.
class GridsDialog : public QDialog
{
    Q_OBJECT

public:
    GridsDialog(const SavedGrid &proposal, QWidget *parent = nullptr);

private:
    void refresh();
    int chosen() const;
    // Adds grid, or replaces the one of its name when the user agrees (or replacing is
    // the one at index); false when nothing changed.
    bool put(const SavedGrid &grid, int replacing);
    void addGrid();
    void editGrid();
    void removeGrid();
    void importGrid();
    void exportGrid();
    void warn(const QString &text);
    // Keeps the list (SavedGrids::setGrids), saying so when it could not be written.
    void store(const QVector<SavedGrid> &grids);

    SavedGrid proposal;
    QListWidget *list;
    QLabel *summary;
    QLabel *broken;
};

#endif
