#ifndef GKCONVERT_CONVERTOR_OPERATION_H
#define GKCONVERT_CONVERTOR_OPERATION_H

#include "gausskruger.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// Every step a point takes is an operation with a forward and an inverse, as PROJ's
// are (src/pipeline.cpp): a projection, a conversion to geocentric X Y Z, a Helmert step,
// a plane similarity, a height surface, a web map's shift, a check against the area of
// the common points. A job chains them in a pipeline, whose inverse is the reversed list
// of their inverses. A new step is one more operation; no caller changes for it.
//
// A point travels as a PointResult: each operation reads the fields of its source form
// and writes those of its target form, keeping the rest, so that the result carries both
// ends (the longitude and latitude and the grid coordinates, whichever way it went). An
// operation that fails sets error, and the later ones leave the point alone.

// What a point is between two steps.
enum class Form {
    Grid,        // easting and northing, m (zone and zoned as PointResult holds them), height
    Geographic,  // longitude and latitude in degrees, height
    Geocentric,  // X Y Z, m (PointResult::geocentric)
    Plane,       // easting and northing on a plane the parameters do not name: no place
};

// What the results of an operation are, beyond their form: what a page heads a column
// with, and what a format can hold.
enum ResultTrait : unsigned {
    NoTrait = 0,
    LevelledHeight = 1,  // the height it gives is a levelled height H (正常高), the plane kept
    JoinsDatums = 2,     // its target lies on another datum than its source
    Placeless = 4,       // its results have no place on the earth (a plane four-parameter result)
};

class Operation
{
public:
    virtual ~Operation() = default;
    // Its short name, as PROJ's are: "tmerc", "cart", "helmert"...
    virtual const char *key() const = 0;
    virtual Form source() const = 0;
    virtual Form target() const = 0;
    // The datums of its two ends; the same for operations that stay on one.
    virtual Datum sourceDatum() const = 0;
    virtual Datum targetDatum() const { return sourceDatum(); }
    // What its forward results are (ResultTrait bits).
    virtual unsigned traits() const { return NoTrait; }
    // One point each way; a point with an error is left alone.
    virtual void forward(PointResult &p) const = 0;
    virtual void inverse(PointResult &p) const = 0;
    // Many points, for the operations that convert several at a time faster.
    virtual void forward(PointResult *points, std::size_t count) const;
    virtual void inverse(PointResult *points, std::size_t count) const;
    // The same step as PROJ writes it ("+proj=tmerc ..."), which cct runs to the same
    // results; empty when PROJ has no such step (it is then left out of pipelines that
    // PROJ runs only where it changes nothing PROJ's input and output hold).
    virtual std::string proj() const { return std::string(); }
    // Whether PROJ's pipeline may leave it out: a check or a note, not a change of the
    // coordinates PROJ reads and writes.
    virtual bool changesCoordinates() const { return true; }
};

using OperationPtr = std::shared_ptr<const Operation>;

// Operations in order, each forward or inverted.
class Pipeline
{
public:
    struct Step {
        OperationPtr operation;
        bool inverted = false;
    };

    Pipeline() = default;
    // Appends a step; it must take the form the pipeline gives (checked by the tests of
    // every pipeline built, see formsChain).
    Pipeline &then(OperationPtr operation, bool inverted = false);
    Pipeline &then(const Pipeline &more);

    // The reversed list of the inverses.
    Pipeline inverted() const;

    bool empty() const { return steps.empty(); }
    const std::vector<Step> &list() const { return steps; }

    // The forms and datums of the ends; Grid and the first datum for an empty pipeline.
    Form source() const;
    Form target() const;
    Datum sourceDatum() const;
    Datum targetDatum() const;
    // Whether each step takes the form the step before it gives.
    bool formsChain() const;
    // What its results are: the traits of its forward steps (an inverted step gives
    // none: an inverted height surface gives an ellipsoidal height).
    unsigned traits() const;
    bool has(ResultTrait trait) const { return (traits() & trait) != 0; }

    // Runs one point, or many; a point that fails keeps its error and the notes so far.
    void run(PointResult &p) const;
    void run(PointResult *points, std::size_t count) const;

    // The pipeline as PROJ writes it: "+proj=pipeline +step ..." of the steps that change
    // coordinates; empty when one of those has no PROJ step.
    std::string proj() const;

private:
    std::vector<Step> steps;
};

// A point as a pipeline's source form takes it: easting, northing and height; longitude,
// latitude and height; or X Y Z. Values that are not finite make it NotFinite.
PointResult startingPoint(Form form, double first, double second, double third);

#endif
