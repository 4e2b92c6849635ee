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
    void Show(StringList recentFiles) {
        // The same room at every resolution, so that the page keeps all its columns.
        window.ResizeClientArea(window.ScaleForDpi(1250), window.ScaleForDpi(600));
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
    Show(files);
    EXPECT_FALSE(Find(Command::FirstExample));
    panel->DisableRecentEntries();
    Click(StartPage::FirstRecentFileId);

    Show(files);
    Click(StartPage::FirstRecentFileId + 1);
    EXPECT_TRUE(gui::WaitUntil([&] { return !panel; }));
    EXPECT_EQ(opened, StringList{files[1]});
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
