// The Helmert models' fits: seven parameters by Gauss-Newton from Umeyama's closed form,
// and the translation alone; each in 3-D, or on the plan alone where the heights are
// levelled heights, which are no coordinates of the geocentric frame.

#include "fitmodels.h"

#include <Eigen/Geometry>

namespace fit {

namespace {

using Vector7d = Eigen::Matrix<double, 7, 1>;

// The seven parameters as the fits hold them: X' - ct = t + (1 + mu) R (X - cs), with t
// the translation at the centroids; unknowns t (m), the three angles (rad) and mu.
class HelmertState
{
public:
    explicit HelmertState(const HelmertParameters &form) : form(form) {}

    // The centroids of the used points, t moved to them when the model was solved
    // before (the same transformation, a step or two from the new one), else
    // Umeyama's start; false when the points cannot give one.
    bool centre(const std::vector<FramePoint> &points, const std::vector<int> &used)
    {
        const Vector3d oldCs = cs, oldCt = ct;
        cs = centroid<3>(points, used, false);
        ct = centroid<3>(points, used, true);
        reach = 0;
        for (const int i : used)
            reach = std::max(reach, (points[i].source - cs).norm());
        if (!(reach > 0))
            return false;
        if (solved) {
            t = oldCt + t + (1 + mu) * r * (cs - oldCs) - ct;
            return true;
        }
        return start(points, used);
    }

    Vector3d residual(const FramePoint &p) const { return (p.target - ct) - (t + (1 + mu) * r * (p.source - cs)); }

    Eigen::Matrix<double, 3, 7> jacobian(const FramePoint &p) const
    {
        Eigen::Matrix<double, 3, 7> j;
        const Vector3d d = p.source - cs;
        j.leftCols<3>() = Matrix3d::Identity();
        for (int k = 0; k < 3; ++k)
            j.col(3 + k) = (1 + mu) * dr[k] * d;
        j.col(6) = r * d;
        return j;
    }

    void shift(const Vector7d &delta)
    {
        t += delta.head<3>();
        for (int j = 0; j < 3; ++j)
            angles[j] += delta(3 + j);
        mu += delta(6);
        rotate();
    }

    // How far a step moves the farthest point, m.
    double moved(const Vector7d &step) const
    {
        return std::max({step.head<3>().cwiseAbs().maxCoeff(), step.segment<3>(3).cwiseAbs().maxCoeff() * reach,
                         std::fabs(step(6)) * reach});
    }

    void store(Transformation *out) const
    {
        HelmertParameters &p = out->helmert();
        p = withAngles(angles);
        p.scalePpm = mu * 1e6;
        const Vector3d shift = ct + t - (1 + mu) * rotation(angles) * cs;
        p.tx = shift.x();
        p.ty = shift.y();
        p.tz = shift.z();
    }

    // The derivatives of the reported parameters (tx ty tz rx ry rz scale_ppm) by the
    // seven unknowns.
    MatrixXd reportedDerivatives() const
    {
        MatrixXd g = MatrixXd::Zero(7, 7);
        g.topRows<3>() = translationDerivatives();
        for (int k = 3; k < 6; ++k)
            g(k, k) = arcSecondsPerRadian;
        g(6, 6) = 1e6;
        return g;
    }

    // The derivatives of the reported translation by the unknowns: rows tx, ty, tz.
    MatrixXd translationDerivatives() const
    {
        MatrixXd g(3, 7);
        g.leftCols<3>() = Matrix3d::Identity();
        for (int k = 0; k < 3; ++k)
            g.col(3 + k) = -(1 + mu) * dr[k] * cs;
        g.col(6) = -r * cs;
        return g;
    }

    Vector3d cs = Vector3d::Zero(), ct = Vector3d::Zero(), t = Vector3d::Zero();
    bool solved = false;

private:
    HelmertParameters withAngles(const double a[3]) const
    {
        HelmertParameters p = form;
        p.rx = a[0] * arcSecondsPerRadian;
        p.ry = a[1] * arcSecondsPerRadian;
        p.rz = a[2] * arcSecondsPerRadian;
        return p;
    }

    // The one rotation matrix of transformation.cpp, so that the fit and its application
    // can never differ.
    Matrix3d rotation(const double a[3]) const
    {
        double m[3][3];
        helmertMatrix(withAngles(a), m);
        Matrix3d out;
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                out(row, col) = m[row][col];
        return out;
    }

