/*
 * Tests a tree of layout objects along with the lists that track them: removal, bounds, repaint
 * areas, clipping and hit tests. The fixture owns the tree in the callback sense, so changes reach
 * it as calls that it sums up in a rectangle and a counter. That rectangle only grows by union, so
 * a test clears it just before the step it measures.
 */
#include <gtest/gtest.h>

#include "score/engrave/build/scene_writer.h"
#include "score/engrave/scene/element_object.h"
#include "tests/fixtures/score/engrave/recording_canvas.h"

namespace varnelo {
namespace {

/// Ten millimetres square.
class Square : public ElementObject {
public:
    ObjectKind Kind() const override { return ObjectKind::StaffText; }

private:
    void Layout() override { SetRect({0, 0, 1, 1}, 10); }
    void Paint(const Painter& painter) const override { painter.Fill(RectInUnits()); }
};

class Scene : public testing::Test, public LayoutObjectOwner {
protected:
    Scene() { root->SetOwnerRecursive(this); }

    void OnTreeChanged(LayoutObject& object) override { invalid.UnionInPlace(object.SceneRect()); }
    void OnObjectDestroyed(const LayoutObject&) override { ++destroyed; }

    // A null parent means the root. The position is in scene coordinates at any depth: a square
    // placed at (130, 20) under one at (110, 0) still covers (130, 20) to (140, 30).
    template <class Object = Square>
    Object& Add(LayoutObjectList& list, LayoutObject* parent, PointF position, ChildOrder order = ChildOrder::Last) {
        Object& object = SceneWriter(*root, 1).Obtain<Object>(list, parent ? *parent : *root, order);
        object.Place(position);
        return object;
    }

    RectF invalid;
    int destroyed = 0;
    std::array<LayoutObjectList, 4> lists;
    // Declared last so that it is destroyed first, while the lists and the fields written by the
    // callbacks still exist.
    std::unique_ptr<LayoutObject> root = std::make_unique<LayoutObject>();
};

TEST_F(Scene, FreeingAListTakesItsSubtreeOutOfEveryOtherList) {
    LayoutObject& group = Add<LayoutObject>(lists[0], nullptr, {100, 0});
    Add(lists[2], &Add(lists[1], &group, {110, 0}), {130, 20});
    Add(lists[3], nullptr, {0, 0});
    EXPECT_EQ(root->Bounds(), (RectF{0, 0, 140, 30}));

    invalid = {};
    lists[0].Free();
    EXPECT_TRUE(lists[1].IsEmpty() && lists[2].IsEmpty());
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(invalid, (RectF{110, 0, 140, 30}));
    EXPECT_EQ(root->Bounds(), (RectF{0, 0, 10, 10}));

    root->RemoveChild(*root->FirstChild());
    EXPECT_TRUE(lists[3].IsEmpty());
    EXPECT_TRUE(root->Bounds().IsEmpty());
}

TEST_F(Scene, AnotherSceneOutlivesThisOneUndisturbed) {
    LayoutObject other;
    Add(lists[1], &Add(lists[0], nullptr, {}), {});
    const Square& kept = SceneWriter(other, 1).Put<Square>(lists[1], {other});
    root.reset();
    // Destroying the whole root reports no object to the owner, unlike freeing a list.
    EXPECT_EQ(destroyed, 0);
    EXPECT_TRUE(lists[0].IsEmpty());
    EXPECT_EQ(FindObject(other, lists[1]), &kept);
}

TEST_F(Scene, BoundsAndRepaintFollowEveryMove) {
    LayoutObject& group = Add<LayoutObject>(lists[0], nullptr, {50, 50});
    Square& square = Add(lists[1], &group, {60, 50});
    EXPECT_EQ(group.Bounds(), (RectF{10, 0, 20, 10}));
    EXPECT_EQ(root->Bounds(), (RectF{60, 50, 70, 60}));

    lists[0].MarkAll();
    EXPECT_TRUE(square.stale);
    invalid = {};
    square.Place({80, 50});
    EXPECT_FALSE(square.stale);
    // The old place, 60 to 70, joined with the new one, 80 to 90.
    EXPECT_EQ(invalid, (RectF{60, 50, 90, 60}));
    EXPECT_EQ(root->Bounds(), (RectF{80, 50, 90, 60}));

    square.MoveUnder(*root, ChildOrder::First);
    EXPECT_TRUE(group.Bounds().IsEmpty());
    EXPECT_EQ(root->Bounds(), (RectF{80, 50, 90, 60}));
    EXPECT_EQ(DrawnBy(*root).at(0).bounds, root->Bounds());
}

TEST_F(Scene, DrawsOnlyWhatMeetsTheClipAndHitsWhatIsOnTop) {
    Square& middle = Add(lists[0], nullptr, {0, 0});
    Square& top = Add(lists[1], nullptr, {5, 0});
    Add(lists[2], nullptr, {0, 0}, ChildOrder::First);
    Add(lists[3], nullptr, {100, 0});
    top.SetState(ObjectState::Selected);
    const Matrix4 zoom = Matrix4::Affine(2, 0, 0, 2, 0, 0);

    RecordingCanvas canvas;
    // The clip is in zoomed units. The top square spans 5 to 15, so 10 to 30 when drawn, and
    // touching the clip at 30 is enough; the square at 100 starts at 200, past 199.
    root->DrawTree(canvas, zoom, {30, 0, 199, 20});
    EXPECT_EQ(canvas.items, (std::vector<DrawnItem>{{DrawnItem::Kind::Rect, {10, 0, 30, 20}, SelectedColour}}));

    // Without the zoom this is (6, 2.5), inside both top and middle.
    EXPECT_EQ(root->HitTest({12, 5}, zoom), &top);
    EXPECT_EQ(root->HitTest({2, 5}, zoom), &middle);
    EXPECT_EQ(root->HitTest({100, 5}, zoom), nullptr);
}

}  // namespace
}  // namespace varnelo
