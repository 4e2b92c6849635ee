/*
 * Drives the main window with commands and clears away what they open, so that a test can go
 * through many of them unattended. SendAndSweep runs one command; while it waits in a menu or
 * modal dialog, the repeating timer started by TakeFrame calls Look, which closes windows absent
 * from that snapshot. Sweep then repeats Look for leftovers. Meanwhile the watchdog's own thread
 * compares the start time with its limit and ends the process if the command never returns.
 */
#include "tests/app/frame/command_driver.h"

#include <commctrl.h>

#include <cstdio>

#include "app/frame/main_score_window.h"
#include "app/tables/shortcut_table.h"
#include "app/tables/toolbar_table.h"
#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/window/timer.h"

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

// Collects the handles before anyone acts on them, so closing a window cannot disturb the
// enumeration. Only top-level windows of the calling thread are found.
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

/// The last button of a dialog, which in a question is the one that changes least.
HWND LastButton(HWND dialog) {
    HWND last = nullptr;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // The type bits are 0 for a plain push button and 1 for the default one; check boxes,
        // radio buttons and group boxes have higher values and are passed over.
        if (HasClass(child, WC_BUTTONW) && IsWindowVisible(child) && IsWindowEnabled(child) &&
            (GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK) <= BS_DEFPUSHBUTTON) {
            last = child;
        }
    }
    return last;
}

WideString TextOf(HWND window) {
    wchar_t text[400] = {};
    GetWindowTextW(window, text, static_cast<int>(std::size(text)));
    return text;
}

/// The longest static text of a dialog, which in a message box is the message.
WideString MessageOf(HWND dialog) {
    WideString message;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!HasClass(child, WC_STATICW) || !IsWindowVisible(child)) continue;
        if (WideString text = TextOf(child); text.size() > message.size()) message = std::move(text);
    }
    return message;
}

BOOL CALLBACK DescribeWindow(HWND window, LPARAM) {
    wchar_t name[64] = {}, title[100] = {};
    GetClassNameW(window, name, static_cast<int>(std::size(name)));
    GetWindowTextW(window, title, static_cast<int>(std::size(title)));
    std::fprintf(stderr, "    %ls \"%ls\"%s%s\n", name, title, IsWindowVisible(window) ? "" : ", hidden",
                 IsWindowEnabled(window) ? "" : ", disabled");
    return TRUE;
}

}  // namespace

void CollectMenuCommands(HMENU menu, std::set<int>& commands, std::map<int, WideString>* texts) {
    for (int position = 0; position < GetMenuItemCount(menu); ++position) {
        // An item with a submenu has no id of its own, so it is entered instead. Separators give 0
        // and fail the test below.
        if (const HMENU submenu = GetSubMenu(menu, position)) {
            CollectMenuCommands(submenu, commands, texts);
        } else if (const auto id = static_cast<int>(GetMenuItemID(menu, position)); id > 0) {
            commands.insert(id);
            wchar_t text[260] = {};
            GetMenuStringW(menu, position, text, static_cast<int>(std::size(text)), MF_BYPOSITION);
            // The first text found for an id stays, as emplace does not overwrite.
            if (texts) texts->emplace(id, text);
        }
    }
}

std::set<int> TableCommands(MainScoreWindow& window) {
    std::set<int> commands;
    CollectMenuCommands(window.GetMenu(), commands);
    for (const ToolbarTab& tab : window.Toolbar().Model().Tabs()) {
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

void SendAndSweep(MainScoreWindow& window, int command, bool withScore, Bystander& bystander, Watchdog& watchdog) {
    watchdog.Begin(command, withScore);
    window.Run(static_cast<Command>(command));
    gui::WaitForIdle();
    bystander.Sweep();
    watchdog.End();
}

void Bystander::TakeFrame() {
    frame_.clear();
    seen_.clear();
    opened.clear();
    for (HWND window : VisibleWindows()) frame_.insert(window);
    // Windows may reuse a handle, so old counts must not carry over to a new dialog. The menu
    // commands and texts are kept, and gather over several frames.
    attempts_.clear();
    if (!timer_.IsRunning()) timer_.StartRepeating(20ms, [this] { Look(); });
}

void Bystander::Sweep() {
    // Gives up after 200 rounds of 20 ms, about 4 seconds, so a window that refuses to close
    // cannot hold the sweep forever.
    for (int round = 0; round < 200 && Look(); ++round) (void)gui::WaitUntil([] { return false; }, 20ms);
}

bool Bystander::Look() {
    bool found = false;
    for (HWND window : VisibleWindows()) {
        if (frame_.contains(window)) continue;
        Note(window);
        if (HasClass(window, MenuClass)) {
            // The menu handle has to be read before EndMenu takes the menu down.
            CollectMenuCommands(reinterpret_cast<HMENU>(SendMessageW(window, MN_GETHMENU, 0, 0)), menuCommands,
                                &menuTexts);
            EndMenu();
            found = true;
            continue;
        }
        // WS_CAPTION consists of two bits, so both are compared; a window with a mere border has
        // one of them and does not count.
        const bool closable = IsDialog(window) || (GetWindowLongW(window, GWL_STYLE) & WS_CAPTION) == WS_CAPTION;
        // A disabled window is usually the owner of a modal dialog, which has to go first. It does
        // not count as found.
        if (!IsWindowEnabled(window) || !closable) continue;
        found = true;
        Close(window, attempts_[window]++);
    }
    return found;
}

void Bystander::Note(HWND window) {
    if (!seen_.insert(window).second) return;
    WideString title = TextOf(window);
    if (title.empty()) {
        wchar_t name[64] = {};
        GetClassNameW(window, name, static_cast<int>(std::size(name)));
        title = name;
    }
    if (IsDialog(window)) {
        if (const WideString message = MessageOf(window); !message.empty()) title += L": " + message;
    }
    opened.push_back(std::move(title));
}

// Tries 0 to 9 send Cancel, 10 to 19 send No, and from 20 on the last button is clicked, or
// WM_CLOSE posted if there is none. Messages are posted so that Look never waits for a dialog to
// handle them.
void Bystander::Close(HWND window, int attempt) {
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

Watchdog::Watchdog()
    : thread_([this] {
          while (!stop_) {
              std::this_thread::sleep_for(100ms);
              // Copied once, so the report names the command that was tested even if End clears
              // the field meanwhile.
              const int command = command_;
              if (command == 0 || GetTickCount64() - since_ < Patience) continue;
              std::fprintf(stderr, "command %d hangs%s, with these windows open:\n", command,
                           withScore_ ? " with a score" : "");
              EnumThreadWindows(mainThread_, DescribeWindow, 0);
              std::fflush(stderr);
              ExitProcess(3);
          }
      }) {}

Watchdog::~Watchdog() {
    // The thread sees the flag after its current sleep, so the join takes up to about 100 ms.
    stop_ = true;
    thread_.join();
}

void Watchdog::Begin(int command, bool withScore) {
    withScore_ = withScore;
    since_ = GetTickCount64();
    // Set last, because a nonzero command arms the thread. Set earlier, it could be paired with
    // the previous start time, and a command begun 30 seconds after that one would at once seem to
    // hang.
    command_ = command;
}

}  // namespace varnelo
