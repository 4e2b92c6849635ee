/*
 * Checks the geometry for finding and picking lines and curves. The curve test goes both ways: it
 * takes a point at a known parameter and asks for the heights at its x, so the one height returned
 * must be the point's own. The last test probes near a slur built from default controls.
 */
#include "score/engrave/scene/curve_geometry.h"

#include <gtest/gtest.h>

#include "score/engrave/scene/hit_probe.h"

namespace varnelo {
namespace {

TEST(CurveGeometry, FindsWhereACurveCrossesAVerticalLine) {
    const Bezier curves[] = {
        {{{0, 0}, {1, -1}, {2, -1}, {3, 0}}},           // Linear in x.
        {{{0, 0}, {0, -1}, {1, -1}, {3, 0}}},           // Quadratic in x.
        {{{20, 0}, {20.8f, -1}, {23.2f, -1}, {24, 0}}}  // A slur.
    };
    for (const Bezier& curve : curves) {
        for (const float t : {0.05f, 0.3f, 0.5f, 0.95f}) {
            const PointF point = BezierPoint(curve, t);
            const std::vector<float> heights = BezierYAtX(point.x, curve);
            ASSERT_EQ(heights.size(), 1u);
            EXPECT_NEAR(heights[0], point.y, 0.001);
        }
        EXPECT_TRUE(BezierYAtX(curve.front().x, curve).empty());
        EXPECT_TRUE(BezierYAtX(curve.back().x + 0.1f, curve).empty());
    }
    // Along this curve x runs forward, back and forward again, so it passes 0.5 three times.
    EXPECT_EQ(BezierYAtX(0.5f, {{{0, 0}, {4, 1}, {-3, 2}, {1, 3}}}).size(), 3u);
}

TEST(CurveGeometry, SegmentsMeetRectangles) {
    const RectF rect{1, 1, 2, 2};
    EXPECT_TRUE(SegmentMeetsRect({0, 0}, {3, 3}, rect));
    EXPECT_TRUE(SegmentMeetsRect({1.5f, 3}, {1.5f, 0}, rect));
    // The line x + y = 1.5 passes outside the corner at 1, 1, though the boxes of segment and
    // rectangle overlap.
    EXPECT_FALSE(SegmentMeetsRect({0, 1.5f}, {1.5f, 0}, rect));
    EXPECT_EQ(NearestPointOnSegment({5, 5}, {1, 1}, {1, 1}), (PointF{1, 1}));
}

TEST(CurveGeometry, ASlurIsHitAlongItsCurveOnly) {
    const CurveControls controls = DefaultCurveControls({0, 0}, {3, 0}, false);
    const Bezier slur = ControlPointsFromOffsets({0, 0}, controls.start, {3, 0}, controls.end);
    const auto hits = [&](PointF point) { return HitProbe(point * 40, {}).Scaled(40).IsNearCurve(slur, 0.03f); };
    EXPECT_TRUE(hits({1.5f, -0.45f}));
    EXPECT_FALSE(hits({1.5f, -0.3f}));
    EXPECT_FALSE(hits({1.5f, 0.45f}));
}

}  // namespace
}  // namespace varnelo
