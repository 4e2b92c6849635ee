/*
 * Checks rounding, rectangles, matrices and paper sizes against values worked out by hand. The
 * matrix test carries one matrix through all its steps, so each result depends on the calls before
 * it.
 */
#include "vesk/core/geometry.h"

#include <gtest/gtest.h>

#include <numbers>

#include "vesk/core/paper_size.h"

namespace vesk {
namespace {

TEST(Geometry, RoundsHalvesAwayFromZeroAndSaturates) {
    EXPECT_EQ(RoundFloat(2.5f), 3);
    EXPECT_EQ(RoundFloat(-2.5f), -3);
    EXPECT_EQ(RoundFloat(1e30f), INT_MAX);
    EXPECT_EQ(RoundDouble(std::nan("")), 0);
    // -3.5 rounds to -4.
    EXPECT_EQ(DivRound64(-7, 2), -4);
}

TEST(Geometry, EmptyRectanglesAddNothingAndEdgesIntersect) {
    RectF bounds;
    bounds.UnionInPlace({10, 10, 20, 20});
    // Tall but without width, so it counts as empty and must not stretch the bounds to 50.
    bounds.UnionInPlace({50, 0, 50, 90});
    EXPECT_EQ(bounds, (RectF{10, 10, 20, 20}));
    EXPECT_EQ(bounds.Intersection({20, 0, 30, 15}), (RectF{20, 10, 20, 15}));
    EXPECT_EQ(bounds.Intersection({21, 0, 30, 15}), RectF{});
}

TEST(Geometry, MatrixStepsActOnInputOrOutput) {
    Matrix4 matrix;
    matrix.PreScale(2, 2);
    matrix.Translate(5, 0);
    matrix.Rotate(std::numbers::pi_v<float> / 2);
    // These steps act on the input, the last call first: (1, 0) turns to (0, 1), moves to (5, 1)
    // and doubles to (10, 2).
    EXPECT_TRUE(NearlyEqual(matrix.TransformPoint({1, 0}), {10, 2}));
    matrix.Scale(1, 3);
    matrix.RotateRows(std::numbers::pi_v<float> / 2);
    // These act on the output: (10, 2) becomes (10, 6), then turns to (-6, 10).
    EXPECT_TRUE(NearlyEqual(matrix.TransformPoint({1, 0}), {-6, 10}));
    ASSERT_TRUE(matrix.Invert());
    EXPECT_TRUE(NearlyEqual(matrix.TransformPoint({-6, 10}), {1, 0}));

    matrix.PreScale(0, 1);
    const Matrix4 singular = matrix;
    // Scaling x by zero cannot be undone; the failed call must leave the matrix as it was.
    EXPECT_FALSE(matrix.Invert());
    EXPECT_EQ(matrix, singular);
}

TEST(PaperSize, KnowsItsSizes) {
    EXPECT_EQ(GetPaperSizeInPoints(PaperId::A4)->height, 841);
    EXPECT_FALSE(GetPaperSizeInPoints(PaperId{27}));
    EXPECT_EQ(ChoosablePaperSizes().back().id, PaperId::Tabloid);
}

}  // namespace
}  // namespace vesk
