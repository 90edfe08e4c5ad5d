#ifndef GKCONVERT_UI_CALCPAGE_H
#define GKCONVERT_UI_CALCPAGE_H

#include "calcs/surveycalc.h"

#include <QPointF>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class CalcModel;
class Ui_CalcPage;

// The survey calculations page (测量计算): a parcel's areas (from lines, tables or polygon
// layers), the inverse problem between pairs of points, and the map sheets of points,
// computed by the same functions as the command line's --area, --inverse and --sheet, the
// results in a table that saves as XLSX or CSV. The parcels go to the map as outlines.
class CalcPage : public QWidget
{
    Q_OBJECT

public:
    explicit CalcPage(QWidget *parent = nullptr);
    ~CalcPage() override;

    CalcModel *results() const { return model; }

public slots:
    // Asks for a file of the mode's lines (areas: a table or a polygon layer too) and
    // computes it.
    void openFile();
    // Computes the file at path in the mode chosen; on failure the earlier results stay.
    void computeFile(const QString &path);
    // Asks for a file name and saves the results as XLSX or CSV, by its suffix.
    void saveResults();

signals:
    // The parcels computed, each its boundary's longitudes and latitudes (x, y); none
    // when the page holds no parcels.
    void parcelsChanged(const std::vector<std::vector<QPointF>> &outlines);

private:
    void modeChanged();
    // The grid and datum chosen.
    Datum datum() const;
    GridSystem grid() const;
    void fillGridChoices();
    void showAreas(const QString &path);
    void showPairs(const QStringList &lines);
    void showSheets(const QStringList &lines);
    void warn(const QString &text);

    std::unique_ptr<Ui_CalcPage> ui;
    CalcModel *model;
};

#endif
