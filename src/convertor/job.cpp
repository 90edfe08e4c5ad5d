/*
 * Turns one set of options into a pipeline of operations and runs points through it. The checks
 * and the building are separate: jobProblem reports a combination that cannot work, while the Job
 * constructor does not call it and builds what it is given. The constructor takes the first branch
 * that applies, in the order classic, web only, transformation, plain conversion, and derives the
 * traits and the datum from the finished steps. Converting then only reads that state, so one Job
 * serves any number of points.
 */
#include "job.h"

#include "gridshift.h"
#include "operations.h"

#include <utility>
#include <vector>

namespace {

Form formOf(PointInput input)
{
    switch (input) {
    case PointInput::Xyz:
        return Form::Geocentric;
    case PointInput::Geographic:
        return Form::Geographic;
    case PointInput::Grid:
        break;
    }
    return Form::Grid;
}

// The transformation as the job applies it: a model that joins no datums lies on the
// points' own.
Transformation onDatum(const Transformation &t, Datum datum)
{
    Transformation placed = t;
    if (!(transformationTraits(t) & JoinsDatums))
        placed.from = placed.to = datum;
    return placed;
}

bool zoneChange(const JobOptions &options)
{
    return options.direction == Direction::GridToGrid;
}

// A transformation's pipeline, then what the options ask after it.
Pipeline transformationJob(const JobOptions &options, const Transformation &t)
{
    const TransformDirection way = options.reverse ? TransformDirection::Backward : TransformDirection::Forward;
    Pipeline p = transformationPipeline(t, way);
    // Both are read before anything is appended, so they describe the transformation's own end.
    // The steps below are built for that end.
    const Datum target = p.targetDatum();
    const Form form = p.target();
    const bool surface = options.heightSurface && options.heights == HeightHandling::Transformed;
    // Where a result lies also on the grid, or a levelled height's plane on the earth,
    // for the files that hold both; and the surface reads the grid coordinates.
    if (form == Form::Geographic || form == Form::Geocentric)
        p.then(locate(target, nationalGrid(), form));
    else if (transformationTraits(t) & LevelledHeight)
        p.then(locate(target, gridOf(options), form));
    if (surface) {
        const Transformation &s = *options.heightSurface;
        p.then(fitArea(s.area, Form::Grid, target, form)).then(heightSurface(s.model, s.surface(), target, form));
    }
    // The zone change goes through longitude and latitude by the inverse of t.grid's projection,
    // which needs grid coordinates with a place on the earth. Other results stay as the
    // transformation left them.
    if (zoneChange(options) && form == Form::Grid && !(p.traits() & Placeless)) {
        // The results in their own zone, as a first pass writes them, then onto the target.
        p.then(writtenPrecision(target, options.decimals.metres))
            .then(projection(target, t.grid), true)
            .then(projection(target, options.target));
        // Last, so that it is measured on the point as the target grid's projection leaves it.
        if (options.deformation)
            p.then(deformation(target));
    }
    return p;
}

// Builds the chain for points that stay on one datum. The direction decides the main steps, and
// what follows them is appended in whatever form they end.
Pipeline conversionJob(const JobOptions &options)
{
    Pipeline p;
    const Datum datum = options.datum;
    const GridSystem grid = gridOf(options);
    const bool web = datum == Datum::Cgcs2000;
    switch (options.direction) {
    case Direction::GridToGeographic:
        p.then(projection(datum, grid), true);
        break;
    case Direction::GeographicToGrid:
        // This has to come before the projection, which would otherwise put the shifted degrees on
        // the grid as if they were true ones.
        if (web && options.webInput != WebSystem::Wgs84)
            p.then(webShift(options.webInput, WebSystem::Cgcs2000, false));
        p.then(projection(datum, grid));
        break;
    case Direction::GridToGrid:
        // There is no direct way from grid to grid: the first step recovers longitude and
        // latitude, the second projects them onto the target. Both use the same datum, so nothing
        // here moves a point between datums.
        p.then(projection(datum, grid), true).then(projection(datum, options.target));
        break;
    }
    // p.target() is Geographic after GridToGeographic and Grid after the other two. This step and
    // the web columns below keep the form they are given, so the pipeline still ends where the
    // direction left it.
    if (options.deformation)
        p.then(deformation(datum, p.target()));
    if (web && options.webColumns != WebSystem::Wgs84)
        p.then(webShift(WebSystem::Cgcs2000, options.webColumns, true, p.target()));
    return p;
}

// The geoid's step for a job's pipeline: at the end (heights out over the geoid), or,
// reversed, first (heights read over it), where a grid point is located to give the
// step its longitude and latitude.
void addGeoid(const JobOptions &options, const Pipeline &built, Pipeline *p)
{
    if (options.geoid.empty())
        return;
    if (!options.reverse) {
        p->then(geoidHeights(options.geoid, p->targetDatum(), p->target()));
        return;
    }
    const Form form = built.source();
    const Datum datum = built.sourceDatum();
    // Steps can only be appended, so the geoid's step opens a new pipeline, the built one follows
    // it whole, and the result replaces *p.
    Pipeline first;
    if (form == Form::Grid) {
        // The grid has to be the one the points are written on: the parameter file's with a
        // transformation, the options' own without.
        const GridSystem grid = options.transformation ? options.transformation->grid : gridOf(options);
        first.then(geoidHeightsOnGrid(options.geoid, datum, grid), true);
    } else {
        first.then(geoidHeights(options.geoid, datum, form), true);
    }
    first.then(built);
    *p = first;
}

}  // namespace

