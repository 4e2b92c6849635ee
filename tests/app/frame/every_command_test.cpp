#include "app/frame/command_table.h"
#include "tests/app/documents/document_fixture.h"
#include "tests/app/frame/command_driver.h"
#include "vesk/core/features.h"

// Sends every command that a menu, a button or a key of the main window can give, with and without a score, with the
// variants of the interface all on and all off. Whatever a command opens is closed again, as an impatient user would.

namespace varnelo {
namespace {

using namespace std::chrono_literals;

struct Variants {
    const char* name;
    FeatureChoices choices;
};

class EveryCommand : public DocumentFixture, public testing::WithParamInterface<Variants> {
protected:
    EveryCommand() : features_(GetParam().choices) {
        song_ = WriteSong(L"lied.vnl", L"Lied", 4);
        Restart();
    }

    /// The ids of the tables that menus, toolbar and keys are made from, as this window has them, with the commands
    /// that the toolbar's tabs send.
    std::set<int> TableAndTabCommands() const {
        std::set<int> commands = TableCommands(*window);
        for (const ToolbarTab& tab : window->Toolbar().Model().Tabs()) {
            if (tab.command > 0) commands.insert(tab.command);
        }
        return commands;
    }

    /// Runs each command on a window in the given state, and answers the commands of the menus that they opened.
    std::set<int> SendAll(const std::set<int>& commands, bool withScore) {
        Bystander bystander;
        Ready(bystander, withScore);
        for (const int command : commands) {
            SCOPED_TRACE(testing::Message() << "command " << command << (withScore ? " with a score" : " alone"));
            SendAndSweep(*window, command, withScore, bystander, watchdog_);
            Ready(bystander, withScore);
        }
        return std::move(bystander.menuCommands);
    }

    /// One unchanged score, or none, in a window that exists.
    void Ready(Bystander& bystander, bool withScore) {
        bystander.Pause();
        if (!window->Exists()) Restart();
        if (withScore) {
            for (ScoreTab* tab : std::vector(window->Tabs().All())) {
                if (tab->GetScore().filePath != song_ || tab->View().IsModified()) window->Tabs().CloseTab(*tab);
            }
            if (window->Tabs().All().empty()) Open(song_);
        } else {
            while (ScoreTab* tab = window->Tabs().Active()) window->Tabs().CloseTab(*tab);
        }
        gui::WaitForIdle();
        bystander.TakeFrame();
    }

private:
    const ScopedFeatures features_;
    WideString song_;
    Watchdog watchdog_;
};

TEST_P(EveryCommand, IsHandledWithoutCrashOrHang) {
    const std::set<int> commands = TableAndTabCommands();
    for (const int command : commands) {
        EXPECT_TRUE(window->Commands().Has(static_cast<Command>(command))) << "nobody handles command " << command;
    }
    SendAll(commands, false);
    std::set<int> fromMenus = SendAll(commands, true);
    // Split buttons and context menus open menus of their own.
    std::erase_if(fromMenus, [&](int command) { return commands.contains(command); });
    for (const int command : fromMenus) {
        EXPECT_TRUE(window->Commands().Has(static_cast<Command>(command))) << "nobody handles command " << command;
    }
    SendAll(fromMenus, true);
    // And what else the window can be sent: banner buttons, search results, notifications.
    std::set<int> others;
    for (const Command command : window->Commands().All()) {
        if (!commands.contains(int(command)) && !fromMenus.contains(int(command))) others.insert(int(command));
    }
    SendAll(others, true);
    EXPECT_TRUE(window->Exists());
}

INSTANTIATE_TEST_SUITE_P(Variants, EveryCommand,
                         testing::Values(Variants{"AllOn", FeatureChoices::AllOn()},
                                         Variants{"AllOff", FeatureChoices::AllOff()}),
                         [](const testing::TestParamInfo<Variants>& info) { return info.param.name; });

}  // namespace
}  // namespace varnelo
