/*
 * Turns outline data and converted points into what the map paints, in the Mercator scene that
 * sceneOf defines and lonLatOf undoes. PointLayer::setPoints sorts points into a square grid, and
 * cellRange turns a rectangle into the cells that visit and nearest read. MapOutlines::load
 * replaces the data and derives a RegionPath per region that points back into it; path() builds
 * and caches painter paths on demand, and prepare() fills the same cache in short steps. Nothing
 * here locks, and the const path() writes to its cache, so calls must stay on one thread.
 */
#include "mapmodel.h"

#include "survey/surveytable.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace map {

namespace {

// Radians per degree: multiply to enter the trigonometric functions, divide to leave them.
constexpr double degree = M_PI / 180.0;

// Outer rings and holes go into one path as closed subpaths. QPainterPath's default odd-even fill
// leaves the holes empty whichever way their rings run; a winding fill would depend on the ring
// directions.
QPainterPath pathOf(const outlines::Shape &shape)
{
    QPainterPath path;
    auto addRing = [&path](const outlines::Polygon::ring_type &ring) {
        if (ring.empty())
            return;
        path.moveTo(sceneOf(ring.front().x(), ring.front().y()));
        for (std::size_t i = 1; i < ring.size(); ++i)
            path.lineTo(sceneOf(ring[i].x(), ring[i].y()));
        path.closeSubpath();
    };
    for (const outlines::Polygon &polygon : shape) {
        addRing(polygon.outer());
        for (const auto &hole : polygon.inners())
            addRing(hole);
    }
    return path;
}

// Where a region's name goes: the middle of its largest polygon.
QPointF labelPoint(const outlines::Shape &shape)
{
    const outlines::Polygon *largest = nullptr;
    // Starts below zero so that a polygon of zero area can still be chosen. A shape without
    // polygons falls back to the point 0, 0.
    double largestArea = -1;
    for (const outlines::Polygon &polygon : shape) {
        const double area = geometry::area(polygon);
        if (area > largestArea) {
            largestArea = area;
            largest = &polygon;
        }
    }
    const outlines::Point centre = largest ? geometry::centroid(*largest) : outlines::Point(0, 0);
    return sceneOf(centre.x(), centre.y());
}

}  // namespace

QPointF sceneOf(double lon, double lat)
{
    // The projection runs to infinity at the poles, hence the clamp. At latitude 60 the tangent is
    // 1.732, its asinh 1.317 and y about -75.46; at the 85 degree limit y is about -179.41.
    const double phi = std::clamp(lat, -maxLatitude, maxLatitude) * degree;
    return QPointF(lon, -std::asinh(std::tan(phi)) / degree);
}

// Latitudes that sceneOf clamped come back as 85 or -85, so a point's exact coordinates have to
// come from its layer and not from its scene position.
void lonLatOf(QPointF scene, double *lon, double *lat)
{
    *lon = scene.x();
    *lat = std::atan(std::sinh(-scene.y() * degree)) / degree;
}

double metresPerSceneUnit(double lat)
{
    // A degree of longitude along the parallel.
    return outlines::metresPerDegree(lat).east;
}

// A scale equal to a threshold takes the finer detail: 39.9 gives Coarse, 40 Medium and 250 Full.
Detail detailAt(double scale)
{
    return scale < mediumScale ? Detail::Coarse : scale < fullScale ? Detail::Medium : Detail::Full;
}

PointKind kindOf(const RowResult &r)
{
    if (r.notes & AxesSwapped)
        return PointKind::Swapped;
    if (errorKind(r.error) == ErrorKind::Abroad)
        return PointKind::Abroad;
    if (r.notes & OutsideZone)
        return PointKind::OutsideZone;
    return PointKind::Plain;
}

bool hasPlace(const RowResult &r)
{
    // An error alone does not rule a row out: a located row of the Abroad kind passes, while the
    // three kinds named here fail even when located is set.
    const ErrorKind kind = errorKind(r.error);
    return r.located && kind != ErrorKind::Format && kind != ErrorKind::Range && kind != ErrorKind::Other;
}

