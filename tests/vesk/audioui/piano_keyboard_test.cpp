/*
 * Drives the piano keyboard in its floating window and its docked form with pointer events,
 * computer keys and menu commands, then checks the notes sent, the layout and the painted pixels.
 * The fixture opens a window over PianoRange whose note callback appends to two vectors, so most
 * tests act on the window and then compare the recorded sequence. Pointer input comes either
 * through the host control, in its coordinates, or straight to the key area, in the area's own.
 * Notes are MIDI numbers, and octave n starts at note (n + 1) * 12, so octave 4 starts at 60.
 */
#include "vesk/audioui/piano_keyboard.h"

#include <gtest/gtest.h>

#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/core/date_time.h"
#include "vesk/core/product.h"
#include "vesk/core/user_setting.h"
#include "vesk/window/elements/buttons.h"

namespace vesk {
namespace {

/// A release is recorded as the negative of its note.
class PianoKeyboardTest : public testing::Test {
protected:
    PianoKeyboardTest() {
        EXPECT_TRUE(window.Open(nullptr));
        gui::Activate(window);
    }

    // KeyRect is in the key area's coordinates, so the area's origin is added to get a point in
    // the host control. Four pixels above the key's own bottom edge, a white key is clear of the
    // black keys beside it.
    POINT PointOn(int note) {
        PianoKeyArea& keys = window.Keyboard().Keys();
        const RectF key = keys.KeyRect(note);
        const PointF point = keys.OriginInHost() + PointF{key.Centre().x, key.bottom - 4};
        return {RoundFloat(point.x), RoundFloat(point.y)};
    }

