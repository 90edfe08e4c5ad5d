// The fits of transformations on common points: the points in each model's frame, data
// snooping over the model's least squares (fitmodels.h), and the report.

#include "adjustment.h"

#include "fitmodels.h"

#include "convertor/gridshift.h"

#include "geometry/geometry.h"

#include <boost/math/distributions/fisher_f.hpp>

namespace fit {

double fQuantile(int m, int r, double alpha)
{
    return boost::math::quantile(boost::math::fisher_f(m, r), 1 - alpha);
}

}  // namespace fit

namespace {

using namespace fit;

// One side of a common point in geocentric coordinates; false when it is no point.
PointError geocentricOf(const Transformation &t, Datum datum, const double in[3], Vector3d *out, double *lon,
                        double *lat)
{
    double x = in[0], y = in[1], z = in[2];
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return PointError::NotFinite;
    switch (t.input) {
    case PointInput::Xyz: {
        double h = 0;
        fromGeocentric(datum, Geocentric{x, y, z}, lon, lat, &h);
        *out = Vector3d(x, y, z);
        return PointError::None;
    }
    case PointInput::Geographic:
        if (const PointError error = lonLatError(x, y); error != PointError::None)
            return error;
        *lon = x;
        *lat = y;
        break;
    case PointInput::Grid: {
        const PointResult point = gridToGeographic(datum, t.grid, x, y);
        if (point.error != PointError::None)
            return point.error;
        *lon = point.lon;
        *lat = point.lat;
        break;
    }
    }
    const Geocentric g = toGeocentric(datum, *lon, *lat, z);
    *out = Vector3d(g.x, g.y, g.z);
    return PointError::None;
}


// The ratio of the short to the long spread of the used points on the plane.
double spreadOf(const std::vector<Eigen::Vector2d> &plane, const std::vector<int> &used)
{
    Eigen::Vector2d mean = Eigen::Vector2d::Zero();
    for (const int i : used)
        mean += plane[i];
    mean /= double(used.size());
    Eigen::Matrix2d moments = Eigen::Matrix2d::Zero();
    for (const int i : used)
        moments += (plane[i] - mean) * (plane[i] - mean).transpose();
    const Eigen::Vector2d axes = Eigen::SelfAdjointEigenSolver<Eigen::Matrix2d>(moments).eigenvalues();
    return axes(1) > 0 ? std::sqrt(std::max(0.0, axes(0)) / axes(1)) : 0.0;
}

// The residuals as the report gives them, from the transformation as applied.
void presentResidual(const Pipeline &pipeline, const Transformation &t, const CommonPoint &point, FitPoint *out)
{
    const TransformedPoint moved = applyTransformation(pipeline, t, point.source[0], point.source[1], point.source[2]);
    if (moved.error != PointError::None) {
        out->error = moved.error;
        return;
    }
    out->components = modelInfo(t.model).math->residuals(t, point.target, moved, out->residual, &out->pointError);
}

// The fit of each model, by its key.
struct FitMaker {
    TransformModel model;
    std::unique_ptr<Model> (*make)(const std::vector<FramePoint> &points, const Transformation &t);
};
// Levelled heights (heights keep) take no part in a fit: the plan alone.
bool fitsOnPlan(const Transformation &t)
{
    return t.heights == HeightHandling::Keep && t.input != PointInput::Xyz;
}

const FitMaker fitMakers[] = {
    {TransformModel::Helmert7,
     [](const std::vector<FramePoint> &p, const Transformation &t) {
         const PlanFit plan{t.to};
         return helmertModel(p, t.helmert(), fitsOnPlan(t) ? &plan : nullptr);
     }},
    {TransformModel::Translation3,
     [](const std::vector<FramePoint> &p, const Transformation &t) {
         const PlanFit plan{t.to};
         return translationModel(p, fitsOnPlan(t) ? &plan : nullptr);
     }},
    {TransformModel::Similarity4, [](const std::vector<FramePoint> &p, const Transformation &) { return similarityModel(p); }},
    {TransformModel::HeightPlane, [](const std::vector<FramePoint> &p, const Transformation &) { return heightModel(p, false); }},
    {TransformModel::HeightQuadratic, [](const std::vector<FramePoint> &p, const Transformation &) { return heightModel(p, true); }},
};

std::unique_ptr<Model> modelFor(const std::vector<FramePoint> &points, const Transformation &t)
{
    for (const FitMaker &maker : fitMakers) {
        if (maker.model == t.model)
            return maker.make(points, t);
    }
    return nullptr;
}

// Every point in the frame of the fit (geocentric for the models that join datums), with
// the source's longitude and latitude for the area.
std::vector<FramePoint> framePoints(const Transformation &t, const std::vector<CommonPoint> &input, bool geocentric,
                                    std::vector<double> *lons, std::vector<double> *lats, FitReport *report)
{
    const int n = int(input.size());
    std::vector<FramePoint> frame(input.size());
    // Over a geoid (remove-restore) the surface is fitted on h - N - H, N by the geoid's
    // own step at each point, as the transformation applies it.
    Pipeline geoid;
    if (isHeightModel(t.model) && !t.geoidPath.empty())
        geoid.then(geoidHeightsOnGrid(t.geoidPath, t.from, t.grid));
    lons->assign(input.size(), 0.0);
    lats->assign(input.size(), 0.0);
    for (int i = 0; i < n; ++i) {
        const CommonPoint &p = input[i];
        FramePoint &f = frame[i];
        if (geocentric) {
            double lon = 0, lat = 0;
            f.error = geocentricOf(t, t.from, p.source, &f.source, &(*lons)[i], &(*lats)[i]);
            if (f.error == PointError::None)
                f.error = geocentricOf(t, t.to, p.target, &f.target, &lon, &lat);
            f.targetLon = lon;
            f.targetLat = lat;
        } else {
            const bool heights = isHeightModel(t.model);
            double h = p.source[2];
            if (heights && !geoid.empty()) {
                PointResult over = startingPoint(Form::Grid, p.source[0], p.source[1], p.source[2]);
                geoid.run(over);
                h = over.error == PointError::None ? over.height : NAN;
                f.error = over.error;
            }
            const double third = heights ? h - p.target[0] : 0.0;
            f.source = Vector3d(p.source[0], p.source[1], third);
            f.target = Vector3d(heights ? 0.0 : p.target[0], heights ? 0.0 : p.target[1], 0.0);
            if (f.error == PointError::None && (!f.source.allFinite() || !f.target.allFinite()))
                f.error = PointError::NotFinite;
        }
        report->points[i].error = f.error;
        if (f.error != PointError::None)
            report->warnings.push_back({FitWarningKind::Unusable, 0.0, i});
    }
    return frame;
}

// The points on a plane, east and north of the candidates' centroid (for the models that
// join datums on the source's ellipsoid), for the area of the fit.
std::vector<Eigen::Vector2d> planeOf(const std::vector<FramePoint> &frame, const std::vector<int> &used, bool geocentric,
                                     Datum datum)
{
    std::vector<Eigen::Vector2d> plane(frame.size(), Eigen::Vector2d::Zero());
    Vector3d centre = Vector3d::Zero();
    for (const int i : used)
        centre += frame[i].source;
    centre /= double(used.size());
    Matrix3d enu = Matrix3d::Identity();
    if (geocentric) {
        double lon = 0, lat = 0, h = 0;
        fromGeocentric(datum, Geocentric{centre.x(), centre.y(), centre.z()}, &lon, &lat, &h);
        enu = localFrameAt(lon, lat);
    }
    for (std::size_t i = 0; i < frame.size(); ++i) {
        if (frame[i].error != PointError::None)
            continue;
        plane[i] = geocentric ? Eigen::Vector2d((enu * (frame[i].source - centre)).head<2>())
                              : Eigen::Vector2d(frame[i].source.head<2>() - centre.head<2>());
    }
    return plane;
}

// Whether the used points span less than a model of scale or rotation needs.
bool tooClose(const std::vector<Eigen::Vector2d> &plane, const std::vector<int> &used)
{
    Eigen::Vector2d low = plane[std::size_t(used.front())], high = low;
    for (const int i : used) {
        low = low.cwiseMin(plane[std::size_t(i)]);
        high = high.cwiseMax(plane[std::size_t(i)]);
    }
    return !((high - low).norm() >= minimumFitSpan);
}

// Data snooping (adjustment.h): after each point set aside, the fit is moved by the
// downdate (O(n) for the tests alone); when no point fails, it is refitted exactly and
// tested again, so the result is that of refitting after every point. False when the
// points cannot determine the model, or the fit was stopped (report says which).
bool snoop(Model &model, const std::vector<CommonPoint> &input, const std::vector<Eigen::Vector2d> &plane, bool lineMatters,
           const FitOptions &options, std::vector<int> *used, Statistics *stats, FitReport *report)
{
    const int m = model.components();
    int setAside = 0;
    bool fresh = false;      // the model and stats are a fit on used
    bool downdated = false;  // points were taken out since
    for (;;) {
        if (!fresh) {
            // Points on a line in plan leave the rotation about it to the earth's curvature.
            if ((lineMatters && spreadOf(plane, *used) < degenerateSpread) || !model.solve(*used)
                || !(*stats = model.statistics(*used)).ok) {
                report->error = PointError::DegeneratePoints;
                return false;
            }
            fresh = true;
            downdated = false;
        }
        int worst = -1;
        double worstRatio = 1;
        const Criticals criticals(m, *stats, options.alpha);
        for (const int i : *used) {
            FitPoint tested;
            model.test(*stats, criticals, i, true, &tested);
            const double ratio = tested.statistic / tested.critical;
            if (input[i].use == CommonPoint::Use::Auto && ratio > worstRatio) {
                worst = i;
                worstRatio = ratio;
            }
        }
        if (downdated && (worst < 0 || int(used->size()) - 1 < report->needed)) {
            fresh = false;  // decide on the exact fit
            continue;
        }
        if (worst < 0)
            return true;
        if (int(used->size()) - 1 < report->needed) {
            FitPoint tested;
            model.test(*stats, criticals, worst, true, &tested);
            report->warnings.push_back({FitWarningKind::NotSetAside, tested.statistic, worst});
            return true;
        }
        used->erase(std::find(used->begin(), used->end(), worst));
        report->points[worst].setAside = true;
        if (options.progress && !options.progress(++setAside)) {
            report->cancelled = true;
            return false;
        }
        if (model.remove(*stats, worst))
            downdated = true;
        else
            fresh = false;
    }
}

// The parameters' standard errors and correlations, sigma0, the redundancy.
void reportParameters(const Model &model, const Statistics &stats, double alpha, FitReport *report)
{
    if (stats.redundancy > 0) {
        const MatrixXd g = model.reportedDerivatives();
        const MatrixXd covariance = g * MatrixXd(stats.inverse) * g.transpose() * (stats.vtv / stats.redundancy);
        const int u = int(covariance.rows());
        report->standardErrors.resize(std::size_t(u));
        report->parameterCorrelations.assign(std::size_t(u * u), 0.0);
        for (int a = 0; a < u; ++a) {
            report->standardErrors[std::size_t(a)] = std::sqrt(std::max(0.0, covariance(a, a)));
            for (int b = 0; b < u; ++b)
                report->parameterCorrelations[std::size_t(a * u + b)] =
                    covariance(a, b) / std::sqrt(covariance(a, a) * covariance(b, b));
        }
    }
    const int m = model.components();
    report->iterations = model.iterations;
    report->redundancy = stats.redundancy;
    report->sigma0 = stats.redundancy > 0 ? std::sqrt(stats.vtv / stats.redundancy) : notANumber;
    if (stats.redundancy == 0)
        report->warnings.push_back({FitWarningKind::NoRedundancy, 0.0, -1});
    else if (report->sigma0 > largeSigma0)
        report->warnings.push_back({FitWarningKind::LargeSigma0, report->sigma0, -1});
    report->criticalValue = stats.redundancy - m >= 1 ? fQuantile(m, stats.redundancy - m, alpha) : notANumber;
}

// Every point's residuals and test as applied, and the check points' accuracy.
void reportPoints(const Model &model, const Statistics &stats, const std::vector<CommonPoint> &input,
                  const std::vector<int> &used, bool geocentric, double alpha, FitReport *report)
{
    const Transformation &t = report->transformation;
    const Criticals criticals(model.components(), stats, alpha);
    const Pipeline applied = transformationPipeline(t);
    std::vector<bool> inFit(input.size(), false);
    for (const int i : used)
        inFit[i] = true;
    double checkPlane = 0, checkHeight = 0;
    for (std::size_t i = 0; i < input.size(); ++i) {
        FitPoint &p = report->points[i];
        if (p.error != PointError::None)
            continue;
        p.used = inFit[i];
        presentResidual(applied, t, input[i], &p);
        if (p.error != PointError::None)
            continue;
        model.test(stats, criticals, int(i), p.used, &p);
        if (input[i].check) {
            ++report->checkPoints;
            checkPlane += p.pointError * p.pointError;
            checkHeight += p.residual[2] * p.residual[2];
        }
    }
    const bool xyz = geocentric && t.input == PointInput::Xyz;
    const bool height3d = geocentric && !xyz && !fitsOnPlan(t);
    const double share = isHeightModel(t.model) ? 1.0 : xyz ? 3.0 : 2.0;
    report->internalPlane = report->sigma0 * std::sqrt(share);
    report->internalHeight = height3d ? report->sigma0 : notANumber;
    report->externalPlane = report->checkPoints > 0 ? std::sqrt(checkPlane / report->checkPoints) : notANumber;
    report->externalHeight =
        report->checkPoints > 0 && height3d ? std::sqrt(checkHeight / report->checkPoints) : notANumber;
}

// The area the parameters hold in (the used points' hull, as the file keeps it: its
// corners in longitude and latitude, or on the source's plane), its span, and the check
// points beyond it.
void reportArea(const std::vector<Eigen::Vector2d> &plane, const std::vector<int> &used, const std::vector<CommonPoint> &input,
                bool geocentric, const std::vector<double> &lons, const std::vector<double> &lats, FitReport *report)
{
    std::vector<geometry::Point> cloud;
    for (const int i : used)
        cloud.push_back({plane[i].x(), plane[i].y()});
    report->spread = spreadOf(plane, used);
    const geometry::Area hull(geometry::convexHull(cloud));
    report->span = geometry::longestChord(hull.ring());
    Transformation &t = report->transformation;
    t.area.clear();
    for (const geometry::Point &corner : hull.ring()) {
        for (const int i : used) {
            if (plane[i].x() == corner.x && plane[i].y() == corner.y) {
                t.area.push_back(geocentric ? AreaCorner{lons[i], lats[i]} : AreaCorner{input[i].source[0], input[i].source[1]});
                break;
            }
        }
    }
    for (std::size_t i = 0; i < input.size(); ++i) {
        FitPoint &p = report->points[i];
        if (!input[i].check || p.error != PointError::None)
            continue;
        p.outside = hull.distanceOutside({plane[i].x(), plane[i].y()});
        if (p.outside > std::max(1.0, outsideShare * report->span))
            report->warnings.push_back({FitWarningKind::Extrapolation, p.outside, int(i)});
    }
}

// The transformed points' error from the parameters alone over the fit points' area.
void reportPrediction(const Model &model, const Statistics &stats, const std::vector<FramePoint> &frame,
                      const std::vector<int> &used, FitReport *report)
{
    FramePoint centre;
    for (const int i : used) {
        centre.source += frame[i].source / double(used.size());
        centre.target += frame[i].target / double(used.size());
        centre.targetLon += frame[i].targetLon / double(used.size());
        centre.targetLat += frame[i].targetLat / double(used.size());
    }
    std::vector<FramePoint> places{centre};
    for (const int i : used) {
        places.push_back(frame[i]);
        report->points[std::size_t(i)].predicted = model.predicted(frame[i], stats);
        FramePoint half = frame[i];
        half.source = (frame[i].source + centre.source) / 2;
        half.target = (frame[i].target + centre.target) / 2;
        half.targetLon = (frame[i].targetLon + centre.targetLon) / 2;
        half.targetLat = (frame[i].targetLat + centre.targetLat) / 2;
        places.push_back(half);
    }
    double sum = 0, largest = 0;
    for (const FramePoint &p : places) {
        const double e = model.predicted(p, stats);
        sum += e;
        largest = std::max(largest, e);
    }
    report->predictedPlaces = int(places.size());
    report->predictedMean = sum / double(places.size());
    report->predictedMax = std::isfinite(report->predictedMean) ? largest : notANumber;
}

// How well the rotations of a Helmert fit are told from its translation, and the
// geometry's warnings.
void reportRotations(const Model &model, const Statistics &stats, FitReport *report)
{
    if (report->span < smallAreaSpan)
        report->warnings.push_back({FitWarningKind::SmallArea, report->span, -1});
    if (report->spread < badSpreadRatio)
        report->warnings.push_back({FitWarningKind::BadlySpread, report->spread, -1});
    // The covariance of the reported translation and rotations (rows tx ... rz).
    const MatrixXd g = model.reportedDerivatives().topRows(6);
    const MatrixXd covariance = g * MatrixXd(stats.inverse) * g.transpose();
    // The multiple correlation of each rotation with the translation: how much of the
    // rotation the three translations could stand in for.
    const Eigen::LDLT<MatrixXd> translations(covariance.topLeftCorner(3, 3));
    for (int b = 3; b < 6; ++b) {
        const VectorXd c = covariance.block(0, b, 3, 1);
        const double explained = c.dot(translations.solve(c)) / covariance(b, b);
        report->correlation = std::max(report->correlation, std::sqrt(std::clamp(explained, 0.0, 1.0)));
    }
}

}  // namespace

