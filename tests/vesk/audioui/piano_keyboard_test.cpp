#include "vesk/audioui/piano_keyboard.h"

#include <gtest/gtest.h>

#include "tests/fixtures/vesk/window/gui_driver.h"

namespace vesk {
namespace {

/// A release is recorded as the negative of its note.
class PianoKeyboardTest : public testing::Test {
protected:
    PianoKeyboardTest() {
        EXPECT_TRUE(window.Open(nullptr));
        gui::Activate(window);
    }

    POINT PointOn(int note) {
        PianoKeyArea& keys = window.Keyboard().Keys();
        const RectF key = keys.KeyRect(note);
        const PointF point = keys.OriginInHost() + PointF{key.Centre().x, key.bottom - 4};
        return {RoundFloat(point.x), RoundFloat(point.y)};
    }

    std::vector<int> played;
    PianoKeyboardWindow window{[this](int note, bool down) { played.push_back(down ? note : -note); }, nullptr, [] {}};
};

TEST_F(PianoKeyboardTest, AGlideEndsEachKeyBeforeTheNext) {
    const HWND keys = window.Keyboard().Control();
    gui::Click(keys, PointOn(61));
    gui::MoveMouse(keys, PointOn(64));
    gui::MouseDown();
    gui::MoveMouse(keys, PointOn(65));
    gui::Screenshot(window, L"keyboard");
    gui::MouseUp();
    EXPECT_EQ(played, (std::vector{61, -61, 64, -64, 65, -65}));
}

TEST_F(PianoKeyboardTest, AComputerKeyEndsTheNoteThatItStarted) {
    PianoKeyboard& keyboard = window.Keyboard();
    EXPECT_FALSE(keyboard.HandleKeyDown(CtrlKey | 'A'));
    EXPECT_FALSE(keyboard.HandleKeyUp(CtrlKey | 'A'));
    EXPECT_TRUE(keyboard.HandleKeyDown('A'));
    for (int octave = 0; octave < 9; ++octave) keyboard.HandleKeyDown('X');
    EXPECT_TRUE(keyboard.HandleKeyUp(ShiftKey | 'A'));  // Released with Shift down by then.
    keyboard.HandleKeyDown('W');
    keyboard.HandleKeyDown('P');  // Beyond the piano's highest key.
    keyboard.Keys().ReleaseComputerKeys();
    EXPECT_EQ(played, (std::vector{60, -60, 97, -97}));
}

TEST_F(PianoKeyboardTest, TheComputerKeysStayOnThePianoAndInView) {
    PianoKeyboard& keyboard = window.Keyboard();
    PianoKeyArea& keys = keyboard.Keys();
    EXPECT_EQ(keys.GetOctave(), 4);
    for (int press = 0; press < 5; ++press) keyboard.HandleKeyDown('X');
    EXPECT_EQ(keys.GetOctave(), 7);  // Octave 8 holds C8 alone.
    for (int press = 0; press < 9; ++press) keyboard.HandleKeyDown('Z');
    EXPECT_EQ(keys.GetOctave(), 0);

    // The lit range is as wide as the keys from its C to the right edge of its last black key, whose half width may
    // be rounded either way.
    const int c = (keys.GetOctave() + 1) * 12;
    EXPECT_NEAR(keys.GetComputerRangeWidth(), keys.KeyRect(c + 18).right - keys.KeyRect(c).left, 1);
    const int octave = keys.GetOctaveWidth();
    EXPECT_EQ(keys.KeyRect(c + 1).Width(), octave / 12);
    EXPECT_EQ(keys.KeyRect(c + 5).left - keys.KeyRect(c).left, octave / 12 * 5);
    EXPECT_EQ(keys.KeyRect(c + 12).left - keys.KeyRect(c).left, octave);
    EXPECT_EQ(keys.GetTotalWidth(), keys.KeyRect(108).right - keys.KeyRect(21).left);
}

TEST_F(PianoKeyboardTest, TheButtonRowTakesTheSmallerSizeWhereTheLargerDoesNotFit) {
    PianoKeyboard& keyboard = window.Keyboard();
    const auto side = [&] { return keyboard.FindById(2102)->Bounds().Width(); };
    EXPECT_EQ(side(), std::round(keyboard.CharWidthsToPixels(2.75f)));
    const ItemRect wide = keyboard.Control().ClientRect();
    keyboard.Control().Move({0, 0, RoundFloat(keyboard.CharWidthsToPixels(22)), wide.height});
    EXPECT_EQ(side(), std::round(keyboard.CharWidthsToPixels(2.25f)));
    // The gaps shrink with the buttons: the octave group, then the width group.
    EXPECT_EQ(keyboard.FindById(2101)->Bounds().left - keyboard.FindById(2102)->Bounds().right,
              std::round(keyboard.CharWidthsToPixels(0.3f)));
    EXPECT_EQ(keyboard.FindById(2104)->Bounds().left - keyboard.FindById(2101)->Bounds().right,
              std::round(keyboard.CharWidthsToPixels(1.0f)));
    keyboard.Control().Move(wide);
    EXPECT_EQ(side(), std::round(keyboard.CharWidthsToPixels(2.75f)));
}

TEST_F(PianoKeyboardTest, TheWindowMenuLosesItsFirstItem) {
    const HMENU menu = GetSystemMenu(window.Handle(), FALSE);
    ASSERT_TRUE(menu);
    EXPECT_NE(GetMenuItemID(menu, 0), static_cast<UINT>(SC_RESTORE));
    EXPECT_NE(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND), static_cast<UINT>(-1));
}

}  // namespace
}  // namespace vesk