    // The closed-form least-squares similarity of the centred points (Umeyama 1991), as
    // Eigen's umeyama computes it, from their 3x3 moments: the start of Gauss-Newton.
    bool start(const std::vector<FramePoint> &points, const std::vector<int> &used)
    {
        Matrix3d moments = Matrix3d::Zero();
        double variance = 0;
        for (const int i : used) {
            const Vector3d d = points[i].source - cs;
            moments.noalias() += (points[i].target - ct) * d.transpose();
            variance += d.squaredNorm();
        }
        const Eigen::JacobiSVD<Matrix3d> svd(moments, Eigen::ComputeFullU | Eigen::ComputeFullV);
        Vector3d sign = Vector3d::Ones();
        if (svd.matrixU().determinant() * svd.matrixV().determinant() < 0)
            sign(2) = -1;
        const Matrix3d rotationOnly = svd.matrixU() * sign.asDiagonal() * svd.matrixV().transpose();
        const double c = svd.singularValues().dot(sign) / variance;
        if (!(c > 0))
            return false;
        Matrix3d frame = rotationOnly;
        if (form.convention == RotationConvention::PositionVector)
            frame.transposeInPlace();
        // The angles of PROJ's coordinate-frame matrix R3(k) R2(t) R1(f).
        angles[0] = std::atan2(-frame(2, 1), frame(2, 2));
        angles[1] = std::asin(std::clamp(frame(2, 0), -1.0, 1.0));
        angles[2] = std::atan2(-frame(1, 0), frame(0, 0));
        mu = c - 1;
        t = Vector3d::Zero();
        rotate();
        return true;
    }

    // The matrix and its derivatives at the current angles, for every point alike.
    void rotate()
    {
        r = rotation(angles);
        for (int k = 0; k < 3; ++k) {
            double up[3] = {angles[0], angles[1], angles[2]};
            double down[3] = {angles[0], angles[1], angles[2]};
            up[k] += rotationStep;
            down[k] -= rotationStep;
            dr[k] = (rotation(up) - rotation(down)) / (2 * rotationStep);
        }
    }

    HelmertParameters form;
    double angles[3] = {};
    double mu = 0;
    double reach = 0;
    Matrix3d r = Matrix3d::Identity();
    Matrix3d dr[3] = {Matrix3d::Zero(), Matrix3d::Zero(), Matrix3d::Zero()};
};

// Gauss-Newton on a model's normal equations, their columns scaled to unit length, from
// where the model stands; false when they are singular or a step is not finite.
template <int M, int U, typename Fixed>
bool gaussNewton(Fixed &model, const std::vector<int> &used, int *iterations)
{
    *iterations = 0;
    for (; *iterations < maxIterations; ++*iterations) {
        Eigen::Matrix<double, U, U> n = Eigen::Matrix<double, U, U>::Zero();
        Eigen::Matrix<double, U, 1> b = Eigen::Matrix<double, U, 1>::Zero();
        for (const int i : used) {
            const Eigen::Matrix<double, M, U> j = model.jacobian(i);
            n.noalias() += j.transpose() * j;
            b.noalias() += j.transpose() * model.residual(i);
        }
        const Eigen::Matrix<double, U, 1> scale = n.diagonal().cwiseSqrt().cwiseMax(1e-300);
        const Eigen::Matrix<double, U, U> scaled = scale.cwiseInverse().asDiagonal() * n * scale.cwiseInverse().asDiagonal();
        const Eigen::SelfAdjointEigenSolver<Eigen::Matrix<double, U, U>> eigen(scaled, Eigen::EigenvaluesOnly);
        if (!(eigen.eigenvalues().minCoeff() > singularRatio * eigen.eigenvalues().maxCoeff()))
            return false;
        const Eigen::Matrix<double, U, 1> step =
            scale.cwiseInverse().asDiagonal() * scaled.ldlt().solve(scale.cwiseInverse().asDiagonal() * b);
        const double moved = model.step(step, used);
        if (!std::isfinite(moved))
            return false;
        if (moved < convergence) {
            ++*iterations;
            break;
        }
    }
    return true;
}

// The seven parameters on X Y Z in 3-D.
class HelmertModel : public FixedModel<3, 7, HelmertModel>
{
public:
    HelmertModel(const std::vector<FramePoint> &points, const HelmertParameters &form) : FixedModel(points), state(form) {}

