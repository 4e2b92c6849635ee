#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vesk {

/// Positions and lengths that differ by less than this are the same.
inline constexpr float PositionTolerance = 0.0001f;

constexpr bool IsNearZero(float value) {
    return value > -PositionTolerance && value < PositionTolerance;
}

constexpr bool NearlyEqual(float a, float b) {
    return IsNearZero(a - b);
}

/// The much finer test for font sizes and scales.
constexpr bool NearlyEqualEpsilon(float a, float b) {
    constexpr float epsilon = std::numeric_limits<float>::epsilon();
    return a - b >= -epsilon && a - b <= epsilon;
}

/// The nearest integer, halves away from zero. Saturates; not-a-number gives 0.
constexpr int RoundDouble(double value) {
    using Limits = std::numeric_limits<int>;
    if (value != value) {
        return 0;
    }
    return static_cast<int>(std::clamp<double>(value < 0 ? value - 0.5 : value + 0.5, Limits::min(), Limits::max()));
}

constexpr int RoundFloat(float value) {
    return RoundDouble(value);
}

inline int CeilFloat(float value) {
    return RoundDouble(std::ceil(value));
}

inline int FloorFloat(float value) {
    return RoundDouble(std::floor(value));
}

/// Division by a positive divisor, halves away from zero.
constexpr int64_t DivRound64(int64_t value, int64_t divisor) {
    return (value >= 0 ? value + divisor / 2 : value - divisor / 2) / divisor;
}

/// Thousandths of the whole that the part makes; 0 when the whole is not positive.
constexpr int64_t ScaledRatio1000(int64_t whole, int64_t part) {
    return whole > 0 ? part / whole * 1000 + part % whole * 1000 / whole : 0;
}

/// A position or a direction.
struct PointF {
    float x = 0;
    float y = 0;

    float Length() const { return std::sqrt(x * x + y * y); }
    /// The same direction with length 1; the zero vector stays as it is.
    [[nodiscard]] PointF Normalized() const {
        const float length = Length();
        return length > 0 ? *this / length : *this;
    }

    constexpr PointF operator+(PointF other) const { return {x + other.x, y + other.y}; }
    constexpr PointF operator-(PointF other) const { return {x - other.x, y - other.y}; }
    constexpr PointF operator-() const { return {-x, -y}; }
    constexpr PointF operator*(float factor) const { return {x * factor, y * factor}; }
    constexpr PointF operator/(float divisor) const { return {x / divisor, y / divisor}; }
    constexpr PointF& operator+=(PointF other) { return *this = *this + other; }
    constexpr PointF& operator-=(PointF other) { return *this = *this - other; }
    bool operator==(const PointF&) const = default;
};

constexpr bool NearlyEqual(PointF a, PointF b) {
    return NearlyEqual(a.x, b.x) && NearlyEqual(a.y, b.y);
}

struct SizeF {
    float width = 0;
    float height = 0;

    bool operator==(const SizeF&) const = default;
};

/// A rectangle with y growing downwards. Its edges belong to it.
struct RectF {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;

    static constexpr RectF FromSize(float x, float y, float width, float height) {
        return {x, y, x + width, y + height};
    }

    constexpr float Width() const { return right - left; }
    constexpr float Height() const { return bottom - top; }
    constexpr SizeF Size() const { return {Width(), Height()}; }
    constexpr PointF TopLeft() const { return {left, top}; }
    constexpr PointF BottomRight() const { return {right, bottom}; }
    constexpr PointF Centre() const { return {(left + right) / 2, (top + bottom) / 2}; }
    constexpr bool IsEmpty() const { return Width() <= 0 || Height() <= 0; }

