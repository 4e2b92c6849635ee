/*
 * Hosts a FontPanel in a plain test window and checks that its callbacks fire for what the user
 * does and not for what the program sets. The fixture starts with a bold 12 point font held in
 * millimetres and counts both kinds of report. A typed size is reported only after a short pause,
 * a style button at once, so a test calls Pause before it expects a typed size to count.
 */
#include "editor/dialogs/objects/text/font_panel.h"

#include "tests/editor/dialogs/object_dialog_test.h"

namespace varnelo {
namespace {

using namespace std::chrono_literals;

// An inch is 25.4 mm or 72 points, so a point is about 0.3528 mm and 12 points are 4.2333 mm.
constexpr float MillimetresPerPoint = 25.4f / 72;

/// A panel in a window of its own that counts what it reports.
class FontPanelTest : public testing::Test {
protected:
    FontPanelTest() {
        // Connected before SetFont, so a report caused by the program's own call would show up in
        // the counts.
        panel.onFontChanged = [this] { ++fontChanges; };
        panel.onColorChanged = [this] { ++colourChanges; };
        EXPECT_TRUE(panel.CreateIn(owner));
        panel.AddTo(owner.Layout());
        owner.UpdateLayout();
        FontSpec font;
        font.face = L"Liberation Serif";
        font.size = 12 * MillimetresPerPoint;
        font.style = FontStyle::Bold;
        font.sizeUnit = FontSizeUnit::DrawingUnits;
        panel.SetFont(font);
        gui::WaitForIdle();
    }

    NativeWindow Size() const { return FieldAfter(panel.Handle(), L"Lettertypegrootte:"); }

    /// Long enough for the size field's pause to pass.
    static void Pause() {
        // Waits through WaitUntil and not a sleep, as the panel lives on this thread and needs its
        // messages handled meanwhile.
        const auto end = std::chrono::steady_clock::now() + 400ms;
        EXPECT_TRUE(gui::WaitUntil([&] { return std::chrono::steady_clock::now() > end; }, 1s));
    }

    // Declared before the panel so that it outlives it; members are destroyed in reverse order.
    gui::TestWindow owner{480, 200};
    FontPanel panel;
    int fontChanges = 0;
    int colourChanges = 0;
};

TEST_F(FontPanelTest, ShowsMillimetresAsPointsAndReportsOnlyTheUsersChanges) {
    const NativeWindow size = Size();
    EXPECT_EQ(size.GetText(), L"12");
    EXPECT_EQ(gui::FindChild(panel.Handle(), L"B").Send(BM_GETCHECK), BST_CHECKED);
    EXPECT_EQ(gui::FindChild(panel.Handle(), L"I").Send(BM_GETCHECK), BST_UNCHECKED);
    EXPECT_NEAR(panel.GetFont().size, 4.2333f, 0.0001f);
    Pause();
    EXPECT_EQ(fontChanges, 0);

    gui::ReplaceText(size, L"14");
    EXPECT_EQ(fontChanges, 0);
    Pause();
    EXPECT_EQ(fontChanges, 1);
    EXPECT_NEAR(panel.GetFont().size, 14 * MillimetresPerPoint, 0.0001f);
    Press(panel.Handle(), L"B");
    EXPECT_EQ(fontChanges, 2);
    EXPECT_EQ(panel.GetFont().style, FontStyle::Regular);
}

TEST_F(FontPanelTest, ReadsTheSizeByItsKind) {
    struct Case {
        float size;
        FontSizeUnit unit;
        std::wstring_view shown;
    };
    // The last two fit millimetres: 4 / 0.3528 = 11.34 shows as 11 and 3 / 0.3528 = 8.504 as 8, so
    // the fraction is cut off, not rounded.
    for (const auto& [size, unit, shown] :
         {Case{14, FontSizeUnit::Points, L"14"}, Case{10 * MillimetresPerPoint, FontSizeUnit::Millimetres, L"10"},
          Case{4, FontSizeUnit::DrawingUnits, L"11"}, Case{3, FontSizeUnit::Unset, L"8"}}) {
        const FontSpec font(L"Liberation Serif", size, unit);
        panel.SetFont(font);
        EXPECT_EQ(Size().GetText(), shown) << static_cast<int>(unit);
        EXPECT_EQ(panel.GetFont(), font) << "an untouched size is given back as it came";
        // A size between two whole points survives a change of style.
        Press(panel.Handle(), L"I");
        EXPECT_EQ(panel.GetFont().size, size);
        Press(panel.Handle(), L"I");
    }
}

TEST_F(FontPanelTest, ASizeOutOfRangeIsPointedOutWhenTheFieldIsLeftAndNeverReported) {
    // With resetsInvalidSize the field returns to 12, so the 1 was not taken as the size, and
    // ValidateSize then succeeds. Without it the 1 stays and validation fails.
    for (const bool resets : {false, true}) {
        panel.resetsInvalidSize = resets;
        gui::ReplaceText(Size(), L"1");
        gui::PressKey(VK_TAB);
        EXPECT_EQ(BalloonText(panel.Handle()), L"Voer waarde in tussen 2 en 200");
        Pause();
        EXPECT_EQ(fontChanges, 0);
        EXPECT_EQ(Size().GetText(), resets ? L"12" : L"1");
        EXPECT_EQ(panel.ValidateSize(), resets);
    }
}

TEST_F(FontPanelTest, ChoosingTheSameColourIsNoChange) {
    panel.SetColor(Color{0, 0, 200});
    const NativeWindow colour = FieldAfter(panel.Handle(), L"Tekstkleur:");
    const gui::ExpectDialog user([](DialogItems) { gui::PressKey(VK_RETURN); });
    gui::Click(colour);
    EXPECT_EQ(colourChanges, 0);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(panel.GetColor(), (Color{0, 0, 200}));
}

}  // namespace
}  // namespace varnelo