// Replaces the whole set by a counting sort: count the points per cell, sum the counts into start
// offsets, then put each point in its cell's next free slot. Indexes taken before the call no
// longer hold. Afterwards an index is a grid position, so id is what leads back to the caller's
// row or line.
void PointLayer::setPoints(std::vector<MapPoint> points)
{
    // A value that is no longitude or latitude has no place on the map, and would put
    // no number into the grid's cell index.
    points.erase(std::remove_if(points.begin(), points.end(),
                                [](const MapPoint &p) { return !(std::fabs(p.lon) <= 180.0 && std::fabs(p.lat) <= 90.0); }),
                 points.end());
    std::fill(std::begin(kindCounts), std::end(kindCounts), 0);
    const std::size_t n = points.size();
    std::vector<float> px(n), py(n);
    // The bounds come from the rounded float values, not the doubles, so that px[i] - left cannot
    // be negative in cellOf.
    double left = std::numeric_limits<double>::max(), top = left;
    double right = std::numeric_limits<double>::lowest(), bottom = right;
    for (std::size_t i = 0; i < n; ++i) {
        const QPointF s = sceneOf(points[i].lon, points[i].lat);
        px[i] = float(s.x());
        py[i] = float(s.y());
        left = std::min(left, double(px[i]));
        right = std::max(right, double(px[i]));
        top = std::min(top, double(py[i]));
        bottom = std::max(bottom, double(py[i]));
        ++kindCounts[int(points[i].kind)];
    }
    sceneBounds = n > 0 ? QRectF(QPointF(left, top), QPointF(right, bottom)) : QRectF();

    // About four points to a cell, and no more cells than fit the memory of the points.
    cells = int(std::clamp(std::sqrt(double(n) / 4.0), 1.0, 1024.0));
    // 400 points give sqrt(100) = 10 cells a side. The floor of 1e-9 keeps the divisions in cellOf
    // defined when all points share a longitude or a latitude.
    cellWidth = std::max(right - left, 1e-9) / cells;
    cellHeight = std::max(bottom - top, 1e-9) / cells;
    auto cellOf = [&](std::size_t i) {
        // A point on the right or bottom edge computes to cells, one past the last, and is pulled
        // back into the last cell.
        const int cx = std::min(cells - 1, int((px[i] - left) / cellWidth));
        const int cy = std::min(cells - 1, int((py[i] - top) / cellHeight));
        return std::size_t(cy) * cells + cx;
    };
    // Counts go in one place up, so that the running sum leaves cellStart[c] as the first index of
    // cell c and cellStart[c + 1] as its end. Counts of 2, 0 and 3 become 0, 2, 2, 5.
    cellStart.assign(std::size_t(cells) * cells + 1, 0);
    for (std::size_t i = 0; i < n; ++i)
        ++cellStart[cellOf(i) + 1];
    for (std::size_t c = 1; c < cellStart.size(); ++c)
        cellStart[c] += cellStart[c - 1];
    // A copy to advance while placing, since visit() needs the starts in cellStart unchanged.
    // Points of one cell keep their incoming order, which the tie rule in nearest() depends on.
    std::vector<std::uint32_t> next(cellStart.begin(), cellStart.end() - 1);
    x.resize(n);
    y.resize(n);
    lon.resize(n);
    lat.resize(n);
    id.resize(n);
    kind.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t at = next[cellOf(i)]++;
        x[at] = px[i];
        y[at] = py[i];
        lon[at] = points[i].lon;
        lat[at] = points[i].lat;
        id[at] = points[i].id;
        kind[at] = points[i].kind;
    }
}

bool PointLayer::cellRange(const QRectF &rect, int *x0, int *y0, int *x1, int *y1) const
{
    if (empty())
        return false;
    const QRectF r = rect.normalized();
    const double left = sceneBounds.left(), top = sceneBounds.top();
    // Has to come before the clamping, which would turn a rectangle wholly outside the bounds into
    // border cells. Touching an edge still counts as inside.
    if (r.right() < left || r.bottom() < top || r.left() > sceneBounds.right() || r.top() > sceneBounds.bottom())
        return false;
    *x0 = std::clamp(int(std::floor((r.left() - left) / cellWidth)), 0, cells - 1);
    *x1 = std::clamp(int(std::floor((r.right() - left) / cellWidth)), 0, cells - 1);
    *y0 = std::clamp(int(std::floor((r.top() - top) / cellHeight)), 0, cells - 1);
    *y1 = std::clamp(int(std::floor((r.bottom() - top) / cellHeight)), 0, cells - 1);
    return true;
}

std::ptrdiff_t PointLayer::nearest(QPointF scene, double radius) const
{
    // The first hit must lie strictly within the radius, as ties are accepted only once best is
    // set. The visited square reaches beyond the circle at its corners; points there fail on
    // distance.
    std::ptrdiff_t best = -1;
    double bestSquared = radius * radius;
    const QRectF around(scene.x() - radius, scene.y() - radius, 2 * radius, 2 * radius);
    visit(around, [&](std::size_t i) {
        const double dx = x[i] - scene.x(), dy = y[i] - scene.y();
        const double d = dx * dx + dy * dy;
        // The one painted on top wins a tie: the later kind, then the later point.
        if (d < bestSquared || (d == bestSquared && best >= 0 && kind[i] >= kind[std::size_t(best)])) {
            bestSquared = d;
            best = std::ptrdiff_t(i);
        }
    });
    return best;
}