    // The sign tells press from release without ambiguity because the range starts at note 21;
    // note 0 would have no negative.
    std::vector<int> played;
    // Runs parallel to played: times[i] belongs to played[i].
    std::vector<uint32_t> times;
    // Declared after the vectors that its callback fills, so they exist before the window and are
    // destroyed after it.
    PianoKeyboardWindow window{[this](int note, bool down, uint32_t milliseconds) {
                                   played.push_back(down ? note : -note);
                                   times.push_back(milliseconds);
                               },
                               nullptr, [] {}, PianoRange};
};

TEST_F(PianoKeyboardTest, AGlideEndsEachKeyBeforeTheNext) {
    const HWND keys = window.Keyboard().Control();
    gui::Click(keys, PointOn(61));
    // MouseDown takes no point, so the pointer has to be on the key before the press.
    gui::MoveMouse(keys, PointOn(64));
    gui::MouseDown();
    gui::MoveMouse(keys, PointOn(65));
    gui::Screenshot(window, L"keyboard");
    gui::MouseUp();
    EXPECT_EQ(played, (std::vector{61, -61, 64, -64, 65, -65}));
}

TEST_F(PianoKeyboardTest, APressBesideTheKeysPlaysNothingWhenThePointerMovesOntoThem) {
    PianoKeyArea& keys = window.Keyboard().Keys();
    const RectF key = keys.KeyRect(64);
    using enum ElementEvent::Kind;
    // Hands the event straight to the key area, so points are in its own coordinates and no origin
    // is added.
    const auto send = [&](ElementEvent::Kind kind, PointF point) { keys.HandleEvent({kind, point}); };
    // A negative x lies left of the key area, so this press takes hold of no key and the move that
    // follows has nothing to glide from.
    send(LeftDown, {-5, key.bottom - 4});
    send(MouseMove, {key.Centre().x, key.bottom - 4});
    send(LeftUp, {key.Centre().x, key.bottom - 4});
    EXPECT_TRUE(played.empty());
    // A press on a key still plays it, and the move after it glides.
    send(LeftDown, {key.Centre().x, key.bottom - 4});
    send(MouseMove, {keys.KeyRect(65).Centre().x, key.bottom - 4});
    send(LeftUp, {keys.KeyRect(65).Centre().x, key.bottom - 4});
    EXPECT_EQ(played, (std::vector{64, -64, 65, -65}));
}

TEST_F(PianoKeyboardTest, TheHeldKeySoundsOnBetweenTheKeysAndEndsWhereverTheButtonGoesUp) {
    PianoKeyArea& keys = window.Keyboard().Keys();
    const auto at = [&](int note) { return PointF{keys.KeyRect(note).Centre().x, keys.KeyRect(note).bottom - 4}; };
    const PointF beside{-5, at(64).y};
    using enum ElementEvent::Kind;
    const auto send = [&](ElementEvent::Kind kind, PointF point) { keys.HandleEvent({kind, point}); };
    send(LeftDown, at(64));
    send(MouseMove, beside);
    EXPECT_EQ(played, (std::vector{64}));
    send(MouseMove, at(67));
    // The pointer is off the keys here, so the note that ends must come from the key being held
    // and not from the release point.
    send(LeftUp, beside);
    EXPECT_EQ(played, (std::vector{64, -64, 67, -67}));
    // Once the button is up, passing over the keys plays nothing.
    send(MouseMove, at(69));
    send(MouseLeave, beside);
    EXPECT_EQ(played, (std::vector{64, -64, 67, -67}));
}

TEST_F(PianoKeyboardTest, ABlackKeyHasItsLightLineAtTheLeftOnly) {
    PianoKeyArea& keys = window.Keyboard().Keys();
    constexpr int CSharp4 = 61;  // Lit: the computer plays it.
    const RectF key = keys.KeyRect(CSharp4);
    const PointF origin = keys.OriginInHost();
    // The dark side strip is a fifth of the key's width, rounded down. For a key 17 pixels wide it
    // is 3: the light line is at offset 3, and the dark pixels checked are at 0, 2, 14 and 16.
    const int side = static_cast<int>(key.Width() / 5);
    const int left = RoundFloat(origin.x + key.left);
    const int right = RoundFloat(origin.x + key.right);
    const int y = RoundFloat(origin.y) + 1;
    const RasterImage shown = gui::Capture(window.Keyboard().Control());
    EXPECT_EQ(shown.Pixel(left + side, y), Color::FromRgb(0xB4B4B4));
    for (const int x : {left, left + side - 1, right - side, right - 1}) {
        EXPECT_EQ(shown.Pixel(x, y), Color::FromRgb(0x3C3C3C)) << x - left;
    }
}

TEST_F(PianoKeyboardTest, AComputerKeyEndsTheNoteThatItStarted) {
    PianoKeyboard& keyboard = window.Keyboard();
    EXPECT_FALSE(keyboard.HandleKeyDown(CtrlKey | 'A'));
    // Its release still ends the key's note, which need not sound; with Ctrl it is left to the window all the same.
    EXPECT_FALSE(keyboard.HandleKeyUp(CtrlKey | 'A'));
    EXPECT_TRUE(keyboard.HandleKeyDown('A'));
    // The octave climbs from 4 to 7 and stays there while A is held. A would now play 96, yet its
    // release must end 60, the note it started.
    for (int octave = 0; octave < 9; ++octave) keyboard.HandleKeyDown('X');
    EXPECT_TRUE(keyboard.HandleKeyUp(ShiftKey | 'A'));  // Released with Shift down by then.
    // In octave 7 the C is 96, so W, one semitone up, plays 97.
    keyboard.HandleKeyDown('W');
    // P is 15 semitones above the C: 96 + 15 = 111, past the top key 108, so nothing is recorded.
    keyboard.HandleKeyDown('P');  // Beyond the piano's highest key.
    keyboard.Keys().ReleaseComputerKeys();
    keyboard.Keys().ComputerKeyUp(15);  // P: its note lies off the keys.
    // The first -60 comes from the release with Ctrl, which sends the note's end although no note
    // was started.
    EXPECT_EQ(played, (std::vector{-60, 60, -60, 97, -97}));
}

// Shift leaves a key the keyboard's; with Ctrl or Alt it is the window's shortcut, and plays or moves nothing.
TEST_F(PianoKeyboardTest, AKeyWithShiftPlaysAndOneWithCtrlOrAltIsLeftToTheWindow) {
    PianoKeyboard& keyboard = window.Keyboard();
    PianoKeyArea& keys = keyboard.Keys();
    // Each case starts from octave 4; octave and played are what is expected after the one key
    // press.
    struct Case {
        KeyCode key;
        bool taken;
        int octave;
        std::vector<int> played;
    };
    const Case cases[] = {
        {ShiftKey | 'A', true, 4, {60}}, {CtrlKey | 'S', false, 4, {}},
        {AltKey | 'D', false, 4, {}},    {ShiftKey | 'X', true, 5, {}},
        {CtrlKey | 'X', false, 4, {}},   {ShiftKey | 'Z', true, 3, {}},
        {CtrlKey | 'Z', false, 4, {}},   {CtrlKey | ShiftKey | 'A', false, 4, {}},
        {ShiftKey | 'Q', false, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.key);
        keys.SetOctave(4);
        played.clear();
        EXPECT_EQ(keyboard.HandleKeyDown(c.key), c.taken);
        EXPECT_EQ(keys.GetOctave(), c.octave);
        EXPECT_EQ(played, c.played);
        // Ends a note the case may have started, so that no key is still held in the next one. The
        // release this records is dropped by the clear there.
        keys.ReleaseComputerKeys();
    }
    // A release ends its note whatever is held by then, and sends the note's end again when it started none;
    // with Ctrl or Alt and no note of its own it is the window's.
    played.clear();
    keys.SetOctave(4);
    ASSERT_TRUE(keyboard.HandleKeyDown('A'));
    EXPECT_TRUE(keyboard.HandleKeyUp(CtrlKey | 'A'));
    EXPECT_FALSE(keyboard.HandleKeyUp(CtrlKey | 'A'));
    EXPECT_TRUE(keyboard.HandleKeyUp(ShiftKey | 'A'));
    // One press and three releases: the first ends the note, and the other two send its end again,
    // including the one that returns false.
    EXPECT_EQ(played, (std::vector{60, -60, -60, -60}));
}

TEST_F(PianoKeyboardTest, APressCarriesItsTimeAndTheReleaseHowLongTheKeyWasHeld) {
    PianoKeyboard& keyboard = window.Keyboard();
    const uint32_t before = MillisecondsNow();
    keyboard.HandleKeyDown('A');
    Sleep(60);
    keyboard.HandleKeyUp('A');
    const uint32_t after = MillisecondsNow();
    ASSERT_EQ(played, (std::vector{60, -60}));
    // Unsigned subtraction checks both bounds at once: a time earlier than before would wrap to a
    // huge value and fail. It also holds if the clock itself wraps, since only differences are
    // compared.
    EXPECT_LE(times[0] - before, after - before);
    EXPECT_GE(times[1], 50u);  // The clock may step in coarse ticks.
    EXPECT_LE(times[1], after - before);
}

TEST_F(PianoKeyboardTest, TheComputerKeysStayOnThePianoAndInView) {
    PianoKeyboard& keyboard = window.Keyboard();
    PianoKeyArea& keys = keyboard.Keys();
    EXPECT_EQ(keys.GetOctave(), 4);
    // Three presses go from 4 to 7; the last two must change nothing.
    for (int press = 0; press < 5; ++press) keyboard.HandleKeyDown('X');
    EXPECT_EQ(keys.GetOctave(), 7);  // Octave 8 holds C8 alone.
    // Seven presses reach octave 0 and two more are ignored.
    for (int press = 0; press < 9; ++press) keyboard.HandleKeyDown('Z');
    EXPECT_EQ(keys.GetOctave(), 0);

    // The lit range is as wide as the keys from its C to the right edge of its last black key, whose half width may
    // be rounded either way.
    const int c = (keys.GetOctave() + 1) * 12;
    EXPECT_NEAR(keys.GetComputerRangeWidth(), keys.KeyRect(c + 18).right - keys.KeyRect(c).left, 1);
    const int octave = keys.GetOctaveWidth();
    // Integer division: an octave of 213 pixels gives black keys of 17, and C to E together take
    // 17 * 5 = 85. The rest of the octave goes to F to B.
    EXPECT_EQ(keys.KeyRect(c + 1).Width(), octave / 12);
    EXPECT_EQ(keys.KeyRect(c + 5).left - keys.KeyRect(c).left, octave / 12 * 5);
    EXPECT_EQ(keys.KeyRect(c + 12).left - keys.KeyRect(c).left, octave);
    EXPECT_EQ(keys.GetTotalWidth(), keys.KeyRect(108).right - keys.KeyRect(21).left);
}

TEST(PianoKeyWidthsTest, SpareOctavePixelsGoToTheHigherKeysOfEachGroup) {
    struct Case {
        // Indexed by semitone from C; black keys hold 0.
        int octave;
        std::array<int, 12> widths;
    };
    // For 213, C to E share 85 as 28, 28, 29, and F to B share the other 128 as 32 each. For 215
    // the second group has 130, so its two spare pixels go to A and B.
    for (const Case& c : {Case{213, {28, 0, 28, 0, 29, 32, 0, 32, 0, 32, 0, 32}},
                          Case{214, {28, 0, 28, 0, 29, 32, 0, 32, 0, 32, 0, 33}},
                          Case{215, {28, 0, 28, 0, 29, 32, 0, 32, 0, 33, 0, 33}},
                          Case{200, {26, 0, 27, 0, 27, 30, 0, 30, 0, 30, 0, 30}},
                          Case{219, {30, 0, 30, 0, 30, 32, 0, 32, 0, 32, 0, 33}}}) {
        EXPECT_EQ(WhiteKeyWidths(c.octave), c.widths) << c.octave;
    }
}

TEST_F(PianoKeyboardTest, ReleasingAComputerKeyOrShiftingItsOctaveUnlightsTheKeyUnderThePointer) {
    PianoKeyArea& keys = window.Keyboard().Keys();
    constexpr int E2 = 40;  // Far below the keys that the computer plays.
    const RectF key = keys.KeyRect(E2);
    const auto face = [&] {
        const PointF point = keys.OriginInHost() + PointF{key.Centre().x, key.bottom - 3};
        return gui::Capture(window.Keyboard().Control()).Pixel(RoundFloat(point.x), RoundFloat(point.y));
    };
    // Makes the control as wide as all the keys, so that E2 is in the captured picture and not
    // scrolled out of it.
    window.Keyboard().Control().Move(
        {0, 0, CeilFloat(keys.GetTotalWidth()), window.Keyboard().Control().ClientRect().height});
    const auto hover = [&] { keys.HandleEvent({ElementEvent::Kind::MouseMove, key.Centre()}); };
    constexpr Color Lit = Color::FromRgb(0xFFFFFF);
    // A COLORREF keeps red in its lowest byte, so this is red D9, green D9, blue DB, whereas
    // FromRgb above takes red first.
    constexpr Color Unlit = Color::FromColorRef(0xDBD9D9);
    hover();
    EXPECT_EQ(face(), Lit);
    keys.ComputerKeyDown(0);
    EXPECT_EQ(face(), Lit);
    keys.ComputerKeyUp(0);
    EXPECT_EQ(face(), Unlit);
    // The release took the light away, so the key is hovered again to make the octave change the
    // only thing that can unlight it.
    hover();
    keys.OctaveUp();
    EXPECT_EQ(face(), Unlit);
    EXPECT_EQ(played, (std::vector{60, -60}));
}

TEST_F(PianoKeyboardTest, TheHoverLightsAKeyThatAComputerKeyHoldsUntilItEnds) {
    PianoKeyArea& keys = window.Keyboard().Keys();
    constexpr int C4 = 60, E2 = 40;  // C4 is the computer's first key.
    window.Keyboard().Control().Move(
        {0, 0, CeilFloat(keys.GetTotalWidth()), window.Keyboard().Control().ClientRect().height});
    const auto face = [&] {
        const RectF key = keys.KeyRect(C4);
        const PointF point = keys.OriginInHost() + PointF{key.Centre().x, key.bottom - 3};
        return gui::Capture(window.Keyboard().Control()).Pixel(RoundFloat(point.x), RoundFloat(point.y));
    };
    const auto hover = [&](int note) {
        keys.HandleEvent({ElementEvent::Kind::MouseMove, keys.KeyRect(note).Centre()});
    };
    constexpr Color Lit = Color::FromRgb(0xFFFFFF);
    constexpr Color Pressed = Color::FromColorRef(0xC3C2C2);
    keys.ComputerKeyDown(0);
    EXPECT_EQ(face(), Pressed);
    hover(C4);
    EXPECT_EQ(face(), Lit);
    // The pointer has left C4, but the light stays for as long as the computer key holds it.
    hover(E2);
    EXPECT_EQ(face(), Lit);
    keys.ComputerKeyUp(0);
    keys.ComputerKeyDown(0);
    // Only a fresh press shows the pressed colour again: the light went with the end of the
    // earlier hold.
    EXPECT_EQ(face(), Pressed);
    keys.ComputerKeyUp(0);
    EXPECT_EQ(played, (std::vector{C4, -C4, C4, -C4}));
}

// Without a range the keys run over every MIDI note, and the keys that the computer plays stand in the middle.
TEST_F(PianoKeyboardTest, WithoutARangeEveryNoteIsThereAndTheComputersKeysStandInTheMiddle) {
    PianoKeyboardWindow whole([](int, bool, uint32_t) {}, nullptr, [] {});
    ASSERT_TRUE(whole.Open(nullptr));
    PianoKeyboard& keyboard = whole.Keyboard();
    PianoKeyArea& keys = keyboard.Keys();
    EXPECT_EQ(keys.GetLowPitchClass(), 0);
    // Octave -1 with pitch class 0 is note (-1 + 1) * 12 + 0 = 0, the lowest MIDI note.
    EXPECT_EQ(keys.GetLowOctave(), -1);
    EXPECT_EQ(keys.GetOctave(), 3);
    const PaintedElement* scroller = keyboard.FindById(3001);
    ASSERT_TRUE(scroller);
    // Zero stands for no key, so the octaves checked are 3, then 4, then 3 again.
    for (const KeyCode shift : {KeyCode{0}, KeyCode{'X'}, KeyCode{'Z'}}) {
        if (shift != 0) keyboard.HandleKeyDown(shift);
        const int c = (keys.GetOctave() + 1) * 12;
        // Both origins are in the host's coordinates, so their difference accounts for scrolling
        // and gives the C's distance from the scroller's left edge. Equal space on both sides
        // means the lit range is centred.
        const float left = keys.OriginInHost().x + keys.KeyRect(c).left - scroller->OriginInHost().x;
        const float right = scroller->Bounds().Width() - (left + keys.GetComputerRangeWidth());
        EXPECT_NEAR(left, right, 2) << keys.GetOctave();
    }
    whole.Close();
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
    // Going back to the old width must bring the larger size back, so the choice has to follow the
    // current width.
    keyboard.Control().Move(wide);
    EXPECT_EQ(side(), std::round(keyboard.CharWidthsToPixels(2.75f)));
}

TEST_F(PianoKeyboardTest, TheContextMenuCommandsWorkByTheirIdsAndTheKeyTextsHoldForBothForms) {
    const UserSetting<bool> showsKeyText{L"bShowKeyText", true, L"VPKSettings"};
    // The setting is stored outside the window, so a known value is written first; otherwise the
    // toggles below would depend on what was there.
    ASSERT_TRUE(showsKeyText.Write(true));
    PianoKeyArea& keys = window.Keyboard().Keys();
    const int octave = keys.GetOctave();
    const int width = keys.GetOctaveWidth();
    struct Case {
        int command;
        int octave;
        int widthChange;
    };
    // The commands add up while the expectations compare with the starting state, so the order
    // matters: 6001 undoes 6000, and 6004 must restore the width after 6002 before 6003 can show
    // as narrower.
    for (const Case c : {Case{6000, octave + 1, 0}, Case{6001, octave, 0}, Case{6002, octave, 1}, Case{6004, octave, 0},
                         Case{6003, octave, -1}}) {
        window.SendCommand(c.command);
        EXPECT_EQ(keys.GetOctave(), c.octave) << c.command;
        // The difference of the two comparisons is the sign of the change: 1 for wider, 0 for
        // equal, -1 for narrower.
        EXPECT_EQ((keys.GetOctaveWidth() > width) - (keys.GetOctaveWidth() < width), c.widthChange) << c.command;
    }

    // The texts turned off in the floating form are off in the docked one, and back on from there.
    window.SendCommand(6005);
    EXPECT_FALSE(showsKeyText.Read());
    // Declared before the docked keyboard, whose callbacks hold references to it and to closes.
    std::vector<std::pair<KeyboardPart, bool>> layoutChanges;
    int closes = 0;
    DockedPianoKeyboard docked(
        {.onNote = [](int, bool, uint32_t) {},
         .onUndock = [] {},
         .onClose = [&closes] { ++closes; },
         .onLayoutChanged = [&layoutChanges](KeyboardPart part,
                                             bool shown) { layoutChanges.emplace_back(part, shown); }},
        PianoRange);
    ASSERT_TRUE(docked.Create(window.Handle()));
    const auto* texts = static_cast<const PaintedToggleButton*>(docked.Keyboard().FindById(2106));
    ASSERT_TRUE(texts);
    EXPECT_FALSE(texts->IsChecked());
    docked.SendCommand(6005);
    EXPECT_TRUE(showsKeyText.Read());
    EXPECT_TRUE(texts->IsChecked());

    // Hiding the caption row tells the owner, and so do the keys' scroll bar coming and going; 6009 closes either
    // form.
    ASSERT_TRUE(docked.Item(5001).IsVisible());
    PianoKeyArea& dockedKeys = docked.Keyboard().Keys();
    // More room than the keys need, so no scroll bar is wanted; the changes that this causes are
    // let through and cleared before the counting starts.
    docked.Move({0, 0, CeilFloat(dockedKeys.GetTotalWidth()) + 400, 200});
    gui::WaitForIdle();
    layoutChanges.clear();
    docked.SendCommand(6006);
    EXPECT_FALSE(docked.Item(5001).IsVisible());
    using Changes = std::vector<std::pair<KeyboardPart, bool>>;
    EXPECT_EQ(layoutChanges, (Changes{{KeyboardPart::CaptionRow, false}}));
    docked.Move({0, 0, 400, 200});
    while (dockedKeys.GetTotalWidth() < 400) docked.SendCommand(6002);
    // The loop may stop at exactly 400 pixels, where the keys still fit; one more step makes them
    // wider than the control.
    docked.SendCommand(6002);
    // The scroll bar's change may arrive only once messages are handled, so this waits for the
    // second entry instead of reading at once.
    EXPECT_TRUE(gui::WaitUntil([&] { return layoutChanges.size() == 2; }));
    docked.SendCommand(6004);
    docked.Move({0, 0, CeilFloat(dockedKeys.GetTotalWidth()) + 400, 200});
    EXPECT_TRUE(gui::WaitUntil([&] { return layoutChanges.size() == 3; }));
    EXPECT_EQ(layoutChanges, (Changes{{KeyboardPart::CaptionRow, false},
                                      {KeyboardPart::ScrollBar, true},
                                      {KeyboardPart::ScrollBar, false}}));
    docked.SendCommand(6009);
    EXPECT_EQ(closes, 1);
    // The docked form only calls its owner back, while the floating window closes itself, which is
    // why its disappearance is waited for.
    window.SendCommand(6009);
    EXPECT_TRUE(gui::WaitUntil([&] { return !window.Exists(); }));
}

TEST_F(PianoKeyboardTest, TheWindowMenuLosesItsFirstItem) {
    // FALSE returns the window's own copy of the menu; TRUE would reset it to the default and undo
    // the change under test.
    const HMENU menu = GetSystemMenu(window.Handle(), FALSE);
    ASSERT_TRUE(menu);
    EXPECT_NE(GetMenuItemID(menu, 0), static_cast<UINT>(SC_RESTORE));
    // GetMenuState returns -1 for an item that does not exist, so this shows that Close is still
    // there.
    EXPECT_NE(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND), static_cast<UINT>(-1));
}

TEST_F(PianoKeyboardTest, TheStatusBarCarriesTheProgramsVersionLine) {
    const HWND bar = FindWindowExW(window.Handle(), nullptr, STATUSCLASSNAMEW, nullptr);
    ASSERT_TRUE(bar);
    // The low word of the result is the length and the high word is the drawing type, so the type
    // has to be masked off.
    std::wstring text(LOWORD(SendMessageW(bar, SB_GETTEXTLENGTHW, 0, 0)), L' ');
    SendMessageW(bar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text.data()));
    // Trailing blanks are cut before comparing. For a text of blanks only, find_last_not_of gives
    // npos, and npos + 1 is 0, which leaves an empty string.
    EXPECT_EQ(text.substr(0, text.find_last_not_of(L' ') + 1), std::wstring(ProductVersionLine()));
}

}  // namespace
}  // namespace vesk