    bool solve(const std::vector<int> &used) override
    {
        if (!state.centre(points, used) || !gaussNewton<3, 7>(*this, used, &iterations))
            return false;
        state.solved = true;
        return true;
    }
    double step(const Vector7d &delta, const std::vector<int> &)
    {
        state.shift(delta);
        return state.moved(delta);
    }
    void shift(const Vector7d &delta) { state.shift(delta); }
    Vector3d residual(int i) const { return state.residual(points[i]); }
    Eigen::Matrix<double, 3, 7> jacobian(int i) const { return state.jacobian(points[i]); }
    Eigen::Matrix<double, 3, 7> jacobianOf(const FramePoint &p) const { return state.jacobian(p); }
    void store(Transformation *out) const override { state.store(out); }
    MatrixXd reportedDerivatives() const override { return state.reportedDerivatives(); }

private:
    HelmertState state;
};

// East and north at each point of the target, and up at the target's centroid: the frame
// of the plan fits.
struct PlanFrames {
    std::vector<Eigen::Matrix<double, 2, 3>> horizontal;  // one per point, rows east and north
    std::vector<Vector3d> up;                             // one per point
    Matrix3d centre = Matrix3d::Identity();               // rows east, north and up at the centroid
};

// East, north and up where the target's ellipsoid lies under a geocentric position.
Matrix3d frameAbove(Datum datum, const Vector3d &x)
{
    double lon = 0, lat = 0, h = 0;
    fromGeocentric(datum, Geocentric{x.x(), x.y(), x.z()}, &lon, &lat, &h);
    return localFrameAt(lon, lat);
}

PlanFrames planFrames(const std::vector<FramePoint> &points)
{
    PlanFrames f;
    for (const FramePoint &p : points) {
        const Matrix3d m = localFrameAt(p.targetLon, p.targetLat);
        f.horizontal.push_back(m.topRows<2>());
        f.up.push_back(m.row(2).transpose());
    }
    return f;
}

// The seven parameters on the plan alone: where the common points' heights are levelled
// heights (H on one side, h on the other, or H on both), their height residuals are the
// quasi-geoid's shape over the site, no error of the points: they take no part.
// Unknowns: the translation at the centroids east and north, the three angles and mu.
// The translation along the vertical at the centroid moves the points in plan as mu does
// (on a sphere exactly, both by sin of their distance from it), so the plan cannot tell
// them apart: it is set so that the heights given meet on average, which moves no point
// in plan.
class HelmertPlanModel : public FixedModel<2, 6, HelmertPlanModel>
{
public:
    HelmertPlanModel(const std::vector<FramePoint> &points, const HelmertParameters &form)
        : FixedModel(points), state(form), frames(planFrames(points))
    {
    }

    bool solve(const std::vector<int> &used) override
    {
        if (!state.centre(points, used))
            return false;
        Vector3d mean = Vector3d::Zero();
        for (const int i : used)
            mean += points[i].target;
        mean /= double(used.size());
        frames.centre = frameAbove(target, mean);
        levelHeights(used);
        if (!gaussNewton<2, 6>(*this, used, &iterations))
            return false;
        state.solved = true;
        return true;
    }
    double step(const Eigen::Matrix<double, 6, 1> &delta, const std::vector<int> &used)
    {
        const Vector7d full = embedded(delta);
        state.shift(full);
        levelHeights(used);
        return state.moved(full);
    }
    void shift(const Eigen::Matrix<double, 6, 1> &delta) { state.shift(embedded(delta)); }
    Eigen::Vector2d residual(int i) const { return frames.horizontal[i] * state.residual(points[i]); }
    Eigen::Matrix<double, 2, 6> jacobian(int i) const
    {
        return frames.horizontal[i] * state.jacobian(points[i]) * embedding();
    }
    Eigen::Matrix<double, 2, 6> jacobianOf(const FramePoint &p) const
    {
        return localFrameAt(p.targetLon, p.targetLat).topRows<2>() * state.jacobian(p) * embedding();
    }
    void store(Transformation *out) const override { state.store(out); }
    MatrixXd reportedDerivatives() const override { return state.reportedDerivatives() * embedding(); }

    Datum target = Datum::Cgcs2000;

private:
    // The unknowns' place among the seven: east and north of the centroid for the
    // translation, the rest as they are.
    Eigen::Matrix<double, 7, 6> embedding() const
    {
        Eigen::Matrix<double, 7, 6> e = Eigen::Matrix<double, 7, 6>::Zero();
        e.block<3, 1>(0, 0) = frames.centre.row(0).transpose();
        e.block<3, 1>(0, 1) = frames.centre.row(1).transpose();
        e.block<4, 4>(3, 2) = Eigen::Matrix4d::Identity();
        return e;
    }
    Vector7d embedded(const Eigen::Matrix<double, 6, 1> &delta) const { return embedding() * delta; }

    // The translation along the centroid's vertical, so that the used points' height
    // residuals sum to zero.
    void levelHeights(const std::vector<int> &used)
    {
        const Vector3d up = frames.centre.row(2).transpose();
        double sum = 0, weight = 0;
        for (const int i : used) {
            sum += frames.up[i].dot(state.residual(points[i]));
            weight += frames.up[i].dot(up);
        }
        if (weight > 0)
            state.t += up * (sum / weight);
    }