GridSystem gridOf(const JobOptions &options)
{
    return options.localGrid ? localGrid(options.local) : nationalGrid(options.zone);
}

// Gives the first problem met, not a list, so the order of the checks decides which one is told
// when several apply. Classic and web-only jobs pass at once, because the constructor builds them
// without looking at the grid, the transformation or the geoid.
JobProblem jobProblem(const JobOptions &options)
{
    if (options.classic || options.webOnly)
        return JobProblem::None;
    // The codes belong to the grid of the results. A zone change from a local grid onto national
    // zones therefore passes, and one from national zones onto a local grid does not.
    const bool local = zoneChange(options) ? options.target.isLocal : options.localGrid;
    if (options.epsg && local)
        return JobProblem::EpsgOnLocalGrid;
    if (!options.geoid.empty()) {
        const Transformation *t = options.transformation.get();
        if (t && inputForm(*t) == PointInput::Xyz)
            return JobProblem::GeoidOnXyz;
        if (options.heightSurface || (t && (transformationTraits(*t) & LevelledHeight)))
            return JobProblem::GeoidTwice;
        if (t && (!hasHeightChoice(*t) || options.heights == HeightHandling::Keep))
            return JobProblem::GeoidWithoutHeight;
        // Either way the heights over the geoid are on the far side: the results, or the
        // input of a reverse, both on the transformation's target.
        const Datum heights = t && (transformationTraits(*t) & JoinsDatums) ? t->to : options.datum;
        if (isEgm96Grid(options.geoid) && heights != Datum::Cgcs2000)
            return JobProblem::GeoidNotOnWgs84;
    }
    // conversionJob projects back and forth on options.datum alone, so without a transformation a
    // target on a different datum cannot be reached.
    if (zoneChange(options) && !options.targetOnOwnDatum && options.targetDatum != options.datum && !options.transformation)
        return JobProblem::ZoneChangeDatum;
    if (const Transformation *t = options.transformation.get()) {
        const bool joins = transformationTraits(*t) & JoinsDatums;
        // A reversed transformation starts at its far end, so the points must lie on t->to. A
        // model that joins no datums needs no such check, since onDatum puts it on the points'
        // datum.
        const Datum source = options.reverse ? t->to : t->from;
        if (joins && inputForm(*t) != PointInput::Xyz && source != options.datum)
            return JobProblem::SourceDatum;
        const bool heights = options.heights == HeightHandling::Keep || options.heightSurface;
        if (heights && !hasHeightChoice(*t))
            return JobProblem::HeightsWithoutChoice;
        if (options.heightSurface) {
            if (options.heights == HeightHandling::Keep)
                return JobProblem::SurfaceWithKept;
            if (options.reverse)
                return JobProblem::SurfaceReversed;
            if (!(transformationTraits(*options.heightSurface) & LevelledHeight))
                return JobProblem::NotHeightSurface;
        }
        if (zoneChange(options)) {
            const unsigned traits = transformationTraits(*t);
            if (inputForm(*t) != PointInput::Grid || (traits & Placeless))
                return JobProblem::ZoneChangeNotGrid;
            // The target grid must lie on the datum the transformation ends on. With from
            // Beijing1954 and to Cgcs2000, the forward way needs a target on Cgcs2000 and the
            // reverse one on Beijing1954.
            const Datum result = joins ? (options.reverse ? t->from : t->to) : options.datum;
            if (!options.targetOnOwnDatum && options.targetDatum != result)
                return JobProblem::ZoneChangeDatum;
        }
    }
    return JobProblem::None;
}

