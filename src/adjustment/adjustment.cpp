#include "adjustment.h"


#include <Eigen/Dense>
#include <Eigen/Geometry>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <boost/geometry/multi/geometries/multi_point.hpp>
#include <boost/math/distributions/fisher_f.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

using Eigen::Matrix3d;
using Eigen::MatrixXd;
using Eigen::Vector3d;
using Eigen::VectorXd;

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();



// Residuals below this are the rounding of coordinates, not evidence of a blunder, m.
constexpr double roundingFloor = 1e-6;
// A point whose residuals' cofactor falls below this determines parameters on its own:
// nothing can test it.
constexpr double untestableCofactor = 1e-8;
// The normal equations (columns scaled to unit length) are singular below this ratio
// of their smallest to their largest eigenvalue.
constexpr double singularRatio = 1e-12;
// Gauss-Newton ends when its corrections move no point by more than this, m: some
// hundred times what the last bit of an angle moves a point 6000 km away.
constexpr double convergence = 1e-7;
constexpr int maxIterations = 50;
// A step of the numerical derivative of the rotation matrix, radians: its error, some
// h^2, is far below what the statistics need.
constexpr double rotationStep = 1e-6;
// Seven parameters on points whose short spread is below this share of the long one
// are refused: the points lie on a line in plan.
constexpr double degenerateSpread = 1e-3;
// A check point counts as outside the fit's area beyond this share of its span (and
// beyond a metre).
constexpr double outsideShare = 0.01;

// A common point in the frame of the fit: geocentric (Helmert7), the plane (Similarity4),
// or the plane and the height anomaly (the height surfaces, value in source.z()).
struct FramePoint {
    PointError error = PointError::None;
    Vector3d source = Vector3d::Zero();
    Vector3d target = Vector3d::Zero();
};

struct Statistics {
    bool ok = false;
    double vtv = 0;
    int redundancy = 0;
    Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, 0, 7, 7> inverse;  // of the normal equations
};

// The normal equations of the used points, for a model of M components and U unknowns
// whose residual(i) and jacobian(i) are of those sizes.
template <int M, int U, typename Fixed>
Statistics statisticsOf(const Fixed &model, const std::vector<int> &used)
{
    Statistics s;
    const int u = U;
    Eigen::Matrix<double, U, U> normal = Eigen::Matrix<double, U, U>::Zero();
    for (const int i : used) {
        const Eigen::Matrix<double, M, U> j = model.jacobian(i);
        normal.noalias() += j.transpose() * j;
        s.vtv += model.residual(i).squaredNorm();
    }
    const MatrixXd n = normal;
    s.redundancy = M * int(used.size()) - u;
    const VectorXd d = n.diagonal().cwiseSqrt().cwiseMax(1e-300).cwiseInverse();
    const MatrixXd scaled = d.asDiagonal() * n * d.asDiagonal();
    const Eigen::SelfAdjointEigenSolver<MatrixXd> eigen(scaled);
    const VectorXd values = eigen.eigenvalues();
    if (!(values.minCoeff() > singularRatio * values.maxCoeff()))
        return s;
    s.inverse = d.asDiagonal() * scaled.inverse() * d.asDiagonal();
    s.ok = true;
    return s;
}

double fQuantile(int m, int r, double alpha)
{
    return boost::math::quantile(boost::math::fisher_f(m, r), 1 - alpha);
}

// The critical values of a fit's tests at level alpha, worked out once per fit: F's
// quantile costs as much as a thousand points' tests.
struct Criticals {
    Criticals(int m, const Statistics &s, double alpha)
    {
        inFit = s.redundancy - m >= 1 ? fQuantile(m, s.redundancy - m, alpha) : notANumber;
        outside = s.redundancy >= 1 ? fQuantile(m, s.redundancy, alpha) : notANumber;
    }
    double inFit, outside;
};

