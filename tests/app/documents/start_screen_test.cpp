#include "app/documents/session.h"
#include "app/documents/session_file.h"
#include "editor/dialogs/start/start_page.h"
#include "editor/dialogs/start/start_panel.h"
#include "tests/app/documents/document_fixture.h"
#include "vesk/core/features.h"
#include "vesk/core/file.h"
#include "vesk/core/path.h"
#include "vesk/core/settings.h"

namespace varnelo {
namespace {

/// The visible windows that the main window owns.
std::vector<HWND> OwnedWindows(HWND owner) {
    struct Search {
        HWND owner;
        std::vector<HWND> found;
    } search{owner};
    EnumWindows(
        [](HWND window, LPARAM data) {
            auto& search = *reinterpret_cast<Search*>(data);
            if (GetWindow(window, GW_OWNER) == search.owner && IsWindowVisible(window)) search.found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

/// Whether the main window shows the start screen's page.
bool ShowsStartPage(HWND frame) {
    constexpr int PageId = 13000;
    bool found = false;
    EnumChildWindows(
        frame,
        [](HWND child, LPARAM data) {
            if (GetDlgCtrlID(child) == PageId && IsWindowVisible(child)) *reinterpret_cast<bool*>(data) = true;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

class StartScreenChoice : public DocumentFixture {
protected:
    /// Starts again in a window of that size with these files, with the explaining overlay offered.
    bool OverlayShowsAt(int width, int height, const StringList& files = {}) {
        window.reset();  // It keeps its own placement as it goes.
        const SettingsKey placement = SettingsKey::User(sections::MainWindow);
        placement.WriteInt(L"Width", width);
        placement.WriteInt(L"Height", height);
        Restart(files);
        RECT frame{};
        GetWindowRect(window->Handle(), &frame);
        EXPECT_EQ(frame.right - frame.left, width);
        EXPECT_EQ(frame.bottom - frame.top, height);
        gui::WaitForIdle();
        return !OwnedWindows(window->Handle()).empty();
    }

    static WideString HideOverlaySetting() { return ReadSettingString(sections::Settings, L"HideHelpOverlay"); }

    const ScopedFeatures features{FeatureChoices::Only({Feature::Helpoverlayv2})};
};

TEST_F(StartScreenChoice, TheOverlayComesOnlyOverAWideWindow) {
    EXPECT_TRUE(OverlayShowsAt(1440, 810));  // 16:9
    // It covers the whole window, caption and toolbars too, all but the rims of its frame. (The window is placed again
    // after the overlay has come up, and the overlay ends within two pixels of its first place over it.)
    const std::vector<HWND> owned = OwnedWindows(window->Handle());
    ASSERT_EQ(owned.size(), 1u);
    const ItemRect frame = window->ScreenRect();
    const ItemRect covered = NativeWindow(owned.front()).ScreenRect();
    const int column = window->ColumnsToPixels(1);
    const int line = window->LinesToPixels(1);
    EXPECT_EQ(covered.width, frame.width - RoundFloat(0.2f * column / 4) - RoundFloat(2.5f * column / 4));
    EXPECT_EQ(covered.height, frame.height - RoundFloat(0.2f * line / 8) - RoundFloat(0.9f * line / 8));
    EXPECT_LE(std::abs(covered.y - frame.y), 2);
    EXPECT_FALSE(OverlayShowsAt(1200, 960));  // 5:4
    EXPECT_FALSE(OverlayShowsAt(1500, 750));  // 2:1
}

TEST_F(StartScreenChoice, AFileOpenedAtTheStartOrByTheOpenCommandPutsTheOverlayAwayForGood) {
    const WideString song = WriteSong(L"lied.vnl", L"Lied");
    EXPECT_FALSE(OverlayShowsAt(1440, 810, {song}));
    EXPECT_EQ(HideOverlaySetting(), L"1");
    // Closed, so that the next start has nothing to restore.
    window->Run(Command::Close);
    EXPECT_FALSE(OverlayShowsAt(1440, 810));

    const ScratchSettings afresh;
    // Past the runs that open the examples once the overlay has gone.
    ASSERT_TRUE(WriteSettingInt(sections::Settings, L"Runs", 3));
    // Only an overlay that shows is put away: over a window of the wrong shape there is none.
    EXPECT_FALSE(OverlayShowsAt(1200, 960));
    {
        const User user{PickFile(L"Open Bestanden", song)};
        window->Run(Command::Open);
    }
    EXPECT_EQ(TabCount(), 1);
    EXPECT_EQ(HideOverlaySetting(), L"");
    window->Run(Command::Close);
    EXPECT_TRUE(OverlayShowsAt(1440, 810));
    EXPECT_EQ(HideOverlaySetting(), L"");
    {
        const User user{PickFile(L"Open Bestanden", song)};
        window->Run(Command::Open);
    }
    EXPECT_EQ(TabCount(), 1);
    EXPECT_EQ(HideOverlaySetting(), L"1");
    window->Run(Command::Close);
    EXPECT_FALSE(OverlayShowsAt(1440, 810));
}

// The screen writes what its box shows as it closes; turned off in the options while it shows, it must stay off.
using StartScreenOptions = DocumentFixture;

TEST_F(StartScreenOptions, TurnedOffWhileShownItStaysOff) {
    const ScopedFeatures features{FeatureChoices::Only({Feature::StartScreenOption})};
    Restart();
    gui::WaitForIdle();
    ASSERT_TRUE(ShowsStartPage(window->Handle()));
    {
        const User user{{L"Varnelo Opties", [](DialogItems dialog) {
                             const NativeWindow box = gui::FindChild(dialog, L"Toon startscherm");
                             ASSERT_TRUE(box.Exists());
                             box.Send(BM_CLICK);
                             dialog.Item(IDOK).Send(BM_CLICK);
                         }}};
        window->Run(Command::Options);
    }
    gui::WaitForIdle();
    EXPECT_FALSE(ShowsStartPage(window->Handle()));
    Restart();
    gui::WaitForIdle();
    EXPECT_FALSE(ReadSettingInt(sections::Settings, L"ShowStartScreen", 1));
    EXPECT_FALSE(ShowsStartPage(window->Handle()));
}

// A recent file chosen on the screen reaches the main window as a pointer into the screen's own list; one that points
// anywhere else, or comes without a screen, opens nothing.
TEST_F(StartScreenOptions, ARecentFileChosenOnTheScreenOpens) {
    const ScopedFeatures features{FeatureChoices::Only({Feature::StartScreenOption})};
    const WideString song = WriteSong(L"koraal.vnl", L"Koraal");
    ASSERT_TRUE(WriteSettingString(L"RecentFileList", L"File0", song));
    Restart();
    gui::WaitForIdle();
    ASSERT_TRUE(ShowsStartPage(window->Handle()));
    HWND screen = nullptr;
    EnumChildWindows(
        window->Handle(),
        [](HWND child, LPARAM data) {
            if (GetDlgCtrlID(child) == 13000) *reinterpret_cast<HWND*>(data) = GetParent(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&screen));
    ASSERT_TRUE(screen);
    // Made in its place, it takes its proportions from the area that it fills: a tile is 50 characters times how the
    // area's width compares with 230.33 of them.
    auto* panel = dynamic_cast<StartPanel*>(Window::FromHandle(screen));
    ASSERT_TRUE(panel);
    PaintedElement& tile = *panel->Page().Elements().FindById(ItemId(Command::NewScore));
    const float across =
        std::clamp(static_cast<float>(panel->ClientRect().width) / tile.CharWidthsToPixels(230.33f), 0.75f, 2.5f);
    EXPECT_NEAR(tile.Bounds().Width(), tile.CharWidthsToPixels(50 * across), 2);

    const WideString stranger = song;
    window->Send(NotificationMessage(StartPanel::OpenRecentFileCode), reinterpret_cast<WPARAM>(&stranger));
    gui::WaitForIdle();
    EXPECT_EQ(TabCount(), 0u);

    NativeWindow(screen).Send(WM_COMMAND, 3000);
    EXPECT_TRUE(gui::WaitUntil([&] { return TabCount() == 1; }));
    EXPECT_FALSE(ShowsStartPage(window->Handle()));
    window->Send(NotificationMessage(StartPanel::OpenRecentFileCode), reinterpret_cast<WPARAM>(&stranger));
    gui::WaitForIdle();
    EXPECT_EQ(TabCount(), 1u);
}

TEST_F(StartScreenChoice, WhenTheOverlayGoesTheFirstRunsGoOnToTheExamples) {
    window.reset();
    const ScratchSettings afresh;
    ASSERT_TRUE(WriteSettingInt(sections::Settings, L"Runs", 2));
    ASSERT_TRUE(OverlayShowsAt(1440, 810));
    EXPECT_EQ(TabCount(), 0u);
    const WideString session = JoinPath(Session::Folder(), L"session");
    ASSERT_TRUE(!FileExists(session) || DeleteFileW(session.c_str()));
    NativeWindow(OwnedWindows(window->Handle()).front()).PostCancel();
    // It goes on once the overlay has been destroyed.
    EXPECT_TRUE(gui::WaitUntil([&] { return TabCount() == 3; }));
    EXPECT_TRUE(OwnedWindows(window->Handle()).empty());
    // A crash now would still bring them back.
    EXPECT_EQ(ReadSessionFile(session).documents.size(), 3u);
}

class StartWithoutOverlay : public DocumentFixture {};

// Without the overlay: the start screen where it is offered and wanted, else the examples in the first three runs,
// else nothing.
TEST_F(StartWithoutOverlay, ShowsTheStartScreenOrInTheFirstRunsTheExamples) {
    struct Case {
        bool offered;
        bool wanted;
        int runs;
        bool panel;
        size_t tabs;
    };
    constexpr Case Cases[] = {
        {true, true, 0, true, 0},   {true, true, 5, true, 0},   {true, false, 2, false, 3},
        {false, true, 1, false, 3}, {true, false, 3, false, 0}, {false, true, 3, false, 0},
    };
    for (const Case& start : Cases) {
        SCOPED_TRACE(testing::Message() << "offered " << start.offered << ", wanted " << start.wanted << ", run "
                                        << start.runs);
        window.reset();  // A start screen keeps its box's state as it goes.
        const ScratchSettings afresh;
        const ScopedFeatures features{start.offered ? FeatureChoices::Only({Feature::StartScreenOption})
                                                    : FeatureChoices::AllOff()};
        ASSERT_TRUE(WriteSettingInt(sections::Settings, L"Runs", start.runs));
        ASSERT_TRUE(WriteSettingBool(sections::Settings, L"ShowStartScreen", start.wanted));
        Restart();
        gui::WaitForIdle();
        EXPECT_EQ(ShowsStartPage(window->Handle()), start.panel);
        EXPECT_EQ(TabCount(), start.tabs);
        while (ScoreTab* tab = window->Tabs().Active()) window->Tabs().CloseTab(*tab);
    }
}

TEST_F(StartWithoutOverlay, AScoreGivenAtTheStartKeepsTheExamplesAway) {
    const WideString song = WriteSong(L"lied.vnl", L"Lied");
    window.reset();
    const ScratchSettings afresh;
    const ScopedFeatures features{FeatureChoices::AllOff()};
    ASSERT_TRUE(WriteSettingInt(sections::Settings, L"Runs", 1));
    Restart({song});
    gui::WaitForIdle();
    ASSERT_EQ(TabCount(), 1u);
    EXPECT_EQ(Active().GetScore().filePath, song);
}

}  // namespace
}  // namespace varnelo
