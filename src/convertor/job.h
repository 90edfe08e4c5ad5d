#ifndef GKCONVERT_CONVERTOR_JOB_H
#define GKCONVERT_CONVERTOR_JOB_H

#include "angles.h"
#include "operation.h"
#include "transformation.h"
#include "webmap.h"

#include <memory>
#include <string>

// One job: a source (list lines or a table's rows), a pipeline of operations, a sink
// (result lines or a table's format), built from one options type that the command line
// and the window fill alike. What may go together is checked here once (jobProblem),
// the pipeline built here once (Job); the lines (lists/pointlines.h) and the tables
// (survey/) read and write around it.

enum class Direction {
    GridToGeographic,  // 公里网 → 经纬度
    GeographicToGrid,  // 经纬度 → 公里网
    GridToGrid,        // 公里网 → 公里网（换带）: onto JobOptions::target
};

struct JobOptions {
    // The batch page's lines: zoned eastings in whole metres to longitude and latitude by
    // the classic series (operations.h: classicSeries); nothing else applies.
    bool classic = false;
    Datum datum = Datum::Beijing1954;
    Direction direction = Direction::GridToGeographic;
    // Forward: the zones' width, or a fixed zone. Inverse: fixedZone, when not 0, is the
    // zone of eastings written without one.
    ZoneChoice zone;
    // A local grid instead of the national one: its central meridian and false origin,
    // and its scale: a saved grid's own (fixedScale), or, on a table, from the height of
    // its projection surface at the table's mean latitude (survey: resolveLocalGrid).
    bool localGrid = false;
    LocalGrid local;
    bool fixedScale = false;
    double projectionHeight = 0.0;   // m
    double referenceLatitude = 0.0;  // degrees, set by resolveLocalGrid
    // The grid a zone change (GridToGrid) puts the points on: the national grid's zones
    // (each point's own of a width, or one zone) or a saved grid, on targetDatum (a saved
    // grid's own datum; the points' datum otherwise); targetName names it in the
    // results' headers (UTF-8).
    GridSystem target;
    Datum targetDatum = Datum::Beijing1954;
    bool targetOnOwnDatum = true;
    std::string targetName;
    // Web-map coordinates, on CGCS2000 only (taken as WGS84 for them).
    // webOnly: longitude and latitude of webFrom in, of webTo out; no datum, no grid.
    bool webOnly = false;
    WebSystem webFrom = WebSystem::Wgs84;
    WebSystem webTo = WebSystem::Gcj02;
    // Geographic input read as GCJ-02 or BD-09 (forward), or their place added to the
    // results; Wgs84: none.
    WebSystem webInput = WebSystem::Wgs84;
    WebSystem webColumns = WebSystem::Wgs84;
    // A transformation from a parameter file: points in its source system (the datum
    // above, and its input's form) move to its target (reverse: from the target back to
    // the source); the file's grid governs, not the zone options. A zone change after it
    // (GridToGrid) takes its grid results on to target. transformationName names it in
    // the status line (UTF-8): 参数文件“…”, or the page it came from.
    std::shared_ptr<const Transformation> transformation;
    bool reverse = false;
    std::string transformationName;
    // What the transformation does with the third number, when it joins datums in 3D:
    // moves it as an ellipsoidal height, or keeps it (a levelled height).
    HeightHandling heights = HeightHandling::Transformed;
    // A height surface after it (heights Transformed): the results' heights levelled.
    std::shared_ptr<const Transformation> heightSurface;
    std::string heightSurfaceName;
    // Heights over a geoid (gridshift.h: geoidHeights): the file found (findGridFile),
    // empty for none. The third number is an ellipsoidal height h on the results' datum,
    // written as H = h - N; reverse: H read, h written. After a transformation, on its
    // target (reverse: read on its target, before it). geoidName names it (UTF-8).
    std::string geoid;
    std::string geoidName;
    // The length deformation at the grid end, for the height given as third.
    bool deformation = false;
    // How the input writes its angles, and the results theirs: DD.MMSS read as such
    // (the others read decimal degrees and 度分秒 alike); dms: results as 度分秒.
    AngleForm angles = AngleForm::Decimal;
    bool dms = false;
    bool epsg = false;  // lines: the zone's EPSG code after the result
    // How many decimals the results are written with: metres, degrees, and the seconds
    // of 度分秒. A chain takes its middle result at the metres'.
    struct Decimals {
        int metres = 3;
        int degrees = 9;
        int seconds = 4;
    } decimals;
};

// The grid the options' points are on (or the forward's results).
GridSystem gridOf(const JobOptions &options);

// Why options cannot make a job, or None.
enum class JobProblem {
    None,
    SourceDatum,           // the transformation's source datum is not the points' datum
    HeightsWithoutChoice,  // heights kept, or a height surface, for a transformation that moves no height
    SurfaceWithKept,       // a height surface after heights kept: nothing to level
    SurfaceReversed,       // a height surface on the way back: a levelled height gives no other datum's h
    NotHeightSurface,      // the height surface is another model
    ZoneChangeDatum,       // a zone change onto a grid of another datum
    ZoneChangeNotGrid,     // a zone change after a transformation whose results are no grid coordinates
    EpsgOnLocalGrid,       // EPSG codes for results on a local grid, which has none
    GeoidWithoutHeight,    // a geoid after a transformation that gives no ellipsoidal height
    GeoidOnXyz,            // a geoid for geocentric X Y Z, which hold no height
    GeoidTwice,            // a geoid beside a height surface, which levels the heights already
    GeoidNotOnWgs84,       // EGM96 for heights on another ellipsoid than CGCS2000's
};
JobProblem jobProblem(const JobOptions &options);

// The pipeline the options ask for, and the conversion of one point by it.
class Job
{
public:
    explicit Job(const JobOptions &options);

    // What the source reads: grid coordinates with a height, longitude and latitude with
    // a height, or X Y Z.
    Form input() const { return form; }
    const Pipeline &pipeline() const { return steps; }
    // ResultTrait bits of its results.
    unsigned traits() const { return resultTraits; }
    // The datum the results lie on.
    Datum resultDatum() const { return datum; }
    // Whether its results are grid coordinates (else longitude and latitude, or X Y Z).
    bool gridResults() const;
    // Whether the third number is written back as it came (heights kept).
    bool keepsHeights() const { return keep; }

    // Converts one point (first, second: easting and northing, or longitude and
    // latitude in degrees, or X and Y; third: the height, or Z). With swapWhenSwapped, a
    // pair that looks swapped (AxesSwapped) is converted the other way round when that
    // succeeds, and noted: for tables whose headers did not say which column is which.
    PointResult convert(double first, double second, double third, bool swapWhenSwapped = false) const;
    // Many points at once, each set up by startingPoint in input()'s form.
    void convert(PointResult *points, std::size_t count) const;

private:
    Pipeline steps;
    Form form = Form::Grid;
    unsigned resultTraits = NoTrait;
    Datum datum = Datum::Beijing1954;
    bool keep = false;
    bool swapsGrid = false;  // a transformation of grid points: swapped pairs are told before
};

#endif