    HelmertState state;
    PlanFrames frames;
};

// X' = T + X, solved as X' - ct = t + (X - cs): the translation at the centroids.
class TranslationModel : public FixedModel<3, 3, TranslationModel>
{
public:
    using FixedModel::FixedModel;
    bool solve(const std::vector<int> &used) override
    {
        cs = centroid<3>(points, used, false);
        ct = centroid<3>(points, used, true);
        t = Vector3d::Zero();
        iterations = 1;
        return true;
    }
    void shift(const Vector3d &delta) { t += delta; }
    Vector3d residual(int i) const { return (points[i].target - ct) - (t + (points[i].source - cs)); }
    Matrix3d jacobian(int) const { return Matrix3d::Identity(); }
    Matrix3d jacobianOf(const FramePoint &) const { return Matrix3d::Identity(); }
    void store(Transformation *out) const override
    {
        TranslationParameters &p = out->translation();
        const Vector3d shift = ct + t - cs;
        p.tx = shift.x();
        p.ty = shift.y();
        p.tz = shift.z();
    }
    MatrixXd reportedDerivatives() const override { return MatrixXd::Identity(3, 3); }

private:
    Vector3d cs = Vector3d::Zero(), ct = Vector3d::Zero(), t = Vector3d::Zero();
};

// The translation on the plan alone, for levelled heights as HelmertPlanModel: east and
// north of the centroids, its vertical set so that the heights meet on average (the plan
// sees it only through the earth's curvature).
class TranslationPlanModel : public FixedModel<2, 2, TranslationPlanModel>
{
public:
    TranslationPlanModel(const std::vector<FramePoint> &points) : FixedModel(points), frames(planFrames(points)) {}
    bool solve(const std::vector<int> &used) override
    {
        cs = centroid<3>(points, used, false);
        ct = centroid<3>(points, used, true);
        frames.centre = frameAbove(target, ct);
        t = Vector3d::Zero();
        // Linear: the least-squares translation east and north, then the vertical.
        for (int pass = 0; pass < 2; ++pass) {
            Eigen::Matrix2d n = Eigen::Matrix2d::Zero();
            Eigen::Vector2d b = Eigen::Vector2d::Zero();
            for (const int i : used) {
                const Eigen::Matrix2d j = jacobian(i);
                n += j.transpose() * j;
                b += j.transpose() * residual(i);
            }
            t += embedding() * n.ldlt().solve(b);
            levelHeights(used);
        }
        iterations = 1;
        return true;
    }
    void shift(const Eigen::Vector2d &delta) { t += embedding() * delta; }
    Eigen::Vector2d residual(int i) const { return frames.horizontal[i] * ((points[i].target - ct) - (t + (points[i].source - cs))); }
    Eigen::Matrix2d jacobian(int i) const { return frames.horizontal[i] * embedding(); }
    Eigen::Matrix2d jacobianOf(const FramePoint &p) const
    {
        return localFrameAt(p.targetLon, p.targetLat).topRows<2>() * embedding();
    }
    void store(Transformation *out) const override
    {
        TranslationParameters &p = out->translation();
        const Vector3d shift = ct + t - cs;
        p.tx = shift.x();
        p.ty = shift.y();
        p.tz = shift.z();
    }
    MatrixXd reportedDerivatives() const override { return embedding(); }

    Datum target = Datum::Cgcs2000;

private:
    Eigen::Matrix<double, 3, 2> embedding() const
    {
        Eigen::Matrix<double, 3, 2> e;
        e.col(0) = frames.centre.row(0).transpose();
        e.col(1) = frames.centre.row(1).transpose();
        return e;
    }
    void levelHeights(const std::vector<int> &used)
    {
        const Vector3d up = frames.centre.row(2).transpose();
        double sum = 0, weight = 0;
        for (const int i : used) {
            sum += frames.up[i].dot((points[i].target - ct) - (t + (points[i].source - cs)));
            weight += frames.up[i].dot(up);
        }
        if (weight > 0)
            t += up * (sum / weight);
    }

    Vector3d cs = Vector3d::Zero(), ct = Vector3d::Zero(), t = Vector3d::Zero();
    PlanFrames frames;
};

}  // namespace

std::unique_ptr<Model> helmertModel(const std::vector<FramePoint> &points, const HelmertParameters &form, const PlanFit *plan)
{
    if (!plan)
        return std::make_unique<HelmertModel>(points, form);
    auto model = std::make_unique<HelmertPlanModel>(points, form);
    model->target = plan->target;
    return model;
}

std::unique_ptr<Model> translationModel(const std::vector<FramePoint> &points, const PlanFit *plan)
{
    if (!plan)
        return std::make_unique<TranslationModel>(points);
    auto model = std::make_unique<TranslationPlanModel>(points);
    model->target = plan->target;
    return model;
}

}  // namespace fit
