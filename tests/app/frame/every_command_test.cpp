#include <windows.h>

#include <atomic>
#include <cstdio>
#include <set>
#include <thread>

#include "app/frame/command_table.h"
#include "app/tables/shortcut_table.h"
#include "app/tables/toolbar_table.h"
#include "tests/app/documents/document_fixture.h"
#include "vesk/core/features.h"
#include "vesk/window/timer.h"

// Sends every command that a menu, a button or a key of the main window can give, with and without a score, with the
// variants of the interface all on and all off. Whatever a command opens is closed again, as an impatient user would.

namespace varnelo {
namespace {

using namespace std::chrono_literals;

constexpr wchar_t MenuClass[] = L"#32768";

/// Whatever its class, as drop shadows need one of their own.
bool IsDialog(HWND window) {
    return GetWindowLongPtrW(window, DWLP_DLGPROC) != 0;
}

bool HasClass(HWND window, std::wstring_view name) {
    wchar_t found[64] = {};
    return GetClassNameW(window, found, static_cast<int>(std::size(found))) > 0 && name == found;
}

std::vector<HWND> VisibleWindows() {
    std::vector<HWND> windows;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM list) {
            if (IsWindowVisible(window)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

void CollectMenuCommands(HMENU menu, std::set<int>& commands) {
    for (int position = 0; position < GetMenuItemCount(menu); ++position) {
        if (const HMENU submenu = GetSubMenu(menu, position)) {
            CollectMenuCommands(submenu, commands);
        } else if (const auto id = static_cast<int>(GetMenuItemID(menu, position)); id > 0) {
            commands.insert(id);
        }
    }
}

/// The last button of a dialog, which in a question is the one that changes least.
HWND LastButton(HWND dialog) {
    HWND last = nullptr;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (HasClass(child, WC_BUTTONW) && IsWindowVisible(child) && IsWindowEnabled(child) &&
            (GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK) <= BS_DEFPUSHBUTTON) {
            last = child;
        }
    }
    return last;
}

/// Closes what a command opens: menus at once, dialogs by Cancel or else by their last button, and windows that the
/// user could close. Windows that were there before, and other captionless ones such as tips, are left alone.
/// It notes the commands of the menus that it ends.
class Bystander {
public:
    /// What is open now belongs to the program's frame. Until then nothing is closed.
    void TakeFrame() {
        frame_.clear();
        for (HWND window : VisibleWindows()) frame_.insert(window);
        attempts_.clear();
        if (!timer_.IsRunning()) timer_.StartRepeating(20ms, [this] { Look(); });
    }
    void Pause() { timer_.Stop(); }
    /// Closes what the last command left open.
    void Sweep() {
        for (int round = 0; round < 200 && Look(); ++round) (void)gui::WaitUntil([] { return false; }, 20ms);
    }

    std::set<int> menuCommands;

private:
    /// True while something was still open.
    bool Look() {
        bool found = false;
        for (HWND window : VisibleWindows()) {
            if (frame_.contains(window)) continue;
            if (HasClass(window, MenuClass)) {
                CollectMenuCommands(reinterpret_cast<HMENU>(SendMessageW(window, MN_GETHMENU, 0, 0)), menuCommands);
                EndMenu();
                found = true;
                continue;
            }
            const bool closable = IsDialog(window) || (GetWindowLongW(window, GWL_STYLE) & WS_CAPTION) == WS_CAPTION;
            if (!IsWindowEnabled(window) || !closable) continue;
            found = true;
            Close(window, attempts_[window]++);
        }
        return found;
    }

    static void Close(HWND window, int attempt) {
        if (!IsDialog(window)) {
            PostMessageW(window, WM_CLOSE, 0, 0);
        } else if (attempt < 10) {
            PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
        } else if (attempt < 20) {
            PostMessageW(window, WM_COMMAND, IDNO, 0);
        } else if (HWND button = LastButton(window)) {
            PostMessageW(button, BM_CLICK, 0, 0);
        } else {
            PostMessageW(window, WM_CLOSE, 0, 0);
        }
        // A dialog's own loop notices its end only when another message arrives.
        PostMessageW(window, WM_NULL, 0, 0);
    }

    std::set<HWND> frame_;
    std::map<HWND, int> attempts_;
    Timer timer_;
};

/// Ends the test program, naming the command, when a command takes longer than a user would wait.
class Watchdog {
public:
    Watchdog()
        : thread_([this] {
              while (!stop_) {
                  std::this_thread::sleep_for(100ms);
                  const int command = command_;
                  if (command == 0 || GetTickCount64() - since_ < Patience) continue;
                  std::fprintf(stderr, "command %d hangs%s, with these windows open:\n", command,
                               withScore_ ? " with a score" : "");
                  EnumThreadWindows(mainThread_, DescribeWindow, 0);
                  std::fflush(stderr);
                  ExitProcess(3);
              }
          }) {}
    ~Watchdog() {
        stop_ = true;
        thread_.join();
    }

    void Begin(int command, bool withScore) {
        withScore_ = withScore;
        since_ = GetTickCount64();
        command_ = command;
    }
    void End() { command_ = 0; }

private:
    static constexpr uint64_t Patience = 20'000;  // ms

    std::atomic<int> command_ = 0;
    std::atomic<uint64_t> since_ = 0;
    static BOOL CALLBACK DescribeWindow(HWND window, LPARAM) {
        wchar_t name[64] = {}, title[100] = {};
        GetClassNameW(window, name, static_cast<int>(std::size(name)));
        GetWindowTextW(window, title, static_cast<int>(std::size(title)));
        std::fprintf(stderr, "    %ls \"%ls\"%s%s\n", name, title, IsWindowVisible(window) ? "" : ", hidden",
                     IsWindowEnabled(window) ? "" : ", disabled");
        return TRUE;
    }

    const DWORD mainThread_ = GetCurrentThreadId();
    std::atomic<bool> withScore_ = false;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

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

    /// The ids of the tables that menus, toolbar and keys are made from, as this window has them.
    std::set<int> TableCommands() const {
        std::set<int> commands;
        CollectMenuCommands(window->GetMenu(), commands);
        for (const ToolbarTab& tab : window->Toolbar().Model().Tabs()) {
            if (tab.command > 0) commands.insert(tab.command);
            for (const ToolbarButton& button : tab.buttons) {
                if (button.IsLine()) continue;
                for (const int command : {button.command, button.secondCommand}) {
                    if (command > 0) commands.insert(command);
                }
            }
        }
        for (const CaptionButton& button : CaptionButtons()) commands.insert(button.command);
        for (const Shortcut& shortcut : ShortcutTable()) commands.insert(shortcut.command);
        return commands;
    }

    /// Runs each command on a window in the given state, and answers the commands of the menus that they opened.
    std::set<int> SendAll(const std::set<int>& commands, bool withScore) {
        Bystander bystander;
        Ready(bystander, withScore);
        for (const int command : commands) {
            SCOPED_TRACE(testing::Message() << "command " << command << (withScore ? " with a score" : " alone"));
            watchdog_.Begin(command, withScore);
            window->Run(static_cast<Command>(command));
            gui::WaitForIdle();
            bystander.Sweep();
            watchdog_.End();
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
    const std::set<int> commands = TableCommands();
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
