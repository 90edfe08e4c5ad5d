#ifndef GKCONVERT_UI_MAPMODEL_H
#define GKCONVERT_UI_MAPMODEL_H

#include "outlines/outlines.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// What the map page shows, without widgets: the outlines as paths in scene coordinates,
// the points of each page with an index for painting and for finding the one under the
// cursor.
//
// Scene coordinates are spherical Mercator in degrees, north up: x is the longitude and
// y = -(180/pi) asinh(tan(latitude)), so that a scene unit is a degree of longitude
// everywhere and shapes keep their angles, as on web maps.

struct RowResult;

namespace map {

// Latitudes beyond this are drawn at it.
constexpr double maxLatitude = 85.0;

QPointF sceneOf(double lon, double lat);
// The inverse of sceneOf.
void lonLatOf(QPointF scene, double *lon, double *lat);

// Ground metres per scene unit along the parallel at lat, on WGS84.
double metresPerSceneUnit(double lat);

// What a point carries for its colour, in the order they paint, the last on top.
enum class PointKind : std::uint8_t {
    Batch,        // a line of the last batch run
    Plain,        // a row of the survey page without a note
    OutsideZone,  // 超出本带范围
    Abroad,       // 境外
    Swapped,      // 横纵坐标可能颠倒
};
constexpr int pointKindCount = 5;

// The kind of a survey row from its error and notes; the most telling one wins:
// swapped axes before abroad before outside the zone.
PointKind kindOf(const RowResult &r);
// Whether a survey row has a place on the map: one it was converted at, or one abroad
// or without a zone; not a row that could not be read or is no point.
bool hasPlace(const RowResult &r);

struct MapPoint {
    double lon;
    double lat;
    std::int64_t id;  // the batch line number, or the survey row
    PointKind kind;
};

// A set of points, ordered by a grid over their bounds so that a part of the scene
// visits only the points near it.
class PointLayer
{
public:
    // Takes the points that lie on the map: a longitude beyond +-180 degrees, a latitude
    // beyond +-90 or no number at all is left out.
    void setPoints(std::vector<MapPoint> points);
    std::size_t size() const { return lon.size(); }
    bool empty() const { return lon.empty(); }
    // The scene rectangle that holds every point (null when there are none).
    QRectF bounds() const { return sceneBounds; }
    // How many points are of each kind.
    std::size_t count(PointKind kind) const { return kindCounts[int(kind)]; }

    // Calls visit(i) for each point i that may lie within rect (scene), with some
    // outside it, in the order of the grid.
    template<typename Visit>
    void visit(const QRectF &rect, Visit visit) const;

    // The point nearest to scene within radius (scene units), or -1.
    std::ptrdiff_t nearest(QPointF scene, double radius) const;

    std::vector<float> x, y;  // scene coordinates
    std::vector<double> lon, lat;
    std::vector<std::int64_t> id;
    std::vector<PointKind> kind;

private:
    bool cellRange(const QRectF &rect, int *x0, int *y0, int *x1, int *y1) const;
    QRectF sceneBounds;
    int cells = 0;  // per side
    double cellWidth = 1, cellHeight = 1;
    std::vector<std::uint32_t> cellStart;  // cells * cells + 1
    std::size_t kindCounts[pointKindCount] = {};
};

template<typename Visit>
void PointLayer::visit(const QRectF &rect, Visit visit) const
{
    int x0, y0, x1, y1;
    if (!cellRange(rect, &x0, &y0, &x1, &y1))
        return;
    for (int cy = y0; cy <= y1; ++cy) {
        const std::uint32_t end = cellStart[std::size_t(cy) * cells + x1 + 1];
        for (std::uint32_t i = cellStart[std::size_t(cy) * cells + x0]; i < end; ++i)
            visit(std::size_t(i));
    }
}

enum class Level { Province, City, County };

// Outlines are drawn simplified (by Boost.Geometry's Douglas-Peucker) to about a pixel
// of the scale they are drawn at: the 100 m outlines carry far more detail than a map
// of a province can show, and cost its frames time.
enum class Detail { Coarse, Medium, Full };
// The tolerances of the simplified details, degrees.
constexpr double coarseTolerance = 0.02;
constexpr double mediumTolerance = 0.004;
// Pixels per degree of longitude from which each detail is drawn.
constexpr double mediumScale = 40.0;
constexpr double fullScale = 250.0;
Detail detailAt(double scale);

struct RegionPath {
    QRectF bounds;  // scene
    QString label;
    QPointF labelAt;  // scene
    const outlines::Region *source = nullptr;
    // By Detail, in scene coordinates, each built when first asked for
    // (MapOutlines::path); Coarse for provinces only.
    mutable QPainterPath path[3];
    mutable bool built[3] = {false, false, false};
};

// The outlines as the map draws them, and the county search for the hover text.
class MapOutlines
{
public:
    // Reads the file, in place of any read before; false with error() and no outlines
    // at all when it cannot.
    bool load(const std::string &path);
    const QString &error() const { return failure; }
    bool loaded() const { return finder != nullptr; }

    const std::vector<RegionPath> &regions(Level level) const { return levels[int(level)]; }
    // The outline of one of regions(level) at that detail (Medium for Coarse below the
    // provinces), built on first use.
    const QPainterPath &path(Level level, const RegionPath &region, Detail detail) const;
    // Builds the paths not built yet, coarse ones first, for about budgetMs
    // milliseconds; true once every path is built. Reading the file leaves them all to
    // be built, so that the page can open at once and build them between events.
    bool prepare(int budgetMs);
    bool prepared() const { return nextToPrepare.detail > int(Detail::Full); }
    // The scene rectangle of every outline.
    QRectF bounds() const { return sceneBounds; }

    // "江苏省盐城市大丰区" for the county holding the point, or empty.
    QString countyAt(double lon, double lat) const;

private:
    outlines::Outlines data;
    std::unique_ptr<outlines::CountyFinder> finder;
    std::vector<RegionPath> levels[3];
    struct {
        int detail = 0, level = 0;
        std::size_t index = 0;
    } nextToPrepare;
    QRectF sceneBounds;
    QString failure;
};

}  // namespace map

#endif