// Whether a symmetric matrix of 1 to 3 rows, less shift on its diagonal, is positive
// definite (Sylvester's criterion: its leading minors are positive): whether its
// smallest eigenvalue exceeds shift. In closed form, since every point is tested after
// every point set aside.
template <int M>
bool definiteBeyond(const Eigen::Matrix<double, M, M> &q, double shift)
{
    const Eigen::Matrix<double, M, M> a = q - shift * Eigen::Matrix<double, M, M>::Identity();
    if (!(a(0, 0) > 0))
        return false;
    if constexpr (M >= 2) {
        if (!(a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0) > 0))
            return false;
    }
    if constexpr (M == 3) {
        if (!(a.determinant() > 0))
            return false;
    }
    return true;
}

// T and its critical value for point i against the fit (see adjustment.h).
template <int M, int U, typename Fixed>
void testPoint(const Fixed &model, const Statistics &s, const Criticals &criticals, int i, bool inFit, FitPoint *out)
{
    using Square = Eigen::Matrix<double, M, M>;
    const int m = M;
    out->statistic = out->critical = notANumber;
    const Eigen::Matrix<double, M, 1> v = model.residual(i);
    const Eigen::Matrix<double, M, U> j = model.jacobian(i);
    const Square p = j * s.inverse.template topLeftCorner<U, U>() * j.transpose();
    const Square identity = Square::Identity();
    if (inFit) {
        const int left = s.redundancy - m;
        const Square q = identity - p;
        if (left < 1 || !definiteBeyond<M>(q, untestableCofactor))
            return;
        // Fixed sizes up to 4 are inverted by Eigen in closed form, by cofactors.
        const double omega = v.dot(q.inverse() * v);
        const double s2 = std::max((s.vtv - omega) / left, roundingFloor * roundingFloor);
        out->statistic = omega / (m * s2);
        out->critical = criticals.inFit;
    } else {
        if (s.redundancy < 1)
            return;
        const Square outside = identity + p;
        const double omega = v.dot(outside.inverse() * v);
        const double s2 = std::max(s.vtv / s.redundancy, roundingFloor * roundingFloor);
        out->statistic = omega / (m * s2);
        out->critical = criticals.outside;
    }
}

// Point k taken out of a fit without refitting it: the least-squares solution, the
// inverse of the normal equations and v'v of the other points, exact for a linear model
// (Sherman-Morrison-Woodbury) and, for Helmert7, to the square of the parameters'
// change. The model's shift(delta) moves its unknowns; false when k cannot be taken out
// (it alone determines some of them).
template <int M, int U, typename Fixed>
bool downdateOf(Fixed &model, Statistics &s, int k)
{
    using Square = Eigen::Matrix<double, M, M>;
    const Eigen::Matrix<double, M, 1> v = model.residual(k);
    const Eigen::Matrix<double, M, U> j = model.jacobian(k);
    const Eigen::Matrix<double, U, U> inverse = s.inverse.template topLeftCorner<U, U>();
    const Eigen::Matrix<double, U, M> sj = inverse * j.transpose();
    const Square q = Square::Identity() - j * sj;
    if (!definiteBeyond<M>(q, untestableCofactor) || s.redundancy - M < 1)
        return false;
    // With one component Q is a number and the update an outer product by it (GCC 12
    // sees Eigen's vectorised outer product of a 1 x U matrix, and mingw's its 1 x 1
    // LDLT, as reading beyond them).
    Eigen::Matrix<double, M, 1> qv;
    Eigen::Matrix<double, U, U> updated = inverse;
    if constexpr (M == 1) {
        qv = v / q(0, 0);
        updated += (sj.col(0) / q(0, 0)) * sj.col(0).transpose();
    } else {
        const Eigen::LDLT<Square> solver(q);
        qv = solver.solve(v);
        const Eigen::Matrix<double, M, U> qsj = solver.solve(sj.transpose());
        updated.noalias() += sj * qsj;
    }
    s.inverse = updated;
    s.vtv -= v.dot(qv);
    s.redundancy -= M;
    const Eigen::Matrix<double, U, 1> delta = -sj * qv;
    model.shift(delta);
    return true;
}

