/*
 * Finds grid files and applies them to points through PROJ, as steps that change either a height
 * or a longitude and latitude. The two operation classes each own a PROJ definition and pass a
 * point through the same path: skip it if it already failed, fetch this thread's PROJ object,
 * transform, then write back only the values the step is meant to change. A definition PROJ cannot
 * load gives a null object, which marks a point BeyondGrid just like one outside the grid, so
 * gridReadable has to be asked beforehand to tell the two apart and get PROJ's reason.
 */
#include "gridshift.h"

#include "common/platform.h"

#include <proj.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <memory>
#include <utility>

namespace {

constexpr double pi = 3.141592653589793238462643383279502884;

bool fileExists(const std::string &path)
{
    return platform::fileKind(path) == platform::FileKind::Regular && platform::readable(path);
}

// Empty pieces are kept, so an empty string gives one empty piece and the caller has to skip them.
// With ';' as separator, "a;b" yields "a" (end 1, start 2), then "b" (end 3, start 4), and 4 > 3
// ends the loop.
std::vector<std::string> splitSearchPath(const std::string &paths)
{
    std::vector<std::string> out;
    std::string::size_type start = 0;
    while (start <= paths.size()) {
        const std::string::size_type end = std::min(paths.find(platform::searchPathSeparator(), start), paths.size());
        out.push_back(paths.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Both slashes count on every platform.
bool isBareName(const std::string &name)
{
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos;
}

// PROJ's objects are not to be shared between threads: each thread that runs a step
// gets its own context and copy of it, made on its first point there. The step owns
// them all and frees them when it goes (with its job); a thread finds its own through a
// cache of its own that owns nothing, by the step's serial number, which no later step
// takes. (PROJ's objects freed at a thread's end instead crash on Windows, as the
// process ends.)
class ProjSteps
{
public:
    explicit ProjSteps(std::string definition) : definition(std::move(definition)), serial(++lastSerial) {}
    // A copy would hold the same PROJ pointers and free them a second time.
    ProjSteps(const ProjSteps &) = delete;
    ProjSteps &operator=(const ProjSteps &) = delete;
    ~ProjSteps()
    {
        // Each object goes before the context it was created in. No lock is taken, so no thread
        // may still be running the step.
        for (const auto &[context, pj] : made) {
            proj_destroy(pj);
            proj_context_destroy(context);
        }
    }
    const std::string &text() const { return definition; }

    // This thread's copy; null when PROJ cannot make the step.
    PJ *forThisThread() const
    {
        // The last steps this thread ran: a job has few, and a dead step's entry is
        // never matched again.
        thread_local std::vector<std::pair<std::uint64_t, PJ *>> mine;
        // The list is shared by all steps run on this thread, hence the match by serial; an
        // address could be reused by a later step. A failed creation is remembered as null too, so
        // it isn't retried on each point.
        for (const auto &[s, pj] : mine) {
            if (s == serial)
                return pj;
        }
        PJ_CONTEXT *context = proj_context_create();
        proj_log_level(context, PJ_LOG_NONE);
        PJ *pj = proj_create(context, definition.c_str());
        {
            // Only the shared list needs the lock; the context and object are made outside it, so
            // threads don't wait for each other while a grid loads.
            const std::lock_guard<std::mutex> lock(mutex);
            made.emplace_back(context, pj);
        }
        // Forgetting the oldest entry frees nothing, as its step still owns the object. If that
        // step runs here again, it makes another copy.
        if (mine.size() >= maxRemembered)
            mine.erase(mine.begin());
        mine.emplace_back(serial, pj);
        return pj;
    }

private:
    static constexpr std::size_t maxRemembered = 64;
    static inline std::atomic<std::uint64_t> lastSerial{0};
    std::string definition;
    std::uint64_t serial;
    mutable std::mutex mutex;
    mutable std::vector<std::pair<PJ_CONTEXT *, PJ *>> made;
};

// PROJ reads a path with spaces only in quotes.
std::string gridsArgument(const std::string &path)
{
    return path.find(' ') == std::string::npos ? path : "\"" + path + "\"";
}

// Runs a PROJ step on longitude, latitude (degrees) and height; false where the grid
// does not cover the point.
bool runStep(const ProjSteps &step, PJ_DIRECTION direction, double *lon, double *lat, double *height)
{
    PJ *pj = step.forThisThread();
    if (!pj)
        return false;
    // PROJ takes radians here: 180 degrees goes in as pi. The last coordinate is time, unused by
    // these steps.
    PJ_COORD c = proj_coord(*lon * pi / 180, *lat * pi / 180, *height, 0);
    // The object is reused from point to point, so an error left by an earlier one would otherwise
    // be read below as this point's.
    proj_errno_reset(pj);
    c = proj_trans(pj, direction, c);
    if (proj_errno(pj) != 0 || !std::isfinite(c.xyzt.x) || !std::isfinite(c.xyzt.y) || !std::isfinite(c.xyzt.z)
        || c.xyzt.x == HUGE_VAL)
        return false;
    *lon = c.xyzt.x * 180 / pi;
    *lat = c.xyzt.y * 180 / pi;
    *height = c.xyzt.z;
    return true;
}

// The multiplier of -1 makes forward subtract the grid's value: a height of 100 m where the grid
// holds 30 m becomes 70 m, and inverse restores 100 m.
class GeoidStep final : public Operation
{
public:
    // The grid is copied, so locateOn need only live through this call; null means the point's own
    // longitude and latitude are used.
    GeoidStep(const std::string &path, Datum datum, Form at, const GridSystem *locateOn = nullptr)
        : step("+proj=vgridshift +grids=" + gridsArgument(path) + " +multiplier=-1"), datum(datum), at(at),
          locates(locateOn != nullptr), grid(locateOn ? *locateOn : GridSystem())
    {
    }
    const char *key() const override { return "vgridshift"; }
    Form source() const override { return at; }
    Form target() const override { return at; }
    Datum sourceDatum() const override { return datum; }
    unsigned traits() const override { return LevelledHeight; }
    std::string proj() const override { return step.text(); }

    void forward(PointResult &p) const override { shift(p, PJ_FWD); }
    void inverse(PointResult &p) const override { shift(p, PJ_INV); }

private:
    void shift(PointResult &p, PJ_DIRECTION direction) const
    {
        if (p.error != PointError::None)
            return;
        double lon = p.lon, lat = p.lat, h = p.height;
        // The located longitude and latitude stay in local variables; the point itself doesn't
        // receive them.
        if (locates) {
            const PointResult r = gridToGeographic(datum, grid, p.easting, p.northing);
            if (r.error != PointError::None) {
                p.error = r.error;
                return;
            }
            lon = r.lon;
            lat = r.lat;
        }
        if (!runStep(step, direction, &lon, &lat, &h)) {
            p.error = PointError::BeyondGrid;
            return;
        }
        p.height = h;
        p.hasHeight = true;
    }
    ProjSteps step;
    Datum datum;
    Form at;
    bool locates;
    GridSystem grid;
};

class HorizontalShiftStep final : public Operation
{
public:
    HorizontalShiftStep(const std::string &path, Datum from, Datum to)
        : step("+proj=hgridshift +grids=" + gridsArgument(path)), from(from), to(to)
    {
    }
    const char *key() const override { return "hgridshift"; }
    Form source() const override { return Form::Geographic; }
    Form target() const override { return Form::Geographic; }
    Datum sourceDatum() const override { return from; }
    Datum targetDatum() const override { return to; }
    unsigned traits() const override { return JoinsDatums; }
    std::string proj() const override { return step.text(); }

    void forward(PointResult &p) const override { shift(p, PJ_FWD); }
    void inverse(PointResult &p) const override { shift(p, PJ_INV); }

private:
    void shift(PointResult &p, PJ_DIRECTION direction) const
    {
        if (p.error != PointError::None)
            return;
        // runStep needs a height, but what it returns for it is dropped, leaving the point's
        // height and hasHeight as they were.
        double lon = p.lon, lat = p.lat, h = p.height;
        if (!runStep(step, direction, &lon, &lat, &h)) {
            p.error = PointError::BeyondGrid;
            return;
        }
        p.lon = lon;
        p.lat = lat;
    }
    ProjSteps step;
    Datum from;
    Datum to;
};

}  // namespace

GridLookup findGridFile(const std::string &given, const std::string &besideFolder)
{
    GridLookup out;
    // The special name skips the given path and besideFolder, so a file of the same name there is
    // not picked up in place of PROJ's.
    const bool egm96 = given == egm96Name;
    const std::string name = egm96 ? egm96File : given;
    // Each attempt is recorded before the test, so a failed lookup can list where it searched.
    auto tryPath = [&out](const std::string &path) {
        out.looked.push_back(path);
        if (!out.found && fileExists(path)) {
            out.found = true;
            out.path = path;
        }
        return out.found;
    };
    if (!egm96) {
        // An absolute path is tried once, and the result returned whether found or not.
        if (platform::isAbsolutePath(name))
            return tryPath(name), out;
        if (!besideFolder.empty() && tryPath(besideFolder + "/" + name))
            return out;
        if (tryPath(name))
            return out;
    }
    if (!isBareName(name))
        return out;
    // PROJ's data folders, as PROJ itself would search them.
    const std::string paths = proj_info().searchpath ? proj_info().searchpath : "";
    // An empty folder would turn the name into a path at the root.
    for (const std::string &folder : splitSearchPath(paths))
        if (!folder.empty() && tryPath(folder + "/" + name))
            return out;
    return out;
}

// Judges by file name alone, case included, not by content. "/data/egm96_15.gtx" has 18 characters
// and the name 12, so index 5 must be a slash, and is; "my_egm96_15.gtx" has '_' before the name
// and fails.
bool isEgm96Grid(const std::string &path)
{
    const std::string name = egm96File;
    return path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0
           && (path.size() == name.size() || path[path.size() - name.size() - 1] == '/'
               || path[path.size() - name.size() - 1] == '\\');
}

// Creating the step makes PROJ open the grid, in a context of its own that is freed again before
// returning. reason may be null, and is left untouched on success.
bool gridReadable(const std::string &path, GridKind kind, std::string *reason)
{
    PJ_CONTEXT *context = proj_context_create();
    proj_log_level(context, PJ_LOG_NONE);
    const std::string definition =
        std::string(kind == GridKind::Vertical ? "+proj=vgridshift" : "+proj=hgridshift") + " +grids=" + gridsArgument(path);
    PJ *pj = proj_create(context, definition.c_str());
    const bool ok = pj != nullptr;
    // The text is copied while the context that holds the error still exists.
    if (!ok && reason)
        *reason = proj_context_errno_string(context, proj_context_errno(context));
    proj_destroy(pj);
    proj_context_destroy(context);
    return ok;
}

OperationPtr geoidHeights(const std::string &path, Datum datum, Form at)
{
    return std::make_shared<GeoidStep>(path, datum, at);
}

OperationPtr geoidHeightsOnGrid(const std::string &path, Datum datum, const GridSystem &grid)
{
    // The form is fixed to Grid, since locating starts from an easting and northing.
    return std::make_shared<GeoidStep>(path, datum, Form::Grid, &grid);
}

OperationPtr horizontalShift(const std::string &path, Datum from, Datum to)
{
    return std::make_shared<HorizontalShiftStep>(path, from, to);
}
