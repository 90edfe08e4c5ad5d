#ifndef GKCONVERT_UI_GRIDSHIFTDIALOG_H
#define GKCONVERT_UI_GRIDSHIFTDIALOG_H

#include <QDialog>

class QComboBox;
class QLineEdit;

// 坐标转换's parameter file for a horizontal grid of the user's (NTv2 .gsb, GeoTIFF):
// the grid, the two datums, and whether points are grid coordinates or longitude and
// latitude. Saving checks that PROJ reads the grid, and writes the file (gridShiftJson)
// through the safe writer, naming the grid from the file's folder.
class GridShiftDialog : public QDialog
{
    Q_OBJECT

public:
    explicit GridShiftDialog(QWidget *parent = nullptr);

    // The parameter file saved, empty until one is.
    QString savedFile() const { return saved; }

    void accept() override;

private:
    void chooseGrid();
    void warn(const QString &text);

    QLineEdit *gridEdit;
    QComboBox *fromBox;
    QComboBox *toBox;
    QComboBox *inputBox;
    QString saved;
};

#endif
