#include <gtest/gtest.h>

#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/audioui/db_edit.h"
#include "vesk/audioui/level_meter.h"
#include "vesk/audioui/volume_slider.h"

namespace vesk {
namespace {

enum { ControlId = 200 };

TEST(Decibels, ReadAndRoundLikeTheUsersWriteThem) {
    const std::pair<std::wstring_view, DbValue> texts[] = {{L"-12dB", -12}, {L"1-2", -12}, {L"300", 127}, {L"", 0},
                                                           {L"--dB", -127}, {L"+6 dB", 6}, {L"geen", 0}};
    for (const auto& [text, value] : texts) EXPECT_EQ(ParseDb(text), value) << WideString(text);

    EXPECT_EQ(RoundToDb(-2.5), -3);
    EXPECT_EQ(RoundToDb(2.5), 3);
    EXPECT_EQ(RoundToDb(-500), -127);
    EXPECT_EQ(DbDifference(-100, 100), 127);
    EXPECT_EQ(DbDifference(12, -6), -18);
    EXPECT_EQ(FormatDb(NoSignalDb), L"--dB");
    EXPECT_EQ(FormatDb(-3), L"-3dB");
}

TEST(LevelMeter, LabelsColoursAndTooltipFollowTheScale) {
    EXPECT_EQ(LevelMeter::LabelStep(300, 6), 3);
    EXPECT_EQ(LevelMeter::LabelStep(200, 6), 6);
    EXPECT_EQ(LevelMeter::LabelStep(100, 6), 12);

    // -6 dB lies at 42 of the 60 dB of the scale: black there, red above, green to yellow to orange below.
    constexpr int Length = 600;
    EXPECT_EQ(LevelMeter::DbToPixel(-6, Length), 420);
    EXPECT_EQ(LevelMeter::DbToPixel(-100, Length), 0);
    EXPECT_EQ(LevelMeter::DbToPixel(40, Length), Length);
    EXPECT_EQ(LevelMeter::ColourAt(420, Length), RGB(0, 0, 0));
    EXPECT_EQ(LevelMeter::ColourAt(421, Length), RGB(255, 20, 37));
    EXPECT_EQ(LevelMeter::ColourAt(0, Length), RGB(7, 103, 0));
    EXPECT_EQ(LevelMeter::ColourAt(210, Length), RGB(234, 255, 0));
    EXPECT_EQ(LevelMeter::ColourAt(419, Length), RGB(239, 120, 0));

    gui::TestWindow window;
    LevelMeter meter({.scale = LevelMeterLook::Scale::Above, .margins = {5, 2, 5, 4}});
    meter.Create(window, ControlId);
    MoveWindow(meter.Handle(), 10, 10, 300, 30, TRUE);
    const std::pair<LevelSnapshot, std::wstring_view> levels[] = {{{}, L"Huidig niveau: -127dB"},
                                                                  {{NoSignalDb}, L"Huidig niveau: --dB"},
                                                                  {{-20, -10}, L"Huidig niveau: -10dB"},
                                                                  {{-20, -10, 0}, L"Huidig niveau: -10dB"}};
    for (const auto& [snapshot, text] : levels) {
        meter.SetLevels(snapshot);
        EXPECT_EQ(meter.LevelText(), text);
    }
    // The bars share the lower half: a full one is red at its end, an empty one leaves the black.
    meter.SetLevels({12, -100});
    UpdateWindow(meter.Handle());
    gui::Screenshot(window, L"level_meter");
    const RasterImage image = gui::Capture(meter.Handle());
    EXPECT_EQ(image.Pixel(5 + 285, 17), (Color{255, 20, 37}));
    EXPECT_EQ(image.Pixel(5 + 1, 17), (Color{7, 103, 0}));
    EXPECT_EQ(image.Pixel(5 + 100, 22), (Color{0, 0, 0}));
}

// Too narrow for a bar, a skinned meter paints nothing, its frame and gradient included.
TEST(LevelMeter, TooNarrowForABarDrawsNothing) {
    gui::TestWindow window;
    LevelMeter meter({.skin = LevelMeterLook::Skin{RGB(250, 0, 250), RGB(250, 0, 250)}, .margins = {5, 2, 5, 4}});
    meter.Create(window, ControlId);
    MoveWindow(meter.Handle(), 10, 10, 10, 30, TRUE);
    UpdateWindow(meter.Handle());
    const RasterImage image = gui::Capture(meter.Handle());
    for (const POINT at : {POINT{0, 0}, POINT{5, 15}}) {
        EXPECT_NE(image.Pixel(at.x, at.y), (Color{150, 150, 150})) << at.x;
        EXPECT_NE(image.Pixel(at.x, at.y), (Color{250, 0, 250})) << at.x;
    }
}

// A new number of bars repaints the whole meter; a change of level only the strip between the old and new bar ends.
TEST(LevelMeter, RepaintsOnlyWhatALevelChangeMoves) {
    gui::TestWindow window;
    LevelMeter meter({.scale = LevelMeterLook::Scale::Above, .margins = {5, 2, 5, 4}});
    meter.Create(window, ControlId);
    MoveWindow(meter.Handle(), 10, 10, 300, 30, TRUE);
    UpdateWindow(window.Handle());
    const auto repainted = [&](const LevelSnapshot& levels) {
        meter.SetLevels(levels);
        RECT area{};
        GetUpdateRect(meter.Handle(), &area, FALSE);
        ValidateRect(meter.Handle(), nullptr);
        return std::array<LONG, 4>{area.left, area.top, area.right, area.bottom};
    };
    const std::array<LONG, 4> all = {0, 0, 300, 30};
    const std::array<LONG, 4> nothing = {};
    // Bars 290 long: -20 dB ends at 135, -10 dB at 183; the bar rows lie under the scale, from 15 to 26.
    const std::array<LONG, 4> strip = {5 + 135, 15, 5 + 183 + 1, 26};
    EXPECT_EQ(repainted({-20}), all);
    EXPECT_EQ(repainted({-10}), strip);
    EXPECT_EQ(repainted({-10}), nothing);
    EXPECT_EQ(repainted({-20, -10}), all);
    EXPECT_EQ(repainted({-10, -20}), strip);
}

TEST(VolumeSlider, MapsItsPositionsOntoItsRange) {
    gui::TestWindow window;
    VolumeSlider quiet;
    VolumeSlider metronome({-48, 12});
    quiet.Create(window, ControlId);
    metronome.Create(window, ControlId + 1);
    const std::tuple<VolumeSlider&, int, DbValue, int> values[] = {
        {quiet, 6, 0, 100}, {quiet, -60, -48, 0}, {metronome, -3, -3, 75}, {metronome, 20, 12, 100}};
    for (auto& [slider, set, value, position] : values) {
        slider.SetValue(set);
        EXPECT_EQ(slider.Value(), value);
        EXPECT_EQ(slider.Bar().GetPos(), position);
    }
    EXPECT_EQ(quiet.PositionToDb(50), -24);
    EXPECT_EQ(metronome.PositionToDb(50), -18);
}

RECT ChildRect(HWND parent, int id) {
    RECT rect{};
    const HWND child = GetDlgItem(parent, id);
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

TEST(VolumeSlider, PlacesItsButtonTrackbarAndBackgrounds) {
    gui::TestWindow window;
    VolumeSlider plain;
    VolumeSlider embedded;
    plain.Create(window, ControlId);
    embedded.BindToDialog(window);
    EXPECT_EQ(GetDlgCtrlID(embedded.Handle()), VolumeSlider::HostItem);
    for (const auto& [slider, height, barHeight] :
         {std::tuple<VolumeSlider&, int, int>{plain, 40, 37}, {embedded, 20, 26}}) {
        MoveWindow(slider.Handle(), 10, 10 + 50 * (height == 20), 150, height, TRUE);
        const RECT bar = ChildRect(slider.Handle(), 100);
        EXPECT_EQ(bar.left, 9);
        EXPECT_EQ(bar.top, 1);
        EXPECT_EQ(bar.right - bar.left, 150 - 31);
        EXPECT_EQ(bar.bottom - bar.top, barHeight);
        RECT channel{};
        SendMessageW(GetDlgItem(slider.Handle(), 100), TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
        const RECT button = ChildRect(slider.Handle(), 101);
        EXPECT_EQ(button.left, 0);
        EXPECT_EQ(button.top, channel.top - 1 - 6);
        EXPECT_EQ(button.right - button.left, 9);
        EXPECT_EQ(button.bottom - button.top, 11);
        EXPECT_EQ(GetWindowLongW(GetDlgItem(slider.Handle(), 101), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
    }
    UpdateWindow(window.Handle());
    gui::Screenshot(window, L"volume_sliders");
    // The window colour round the plain one's trackbar, whose own ground is the face colour.
    const Color white = Color::FromColorRef(GetSysColor(COLOR_WINDOW));
    const RasterImage image = gui::Capture(plain.Handle());
    EXPECT_EQ(image.Pixel(3, 1), white);
    EXPECT_EQ(image.Pixel(149, 1), white);
    const auto brushOf = [](const VolumeSlider& slider) {
        const HWND trackbar = GetDlgItem(slider.Handle(), 100);
        const HDC dc = GetDC(trackbar);
        const auto brush = reinterpret_cast<HBRUSH>(SendMessageW(
            slider.Handle(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(trackbar)));
        ReleaseDC(trackbar, dc);
        return brush;
    };
    LOGBRUSH face{};
    ASSERT_TRUE(GetObjectW(brushOf(plain), sizeof face, &face));
    EXPECT_EQ(std::pair(face.lbStyle, face.lbColor), std::pair(UINT{BS_SOLID}, GetSysColor(COLOR_BTNFACE)));
    // Under Wine the embedded one lays its picture under the trackbar, made again only for a new height.
    const HBRUSH ground = brushOf(embedded);
    LOGBRUSH pattern{};
    ASSERT_TRUE(GetObjectW(ground, sizeof pattern, &pattern));
    EXPECT_EQ(pattern.lbStyle, UINT{BS_PATTERN});
    EXPECT_EQ(brushOf(embedded), ground);
    MoveWindow(embedded.Handle(), 10, 60, 150, 30, TRUE);
    ASSERT_TRUE(GetObjectW(brushOf(embedded), sizeof pattern, &pattern));
    EXPECT_EQ(pattern.lbStyle, UINT{BS_PATTERN});
    UpdateWindow(embedded.Handle());
    const RasterImage shown = gui::Capture(embedded.Handle());
    EXPECT_EQ(shown.Pixel(3, 1), white);
    // Beside the channel the picture shows, white like the rest.
    EXPECT_EQ(shown.Pixel(20, 1), white);
    EXPECT_EQ(shown.Pixel(20, 24), white);
}

// Each move of the thumb, by drag or by key, gives the new value and tells the owner as an edit field would.
TEST(VolumeSlider, TellsItsOwnerOfEveryMove) {
    gui::TestWindow window;
    VolumeSlider slider;
    slider.Create(window, ControlId);
    MoveWindow(slider.Handle(), 10, 10, 150, 30, TRUE);
    std::vector<std::pair<WPARAM, LPARAM>> heard;
    const HandlerToken listening = window.OnMessage(WM_COMMAND, [&](WPARAM wParam, LPARAM lParam) {
        heard.emplace_back(wParam, lParam);
        return NotHandled;
    });
    const HWND bar = GetDlgItem(slider.Handle(), 100);
    const std::tuple<WORD, WORD, int, DbValue> moves[] = {
        {TB_THUMBTRACK, 50, 0, -24},
        {TB_THUMBPOSITION, 25, 0, -36},
        {TB_PAGEUP, 0, 75, -12},
        {TB_TOP, 0, 0, -48},  // Home: the trackbar has moved, and so has the value.
    };
    for (const auto& [code, thumb, position, expected] : moves) {
        SendMessageW(bar, TBM_SETPOS, TRUE, position);
        heard.clear();
        SendMessageW(slider.Handle(), WM_HSCROLL, MAKEWPARAM(code, thumb), reinterpret_cast<LPARAM>(bar));
        EXPECT_EQ(slider.Value(), expected) << code;
        EXPECT_EQ(heard, (std::vector<std::pair<WPARAM, LPARAM>>{{MAKEWPARAM(ControlId, EN_CHANGE), 0}})) << code;
    }
    heard.clear();
    SendMessageW(slider.Handle(), WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(bar));
    EXPECT_TRUE(heard.empty());
}

/// Counts the changes that the controls report.
class ChangeWindow : public gui::TestWindow {
public:
    void OnCommand(int id, int code) override {
        if (code == EN_CHANGE) gui::TestWindow::OnCommand(id, code);
    }
};

class DbEditTest : public testing::Test {
protected:
    void Make(LDBEditOptions options = {}) {
        edit_ = std::make_unique<LDBEdit>(options);
        edit_->Create(window_, ControlId, WS_VISIBLE | WS_TABSTOP);
        MoveWindow(edit_->Handle(), 10, 10, 300, 20, TRUE);
        UpdateWindow(edit_->Handle());
    }

    int Changes() const { return static_cast<int>(std::ranges::count(window_.commands, ControlId)); }

    ChangeWindow window_;
    std::unique_ptr<LDBEdit> edit_;
};

TEST_F(DbEditTest, KeepsItsValueInRangeAndSaysWhenTheUserChangesIt) {
    Make();
    EXPECT_EQ(edit_->Value(), 0);
    EXPECT_EQ(edit_->Field().GetText(), L"0dB");
    edit_->SetValue(20);
    EXPECT_EQ(edit_->Value(), 12);
    edit_->SetValue(-50);
    EXPECT_EQ(edit_->Value(), -36);
    EXPECT_EQ(Changes(), 0);

    gui::ReplaceText(edit_->Field(), L"3");
    EXPECT_EQ(edit_->Value(), 3);
    EXPECT_EQ(Changes(), 1);
    gui::ReplaceText(edit_->Field(), L"3dB");  // Typed key by key, and the same value all the way.
    EXPECT_EQ(Changes(), 1);
    // Only the first 259 characters are read: a sign after them does not count.
    SetWindowTextW(edit_->Field().Handle(), (std::wstring(258, L' ') + L"5-").c_str());
    EXPECT_EQ(edit_->Value(), 5);
    EXPECT_EQ(Changes(), 2);

    // Dragging the thumb far to the right gives the top; a click at the left end of the bar the bottom.
    const ItemRect track = edit_->Track();
    gui::Drag(edit_->Handle(), POINT{track.x + 39 * track.width / 48, track.y + 2},
              POINT{track.Right() + 40, track.y + 2});
    EXPECT_EQ(edit_->Value(), 12);
    const int afterDrag = Changes();
    EXPECT_GT(afterDrag, 2);
    gui::Click(edit_->Handle(), POINT{track.x + 1, track.y + 2});
    EXPECT_EQ(edit_->Value(), -36);
    EXPECT_EQ(edit_->Field().GetText(), L"-36dB");
    EXPECT_EQ(Changes(), afterDrag + 1);

    // A mouse action posts its notice: the owner hears of it after the mouse message.
    const LPARAM right = MAKELPARAM(track.Right() - 1, track.y + 2);
    SendMessageW(edit_->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, right);
    SendMessageW(edit_->Handle(), WM_LBUTTONUP, 0, right);
    EXPECT_EQ(edit_->Value(), 11);
    EXPECT_EQ(Changes(), afterDrag + 1);
    gui::WaitForIdle();
    EXPECT_EQ(Changes(), afterDrag + 2);

    // A click's value is measured from the edit box's right edge over the rest of the control.
    const int fieldRight = track.x - 1;
    const int width = 300 - fieldRight;
    for (const int along : {width / 4, width / 2, 3 * width / 4}) {
        const LPARAM at = MAKELPARAM(fieldRight + along, track.y + 2);
        SendMessageW(edit_->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(edit_->Handle(), WM_LBUTTONUP, 0, at);
        EXPECT_EQ(edit_->Value(), -36 + along * 48 / width) << along << " of " << width;
    }
}

// Resting on the thumb holds the mouse and lights the thumb up; moving off it lets go.
TEST_F(DbEditTest, TheThumbLightsUpUnderTheMouse) {
    Make();
    const ItemRect thumb = edit_->Thumb();
    const POINT inside = {thumb.x + 2, thumb.y + 3};
    const auto thumbFill = [&] {
        UpdateWindow(edit_->Handle());
        return gui::Capture(edit_->Handle()).Pixel(inside.x, inside.y);
    };
    EXPECT_EQ(thumbFill(), (Color{230, 230, 230}));
    gui::MoveMouse(edit_->Handle(), inside);
    EXPECT_EQ(GetCapture(), edit_->Handle());
    EXPECT_EQ(thumbFill(), (Color{204, 204, 204}));
    gui::MoveMouse(edit_->Handle(), POINT{thumb.Right() + 20, thumb.y + 3});
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(thumbFill(), (Color{230, 230, 230}));
    EXPECT_EQ(Changes(), 0);
}

// A new value repaints the bar between the old and the new thumb, widened by a thumb on either side.
TEST_F(DbEditTest, ANewValueRepaintsOnlyTheStretchTheThumbCrossed) {
    Make();
    const ItemRect track = edit_->Track();
    const auto x = [&](int db) { return track.x + (db + 36) * track.width / 48; };
    UpdateWindow(edit_->Handle());
    edit_->SetValue(-12);
    RECT area{};
    GetUpdateRect(edit_->Handle(), &area, FALSE);
    EXPECT_EQ(std::tuple(area.left, area.top, area.right, area.bottom), std::tuple(x(-12) - 12, 0L, x(0) + 13, 20L));
}

TEST_F(DbEditTest, OtherCodeReadsItsWindowWordsAndChangesItsRange) {
    Make();
    WNDCLASSW registered = {};
    ASSERT_TRUE(GetClassInfoW(GetModuleHandleW(nullptr), LDBEditClass, &registered));
    EXPECT_EQ(registered.cbWndExtra, DbEditExtraBytes);
    const HWND window = edit_->Handle();
    const auto word = [&](DbEditWord at) { return int{static_cast<int16_t>(GetWindowWord(window, int(at)))}; };
    using enum DbEditWord;
    EXPECT_EQ(std::tuple(word(Value), word(Maximum), word(Minimum), word(RedAbove)), std::tuple(0, 12, -36, 0));
    EXPECT_EQ(GetWindowLongW(window, int(Field)),
              static_cast<LONG>(reinterpret_cast<LONG_PTR>(edit_->Field().Handle())));
    const ItemRect thumb = edit_->Thumb();
    EXPECT_EQ(std::tuple(word(ThumbLeft), word(ThumbTop), word(ThumbBottom)),
              std::tuple(thumb.x, thumb.y, thumb.Bottom() - 1));

    // A range set in the words holds from the next use on; below -126 the field shows -127.
    SetWindowWord(window, int(Maximum), 6);
    edit_->SetValue(20);
    EXPECT_EQ(std::pair(int{edit_->Value()}, word(Value)), std::pair(6, 6));
    SetWindowWord(window, int(Minimum), static_cast<WORD>(-128));
    edit_->SetValue(-128);
    EXPECT_EQ(edit_->Value(), -128);
    EXPECT_EQ(edit_->Field().GetText(), L"0dB");  // The text is written only when asked for.
    edit_->UpdateText();
    EXPECT_EQ(edit_->Field().GetText(), L"-127dB");
}

TEST_F(DbEditTest, PaintsTheLoudPartRedAndTurnsDarkByItsProperty) {
    Make();
    edit_->SetValue(6);
    UpdateWindow(edit_->Handle());
    const ItemRect track = edit_->Track();
    const int zero = track.x + 36 * track.width / 48;
    const int six = track.x + 42 * track.width / 48;
    RasterImage image = gui::Capture(edit_->Handle());
    gui::Screenshot(window_, L"db_edit");
    EXPECT_EQ(image.Pixel(track.x + 20, track.y + 5), (Color{153, 204, 102}));
    EXPECT_EQ(image.Pixel((zero + six) / 2 - 6, track.y + 5), (Color{192, 0, 85}));
    // Lined at both ends of the bar, and not where green meets red.
    EXPECT_EQ(image.Pixel(track.x, track.y + 5), (Color{102, 153, 51}));
    EXPECT_EQ(image.Pixel(zero - 1, track.y + 5), (Color{153, 204, 102}));
    EXPECT_EQ(image.Pixel(zero, track.y + 5), (Color{192, 0, 85}));
    EXPECT_EQ(image.Pixel(track.Right() - 1, track.y + 5), (Color{113, 123, 111}));
    EXPECT_EQ(image.Pixel(track.Right() - 2, track.y + 5), (Color{167, 174, 166}));
    // The thumb's top edge and its shadow below, inside a black frame when dark.
    const ItemRect thumb = edit_->Thumb();
    const int across = thumb.x + thumb.width - 3;
    const auto edges = [&](int inset) {
        return std::pair(image.Pixel(across, thumb.y + inset), image.Pixel(across, thumb.y + thumb.height - 1 - inset));
    };
    EXPECT_EQ(edges(0), std::pair(Color{113, 123, 111}, Color{75, 81, 84}));

    SetPropW(edit_->Handle(), DarkDbEditProperty, edit_->Handle());
    InvalidateRect(edit_->Handle(), nullptr, TRUE);
    UpdateWindow(edit_->Handle());
    image = gui::Capture(edit_->Handle());
    EXPECT_EQ(image.Pixel(track.x + 20, track.y + 5), (Color{159, 222, 70}));
    EXPECT_EQ(edges(0), std::pair(Color{0, 0, 0}, Color{0, 0, 0}));
    EXPECT_EQ(edges(1), std::pair(Color{113, 123, 111}, Color{75, 81, 84}));
    DestroyWindow(edit_->Handle());
    EXPECT_FALSE(GetPropW(window_.Item(ControlId), DarkDbEditProperty));
}

TEST_F(DbEditTest, TheRedZoneFollowsTheThresholdWord) {
    // Red from 0 dB to the thumb only while the value is above the threshold; the grey part starts at the thumb.
    Make();
    const ItemRect track = edit_->Track();
    const int zero = track.x + 36 * track.width / 48;
    const struct {
        int threshold, value;
        Color afterZero;
    } cases[] = {
        {0, 6, {192, 0, 85}},    {3, 6, {192, 0, 85}},       {6, 6, {153, 204, 102}},
        {8, 6, {153, 204, 102}}, {-12, -6, {167, 174, 166}},
    };
    for (const auto& c : cases) {
        SetWindowWord(edit_->Handle(), int(DbEditWord::RedAbove), static_cast<WORD>(c.threshold));
        edit_->SetValue(c.value);
        InvalidateRect(edit_->Handle(), nullptr, TRUE);
        UpdateWindow(edit_->Handle());
        EXPECT_EQ(gui::Capture(edit_->Handle()).Pixel(zero + 2, track.y + 5), c.afterZero) << c.threshold;
    }
}

TEST_F(DbEditTest, TheCompactFormStepsWithThePlusAndMinusKeys) {
    Make({.compact = true});
    EXPECT_FALSE(edit_->Field().Exists());
    SetFocus(edit_->Handle());
    gui::PressKey(VK_ADD);
    gui::PressKey(VK_ADD);
    gui::PressKey(VK_SUBTRACT);
    EXPECT_EQ(edit_->Value(), 1);
    // The owner reads the value when it needs it: a step by the keys tells it nothing.
    EXPECT_EQ(Changes(), 0);
    EXPECT_EQ(static_cast<int16_t>(GetWindowWord(edit_->Handle(), int(DbEditWord::Value))), 1);

    // A dialog template asks for the compact form through its style bits.
    for (const DWORD style : {0x1, 0x2, 0x8}) {
        edit_ = std::make_unique<LDBEdit>();
        edit_->Create(window_, ControlId, WS_VISIBLE | style);
        EXPECT_FALSE(edit_->Field().Exists()) << style;
    }
}

}  // namespace
}  // namespace vesk
