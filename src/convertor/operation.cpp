/*
 * Chains operations and carries points through them in place. A step is an operation with a
 * direction, and an inverted step has its ends exchanged: its source is the operation's target,
 * for forms and datums alike. An error in a point stops it, either in the pipeline's loop over one
 * point or in the operations' own loops over many. A caller sets points up with startingPoint in
 * the pipeline's source form and then runs them.
 */
#include "operation.h"

#include <cmath>

// The default for many points calls the one-point version for each. An override must skip failed
// points itself, because Pipeline::run hands over the whole array without looking at errors.
void Operation::forward(PointResult *points, std::size_t count) const
{
    for (std::size_t i = 0; i < count; ++i) {
        if (points[i].error == PointError::None)
            forward(points[i]);
    }
}

void Operation::inverse(PointResult *points, std::size_t count) const
{
    for (std::size_t i = 0; i < count; ++i) {
        if (points[i].error == PointError::None)
            inverse(points[i]);
    }
}

Pipeline &Pipeline::then(OperationPtr operation, bool inverted)
{
    steps.push_back(Step{std::move(operation), inverted});
    return *this;
}

Pipeline &Pipeline::then(const Pipeline &more)
{
    steps.insert(steps.end(), more.steps.begin(), more.steps.end());
    return *this;
}

Pipeline Pipeline::inverted() const
{
    Pipeline back;
    // The last step has to be undone first: A, then B inverted, becomes B, then A inverted.
    for (auto step = steps.rbegin(); step != steps.rend(); ++step)
        back.steps.push_back(Step{step->operation, !step->inverted});
    return back;
}

Form Pipeline::source() const
{
    if (steps.empty())
        return Form::Grid;
    const Step &s = steps.front();
    return s.inverted ? s.operation->target() : s.operation->source();
}

Form Pipeline::target() const
{
    if (steps.empty())
        return Form::Grid;
    const Step &s = steps.back();
    return s.inverted ? s.operation->source() : s.operation->target();
}

Datum Pipeline::sourceDatum() const
{
    if (steps.empty())
        return Datum::Beijing1954;
    const Step &s = steps.front();
    return s.inverted ? s.operation->targetDatum() : s.operation->sourceDatum();
}

Datum Pipeline::targetDatum() const
{
    if (steps.empty())
        return Datum::Beijing1954;
    const Step &s = steps.back();
    return s.inverted ? s.operation->sourceDatum() : s.operation->targetDatum();
}

// Compares datums as well as forms at each joint. An empty pipeline or a single step has no joint
// and passes.
bool Pipeline::formsChain() const
{
    for (std::size_t i = 1; i < steps.size(); ++i) {
        const Step &a = steps[i - 1], &b = steps[i];
        const Form gives = a.inverted ? a.operation->source() : a.operation->target();
        const Form takes = b.inverted ? b.operation->target() : b.operation->source();
        const Datum on = a.inverted ? a.operation->sourceDatum() : a.operation->targetDatum();
        const Datum needs = b.inverted ? b.operation->targetDatum() : b.operation->sourceDatum();
        if (gives != takes || on != needs)
            return false;
    }
    return true;
}

unsigned Pipeline::traits() const
{
    unsigned bits = NoTrait;
    for (const Step &s : steps) {
        // Going back, only LevelledHeight is dropped; the other bits of an inverted step count as
        // they do forward.
        if (!s.inverted)
            bits |= s.operation->traits();
        else
            bits |= s.operation->traits() & ~unsigned(LevelledHeight);
    }
    // The ends can add this bit but never clear it: a Helmert step followed by its own inverse
    // ends where it began and still reports JoinsDatums.
    if (sourceDatum() != targetDatum())
        bits |= JoinsDatums;
    return bits;
}

void Pipeline::run(PointResult &p) const
{
    for (const Step &s : steps) {
        if (p.error != PointError::None)
            return;
        if (s.inverted)
            s.operation->inverse(p);
        else
            s.operation->forward(p);
    }
}

// Takes all points through one step before the next, so that an operation with a faster way for
// many gets them together.
void Pipeline::run(PointResult *points, std::size_t count) const
{
    for (const Step &s : steps) {
        if (s.inverted)
            s.operation->inverse(points, count);
        else
            s.operation->forward(points, count);
    }
}

std::string Pipeline::proj() const
{
    std::string text = "+proj=pipeline";
    for (const Step &s : steps) {
        // Asked before the text is, so that an empty text below can only mean a change PROJ cannot
        // express. The whole pipeline is then given up, as one with a gap would lead to other
        // coordinates.
        if (!s.operation->changesCoordinates())
            continue;
        const std::string step = s.operation->proj();
        if (step.empty())
            return std::string();
        text += s.inverted ? " +step +inv " : " +step ";
        text += step;
    }
    return text;
}

PointResult startingPoint(Form form, double first, double second, double third)
{
    PointResult p;
    p.height = third;
    switch (form) {
    case Form::Grid:
    case Form::Plane:
        p.easting = first;
        p.northing = second;
        break;
    case Form::Geographic:
        p.lon = first;
        p.lat = second;
        break;
    case Form::Geocentric:
        p.geocentric = Geocentric{first, second, third};
        break;
    }
    // The fields are filled in even so; the error alone keeps the steps away from the point.
    if (!std::isfinite(first) || !std::isfinite(second) || !std::isfinite(third))
        p.error = PointError::NotFinite;
    return p;
}