    constexpr bool Contains(float x, float y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    constexpr bool Contains(PointF point) const { return Contains(point.x, point.y); }
    /// Touching edges intersect.
    constexpr bool Intersects(const RectF& other) const {
        return !(left > other.right || right < other.left || top > other.bottom || bottom < other.top);
    }

    /// All zero when the two do not intersect.
    [[nodiscard]] constexpr RectF Intersection(const RectF& other) const {
        if (!Intersects(other)) {
            return {};
        }
        return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                std::min(bottom, other.bottom)};
    }
    /// Covers both, even one that is empty.
    [[nodiscard]] constexpr RectF Union(const RectF& other) const {
        return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
                std::max(bottom, other.bottom)};
    }
    [[nodiscard]] constexpr RectF OffsetCopy(float dx, float dy) const {
        return {left + dx, top + dy, right + dx, bottom + dy};
    }
    [[nodiscard]] constexpr RectF Inflated(float dx, float dy) const {
        return {left - dx, top - dy, right + dx, bottom + dy};
    }
    [[nodiscard]] constexpr RectF Inflated(float distance) const { return Inflated(distance, distance); }
    /// With the edges in order: left <= right and top <= bottom.
    [[nodiscard]] constexpr RectF Normalized() const { return Union({right, bottom, left, top}); }

    /// Accumulates bounds: an empty rectangle on either side counts for nothing.
    constexpr void UnionInPlace(const RectF& other) {
        if (!other.IsEmpty()) {
            *this = IsEmpty() ? other : Union(other);
        }
    }
    constexpr void IncludePoint(float x, float y) { IncludeRect({x, y, x, y}); }
    constexpr void IncludePoint(PointF point) { IncludePoint(point.x, point.y); }
    constexpr void IncludeRect(const RectF& other) { *this = Union(other); }
    constexpr void Offset(float dx, float dy) { *this = OffsetCopy(dx, dy); }
    constexpr void MoveTo(float x, float y) { *this = FromSize(x, y, Width(), Height()); }
    constexpr void Inflate(float distance) { *this = Inflated(distance); }

    bool operator==(const RectF&) const = default;
};

/// A row-major transform, the identity at first. Points are row vectors, so a * b applies a first and the
/// translation sits in elements 12 and 13.
template <class Real>
struct BasicMatrix4 {
    std::array<Real, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    /// x' = xx * x + yx * y + dx and y' = xy * x + yy * y + dy.
    static constexpr BasicMatrix4 Affine(Real xx, Real xy, Real yx, Real yy, Real dx, Real dy) {
        return {{xx, xy, 0, 0, yx, yy, 0, 0, 0, 0, 1, 0, dx, dy, 0, 1}};
    }

    void SetIdentity() { *this = {}; }

    // These three act on the input: they apply before what the matrix already does.
    void Translate(Real dx, Real dy) {
        m[12] += m[0] * dx + m[4] * dy;
        m[13] += m[1] * dx + m[5] * dy;
    }
    void PreScale(Real sx, Real sy);
    void Rotate(Real radians);

    // These two act on the output.
    void Scale(Real sx, Real sy);
    void RotateRows(Real radians);

    void ScaleAll(Real factor);
    /// Fails, changing nothing, when the determinant is zero.
    [[nodiscard]] bool Invert();

    /// How long the unit vectors along x and y become.
    PointF ScaleFactors() const;
    [[nodiscard]] constexpr PointF TransformPoint(PointF point) const {
        return {static_cast<float>(m[0] * point.x + m[4] * point.y + m[12]),
                static_cast<float>(m[1] * point.x + m[5] * point.y + m[13])};
    }
    /// Transforms two corners and does not re-order them: a mirror leaves left > right.
    [[nodiscard]] constexpr RectF TransformRect(const RectF& rect) const {
        const PointF first = TransformPoint(rect.TopLeft());
        const PointF second = TransformPoint(rect.BottomRight());
        return {first.x, first.y, second.x, second.y};
    }
    /// The bounds of all four transformed corners.
    [[nodiscard]] RectF TransformBounds(const RectF& rect) const;

    BasicMatrix4 operator*(const BasicMatrix4& other) const;
    bool operator==(const BasicMatrix4&) const = default;
};

using Matrix4 = BasicMatrix4<float>;
using Matrix4d = BasicMatrix4<double>;

}  // namespace vesk
