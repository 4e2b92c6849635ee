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
    EXPECT_TRUE(keyboard.HandleKeyDown('A'));
    for (int octave = 0; octave < 9; ++octave) keyboard.HandleKeyDown('X');
    EXPECT_TRUE(keyboard.HandleKeyUp('A'));
    keyboard.HandleKeyDown('W');
    keyboard.HandleKeyDown('P');  // Beyond the piano's highest key.
    keyboard.Keys().ReleaseComputerKeys();
    EXPECT_EQ(played, (std::vector{60, -60, 97, -97}));
}

}  // namespace
}  // namespace vesk
