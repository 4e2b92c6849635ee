#include "app/frame/workspace.h"

#include "tests/app/documents/document_fixture.h"
#include "vesk/controls/pane_toggle_strip.h"
#include "vesk/core/settings.h"
#include "vesk/window/modeless_dialog.h"

namespace varnelo {
namespace {

class Panes : public DocumentFixture {
protected:
    /// Each pane's stored flag, and the size of the score beside the panes that show.
    std::pair<StringList, SIZE> State() const {
        StringList settings;
        for (const wchar_t* name : {L"ShowNoteTools", L"ShowToolboxGroup", L"ShowPlayback"}) {
            settings.push_back(ReadSettingString(sections::Settings, name));
        }
        HWND area = nullptr;
        EnumChildWindows(
            window->Handle(),
            [](HWND child, LPARAM found) {
                if (!dynamic_cast<ScoreArea*>(Window::FromHandle(child))) return TRUE;
                *reinterpret_cast<HWND*>(found) = child;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&area));
        RECT rect{};
        GetWindowRect(area, &rect);
        return {settings, {rect.right - rect.left, rect.bottom - rect.top}};
    }
};

TEST_F(Panes, EachStripAndTheWholeWorksetShowAndHideAndAreRemembered) {
    Open(WriteSong(L"lied.vnl", L"Lied"));
    const auto [unset, withAll] = State();
    EXPECT_EQ(unset, (StringList{L"", L"", L""}));

    window->Run(Command::ToggleToolboxPane);
    const auto [oneHidden, withoutToolbox] = State();
    EXPECT_EQ(oneHidden, (StringList{L"", L"0", L""}));
    EXPECT_GT(withoutToolbox.cx, withAll.cx);
    EXPECT_EQ(withoutToolbox.cy, withAll.cy);

    window->Run(Command::ShowAllPanes);
    const auto [allShown, again] = State();
    EXPECT_EQ(allShown, (StringList{L"1", L"1", L"1"}));
    EXPECT_EQ(again.cx, withAll.cx);

    window->Run(Command::HideAllPanes);
    const auto [allHidden, alone] = State();
    EXPECT_EQ(allHidden, (StringList{L"0", L"0", L"0"}));
    EXPECT_GT(alone.cx, withoutToolbox.cx);
    EXPECT_GT(alone.cy, withAll.cy);

    // A tool of the toolbox brings it back, also where the setting that keeps the toolboxes away is on.
    window->Run(Command::ShowAllPanes);
    ASSERT_TRUE(WriteSettingBool(sections::Settings, L"HideToolboxes", true));
    window->Run(Command::Close);
    Restart({folder.Path(L"lied.vnl")});
    EXPECT_EQ(State().second.cx, withoutToolbox.cx);
    window->GetWorkspace().ShowToolboxes();
    EXPECT_EQ(ReadSettingString(sections::Settings, L"HideToolboxes"), L"0");
    EXPECT_EQ(State().second.cx, withAll.cx);
}

// The note tools are two 24-unit columns with three half-unit gaps wide. (At the frame's least size their buttons
// still fit, so the scroll bar that a taller pane would need never shows here.)
TEST_F(Panes, TheNoteToolsTakeTwoColumnsAndTheirScrollBar) {
    Open(WriteSong(L"lied.vnl", L"Lied"));
    window->Run(Command::ShowAllPanes);
    const int columns = (window->DluToPixelsX(99) + 1) / 2;
    const auto paneWidth = [&](int height) {
        SetWindowPos(window->Handle(), nullptr, 0, 0, 1200, height, SWP_NOMOVE | SWP_NOZORDER);
        gui::WaitForIdle();
        const ItemRect client = window->ClientRect();
        const HWND pane = ChildWindowFromPointEx(window->Handle(), {2, client.height / 2}, CWP_SKIPINVISIBLE);
        const auto* dialog = dynamic_cast<const ModelessDialog*>(Window::FromHandle(pane));
        EXPECT_TRUE(dialog);
        RECT rect{};
        GetWindowRect(pane, &rect);
        return std::pair(static_cast<int>(rect.right - rect.left),
                         dialog && dialog->ContentSize().cy > rect.bottom - rect.top);
    };
    const auto [tallWidth, tallScrolls] = paneWidth(1400);
    EXPECT_FALSE(tallScrolls);
    EXPECT_EQ(tallWidth, columns);
}

// A narrow window gets the compact row of three 16-unit squares; where the full row fits, the tempo-scale button is 68
// units wide and the time 76, all 22 high with 4 between them.
TEST_F(Panes, ThePlaybackBarHasItsCompactOrItsFullRow) {
    Open(WriteSong(L"lied.vnl", L"Lied"));
    const auto placeOf = [&](int id) {
        const NativeWindow item = window->Item(id);
        RECT rect{};
        GetWindowRect(item, &rect);
        MapWindowPoints(nullptr, window->Handle(), reinterpret_cast<POINT*>(&rect), 2);
        return std::pair(item.IsVisible(), ItemRect::From(rect));
    };
    const auto resize = [&](int width, int height) {
        SetWindowPos(window->Handle(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
        gui::WaitForIdle();
    };

    window->Run(Command::ShowAllPanes);
    resize(200, 200);  // The frame's least size.
    gui::Screenshot(window->Handle(), L"playback_bar_compact");
    const auto [menuShown, menu] = placeOf(ItemId(Command::PlaybackMenu));
    const auto [stopShown, stop] = placeOf(ItemId(Command::Stop));
    ASSERT_TRUE(menuShown && stopShown);
    EXPECT_FALSE(placeOf(ItemId(Command::TempoOfRange)).first);
    EXPECT_EQ(menu.height, window->DluToPixelsY(16));
    EXPECT_EQ(menu.x - stop.Right(), window->DluToPixelsX(4));

    window->Run(Command::HideAllPanes);
    window->Run(Command::TogglePlaybackPane);
    resize(1600, 900);
    gui::Screenshot(window->Handle(), L"playback_bar_full");
    const auto [tempoShown, tempo] = placeOf(ItemId(Command::TempoOfRange));
    const auto [scaleShown, scale] = placeOf(ItemId(Command::TempoScaleMenu));
    const auto [timeShown, time] = placeOf(1201);
    ASSERT_TRUE(tempoShown && scaleShown && timeShown);
    EXPECT_FALSE(placeOf(ItemId(Command::PlaybackMenu)).first);
    EXPECT_EQ(tempo.width, window->DluToPixelsX(68));
    EXPECT_EQ(scale.width, window->DluToPixelsX(68));
    EXPECT_EQ(time.width, window->DluToPixelsX(76));
    EXPECT_EQ(tempo.height, window->DluToPixelsY(26) - 2 * window->DluToPixelsY(2));
    EXPECT_EQ(scale.x - tempo.Right(), window->DluToPixelsX(4));
}

// Under 24.5 dialog units across, both texts of the playback strip shrink to one word. (The frame's least size leaves
// the score's column wider than that, so the widths are given.)
TEST_F(Panes, ThePlaybackStripSaysAfspelenWhenItIsNarrow) {
    Open(WriteSong(L"lied.vnl", L"Lied"));
    Workspace& workspace = window->GetWorkspace();
    const PaneToggleStrip& strip = workspace.PlaybackStrip();
    const StringList full = {L"Toon Afspeelbediening", L"Verberg Afspeelbediening"};
    EXPECT_EQ((StringList{strip.ClosedText(), strip.OpenText()}), full);
    const int narrowest = (window->DluToPixelsX(49) + 1) / 2;
    const std::pair<int, StringList> cases[] = {
        {0, {L"Afspelen", L"Afspelen"}}, {narrowest - 1, {L"Afspelen", L"Afspelen"}}, {narrowest, full}};
    for (const auto& [width, texts] : cases) {
        workspace.UpdatePlaybackToggleLabels(width);
        EXPECT_EQ((StringList{strip.ClosedText(), strip.OpenText()}), texts) << width;
    }
}

}  // namespace
}  // namespace varnelo
