// The plane models' fits: EPSG 9621's similarity and the height anomaly surfaces, linear
// least squares.

#include "fitmodels.h"

namespace fit {

namespace {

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

    Eigen::Matrix<double, 2, 4> jacobian(int i) const { return jacobianOf(points[i]); }
    Eigen::Matrix<double, 2, 4> jacobianOf(const FramePoint &p) const
    {
        const Eigen::Vector2d d = p.source.head<2>() - cs;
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

    Eigen::Matrix<double, 1, U> jacobian(int i) const { return jacobianOf(points[i]); }
    Eigen::Matrix<double, 1, U> jacobianOf(const FramePoint &p) const
    {
        const double x = (p.source.x() - origin.x()) / 1000.0;
        const double y = (p.source.y() - origin.y()) / 1000.0;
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


}  // namespace

std::unique_ptr<Model> similarityModel(const std::vector<FramePoint> &points)
{
    return std::make_unique<SimilarityModel>(points);
}

std::unique_ptr<Model> heightModel(const std::vector<FramePoint> &points, bool quadratic)
{
    if (quadratic)
        return std::make_unique<HeightModel<6>>(points);
    return std::make_unique<HeightModel<3>>(points);
}

}  // namespace fit
