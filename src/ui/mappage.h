#ifndef GKCONVERT_UI_MAPPAGE_H
#define GKCONVERT_UI_MAPPAGE_H

#include "lists/batch.h"

#include <QPointF>
#include <QWidget>

#include <memory>
#include <vector>

class QGraphicsPathItem;
class QGraphicsScene;
class QItemSelectionModel;
class QTimer;
class SurveyModel;
class Ui_MapPage;

namespace map {
class MapOutlines;
class MapView;
class PointLayer;
class PointLabelsItem;
class PointsItem;
class RingItem;
class MarkerItem;
}  // namespace map

// The map page (地图): the county, city and province outlines, offline, with the last
// single conversion as a pin, the last batch run's points and the survey page's points
// coloured by their notes. Wheel zooms about the cursor, a drag pans; hovering names the
// county and the point under the cursor; a click on a point selects it on its page, a
// double click goes there too. All on the GUI thread.
class MapPage : public QWidget
{
    Q_OBJECT

public:
    explicit MapPage(QWidget *parent = nullptr);
    ~MapPage() override;

    // Reads the outlines file; on failure the map shows the points alone and the page
    // says why. The page reads the shipped file by itself the first time it is shown.
    bool loadOutlines(const QString &path);
    // Whether every outline is ready to draw: the page builds them in steps between
    // events once the file is read, and any drawn before that on the spot.
    bool outlinesPrepared() const;

    // The survey page's table, whose converted rows are shown with their names; followed
    // as it changes. The current row of selection, when given, is ringed.
    void followSurvey(const SurveyModel *model, const QItemSelectionModel *selection = nullptr);
    // The survey row ringed, -1 for none.
    int ringedRow() const { return ringed; }

    map::MapView *view() const;
    // The points shown of the batch run and of the survey table.
    std::size_t batchPointCount() const;
    std::size_t surveyPointCount() const;
    std::size_t parcelCount() const;

public slots:
    // The last single conversion; a point with a coordinate not finite takes the pin away.
    void setSingleResult(double lon, double lat);
    // The last batch run's points.
    void setBatchResult(const std::vector<LocatedLine> &lines);
    // The parcels of the calculations page, each its boundary's longitudes and latitudes
    // (x, y), drawn as outlines; none takes them away.
    void setParcels(const std::vector<std::vector<QPointF>> &outlines);
    // Shows every point, the pin included; without points, China.
    void fitPoints();
    // Shows China whole.
    void fitChina();
    // Asks for a file name and writes the view as a PNG image.
    void saveImage();
    // Writes the view as a PNG image to path, replacing a file there only once the new
    // one is complete. On failure, false with the reason in Chinese.
    bool saveImageTo(const QString &path, QString *error);

signals:
    // A click (open false) or a double click (open true) on a survey point: its row.
    void surveyRowChosen(int row, bool open);
    // The same on a batch point: its line number, from 1.
    void batchLineChosen(qint64 line, bool open);

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Hit;
    Hit pointAt(QPointF scene) const;
    void hover(QPointF scene);
    void choose(QPointF scene, bool open);
    void refreshSurvey();
    void ringRow(int row);
    void updateLegend();
    void showHint();
    QString pointText(const Hit &hit) const;
    void prepareOutlines();

    std::unique_ptr<Ui_MapPage> ui;
    QGraphicsScene *scene;
    std::unique_ptr<map::MapOutlines> outlines;
    std::unique_ptr<map::PointLayer> batch;
    std::unique_ptr<map::PointLayer> survey;
    map::PointsItem *batchItem;
    map::PointsItem *surveyItem;
    map::MarkerItem *marker;
    map::PointLabelsItem *surveyNames;
    map::RingItem *ring;
    QGraphicsPathItem *parcels;
    std::size_t parcelsShown = 0;
    int ringed = -1;
    QTimer *preparing;
    const SurveyModel *surveyModel = nullptr;
    bool surveyStale = false;
    bool outlinesTried = false;
    bool fitted = false;
    QString outlinesFailure;
};

#endif