bool MapOutlines::load(const std::string &path)
{
    // The finder and the paths point into data: none may outlive the outlines they
    // were made from, even when the new file cannot be read.
    finder.reset();
    for (std::vector<RegionPath> &paths : levels)
        paths.clear();
    nextToPrepare = {};
    sceneBounds = QRectF();
    data = outlines::loadOutlines(path);
    if (!data.error.empty()) {
        failure = QString::fromStdString(data.error);
        // Drops whatever was read before the failure, so that no partial outlines remain beside
        // the empty levels.
        data = {};
        return false;
    }
    failure.clear();
    // Made once data is in its final place. From here until the next load the region vectors must
    // not change, as RegionPath::source also holds addresses of their elements.
    finder = std::make_unique<outlines::CountyFinder>(data.counties);

    std::vector<QString> provinceNames;
    for (const outlines::Region &p : data.provinces)
        provinceNames.push_back(QString::fromStdString(p.name));
    auto fill = [&](Level level, const std::vector<outlines::Region> &regions) {
        std::vector<RegionPath> &paths = levels[int(level)];
        paths.clear();
        paths.reserve(regions.size());
        for (const outlines::Region &region : regions) {
            RegionPath r;
            r.source = &region;
            // Mercator keeps the order of longitudes and of latitudes: the corners of
            // the box in degrees are those of the scene's.
            const outlines::Box &box = region.bounds;
            r.bounds = QRectF(sceneOf(box.min_corner().x(), box.max_corner().y()),
                              sceneOf(box.max_corner().x(), box.min_corner().y()));
            r.label = QString::fromStdString(region.name);
            if (level == Level::City) {
                // A city is named without its province.
                for (const QString &province : provinceNames) {
                    // "江苏省盐城市" becomes "盐城市". The size test keeps a city named exactly like its
                    // province from losing its whole label.
                    if (r.label.startsWith(province) && r.label.size() > province.size()) {
                        r.label.remove(0, province.size());
                        break;
                    }
                }
            }
            // Counties bring their own label position; the larger regions have it computed from
            // their shape.
            r.labelAt = level == Level::County ? sceneOf(region.lon, region.lat) : labelPoint(region.shape);
            sceneBounds |= r.bounds;
            paths.push_back(std::move(r));
        }
    };
    fill(Level::Province, data.provinces);
    fill(Level::City, data.cities);
    fill(Level::County, data.counties);
    return true;
}

// The reference stays valid until the next load(), which clears the region paths. Simplification
// works in degrees, before the projection, so its tolerances do not depend on the scene.
const QPainterPath &MapOutlines::path(Level level, const RegionPath &region, Detail detail) const
{
    // Sharing the Medium slot saves building a third path for cities and counties, whose Coarse
    // slot stays unbuilt.
    if (detail == Detail::Coarse && level != Level::Province)
        detail = Detail::Medium;
    const int d = int(detail);
    if (!region.built[d]) {
        if (detail == Detail::Full) {
            region.path[d] = pathOf(region.source->shape);
        } else {
            region.path[d] = pathOf(geometry::simplified(region.source->shape,
                                                         detail == Detail::Coarse ? coarseTolerance : mediumTolerance));
        }
        region.built[d] = true;
    }
    return region.path[d];
}

// Resumes at nextToPrepare and goes detail by detail, through the levels within a detail and the
// regions within a level. Paths that painting has already asked for cost next to nothing here, as
// path() finds them built.
bool MapOutlines::prepare(int budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    auto &next = nextToPrepare;
    while (next.detail <= int(Detail::Full)) {
        const std::vector<RegionPath> &regions = levels[next.level];
        if (next.index < regions.size()) {
            // The index moves on before the clock is read, so a call handles at least one path
            // however small the budget, and a large region may overrun it. If the last path uses
            // up the time, true comes with the next call.
            path(Level(next.level), regions[next.index++], Detail(next.detail));
            if (clock.elapsed() >= budgetMs)
                return false;
            continue;
        }
        next.index = 0;
        // Coarse paths are the provinces' alone.
        if (++next.level > int(Level::County) || next.detail == int(Detail::Coarse)) {
            next.level = 0;
            ++next.detail;
        }
    }
    return true;
}

QString MapOutlines::countyAt(double lon, double lat) const
{
    // Without outlines the answer is the same empty string as for a point in no county; loaded()
    // tells the two apart.
    if (!finder)
        return QString();
    const outlines::Region *county = finder->containing(lon, lat);
    return county ? QString::fromStdString(county->admName + county->name) : QString();
}

}  // namespace map
