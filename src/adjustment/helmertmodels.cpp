// The Helmert models' fits: seven parameters by Gauss-Newton from Umeyama's closed form,
// and the translation alone.

#include "fitmodels.h"

#include <Eigen/Geometry>

namespace fit {

namespace {

// X' = T + (1 + mu) R X, solved as X' - ct = t + (1 + mu) R (X - cs) with t the
// translation at the centroids; unknowns t (m), the three angles (rad) and mu.
class HelmertModel : public FixedModel<3, 7, HelmertModel>
{
public:
    HelmertModel(const std::vector<FramePoint> &points, const HelmertParameters &form) : FixedModel(points), form(form) {}

    bool solve(const std::vector<int> &used) override
    {
        const Vector3d oldCs = cs, oldCt = ct;
        cs = centroid<3>(points, used, false);
        ct = centroid<3>(points, used, true);
        double reach = 0;
        for (const int i : used)
            reach = std::max(reach, (points[i].source - cs).norm());
        if (!(reach > 0))
            return false;
        if (solved) {
            // A refit after a point was set aside starts from the last parameters, moved
            // to the new centroids: the same transformation, a step or two from the new one.
            t = oldCt + t + (1 + mu) * r * (cs - oldCs) - ct;
        } else if (!start(used)) {
            return false;
        }

        // Gauss-Newton on the normal equations, their columns scaled to unit length.
        iterations = 0;
        for (; iterations < maxIterations; ++iterations) {
            Eigen::Matrix<double, 7, 7> n = Eigen::Matrix<double, 7, 7>::Zero();
            Eigen::Matrix<double, 7, 1> b = Eigen::Matrix<double, 7, 1>::Zero();
            for (const int i : used) {
                const Eigen::Matrix<double, 3, 7> j = jacobian(i);
                n.noalias() += j.transpose() * j;
                b.noalias() += j.transpose() * residual(i);
            }
            const Eigen::Matrix<double, 7, 1> scale = n.diagonal().cwiseSqrt().cwiseMax(1e-300);
            const Eigen::Matrix<double, 7, 7> scaled = scale.cwiseInverse().asDiagonal() * n * scale.cwiseInverse().asDiagonal();
            const Eigen::SelfAdjointEigenSolver<Eigen::Matrix<double, 7, 7>> eigen(scaled, Eigen::EigenvaluesOnly);
            if (!(eigen.eigenvalues().minCoeff() > singularRatio * eigen.eigenvalues().maxCoeff()))
                return false;
            const Eigen::Matrix<double, 7, 1> step =
                scale.cwiseInverse().asDiagonal() * scaled.ldlt().solve(scale.cwiseInverse().asDiagonal() * b);
            t += step.head<3>();
            for (int j = 0; j < 3; ++j)
                angles[j] += step(3 + j);
            mu += step(6);
            rotate();
            const double moved = std::max({step.head<3>().cwiseAbs().maxCoeff(),
                                           step.segment<3>(3).cwiseAbs().maxCoeff() * reach, std::fabs(step(6)) * reach});
            if (!std::isfinite(moved))
                return false;
            if (moved < convergence) {
                ++iterations;
                break;
            }
        }
        solved = true;
        return true;
    }

    void shift(const Eigen::Matrix<double, 7, 1> &delta)
    {
        t += delta.head<3>();
        for (int j = 0; j < 3; ++j)
            angles[j] += delta(3 + j);
        mu += delta(6);
        rotate();
    }

    Vector3d residual(int i) const
    {
        return (points[i].target - ct) - (t + (1 + mu) * r * (points[i].source - cs));
    }

    Eigen::Matrix<double, 3, 7> jacobian(int i) const
    {
        Eigen::Matrix<double, 3, 7> j;
        const Vector3d d = points[i].source - cs;
        j.leftCols<3>() = Matrix3d::Identity();
        for (int k = 0; k < 3; ++k)
            j.col(3 + k) = (1 + mu) * dr[k] * d;
        j.col(6) = r * d;
        return j;
    }

    void store(Transformation *out) const override
    {
        HelmertParameters &p = out->helmert();
        p = withAngles(angles);
        p.scalePpm = mu * 1e6;
        const Vector3d shift = ct + t - (1 + mu) * rotation(angles) * cs;
        p.tx = shift.x();
        p.ty = shift.y();
        p.tz = shift.z();
    }

    MatrixXd reportedDerivatives() const override
    {
        MatrixXd g = MatrixXd::Zero(7, 7);
        g.topRows<3>() = translationDerivatives();
        for (int k = 3; k < 6; ++k)
            g(k, k) = arcSecondsPerRadian;
        g(6, 6) = 1e6;
        return g;
    }

    // The derivatives of the reported translation by the unknowns: rows tx, ty, tz.
    MatrixXd translationDerivatives() const override
    {
        MatrixXd g(3, 7);
        g.leftCols<3>() = Matrix3d::Identity();
        for (int k = 0; k < 3; ++k)
            g.col(3 + k) = -(1 + mu) * dr[k] * cs;
        g.col(6) = -r * cs;
        return g;
    }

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
        double r[3][3];
        helmertMatrix(withAngles(a), r);
        Matrix3d m;
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                m(row, col) = r[row][col];
        return m;
    }

    // The closed-form least-squares similarity of the centred points (Umeyama 1991), as
    // Eigen's umeyama computes it, from their 3x3 moments: the start of Gauss-Newton.
    bool start(const std::vector<int> &used)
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
        for (int k = 0; k < 3; ++k)
            dr[k] = rotationDerivative(k);
    }

    Matrix3d rotationDerivative(int k) const
    {
        double up[3] = {angles[0], angles[1], angles[2]};
        double down[3] = {angles[0], angles[1], angles[2]};
        up[k] += rotationStep;
        down[k] -= rotationStep;
        return (rotation(up) - rotation(down)) / (2 * rotationStep);
    }

    HelmertParameters form;
    Vector3d cs = Vector3d::Zero(), ct = Vector3d::Zero(), t = Vector3d::Zero();
    double angles[3] = {};
    double mu = 0;
    bool solved = false;
    Matrix3d r = Matrix3d::Identity();
    Matrix3d dr[3] = {Matrix3d::Zero(), Matrix3d::Zero(), Matrix3d::Zero()};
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


}  // namespace

std::unique_ptr<Model> helmertModel(const std::vector<FramePoint> &points, const HelmertParameters &form)
{
    return std::make_unique<HelmertModel>(points, form);
}

std::unique_ptr<Model> translationModel(const std::vector<FramePoint> &points)
{
    return std::make_unique<TranslationModel>(points);
}

}  // namespace fit
