#ifndef GKCONVERT_ADJUSTMENT_FITMODELS_H
#define GKCONVERT_ADJUSTMENT_FITMODELS_H

// The least-squares models of the fits (adjustment.h): a common point in the frame of a
// model, the normal equations, the test of a point and its downdate, written once for
// every model as templates over its fixed sizes; and each model's own class
// (helmertmodels.cpp, planemodels.cpp). Not part of the adjustment unit's interface.

#include "adjustment.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace fit {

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
    // Geocentric frames: the target's longitude and latitude, degrees, where its plan lies.
    double targetLon = 0.0, targetLat = 0.0;
};

// East, north and up at (lon, lat) on an ellipsoid (degrees) as the rows of a matrix.
inline Matrix3d localFrameAt(double lon, double lat)
{
    const double l = lon * M_PI / 180, p = lat * M_PI / 180;
    Matrix3d m;
    m << -std::sin(l), std::cos(l), 0,                                        //
        -std::sin(p) * std::cos(l), -std::sin(p) * std::sin(l), std::cos(p),  //
        std::cos(p) * std::cos(l), std::cos(p) * std::sin(l), std::sin(p);
    return m;
}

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

// The quantile of F(m, r) at 1 - alpha.
double fQuantile(int m, int r, double alpha);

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
    // The position error a point given as p would have once transformed, from the
    // parameters' covariance alone: sigma0 sqrt(trace(J Q J^T)), of its plan where
    // horizontal is set and the model's residuals are geocentric (3 components).
    virtual double predicted(const FramePoint &p, const Statistics &s) const = 0;
    int iterations = 0;
    bool horizontal = false;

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
    double predicted(const FramePoint &p, const Statistics &s) const override
    {
        if (s.redundancy < 1)
            return notANumber;
        const Eigen::Matrix<double, M, U> j = self().jacobianOf(p);
        const Eigen::Matrix<double, M, M> c = j * s.inverse.template topLeftCorner<U, U>() * j.transpose();
        double trace = c.trace();
        if constexpr (M == 3) {
            if (horizontal)
                trace = (localFrameAt(p.targetLon, p.targetLat).topRows<2>() * c
                         * localFrameAt(p.targetLon, p.targetLat).topRows<2>().transpose())
                            .trace();
        }
        return std::sqrt(std::max(0.0, trace) * s.vtv / s.redundancy);
    }

private:
    const Derived &self() const { return static_cast<const Derived &>(*this); }
};

// The centroid of the used points' source or target, their first n coordinates.
template <int n>
Eigen::Matrix<double, n, 1> centroid(const std::vector<FramePoint> &points, const std::vector<int> &used, bool target)
{
    Eigen::Matrix<double, n, 1> sum = Eigen::Matrix<double, n, 1>::Zero();
    for (const int i : used)
        sum += (target ? points[i].target : points[i].source).template head<n>();
    return sum / double(used.size());
}


// A fit of the models with a geocentric frame on the plan alone (levelled heights): the
// residuals east and north at each target point, its datum the target's.
struct PlanFit {
    Datum target;
};

// Each model's fit on the points of its frame: the models of the table, found by key.
// The Helmert models fit in 3-D, or on the plan with a PlanFit.
std::unique_ptr<Model> helmertModel(const std::vector<FramePoint> &points, const HelmertParameters &form,
                                    const PlanFit *plan = nullptr);
std::unique_ptr<Model> translationModel(const std::vector<FramePoint> &points, const PlanFit *plan = nullptr);
std::unique_ptr<Model> similarityModel(const std::vector<FramePoint> &points);
std::unique_ptr<Model> heightModel(const std::vector<FramePoint> &points, bool quadratic);

}  // namespace fit

#endif
