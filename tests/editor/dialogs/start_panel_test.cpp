#include "editor/dialogs/start/start_panel.h"

#include <gtest/gtest.h>

#include "editor/dialogs/options/program_settings.h"
#include "editor/dialogs/start/start_page.h"
#include "editor/vocabulary/command.h"
#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/core/format.h"

namespace varnelo {
namespace {

class StartScreen : public testing::Test {
protected:
    // The same room at every resolution, so that the page keeps all its columns.
    void Show(StringList recentFiles, SIZE size = {1250, 600}) {
        ShowInPixels(std::move(recentFiles), {window.ScaleForDpi(size.cx), window.ScaleForDpi(size.cy)});
    }

    void ShowInPixels(StringList recentFiles, SIZE size) {
        window.ResizeClientArea(size.cx, size.cy);
        panel = std::make_unique<StartPanel>(std::move(recentFiles), [this](const WideString& path) {
            panel.reset();
            opened.push_back(path);
        });
        ASSERT_TRUE(panel->Create(window));
        panel->Move(window.ClientRect());
        gui::WaitForIdle();
    }

    PaintedElement* Find(ItemId id) { return panel->Page().Elements().FindById(id); }

    void Click(ItemId id) {
        const PointF middle = Find(id)->OriginInHost() + Find(id)->LocalBounds().Centre();
        gui::Click(panel->Item(StartPage::ControlId), POINT{RoundFloat(middle.x), RoundFloat(middle.y)});
    }

    gui::TestWindow window{1250, 600};
    std::unique_ptr<StartPanel> panel;
    StringList opened;
};

TEST_F(StartScreen, PostsCommandsAndKeepsTheSetting) {
    Show({});
    for (const Command command :
         {Command::LastExample, Command::Open, Command::TutorialPlugins, Command::Faq, Command::NewScore}) {
        window.commands.clear();
        Click(command);
        EXPECT_EQ(window.commands, std::vector{static_cast<int>(command)});
    }
    gui::Screenshot(window, L"start_screen");

    for (const bool shown : {false, true}) {
        Click(StartPage::DontShowAgainId);
        EXPECT_EQ(setting::ShowStartScreen.Read(), shown);
    }
    // Closing the screen keeps what its box shows, also when the setting was written elsewhere meanwhile.
    panel->SetDontShowAgain(true);
    setting::ShowStartScreen.Write(true);
    panel.reset();
    EXPECT_FALSE(setting::ShowStartScreen.Read());
}

TEST_F(StartScreen, OpensARecentFileUntilTheListIsCleared) {
    const StringList files{L"C:\\Muziek\\Sonate.vnl", L"C:\\Muziek\\Koraal.vnl"};
    Show({L"", files[0]});
    EXPECT_TRUE(Find(Command::FirstExample)) << "a list without its first entry counts as empty";
    Show(files);
    EXPECT_FALSE(Find(Command::FirstExample));
    panel->DisableRecentEntries();
    Click(StartPage::FirstRecentFileId);

    Show(files);
    Click(StartPage::FirstRecentFileId + 1);
    EXPECT_TRUE(gui::WaitUntil([&] { return !panel; }));
    EXPECT_EQ(opened, StringList{files[1]});
}

TEST_F(StartScreen, ListsEveryRecentFileButOpensOnlyTheFirstTen) {
    StringList files;
    for (int index = 0; index < 12; ++index) files.push_back(Format(L"C:\\Muziek\\Stuk %d.vnl", index));
    Show(files, {1250, 800});
    ASSERT_TRUE(Find(StartPage::FirstRecentFileId + 11));
    window.commands.clear();
    Click(StartPage::FirstRecentFileId + 10);
    gui::WaitForIdle();
    EXPECT_TRUE(panel && opened.empty() && window.commands.empty());

    Click(StartPage::FirstRecentFileId + 9);
    EXPECT_TRUE(gui::WaitUntil([&] { return !panel; }));
    EXPECT_EQ(opened, StringList{files[9]});

    // Cleared, the list is plain text to its end.
    Show(files, {1250, 800});
    panel->DisableRecentEntries();
    for (int index = 0; index < 12; ++index) EXPECT_FALSE(Find(StartPage::FirstRecentFileId + index)->IsEnabled());
}

// The page's sizes are in average characters of the dialog font, scaled by how the main window compares with one of
// 230.33 by 44.23 of them, each factor kept between 0.75 and 2.5.
TEST_F(StartScreen, SizesFollowTheWindowItWasMadeIn) {
    struct Case {
        float across;
        float down;
    };
    for (const Case factors : {Case{0.6f, 0.6f}, Case{1, 1}, Case{1.1f, 1.7f}}) {
        SCOPED_TRACE(Format(L"%g by %g", factors.across, factors.down));
        const SIZE size{window.ColumnsToPixels(230.33f * factors.across), window.LinesToPixels(44.23f * factors.down)};
        ShowInPixels({}, size);
        gui::Screenshot(*panel, Format(L"start_screen_%gx%g", factors.across, factors.down));
        const float across = std::clamp(factors.across, 0.75f, 2.5f);
        const float down = std::clamp(factors.down, 0.75f, 2.5f);
        PaintedElement& tile = *Find(Command::NewScore);
        EXPECT_NEAR(tile.Bounds().Height(), tile.CharHeightsToPixels(5.05f), 1.5f);
        EXPECT_NEAR(tile.Bounds().top, tile.CharHeightsToPixels(2.25f * across), 1.5f);
        EXPECT_NEAR(Find(Command::NewTrebleScore)->Bounds().top, tile.Bounds().bottom, 1.5f);

        // A tutorial picture is 32.55 by 8.25, or smaller in that shape where the column has no room for it.
        PaintedElement& tutorial = *Find(Command::TutorialStart);
        const float width = tutorial.CharWidthsToPixels(32.55f * across);
        EXPECT_LE(tutorial.Bounds().Width(), width + 1);
        EXPECT_NEAR(tutorial.Bounds().Height(),
                    tutorial.CharHeightsToPixels(8.25f * down) * tutorial.Bounds().Width() / width, 1.5f);
        EXPECT_NEAR(Find(Command::TutorialPlacing)->Bounds().left - tutorial.Bounds().right,
                    tutorial.CharWidthsToPixels(3.75f), 1.5f);
        EXPECT_NEAR(Find(Command::Help)->Bounds().Width(), tutorial.CharWidthsToPixels(50), 1.5f);
    }
}

TEST_F(StartScreen, DropsColumnsAsItNarrows) {
    Show(StringList(12, L"C:\\Muziek\\Een partituur met een naam die veel te lang is voor de kolom.vnl"));
    for (const int columns : {190, 150, 100}) {
        panel->Move({0, 0, panel->ColumnsToPixels(static_cast<float>(columns)), 480});
        gui::WaitForIdle();
        gui::Screenshot(*panel, Format(L"start_screen_%d", columns));
        EXPECT_EQ(Find(StartPage::FirstRecentFileId)->Parent()->IsVisible(), columns > 175);
        EXPECT_EQ(Find(Command::Faq)->Parent()->IsVisible(), columns > 115);
        // Below four across, the second row of tutorials has links of its own.
        EXPECT_EQ(Find(Command::TutorialPluginsLink)->IsVisible(), columns < 200);
    }
}

}  // namespace

}  // namespace varnelo
