/*
 * Checks the layout containers by numbers: probes take the place of controls and record the
 * rectangle and visibility that a layout gives them. The fixture owns one root box; a test adds
 * probes to it, lays it out at a chosen width and compares what they hold. Laying out the same
 * tree again at another width shows that hiding and collapsing are undone when room returns. The
 * last test uses a real window, to check a dialog's scrolling.
 */
#include <gtest/gtest.h>

#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/window/layout/layout_containers.h"
#include "vesk/window/modeless_dialog.h"

namespace vesk {
namespace {

/// A leaf that remembers what was done to it.
struct Probe : LayoutNode {
    explicit Probe(const LayoutSizing& initial) : LayoutNode(initial) {}
    void Place(const ItemRect& placed) override { rect = placed; }
    void ShowItems(bool show) override { shown = show; }

    ItemRect rect;
    bool shown = true;
};

class LayoutTest : public testing::Test {
protected:
    void LayOut(int width, int height = 100) { root.LayOut({0, 0, width, height}); }
    // Size classes go by dialog units, so a width in columns is turned into pixels here before it
    // reaches LayOut.
    int Columns(int count) const { return count * noWindow.DialogUnitWidth(); }

    DialogItems noWindow;
    WindowLayoutBox root{noWindow};
};

TEST_F(LayoutTest, SharesSpareRoomByWeightAndAlignsWhatDoesNotStretch) {
    auto& fixed = root.Add<Probe>(LayoutSizing{20, 10});
    auto& single = root.Add<Probe>(LayoutSizing{10, 31, 100});
    auto& triple = root.Add<Probe>(LayoutSizing{.minWidth = 10, .horizontalWeight = 300, .maxWidth = 50});
    // Spare room is 140 - 40 = 100, shared 100 to 300: single gets 10 + 25 = 35, the last column
    // 10 + 75 = 85. Triple stops at 50 and is centred there, 55 + 35 / 2 = 72. The row is 31 high,
    // so fixed starts at 21 / 2 = 10.
    LayOut(140);
    EXPECT_EQ(fixed.rect, (ItemRect{0, 10, 20, 10}));
    EXPECT_EQ(single.rect, (ItemRect{20, 0, 35, 31}));
    EXPECT_EQ(triple.rect, (ItemRect{72, 15, 50, 0}));
}

TEST_F(LayoutTest, ASpanningNodeWidensOnlyItsLastColumn) {
    root.Add<Probe>(LayoutSizing{.minWidth = 100, .columnSpan = 2});
    auto& left = root.NewRow().Add<Probe>(LayoutSizing{30, 10});
    auto& right = root.Add<Probe>(LayoutSizing{10, 10, Stretch});
    // The span needs 100 and its columns 30 + 10, so the missing 60 goes to the last one.
    LayOut(100);
    EXPECT_EQ(left.rect, (ItemRect{0, 0, 30, 10}));
    EXPECT_EQ(right.rect, (ItemRect{30, 0, 70, 10}));
}

TEST_F(LayoutTest, GapsDoNotStopStretching) {
    auto& list = root.AddHorizontalSpace(5).Add<Probe>(LayoutSizing{10, 10, Stretch, Stretch});
    root.AddVerticalSpace(8);
    LayOut(200, 100);
    EXPECT_EQ(list.rect, (ItemRect{5, 0, 195, 92}));
}

TEST_F(LayoutTest, AColumnHidesAndReturnsWithTheSizeClass) {
    auto& always = root.Add<Probe>(LayoutSizing{10, 10});
    auto& optional = root.Add<Probe>(LayoutSizing{10, 10});
    root.SetColumnThreshold(1, 0.6);
    always.shown = false;
    // For a column, 0.6 switches between 30 and 31 columns, not at 60 as the same number does for
    // an alternative.
    LayOut(Columns(30));
    EXPECT_FALSE(optional.shown);
    LayOut(Columns(31));
    EXPECT_TRUE(optional.shown);
    EXPECT_FALSE(always.shown) << "an item that the dialog hid stays hidden";
}

TEST_F(LayoutTest, StepsDownThroughTheClassesUntilTheContentFits) {
    root.SetResponsive(false);
    auto& first = root.Add<Probe>(LayoutSizing{100, 10});
    auto& second = root.Add<Probe>(LayoutSizing{100, 10});
    auto& group = root.Add<LayoutGroupBox>(noWindow, NoItem);
    auto& extra = group.Add<Probe>(LayoutSizing{100, 10});
    group.HideAt(1.0);
    root.CollapseAt(0.6);
    // The row needs 300. At 250 the group goes and the other 200 fit; at 150 these are stacked and
    // centred, (150 - 100) / 2 = 25.
    LayOut(250);
    EXPECT_FALSE(extra.shown);
    EXPECT_EQ(second.rect.x, 100);
    LayOut(150);
    EXPECT_EQ(first.rect, (ItemRect{25, 0, 100, 10}));
    EXPECT_EQ(second.rect, (ItemRect{25, 10, 100, 10}));
    LayOut(300);
    EXPECT_TRUE(extra.shown);
}

TEST_F(LayoutTest, AlternativesAndRangesSwitchAtTheirThresholds) {
    auto& choice = root.Add<LayoutAlternative>(noWindow, 0.6);
    auto& wide = choice.Wide().Add<Probe>(LayoutSizing{10, 10});
    auto& narrow = choice.Narrow().Add<Probe>(LayoutSizing{10, 10});
    auto& ranged = root.Add<LayoutSizeRange>(noWindow, 1.0, 0.6).Content().Add<Probe>(LayoutSizing{10, 10});
    // The widths go up and down to catch a switch that works one way; 60 and 100 still belong to
    // the class below.
    for (const int columns : {60, 61, 101, 100, 20}) {
        LayOut(Columns(columns));
        EXPECT_EQ(narrow.shown, columns <= 60) << columns;
        EXPECT_EQ(wide.shown, columns > 60) << columns;
        EXPECT_EQ(ranged.shown, columns > 60 && columns <= 100) << columns;
    }
}

TEST_F(LayoutTest, AFlowBoxWrapsAndPushesWhatFollowsDown) {
    auto& flow = root.Add<LayoutFlowBox>(4, 2);
    flow.Add<Probe>(LayoutSizing{40, 10});
    auto& second = flow.Add<Probe>(LayoutSizing{40, 10});
    auto& third = flow.Add<Probe>(LayoutSizing{40, 10});
    auto& below = root.NewRow().Add<Probe>(LayoutSizing{10, 10, Stretch});
    // 40 + 4 + 40 + 4 + 40 = 128 exceeds 100, so the third wraps to 10 + 2 = 12 and the flow is 22
    // high.
    LayOut(100);
    EXPECT_EQ(second.rect.x, 44);
    EXPECT_EQ(third.rect, (ItemRect{0, 12, 40, 10}));
    EXPECT_EQ(below.rect.y, 22);
}

TEST(ModelessDialog, ScrollsToItsLastControlAndBackWhenItGrows) {
    constexpr int Last = 119;
    gui::TestWindow window;
    ModelessDialog panel({.scrollHorizontally = true, .scrollVertically = true});
    ASSERT_TRUE(panel.Create(window));
    for (int id = 100; id <= Last; ++id) {
        panel.CreateButton(id, L"Knop");
        panel.Layout().NewRow().AddControlWith(id, 100, 20, Stretch, 0);
    }
    panel.Move({0, 0, 200, 150});
    EXPECT_EQ(panel.Style() & (WS_HSCROLL | WS_VSCROLL), DWORD{WS_VSCROLL});
    EXPECT_EQ(panel.GetDlgItemRect(Last).Right(), panel.ClientRect().width);

    // No delta reaches a notch of 120 alone; together they make -160, which scrolls one whole
    // notch of 30 pixels, not a proportional 40.
    for (const int delta : {-80, 40, -40, -40, -40}) panel.Send(WM_MOUSEWHEEL, MAKEWPARAM(0, delta));
    EXPECT_EQ(panel.ScrollOffset().y, 30);
    panel.Send(WM_VSCROLL, SB_BOTTOM);
    EXPECT_EQ(panel.GetDlgItemRect(Last).Bottom(), 150);

    panel.Move({0, 0, 105, 150});
    EXPECT_TRUE(panel.Style() & WS_HSCROLL) << "the vertical bar takes the room";
    // The content is 20 buttons of 20 high, exactly 400, so neither bar is needed and the old
    // offset must return to 0.
    panel.Move({0, 0, 200, 400});
    EXPECT_EQ(panel.GetDlgItemRect(100), (ItemRect{0, 0, 200, 20}));
    EXPECT_FALSE(panel.Style() & (WS_HSCROLL | WS_VSCROLL));
}

}  // namespace
}  // namespace vesk
