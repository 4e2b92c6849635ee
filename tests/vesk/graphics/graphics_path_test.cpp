/*
 * Checks the geometry of paths and the tree of positioned nodes. Paths are built from lines, arcs
 * and shapes and then judged by their verbs, points, bounds and hit tests, with ExpectNear
 * allowing for curve approximation. The tree test follows one owner through attaching, detaching
 * and removing nodes.
 */
#include "vesk/graphics/graphics_path.h"

#include <gtest/gtest.h>

#include "vesk/graphics/owned_tree_node.h"

namespace vesk {
namespace {

void ExpectNear(const RectF& actual, const RectF& expected, float tolerance = 0.05f) {
    for (const auto edge : {&RectF::left, &RectF::top, &RectF::right, &RectF::bottom}) {
        EXPECT_NEAR(actual.*edge, expected.*edge, tolerance);
    }
}

TEST(GraphicsPath, CopiesShareTheirPointsUntilOneChanges) {
    GraphicsPath original;
    original.AddRectangle(0, 0, 4, 2);
    GraphicsPath copy = original;
    EXPECT_EQ(copy.Points().data(), original.Points().data());
    copy.Translate(10, 0);
    // Appending a path to itself has to survive its own point storage growing: four points become
    // eight.
    copy.AddPath(copy);
    EXPECT_EQ(original.GetBounds(), (RectF{0, 0, 4, 2}));
    EXPECT_EQ(copy.GetBounds(), (RectF{10, 0, 14, 2}));
    EXPECT_EQ(copy.Points().size(), 8u);
}

TEST(GraphicsPath, SegmentsJoinTheOpenFigureAndNeedAStart) {
    GraphicsPath path;
    // Without a current point there is nothing to draw from, so the call adds nothing.
    path.QuadTo({1, 1}, {2, 0});
    EXPECT_TRUE(path.IsEmpty());
    path.AddLine(0, 0, 1, 0);
    path.AddLine(1, 1, 0, 1);
    path.CloseFigure();
    // After a close, drawing goes on from the figure's start, so a new Move to (0, 0) appears as
    // point 4; Close itself stores no point.
    path.LineTo({5, 5});
    using enum PathVerb;
    EXPECT_TRUE(std::ranges::equal(path.Verbs(), std::array{Move, Line, Line, Line, Close, Move, Line}));
    EXPECT_EQ(path.Points()[4], (PointF{0, 0}));
}

TEST(GraphicsPath, ArcsTakePolarAnglesInSegmentsOf45Degrees) {
    // 100 degrees need three segments of at most 45. A sweep of -500 is limited to one full turn,
    // which takes eight.
    for (const auto& [sweep, segments] : {std::pair{0.0f, 0}, {90.0f, 2}, {100.0f, 3}, {-500.0f, 8}}) {
        GraphicsPath arc;
        arc.AddArc(-20, -10, 40, 20, -30, sweep);
        EXPECT_EQ(std::ranges::count(arc.Verbs(), PathVerb::Bezier), segments);
        for (const PointF point : arc.FlattenToPoints(0.01f)) {
            EXPECT_NEAR(std::hypot(point.x / 20, point.y / 10), 1, 0.001);
        }
        if (segments > 0) {
            // The slope is tan(-30°) as seen from the centre. Using -30 as the ellipse's parameter
            // would give half of that, because the radii are 20 and 10.
            EXPECT_NEAR(arc.Points()[0].y / arc.Points()[0].x, -0.57735f, 0.001);
        }
    }
}

TEST(GraphicsPath, EndpointArcsGrowToSpanTheirChord) {
    GraphicsPath path;
    path.MoveTo({0, 0});
    // Radii 2 and 1 cannot span a chord of 20, so they grow fivefold to 10 and 5. The arc is then
    // half an ellipse, 5 high.
    path.ArcTo({2, 1}, 0, false, true, {20, 0});
    EXPECT_EQ(path.GetLastPoint(), (PointF{20, 0}));
    ExpectNear(path.GetFlattenedBounds(), {0, -5, 20, 0});
}

TEST(GraphicsPath, WidenedBoundsFollowCapsAndJoins) {
    GraphicsPath corner;
    corner.AddLines(std::array<PointF, 3>{{{0, 0}, {10, 10}, {0, 20}}});
    const auto bounds = [&](StrokeStyle style) { return corner.GetWidenedBounds(&style, 2); };
    ExpectNear(bounds({}), {-0.707f, -0.707f, 11.414f, 20.707f});
    // A right angle needs a miter ratio of 1.414; above the limit of 1.2 the tip at 11.414 is cut
    // to a bevel at 10.707.
    ExpectNear(bounds({.miterLimit = 1.2f}), {-0.707f, -0.707f, 10.707f, 20.707f});
    ExpectNear(bounds({.startCap = LineCap::Square, .endCap = LineCap::Round, .lineJoin = LineJoin::Round}),
               {-1.414f, -1.414f, 11, 21});
    EXPECT_EQ(GraphicsPath().GetWidenedBounds(nullptr, 5), RectF());
}

TEST(GraphicsPath, ContainsHonoursTheFillMode) {
    GraphicsPath ring;
    ring.AddCircle(0, 0, 10);
    ring.AddCircle(0, 0, 5);
    EXPECT_TRUE(ring.Contains({7, 0.5f}));
    EXPECT_FALSE(ring.Contains({1, 1}));
    // Inside the bounding square but 12.7 from the centre, so bounds alone cannot decide.
    EXPECT_FALSE(ring.Contains({9, 9}));
    ring.SetFillMode(FillMode::Winding);
    EXPECT_TRUE(ring.Contains({1, 1}));
}

struct Node : OwnedTreeNode<Node> {
    Node(float left, float top) {
        x = left;
        y = top;
    }
};

struct CountingOwner : TreeOwner<Node> {
    void OnTreeChanged(Node&) override { ++changes; }
    int changes = 0;
};

TEST(OwnedTreeNode, PlacesChildrenAndTellsTheOwner) {
    CountingOwner owner;
    Node root(10, 20);
    root.SetOwnerRecursive(&owner);
    auto subtree = std::make_unique<Node>(5, 5);
    Node& leaf = subtree->AppendChild(std::make_unique<Node>(0, 0));
    Node& second = root.AppendChild(std::move(subtree));
    Node& first = root.PrependChild(std::make_unique<Node>(0, 0));
    EXPECT_EQ(second.Position(), (PointF{15, 25}));
    // The leaf was added before its parent had an owner, so attaching the subtree must pass the
    // owner down.
    EXPECT_EQ(leaf.GetOwner(), &owner);
    EXPECT_EQ(first.NextSibling(), &second);

    // The leaf is a grandchild, and only a direct child can be detached.
    EXPECT_EQ(root.DetachChild(leaf), nullptr);
    // Removes the child being visited, so the iteration may not depend on it afterwards.
    for (Node& child : root.Children()) {
        root.RemoveChild(child);
    }
    EXPECT_EQ(root.LastChild(), nullptr);
    EXPECT_EQ(owner.changes, 5);
}

}  // namespace
}  // namespace vesk