int minimumPoints(TransformModel model)
{
    return modelInfo(model).minimumPoints;
}

FitReport fitTransformation(const std::vector<CommonPoint> &input, const FitOptions &options)
{
    FitReport report;
    report.transformation = options.model;
    report.alpha = options.alpha;
    Transformation &t = report.transformation;
    const ModelInfo &info = modelInfo(t.model);
    // grid-shift's parameter is a grid file: nothing to fit.
    if (info.parameters == 0) {
        report.error = PointError::NothingToFit;
        return report;
    }
    if (!info.choosesInput)
        t.input = PointInput::Grid;
    // The models that join datums are fitted on geocentric coordinates.
    const bool geocentric = transformationTraits(t) & JoinsDatums;
    report.points.resize(input.size());
    std::vector<double> lons, lats;
    const std::vector<FramePoint> frame = framePoints(t, input, geocentric, &lons, &lats, &report);

    std::vector<int> used;
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (frame[i].error == PointError::None && !input[i].check && input[i].use != CommonPoint::Use::ForcedOut)
            used.push_back(int(i));
    }
    report.needed = minimumPoints(t.model);
    report.available = int(used.size());
    if (report.available < report.needed) {
        report.error = PointError::TooFewPoints;
        return report;
    }
    const std::unique_ptr<Model> model = modelFor(frame, t);
    model->horizontal = geocentric && t.input != PointInput::Xyz;
    const std::vector<Eigen::Vector2d> plane = planeOf(frame, used, geocentric, t.from);
    if (info.needsSpan && tooClose(plane, used)) {
        report.error = PointError::DegeneratePoints;
        return report;
    }
    Statistics stats;
    if (!snoop(*model, input, plane, info.frameRotations, options, &used, &stats, &report))
        return report;
    model->store(&t);
    report.used = int(used.size());
    reportParameters(*model, stats, options.alpha, &report);
    reportPoints(*model, stats, input, used, geocentric, options.alpha, &report);
    reportArea(plane, used, input, geocentric, lons, lats, &report);
    reportPrediction(*model, stats, frame, used, &report);
    if (info.frameRotations)
        reportRotations(*model, stats, &report);
    return report;
}
