#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/audio/tone.h"
#include "vesk/audioui/keyboard_strip.h"
#include "vesk/audioui/note_view.h"
#include "vesk/audioui/time_axis.h"
#include "vesk/audioui/transcriber_settings.h"

namespace vesk {
namespace {

TEST(StripGeometry, WhiteKeysShareTheLengthToThePixel) {
    const StripGeometry even(350);
    for (int j = 0; j < StripWhiteKeys; ++j) EXPECT_EQ(even.WhiteWidth(j), 10) << j;
    const StripGeometry odd(352);
    int wide = 0;
    for (int j = 0; j < StripWhiteKeys; ++j) wide += odd.WhiteWidth(j) == 11 ? 1 : 0;
    EXPECT_EQ(wide, 2);
    EXPECT_EQ(odd.WhiteStart(0) + 352, odd.WhiteStart(StripWhiteKeys - 1) + odd.WhiteWidth(StripWhiteKeys - 1));
}

TEST(StripGeometry, KeysAndLanesMeetTheirFrequencies) {
    const StripGeometry strip(350);
    // Along 0 to 349, across 0 to 59 of a strip 60 deep; black keys reach 40 in.
    struct Hit {
        int along;
        int across;
        int key;
    };
    for (const Hit hit : {Hit{5, 50, 0}, Hit{9, 10, 1}, Hit{11, 10, 1}, Hit{15, 10, 2}, Hit{25, 10, 4}, Hit{31, 10, 5},
                          Hit{349, 10, 59}}) {
        EXPECT_EQ(strip.KeyAt(hit.along, hit.across, 60), hit.key) << hit.along << ", " << hit.across;
    }
    EXPECT_FALSE(strip.KeyAt(350, 10, 60));
    // A key's own frequency lands in the middle of its lane; what lies outside the 60 lanes has no place.
    EXPECT_EQ(strip.KeyPosition(FrequencyToKey(65.41)), 3);
    const auto [start, width] = strip.Lane(12);
    EXPECT_EQ(strip.KeyPosition(FrequencyToKey(130.82)), static_cast<int>(start + width / 2));
    EXPECT_FALSE(strip.KeyPosition(FrequencyToKey(27.5)));
    EXPECT_FALSE(strip.KeyPosition(FrequencyToKey(4186)));
    double lanes = 0;
    for (int key = 0; key < 12; ++key) lanes += strip.Lane(key).second;
    EXPECT_DOUBLE_EQ(lanes, 70);
}

TEST(KeyboardStrip, TestTonesAreLouderAtTheEnds) {
    struct Case {
        double hertz;
        int decibels;
    };
    for (const Case c : {Case{65.41, 11}, Case{97.5, 6}, Case{300, 0}, Case{1976, 6}, Case{1975.3, 5}}) {
        EXPECT_EQ(LoudnessCompensation(c.hertz), c.decibels) << c.hertz;
    }
    EXPECT_EQ(PitchClassName(PitchClassOf(0)), std::wstring_view(L"C"));
    EXPECT_EQ(PitchClassName(PitchClassOf(10)), std::wstring_view(L"A#"));
}

TEST(KeyboardStrip, TuningShiftsTheKeysAndAPressRepaintsOnlyTheKeysItChanges) {
    gui::TestWindow window;
    KeyboardStrip strip;
    strip.Create(window, 300);
    strip.SetVertical(false);
    MoveWindow(strip.Handle(), 0, 0, 350, 60, TRUE);
    EXPECT_TRUE(strip.SetTuning(9));
    EXPECT_EQ(strip.KeyOffset(), 5);
    EXPECT_NEAR(strip.KeyFrequency(0), 66.31, 1e-4);
    EXPECT_FALSE(strip.SetTuning(18));
    EXPECT_EQ(strip.Tuning(), 9);
    ASSERT_TRUE(strip.SetTuning(0));
    EXPECT_NEAR(strip.KeyFrequency(12), 130.82, 0.01);
    EXPECT_NEAR(strip.KeyFrequency(59), 1975.3, 0.05);

    // White keys are 10 pixels wide; the C sharp, 5 wide, reaches 40 of the 60 pixels in from 8.
    struct Case {
        UINT message;
        POINT point;
        RECT repainted;
    };
    for (const Case& c :
         {Case{WM_LBUTTONDOWN, {5, 50}, {0, 0, 10, 60}}, Case{WM_LBUTTONDOWN, {11, 10}, {0, 0, 15, 60}},
          Case{WM_LBUTTONDOWN, {25, 50}, {5, 0, 30, 60}}, Case{WM_LBUTTONUP, {25, 50}, {20, 0, 30, 60}}}) {
        UpdateWindow(strip.Handle());
        ValidateRect(strip.Handle(), nullptr);
        SendMessageW(strip.Handle(), c.message, c.message == WM_LBUTTONDOWN ? MK_LBUTTON : 0,
                     MAKELPARAM(c.point.x, c.point.y));
        RECT update{};
        ASSERT_TRUE(GetUpdateRect(strip.Handle(), &update, FALSE)) << c.point.x;
        EXPECT_EQ(update.left, c.repainted.left) << c.point.x;
        EXPECT_EQ(update.top, c.repainted.top) << c.point.x;
        EXPECT_EQ(update.right, c.repainted.right) << c.point.x;
        EXPECT_EQ(update.bottom, c.repainted.bottom) << c.point.x;
    }
}

TEST(TimeAxis, TicksEveryHalfSecondFromBeforeTheStartToTheEndOfTheSpan) {
    gui::TestWindow window(700, 100);
    TimeAxis axis(L"Liberation Sans");
    axis.Create(window, 300);
    MoveWindow(axis.Handle(), 0, 0, 600, 20, TRUE);
    axis.SetSpan(6);
    axis.SetStart(12.3);
    // 100 pixels a second; the tick at 12.0 lies before the origin, the one at 18.0 near the end.
    for (const auto& [seconds, pixel] : {std::pair{12.0, -30}, {12.5, 20}, {18.0, 570}, {18.3, 599}}) {
        EXPECT_EQ(axis.TimeToPixel(seconds), pixel) << seconds;
    }
    EXPECT_DOUBLE_EQ(axis.PixelToTime({150, 0}), 13.8);
    UpdateWindow(axis.Handle());
    const RasterImage image = gui::Capture(axis.Handle());
    for (const int x : {20, 70, 570}) EXPECT_EQ(image.Pixel(x, 19), (Color{255, 255, 255})) << x;
    for (const int x : {0, 19, 21, 599}) EXPECT_EQ(image.Pixel(x, 19), (Color{50, 50, 50})) << x;

    // Upright, time runs up from the bottom pixel; a span under a second divides by one.
    axis.SetVertical(true);
    MoveWindow(axis.Handle(), 0, 0, 40, 600, TRUE);
    EXPECT_EQ(axis.TimeToPixel(12.5), 579);
    EXPECT_DOUBLE_EQ(axis.PixelToTime({0, 450}), 13.8);
    UpdateWindow(axis.Handle());
    gui::Screenshot(axis.Handle(), L"time_axis_upright");
    axis.SetSpan(0.5);
    EXPECT_EQ(axis.TimeToPixel(12.5), 599 - 120);
}

// What the strip and the ruler tell their owner as the pointer crosses them, in the order the owner hears it.
TEST(TranscriptionRulers, ThePointerIsReportedToTheOwner) {
    gui::TestWindow window(700, 200);
    std::vector<std::pair<int, WPARAM>> heard;
    std::vector<double> times;
    std::vector<HandlerToken> listening;
    for (const int code : {206, 209, 210, 211, 212, 213}) {
        listening.push_back(window.OnMessage(NotificationMessage(code), [&, code](WPARAM wParam, LPARAM) {
            if (code == 209) times.push_back(*reinterpret_cast<const double*>(wParam));
            heard.emplace_back(code, code == 209 ? 0 : wParam);
            return LRESULT{0};
        }));
    }
    KeyboardStrip strip;
    strip.Create(window, 300);
    strip.SetVertical(false);
    MoveWindow(strip.Handle(), 0, 0, 350, 60, TRUE);
    const auto move = [](const NativeWindow& control, POINT at) {
        SendMessageW(control.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    };
    const auto leave = [](const NativeWindow& control) { SendMessageW(control.Handle(), WM_MOUSELEAVE, 0, 0); };
    using Heard = std::vector<std::pair<int, WPARAM>>;
    // Over the lowest C, then the C sharp above it: pitch classes from A.
    move(strip, {5, 50});
    move(strip, {11, 10});
    leave(strip);
    EXPECT_EQ(heard, (Heard{{206, 3}, {206, 4}, {206, 12}, {213, 0}}));
    heard.clear();
    strip.SetReportMoves(true);
    move(strip, {345, 50});
    EXPECT_EQ(heard, (Heard{{206, 2}, {212, 59}}));

    TimeAxis axis(L"Liberation Sans");
    axis.Create(window, 301);
    MoveWindow(axis.Handle(), 0, 100, 600, 20, TRUE);
    heard.clear();
    // Without a span the ruler has no time to tell.
    move(axis, {150, 5});
    leave(axis);
    axis.SetSpan(6);
    axis.SetStart(12.3);
    move(axis, {150, 5});
    leave(axis);
    EXPECT_EQ(heard, (Heard{{210, 0}, {211, 0}, {210, 0}, {209, 0}, {211, 0}}));
    EXPECT_EQ(times, std::vector<double>{12.3 + 6 * 0.25});
}

TEST(NoteView, LanesAndHighlightsMoveAwayFromTheBackground) {
    EXPECT_EQ(ShiftedColor(RGB(230, 10, 100), 30), RGB(200, 40, 130));
    EXPECT_EQ(ShiftedColor(RGB(230, 10, 100), 50), RGB(180, 60, 150));
    // A component that would just reach white goes down: lanes from 225 on, highlights from 205 on.
    EXPECT_EQ(ShiftedColor(RGB(225, 224, 205), 30), RGB(195, 254, 235));
    EXPECT_EQ(ShiftedColor(RGB(225, 205, 204), 50), RGB(175, 155, 254));
}

/// Remembers the loop and orientation codes that the note view sends.
class LoopWindow : public gui::TestWindow {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        for (const int code : {207, 219, 220}) {
            if (message == NotificationMessage(code)) codes.push_back(code);
        }
        if (message == NotificationMessage(206)) pitchClass = static_cast<int>(wParam);
        return gui::TestWindow::WindowProc(message, wParam, lParam);
    }

    std::vector<int> codes;
    int pitchClass = -1;
};

class NoteViewLoopTest : public testing::Test {
protected:
    NoteViewLoopTest() {
        // Two seconds at 16 kHz; a view of 30,000 frames over 300 pixels, so a pixel is 100 frames.
        EXPECT_TRUE(peaks_.SetStream(MakeSilenceStream(2000, 16'000)));
        view_.Create(window_, 300);
        MoveWindow(view_.Handle(), 0, 0, 200, 300, TRUE);
        view_.SetSources(&peaks_, nullptr);
        view_.SetViewSpan(30'000);
        view_.SetEnabled(true);
    }

    /// Time runs from the bottom up.
    static POINT AtTime(int pixel) { return {100, 300 - pixel}; }

    std::vector<int> TakeCodes() { return std::exchange(window_.codes, {}); }

    LoopWindow window_;
    PeakAnalysis peaks_;
    NoteView view_{L"Liberation Sans"};
};

TEST_F(NoteViewLoopTest, AnEndBeforeTheBeginIsRefusedAndABeginAfterTheEndRemovesIt) {
    view_.SetLoopEndAt(AtTime(100));
    view_.SetLoopBeginAt(AtTime(50));
    EXPECT_EQ(view_.LoopBegin(), 5000);
    EXPECT_EQ(view_.LoopEnd(), 10'000);
    EXPECT_EQ(TakeCodes(), std::vector{219});

    view_.SetLoopEndAt(AtTime(20));
    EXPECT_EQ(view_.LoopEnd(), 10'000);
    EXPECT_TRUE(TakeCodes().empty());

    view_.SetLoopBeginAt(AtTime(150));
    EXPECT_EQ(view_.LoopBegin(), 15'000);
    EXPECT_FALSE(view_.LoopEnd());
    EXPECT_EQ(TakeCodes(), std::vector{220});

    view_.SetLoopEndAt(AtTime(299));
    EXPECT_EQ(view_.LoopEnd(), 29'900);
    view_.ClearLoop();
    EXPECT_FALSE(view_.LoopBegin() || view_.LoopEnd());
    EXPECT_EQ(TakeCodes(), (std::vector{219, 220, 220, 220}));
}

TEST_F(NoteViewLoopTest, DraggedMarkersStopAtEachOtherAndTheViewAtTheStart) {
    view_.SetLoopBeginAt(AtTime(100));
    view_.SetLoopEndAt(AtTime(150));
    // The resize arrow over a marker's line; its flag, above the line at the left, drags it too but shows the hand.
    for (const auto& [point, cursor] : {std::pair{AtTime(101), IDC_SIZENS}, {POINT{10, 300 - 105}, IDC_HAND}}) {
        gui::MoveMouse(view_.Handle(), point);
        gui::WaitForIdle();
        EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, cursor)) << point.y;
    }
    TakeCodes();
    gui::Drag(view_.Handle(), AtTime(100), AtTime(250));
    EXPECT_EQ(view_.LoopBegin(), 15'000);
    gui::Drag(view_.Handle(), AtTime(150), AtTime(20));
    EXPECT_EQ(view_.LoopEnd(), 15'000);
    // Moving a marker keeps the loop: the window hears nothing that would end it.
    gui::Click(view_.Handle(), AtTime(150));
    EXPECT_TRUE(TakeCodes().empty());

    view_.ClearLoop();
    view_.SetStart(1000);
    gui::Drag(view_.Handle(), AtTime(100), AtTime(200));
    EXPECT_EQ(view_.Start(), 0);
}

TEST_F(NoteViewLoopTest, ThePointerNamesThePitchOfEveryLaneItCrosses) {
    const StripGeometry geometry(200);
    for (int key = 0; key < 12; ++key) {
        const auto [start, width] = geometry.Lane(key);
        gui::MoveMouse(view_.Handle(), {static_cast<int>(start + width / 2), 150});
        gui::WaitForIdle();
        EXPECT_EQ(window_.pitchClass, PitchClassOf(key)) << key << (IsBlackKey(key) ? " (black)" : "");
    }
}

TEST_F(NoteViewLoopTest, OnlyAMarkersFlagOffersToClearItAndItsLineOffersTheWholeMenu) {
    view_.SetLoopBeginAt(AtTime(100));
    view_.SetLoopEndAt(AtTime(150));
    const StringList whole = {L"Stel lus begin in",        L"Stel lus einde in",      L"Wis lus", L"",
                              L"Stel achtergrondkleur in", L"Stel voorgrondkleur in", L"",        L"Toon nootlijnen",
                              L"Schakel richting"};
    struct Case {
        POINT point;
        StringList menu;
    };
    // The begin's flag stands above its line at the left edge, the end's at the right.
    for (const Case& c : {Case{{10, 300 - 105}, {L"Wis lus begin"}}, Case{{190, 300 - 155}, {L"Wis lus einde"}},
                          Case{{150, 300 - 100}, whole}, Case{{30, 300 - 150}, whole}, Case{{100, 300 - 50}, whole}}) {
        StringList shown;
        {
            const gui::ExpectMenu user([&](HMENU menu) -> std::optional<int> {
                shown = gui::MenuTexts(menu);
                return std::nullopt;
            });
            gui::RightClick(view_.Handle(), c.point);
            gui::WaitForIdle();
        }
        EXPECT_EQ(shown, c.menu) << c.point.x << "," << c.point.y;
    }
    EXPECT_TRUE(view_.HasSelection());
}

TEST_F(NoteViewLoopTest, TheContextMenuCommandsWorkByTheirIds) {
    // The menu carries the commands' ids and remembers where it was opened; the loop's commands act there.
    std::vector<UINT> ids;
    {
        const gui::ExpectMenu user([&](HMENU menu) -> std::optional<int> {
            for (int item = 0; item < GetMenuItemCount(menu); ++item) ids.push_back(GetMenuItemID(menu, item));
            return std::nullopt;
        });
        gui::RightClick(view_.Handle(), AtTime(100));
        gui::WaitForIdle();
    }
    EXPECT_EQ(ids, (std::vector<UINT>{4001, 4002, 4003, 0, 4004, 4005, 0, 4009, 4008}));
    const auto command = [&](int id) {
        SendMessageW(view_.Handle(), WM_COMMAND, id, 0);
        gui::WaitForIdle();
        return TakeCodes();
    };
    EXPECT_TRUE(command(4002).empty());
    EXPECT_EQ(view_.LoopEnd(), 10'000);
    EXPECT_EQ(command(4001), std::vector{219});
    EXPECT_EQ(view_.LoopBegin(), 10'000);
    EXPECT_EQ(command(4006), std::vector{220});
    EXPECT_FALSE(view_.LoopBegin());
    EXPECT_EQ(command(4007), std::vector{220});
    EXPECT_FALSE(view_.LoopEnd());
    EXPECT_EQ(command(4008), std::vector{207});
    const bool lines = view_.ShowsNoteLines();
    EXPECT_TRUE(command(4009).empty());
    EXPECT_NE(view_.ShowsNoteLines(), lines);
    command(4009);

    // Without a recording the loop's commands do nothing, from the menu or from anyone else.
    view_.SetEnabled(false);
    EXPECT_TRUE(command(4001).empty());
    EXPECT_TRUE(command(4003).empty());
    EXPECT_FALSE(view_.LoopBegin());
}

TEST_F(NoteViewLoopTest, ProgressAndTheTimeMarkRepaintOnlyTheirOwnStrips) {
    const uint32_t count = peaks_.FrameCount();
    ASSERT_GT(count, 4u);
    const int drawnTo = view_.FrameToPixel(int64_t{peaks_.Length()} * (count / 4) / count);
    struct Case {
        std::function<void()> change;
        // Pixels from the bottom, time running up.
        int from;
        int to;
    };
    const Case cases[] = {
        {[&] { view_.SetDrawnFrames(count / 4); }, 0, drawnTo + 1},
        {[&] { view_.SetTimeMark(5000); }, 47, 53},
    };
    for (const Case& c : cases) {
        UpdateWindow(view_.Handle());
        ValidateRect(view_.Handle(), nullptr);
        c.change();
        RECT update{};
        ASSERT_TRUE(GetUpdateRect(view_.Handle(), &update, FALSE)) << c.from;
        EXPECT_EQ(update.left, 0) << c.from;
        EXPECT_EQ(update.right, 200) << c.from;
        EXPECT_EQ(update.top, 300 - c.to) << c.from;
        EXPECT_EQ(update.bottom, 300 - c.from) << c.from;
    }
}

// A loop marker repaints its line and its flag, the highlight one white key across the lanes, and a new start only
// when the origin moves by a whole pixel.
TEST_F(NoteViewLoopTest, MarkersTheHighlightAndTheStartRepaintOnlyWhatTheyMove) {
    const int flagHeight = view_.LinesToPixels(1.5F);
    const StripGeometry lanes(200);
    const int centre = *lanes.KeyPosition(14);  // The D above the lowest octave, the middle half of its white key.
    const int keyWidth = lanes.WhiteWidth(WhiteKeyOf(14));
    struct Case {
        const char* name;
        std::function<void()> change;
        RECT repainted;
    };
    const Case cases[] = {
        // The begin's flag stands above its line at the left edge; the line takes a pixel on each side.
        {"begin", [&] { view_.SetLoopBeginAt(AtTime(100)); }, {0, 200 - flagHeight, 200, 201}},
        // Dragged from 100 to 120: the old place and the new one, and what lies between them.
        // Dragged from 100 to 120: the old place and the new one, and what lies between them.
        {"drag",
         [&] {
             const POINT from = AtTime(100);
             const POINT to = AtTime(120);
             SendMessageW(view_.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
             SendMessageW(view_.Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
             SendMessageW(view_.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
         },
         {0, 180 - flagHeight, 200, 201}},
        {"end", [&] { view_.SetLoopEndAt(AtTime(250)); }, {0, 50 - flagHeight, 200, 51}},
        {"highlight",
         [&] { view_.SetHighlightKey(14); },
         {centre - keyWidth / 2, 0, centre - keyWidth / 2 + keyWidth, 300}},
        {"less than a pixel", [&] { view_.SetStart(40); }, {}},
        {"a pixel", [&] { view_.SetStart(100); }, {0, 0, 200, 300}},
    };
    for (const Case& c : cases) {
        UpdateWindow(view_.Handle());
        ValidateRect(view_.Handle(), nullptr);
        c.change();
        RECT update{};
        GetUpdateRect(view_.Handle(), &update, FALSE);
        EXPECT_EQ(std::tuple(update.left, update.top, update.right, update.bottom),
                  std::tuple(c.repainted.left, c.repainted.top, c.repainted.right, c.repainted.bottom))
            << c.name;
    }
    EXPECT_EQ(view_.Start(), 100);
}

// With no recording the view shows its picture on grey; a recording without a single sample shows only its end.
TEST_F(NoteViewLoopTest, AnEmptyRecordingIsShownAsItsEnd) {
    const auto shown = [&] {
        InvalidateRect(view_.Handle(), nullptr, FALSE);
        UpdateWindow(view_.Handle());
        return gui::Capture(view_.Handle()).Pixel(100, 20);
    };
    PeakAnalysis none;
    view_.SetSources(&none, nullptr);
    EXPECT_EQ(shown(), (Color{128, 128, 128}));
    PeakAnalysis empty;
    ASSERT_TRUE(empty.SetStream(MakeSilenceStream(0, 16'000)));
    ASSERT_TRUE(empty.Stream()->IsGood());
    view_.SetSources(&empty, nullptr);
    EXPECT_EQ(shown(), (Color{255, 255, 255}));
}

TEST_F(NoteViewLoopTest, APeakIsDrawnAsWideAsTheLevelOfItsOwnBin) {
    PeakAnalysis tone;
    ASSERT_TRUE(tone.SetStream(MakeTone({.sampleRate = 16'000, .frequency = 440, .level = 12, .milliseconds = 2000})));
    PlainTaskContext task;
    tone.Run(task);
    const FrameNotes& frame = tone.Frame(tone.FrameCount() / 2);
    ASSERT_EQ(frame.indices.size(), 1u);
    const double level = frame.levels.at(static_cast<size_t>(frame.indices[0]));
    const int expected = static_cast<int>(std::round(level / 65'535 * 8));
    ASSERT_GT(expected, 1) << level;
    view_.SetSources(&tone, nullptr);
    view_.SetDrawnFrames(tone.FrameCount());
    view_.SetBackground(RGB(0, 0, 0));
    view_.SetForeground(RGB(255, 255, 255));
    view_.SetGain(1.0F);
    UpdateWindow(view_.Handle());
    const RasterImage image = gui::Capture(view_.Handle());
    int white = 0;
    for (int x = 0; x < 200; ++x) white += image.Pixel(x, 150) == Color{255, 255, 255} ? 1 : 0;
    EXPECT_EQ(white, expected);
}

TEST(TranscriptionRulers, TheMenusOfTheStripAndTheTimeAxisCarryTheirCommandIds) {
    /// Remembers the time axis's request to be hidden.
    class HideWindow : public gui::TestWindow {
    public:
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message == NotificationMessage(217)) ++hides;
            return gui::TestWindow::WindowProc(message, wParam, lParam);
        }
        int hides = 0;
    };
    HideWindow window;
    KeyboardStrip strip;
    strip.Create(window, 300);
    TimeAxis axis(L"Liberation Sans");
    axis.Create(window, 301);
    MoveWindow(strip.Handle(), 0, 0, 350, 60, TRUE);
    MoveWindow(axis.Handle(), 0, 70, 350, 20, TRUE);
    const auto menuIds = [](HWND control) {
        std::vector<std::pair<UINT, WideString>> items;
        const gui::ExpectMenu user([&](HMENU menu) -> std::optional<int> {
            for (int item = 0; item < GetMenuItemCount(menu); ++item) {
                wchar_t text[64] = {};
                GetMenuStringW(menu, item, text, static_cast<int>(std::size(text)), MF_BYPOSITION);
                items.emplace_back(GetMenuItemID(menu, item), text);
            }
            return std::nullopt;
        });
        gui::RightClick(control, POINT{5, 5});
        gui::WaitForIdle();
        return items;
    };

    const bool shown = transcriber::ShowNoteNames.Read();
    using Items = std::vector<std::pair<UINT, WideString>>;
    EXPECT_EQ(menuIds(strip.Handle()), (Items{{4011, shown ? L"Verberg Nootnaam" : L"Toon Nootnaam"}}));
    SendMessageW(strip.Handle(), WM_COMMAND, 4011, 0);
    EXPECT_EQ(transcriber::ShowNoteNames.Read(), !shown);
    EXPECT_EQ(menuIds(strip.Handle()), (Items{{4011, shown ? L"Toon Nootnaam" : L"Verberg Nootnaam"}}));
    SendMessageW(strip.Handle(), WM_COMMAND, 4011, 0);
    EXPECT_EQ(transcriber::ShowNoteNames.Read(), shown);

    EXPECT_EQ(menuIds(axis.Handle()), (Items{{4012, L"Verbreg tijdas"}}));
    EXPECT_EQ(window.hides, 0);
    SendMessageW(axis.Handle(), WM_COMMAND, 4012, 0);
    EXPECT_EQ(window.hides, 1);
}

}  // namespace
}  // namespace vesk