Job::Job(const JobOptions &options)
{
    if (options.classic) {
        // The series is defined from longitude and latitude to the grid, so it is added inverted
        // to read grid points.
        steps.then(classicSeries(), true);
        form = Form::Grid;
    } else if (options.webOnly) {
        steps.then(webShift(options.webFrom, options.webTo, false));
        form = Form::Geographic;
    } else if (options.transformation) {
        const Transformation t = onDatum(*options.transformation, options.datum);
        steps = transformationJob(options, t);
        addGeoid(options, Pipeline(steps), &steps);
        form = formOf(inputForm(t));
        keep = options.heights == HeightHandling::Keep && hasHeightChoice(t);
        swapsGrid = form == Form::Grid;
    } else {
        steps = conversionJob(options);
        addGeoid(options, Pipeline(steps), &steps);
        form = options.direction == Direction::GeographicToGrid ? Form::Geographic : Form::Grid;
    }
    // Read once addGeoid is done, because both depend on the complete list of steps.
    resultTraits = steps.traits();
    datum = steps.targetDatum();
}

bool Job::gridResults() const
{
    const Form f = steps.target();
    return f == Form::Grid || f == Form::Plane;
}

// Swapped pairs are found in two ways. Grid points bound for a transformation are judged by their
// numbers before the run; for other input the steps themselves raise AxesSwapped, and the point is
// run a second time with the pair exchanged. The third number never changes place.
PointResult Job::convert(double first, double second, double third, bool swapWhenSwapped) const
{
    unsigned notes = NoNote;
    // Only a clear case is exchanged: the second number reads as a zoned easting and the first
    // does not. If both do, the pair stays as given.
    if (swapWhenSwapped && swapsGrid && readsAsZonedEasting(second) && !readsAsZonedEasting(first)) {
        std::swap(first, second);
        notes |= AxesSwapped;
    }
    PointResult p = startingPoint(form, first, second, third);
    steps.run(p);
    if (swapWhenSwapped && !swapsGrid && (p.notes & AxesSwapped)) {
        PointResult swapped = startingPoint(form, second, first, third);
        steps.run(swapped);
        // A failed second try is dropped, and p keeps its first result with the note. A successful
        // one replaces p and is given the note afresh, since its own run saw the pair in the right
        // order.
        if (swapped.error == PointError::None) {
            p = swapped;
            p.notes |= AxesSwapped;
        }
    }
    p.notes |= notes;
    // The given height goes back over whatever the steps made of it. A failed point is left as the
    // run left it.
    if (keep && p.error == PointError::None)
        p.height = third;
    return p;
}

// Works in place and exchanges no axes; an AxesSwapped note from the steps is left for the caller
// to act on.
void Job::convert(PointResult *points, std::size_t count) const
{
    std::vector<double> given;
    // The run overwrites the heights, so they are saved first. Points already in error are saved
    // too, which keeps given[i] matched to points[i]. With keep false both loops end at once and
    // nothing is stored.
    for (std::size_t i = 0; keep && i < count; ++i)
        given.push_back(points[i].height);
    steps.run(points, count);
    for (std::size_t i = 0; keep && i < count; ++i) {
        if (points[i].error == PointError::None)
            points[i].height = given[i];
    }
}