class Model
{
public:
    explicit Model(const std::vector<FramePoint> &points) : points(points) {}
    virtual ~Model() = default;
    virtual int components() const = 0;
    virtual int unknowns() const = 0;
    // Solves on the used points; false when they cannot determine the model.
    virtual bool solve(const std::vector<int> &used) = 0;
    // The normal equations on the used points, and the test of any point against them
    // (each model's residual(i), observed minus computed, and jacobian(i), the
    // derivatives of the computed value by the unknowns, are of its own fixed sizes).
    virtual Statistics statistics(const std::vector<int> &used) const = 0;
    virtual void test(const Statistics &s, const Criticals &criticals, int i, bool inFit, FitPoint *out) const = 0;
    // Takes point i out of the solution and s without a refit (downdateOf); false when
    // it cannot, and a refit is due.
    virtual bool remove(Statistics &s, int i) = 0;
    virtual void store(Transformation *t) const = 0;
    // The derivatives of the parameters as store() reports them (the estimated fields of
    // the model's row, in their units) by the unknowns: the covariance of the reported
    // parameters is G Q G^T sigma0^2.
    virtual MatrixXd reportedDerivatives() const = 0;
    int iterations = 0;

protected:
    const std::vector<FramePoint> &points;
};

// A model of M components and U unknowns whose residual(i) and jacobian(i) are of those
// fixed sizes: its normal equations, tests and downdates are the templates' above.
template <int M, int U, typename Derived>
class FixedModel : public Model
{
public:
    using Model::Model;
    int components() const override { return M; }
    int unknowns() const override { return U; }
    Statistics statistics(const std::vector<int> &used) const override { return statisticsOf<M, U>(self(), used); }
    void test(const Statistics &s, const Criticals &c, int i, bool inFit, FitPoint *out) const override
    {
        testPoint<M, U>(self(), s, c, i, inFit, out);
    }
    bool remove(Statistics &s, int i) override { return downdateOf<M, U>(static_cast<Derived &>(*this), s, i); }

private:
    const Derived &self() const { return static_cast<const Derived &>(*this); }
};

template <int n>
Eigen::Matrix<double, n, 1> centroid(const std::vector<FramePoint> &points, const std::vector<int> &used, bool target)
{
    Eigen::Matrix<double, n, 1> sum = Eigen::Matrix<double, n, 1>::Zero();
    for (const int i : used)
        sum += (target ? points[i].target : points[i].source).template head<n>();
    return sum / double(used.size());
}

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
    MatrixXd translationDerivatives() const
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

// EPSG 9621 as E' - ctE = t1 + a (E - csE) + b (N - csN), N' - ctN = t2 - b (E - csE) +
// a (N - csN), with a = M cos(theta) and b = M sin(theta): linear in t1, t2, a, b.
class SimilarityModel : public FixedModel<2, 4, SimilarityModel>
{
public:
    using FixedModel::FixedModel;

    bool solve(const std::vector<int> &used) override
    {
        cs = centroid<2>(points, used, false);
        ct = centroid<2>(points, used, true);
        double sum = 0, along = 0, across = 0;
        for (const int i : used) {
            const Eigen::Vector2d d = points[i].source.head<2>() - cs;
            const Eigen::Vector2d e = points[i].target.head<2>() - ct;
            sum += d.squaredNorm();
            along += d.x() * e.x() + d.y() * e.y();
            across += d.y() * e.x() - d.x() * e.y();
        }
        if (!(sum > 0))
            return false;
        a = along / sum;
        b = across / sum;
        t = Eigen::Vector2d::Zero();
        iterations = 1;
        return true;
    }

    void shift(const Eigen::Vector4d &delta)
    {
        t += delta.head<2>();
        a += delta(2);
        b += delta(3);
    }

    Eigen::Vector2d residual(int i) const
    {
        const Eigen::Vector2d d = points[i].source.head<2>() - cs;
        const Eigen::Vector2d e = points[i].target.head<2>() - ct;
        return Eigen::Vector2d(e.x() - (t.x() + a * d.x() + b * d.y()), e.y() - (t.y() - b * d.x() + a * d.y()));
    }

