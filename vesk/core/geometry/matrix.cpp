#include "vesk/core/geometry.h"

namespace vesk {
namespace {

constexpr size_t Order = 4;

template <class Real>
BasicMatrix4<Real> Rotation(Real radians) {
    const Real cosine = std::cos(radians);
    const Real sine = std::sin(radians);
    return BasicMatrix4<Real>::Affine(cosine, sine, -sine, cosine, 0, 0);
}

template <class Real>
double Cofactor(const std::array<Real, 16>& m, size_t row, size_t column) {
    const auto at = [&](size_t r, size_t c) -> double {
        return m[(r < row ? r : r + 1) * Order + (c < column ? c : c + 1)];
    };
    const double minor = at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) -
                         at(0, 1) * (at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0)) +
                         at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
    return (row + column) % 2 == 0 ? minor : -minor;
}

}  // namespace

template <class Real>
void BasicMatrix4<Real>::PreScale(Real sx, Real sy) {
    for (size_t column = 0; column < Order; ++column) {
        m[column] *= sx;
        m[Order + column] *= sy;
    }
}

template <class Real>
void BasicMatrix4<Real>::Rotate(Real radians) {
    *this = Rotation(radians) * *this;
}

template <class Real>
void BasicMatrix4<Real>::Scale(Real sx, Real sy) {
    for (size_t row = 0; row < Order; ++row) {
        m[row * Order] *= sx;
        m[row * Order + 1] *= sy;
    }
}

template <class Real>
void BasicMatrix4<Real>::RotateRows(Real radians) {
    *this = *this * Rotation(radians);
}

template <class Real>
void BasicMatrix4<Real>::ScaleAll(Real factor) {
    for (Real& value : m) {
        value *= factor;
    }
}

template <class Real>
bool BasicMatrix4<Real>::Invert() {
    double determinant = 0;
    for (size_t column = 0; column < Order; ++column) {
        determinant += m[column] * Cofactor(m, 0, column);
    }
    if (determinant == 0) {
        return false;
    }
    const auto original = m;
    for (size_t row = 0; row < Order; ++row) {
        for (size_t column = 0; column < Order; ++column) {
            m[column * Order + row] = static_cast<Real>(Cofactor(original, row, column) / determinant);
        }
    }
    return true;
}

template <class Real>
PointF BasicMatrix4<Real>::ScaleFactors() const {
    return {static_cast<float>(std::hypot(m[0], m[1], m[2])), static_cast<float>(std::hypot(m[4], m[5], m[6]))};
}

template <class Real>
RectF BasicMatrix4<Real>::TransformBounds(const RectF& rect) const {
    RectF bounds = TransformRect(rect).Normalized();
    bounds.IncludePoint(TransformPoint({rect.right, rect.top}));
    bounds.IncludePoint(TransformPoint({rect.left, rect.bottom}));
    return bounds;
}

template <class Real>
BasicMatrix4<Real> BasicMatrix4<Real>::operator*(const BasicMatrix4& other) const {
    BasicMatrix4 product;
    for (size_t row = 0; row < Order; ++row) {
        for (size_t column = 0; column < Order; ++column) {
            Real sum = 0;
            for (size_t step = 0; step < Order; ++step) {
                sum += m[row * Order + step] * other.m[step * Order + column];
            }
            product.m[row * Order + column] = sum;
        }
    }
    return product;
}

template struct BasicMatrix4<float>;
template struct BasicMatrix4<double>;

}  // namespace vesk