    Eigen::Matrix<double, 2, 4> jacobian(int i) const
    {
        const Eigen::Vector2d d = points[i].source.head<2>() - cs;
        Eigen::Matrix<double, 2, 4> j;
        j << 1, 0, d.x(), d.y(), 0, 1, d.y(), -d.x();
        return j;
    }

    void store(Transformation *out) const override
    {
        SimilarityParameters &p = out->similarity();
        const double m = std::hypot(a, b);
        p.scalePpm = (m - 1) * 1e6;
        p.rotation = std::atan2(b, a) * arcSecondsPerRadian;
        p.dx = ct.x() + t.x() - a * cs.x() - b * cs.y();
        p.dy = ct.y() + t.y() + b * cs.x() - a * cs.y();
    }

    // dx dy scale_ppm rotation by t1 t2 a b.
    MatrixXd reportedDerivatives() const override
    {
        const double m2 = a * a + b * b, m = std::sqrt(m2);
        MatrixXd g(4, 4);
        g << 1, 0, -cs.x(), -cs.y(),                                        //
            0, 1, -cs.y(), cs.x(),                                          //
            0, 0, a / m * 1e6, b / m * 1e6,                                 //
            0, 0, -b / m2 * arcSecondsPerRadian, a / m2 * arcSecondsPerRadian;
        return g;
    }

private:
    Eigen::Vector2d cs = Eigen::Vector2d::Zero(), ct = Eigen::Vector2d::Zero();
    Eigen::Vector2d t = Eigen::Vector2d::Zero();  // at the centroids: zero but after a point is taken out
    double a = 1, b = 0;
};

// zeta = h - H over the plane, in km from the used points' centroid: the plane (3
// unknowns) or the quadratic surface (6).
template <int U>
class HeightModel : public FixedModel<1, U, HeightModel<U>>
{
    using Base = FixedModel<1, U, HeightModel<U>>;
    using Base::iterations;
    using Base::points;

public:
    using Base::Base;
    void shift(const Eigen::Matrix<double, U, 1> &delta) { coefficients += delta; }

    bool solve(const std::vector<int> &used) override
    {
        origin = centroid<2>(points, used, false);
        MatrixXd a(used.size(), U);
        VectorXd zeta(used.size());
        for (std::size_t k = 0; k < used.size(); ++k) {
            a.row(k) = jacobian(used[k]);
            zeta(k) = points[used[k]].source.z();
        }
        const Eigen::ColPivHouseholderQR<MatrixXd> qr(a);
        if (qr.rank() < U)
            return false;
        coefficients = qr.solve(zeta);
        iterations = 1;
        return true;
    }

    Eigen::Matrix<double, 1, 1> residual(int i) const
    {
        return Eigen::Matrix<double, 1, 1>(points[i].source.z() - (jacobian(i) * coefficients)(0));
    }

    Eigen::Matrix<double, 1, U> jacobian(int i) const
    {
        const double x = (points[i].source.x() - origin.x()) / 1000.0;
        const double y = (points[i].source.y() - origin.y()) / 1000.0;
        Eigen::Matrix<double, 1, U> j;
        if constexpr (U == 6)
            j << 1, x, y, x * x, x * y, y * y;
        else
            j << 1, x, y;
        return j;
    }

    void store(Transformation *out) const override
    {
        HeightSurface &s = out->surface();
        s = HeightSurface();
        s.originEasting = origin.x();
        s.originNorthing = origin.y();
        for (int k = 0; k < U; ++k)
            s.coefficients[k] = coefficients(k);
    }

    // The coefficients are the unknowns, about the same origin.
    MatrixXd reportedDerivatives() const override { return MatrixXd::Identity(U, U); }

private:
    Eigen::Vector2d origin = Eigen::Vector2d::Zero();
    Eigen::Matrix<double, U, 1> coefficients = Eigen::Matrix<double, U, 1>::Zero();
};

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

// East, north and up at (lon, lat) as the rows of a matrix.
Matrix3d localFrame(double lon, double lat)
{
    const double l = lon * M_PI / 180, p = lat * M_PI / 180;
    Matrix3d m;
    m << -std::sin(l), std::cos(l), 0,                                            //
        -std::sin(p) * std::cos(l), -std::sin(p) * std::sin(l), std::cos(p),      //
        std::cos(p) * std::cos(l), std::cos(p) * std::sin(l), std::sin(p);
    return m;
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

namespace bg = boost::geometry;
using PlanePoint = bg::model::d2::point_xy<double>;

// The residuals as the report gives them, from the transformation as applied.
void presentResidual(const Transformation &t, const CommonPoint &point, FitPoint *out)
{
    const TransformedPoint moved = applyTransformation(t, point.source[0], point.source[1], point.source[2]);
    if (moved.error != PointError::None) {
        out->error = moved.error;
        return;
    }
    out->components = modelInfo(t.model).math->residuals(t, point.target, moved, out->residual, &out->pointError);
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
    if (!info.choosesInput)
        t.input = PointInput::Grid;
    // The models that join datums are fitted on geocentric coordinates.
    const bool geocentric = transformationTraits(t) & JoinsDatums;
    const int n = int(input.size());
    report.points.resize(input.size());

    // Every point in the frame of the fit, and its place on the plane for the area.
    std::vector<FramePoint> frame(input.size());
    std::vector<double> lons(input.size()), lats(input.size());
    for (int i = 0; i < n; ++i) {
        const CommonPoint &p = input[i];
        FramePoint &f = frame[i];
        if (geocentric) {
            double lon = 0, lat = 0;
            f.error = geocentricOf(t, t.from, p.source, &f.source, &lons[i], &lats[i]);
            if (f.error == PointError::None)
                f.error = geocentricOf(t, t.to, p.target, &f.target, &lon, &lat);
        } else {
            const bool heights = isHeightModel(t.model);
            const double third = heights ? p.source[2] - p.target[0] : 0.0;
            f.source = Vector3d(p.source[0], p.source[1], third);
            f.target = Vector3d(heights ? 0.0 : p.target[0], heights ? 0.0 : p.target[1], 0.0);
            if (!f.source.allFinite() || !f.target.allFinite())
                f.error = PointError::NotFinite;
        }
        report.points[i].error = f.error;
        if (f.error != PointError::None)
            report.warnings.push_back({FitWarningKind::Unusable, 0.0, i});
    }

    std::vector<int> used;
    for (int i = 0; i < n; ++i) {
        if (frame[i].error == PointError::None && !input[i].check && input[i].use != CommonPoint::Use::ForcedOut)
            used.push_back(i);
    }
    report.needed = minimumPoints(t.model);
    report.available = int(used.size());
    if (report.available < report.needed) {
        report.error = PointError::TooFewPoints;
        return report;
    }

    std::unique_ptr<Model> model;
    HelmertModel *helmert = nullptr;
    if (t.model == TransformModel::Helmert7)
        model.reset(helmert = new HelmertModel(frame, t.helmert()));
    else if (t.model == TransformModel::Translation3)
        model.reset(new TranslationModel(frame));
    else if (t.model == TransformModel::Similarity4)
        model.reset(new SimilarityModel(frame));
    else
        model.reset(t.model == TransformModel::HeightQuadratic ? static_cast<Model *>(new HeightModel<6>(frame))
                                                                : new HeightModel<3>(frame));
    const int m = model->components();

    // The points on a plane, east and north of the candidates' centroid (for Helmert7
    // on the source's ellipsoid), for the area of the fit.
    std::vector<Eigen::Vector2d> plane(input.size(), Eigen::Vector2d::Zero());
    {
        Vector3d centre = Vector3d::Zero();
        for (const int i : used)
            centre += frame[i].source;
        centre /= double(used.size());
        Matrix3d enu = Matrix3d::Identity();
        if (geocentric) {
            double lon = 0, lat = 0, h = 0;
            fromGeocentric(t.from, Geocentric{centre.x(), centre.y(), centre.z()}, &lon, &lat, &h);
            enu = localFrame(lon, lat);
        }
        for (int i = 0; i < n; ++i) {
            if (frame[i].error != PointError::None)
                continue;
            plane[i] = geocentric ? Eigen::Vector2d((enu * (frame[i].source - centre)).head<2>())
                               : Eigen::Vector2d(frame[i].source.head<2>() - centre.head<2>());
        }
    }
    {
        Eigen::Vector2d low = plane[std::size_t(used.front())], high = low;
        for (const int i : used) {
            low = low.cwiseMin(plane[std::size_t(i)]);
            high = high.cwiseMax(plane[std::size_t(i)]);
        }
        if (info.needsSpan && !((high - low).norm() >= minimumFitSpan)) {
            report.error = PointError::DegeneratePoints;
            return report;
        }
    }
    // Data snooping: after each point set aside, the fit is moved by the downdate
    // (O(n) for the tests alone); when no point fails, it is refitted exactly and tested
    // again, so the result is that of refitting after every point.
    Statistics stats;
    int setAside = 0;
    bool fresh = false;       // the model and stats are a fit on `used`
    bool downdated = false;   // points were taken out since
    for (;;) {
        if (!fresh) {
            // Points on a line in plan leave the rotation about it to the earth's curvature.
            if ((helmert && spreadOf(plane, used) < degenerateSpread) || !model->solve(used)
                || !(stats = model->statistics(used)).ok) {
                report.error = PointError::DegeneratePoints;
                return report;
            }
            fresh = true;
            downdated = false;
        }
        int worst = -1;
        double worstRatio = 1;
        const Criticals criticals(m, stats, options.alpha);
        for (const int i : used) {
            FitPoint tested;
            model->test(stats, criticals, i, true, &tested);
            const double ratio = tested.statistic / tested.critical;
            if (input[i].use == CommonPoint::Use::Auto && ratio > worstRatio) {
                worst = i;
                worstRatio = ratio;
            }
        }
        if (downdated && (worst < 0 || int(used.size()) - 1 < report.needed)) {
            fresh = false;  // decide on the exact fit
            continue;
        }
        if (worst < 0)
            break;
        if (int(used.size()) - 1 < report.needed) {
            FitPoint tested;
            model->test(stats, criticals, worst, true, &tested);
            report.warnings.push_back({FitWarningKind::NotSetAside, tested.statistic, worst});
            break;
        }
        used.erase(std::find(used.begin(), used.end(), worst));
        report.points[worst].setAside = true;
        if (options.progress && !options.progress(++setAside)) {
            report.cancelled = true;
            return report;
        }
        if (model->remove(stats, worst))
            downdated = true;
        else
            fresh = false;
    }
    model->store(&t);
    if (stats.redundancy > 0) {
        const MatrixXd g = model->reportedDerivatives();
        const MatrixXd q = stats.inverse;
        const MatrixXd covariance = g * q * g.transpose() * (stats.vtv / stats.redundancy);
        const int u = int(covariance.rows());
        report.standardErrors.resize(std::size_t(u));
        report.parameterCorrelations.assign(std::size_t(u * u), 0.0);
        for (int a = 0; a < u; ++a) {
            report.standardErrors[std::size_t(a)] = std::sqrt(std::max(0.0, covariance(a, a)));
            for (int b = 0; b < u; ++b)
                report.parameterCorrelations[std::size_t(a * u + b)] =
                    covariance(a, b) / std::sqrt(covariance(a, a) * covariance(b, b));
        }
    }
    report.iterations = model->iterations;
    report.used = int(used.size());
    report.redundancy = stats.redundancy;
    report.sigma0 = stats.redundancy > 0 ? std::sqrt(stats.vtv / stats.redundancy) : notANumber;
    if (stats.redundancy == 0)
        report.warnings.push_back({FitWarningKind::NoRedundancy, 0.0, -1});
    else if (report.sigma0 > largeSigma0)
        report.warnings.push_back({FitWarningKind::LargeSigma0, report.sigma0, -1});
    report.criticalValue = stats.redundancy - m >= 1 ? fQuantile(m, stats.redundancy - m, options.alpha) : notANumber;

    const Criticals criticals(m, stats, options.alpha);
    std::vector<bool> inFit(input.size(), false);
    for (const int i : used)
        inFit[i] = true;
    double checkPlane = 0, checkHeight = 0;
    for (int i = 0; i < n; ++i) {
        FitPoint &p = report.points[i];
        if (p.error != PointError::None)
            continue;
        p.used = inFit[i];
        presentResidual(t, input[i], &p);
        if (p.error != PointError::None)
            continue;
        model->test(stats, criticals, i, p.used, &p);
        if (input[i].check) {
            ++report.checkPoints;
            checkPlane += p.pointError * p.pointError;
            checkHeight += p.residual[2] * p.residual[2];
        }
    }

    const bool xyz = geocentric && t.input == PointInput::Xyz;
    const bool height3d = geocentric && !xyz;
    const double share = isHeightModel(t.model) ? 1.0 : xyz ? 3.0 : 2.0;
    report.internalPlane = report.sigma0 * std::sqrt(share);
    report.internalHeight = height3d ? report.sigma0 : notANumber;
    report.externalPlane = report.checkPoints > 0 ? std::sqrt(checkPlane / report.checkPoints) : notANumber;
    report.externalHeight = report.checkPoints > 0 && height3d ? std::sqrt(checkHeight / report.checkPoints) : notANumber;

    bg::model::multi_point<PlanePoint> cloud;
    for (const int i : used)
        bg::append(cloud, PlanePoint(plane[i].x(), plane[i].y()));
    report.spread = spreadOf(plane, used);
    bg::model::polygon<PlanePoint> hull;
    bg::convex_hull(cloud, hull);
    const auto &ring = hull.outer();
    for (std::size_t a = 0; a < ring.size(); ++a)
        for (std::size_t b = a + 1; b < ring.size(); ++b)
            report.span = std::max(report.span, bg::distance(ring[a], ring[b]));
    // The area the parameters hold in, as the file keeps it: the hull's corners in
    // longitude and latitude, or on the source's plane. The ring repeats its first corner.
    t.area.clear();
    for (std::size_t k = 0; k + (ring.size() > 1 ? 1 : 0) < ring.size(); ++k) {
        for (const int i : used) {
            if (plane[i].x() == ring[k].x() && plane[i].y() == ring[k].y()) {
                t.area.push_back(geocentric ? AreaCorner{lons[i], lats[i]}
                                            : AreaCorner{input[i].source[0], input[i].source[1]});
                break;
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        FitPoint &p = report.points[i];
        if (!input[i].check || p.error != PointError::None)
            continue;
        const PlanePoint at(plane[i].x(), plane[i].y());
        p.outside = bg::covered_by(at, hull) ? 0.0 : bg::distance(at, hull);
        if (p.outside > std::max(1.0, outsideShare * report.span))
            report.warnings.push_back({FitWarningKind::Extrapolation, p.outside, i});
    }

    if (helmert) {
        if (report.span < smallAreaSpan)
            report.warnings.push_back({FitWarningKind::SmallArea, report.span, -1});
        if (report.spread < badSpreadRatio)
            report.warnings.push_back({FitWarningKind::BadlySpread, report.spread, -1});
        // The covariance of the reported translation and rotations.
        MatrixXd g = MatrixXd::Identity(7, 7);
        g.topRows<3>() = helmert->translationDerivatives();
        const MatrixXd covariance = g * stats.inverse * g.transpose();
        // The multiple correlation of each rotation with the translation: how much of
        // the rotation the three translations could stand in for.
        const Eigen::LDLT<MatrixXd> translations(covariance.topLeftCorner(3, 3));
        for (int b = 3; b < 6; ++b) {
            const VectorXd c = covariance.block(0, b, 3, 1);
            const double explained = c.dot(translations.solve(c)) / covariance(b, b);
            report.correlation = std::max(report.correlation, std::sqrt(std::clamp(explained, 0.0, 1.0)));
        }
    }
    return report;
}
