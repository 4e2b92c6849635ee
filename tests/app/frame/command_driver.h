#pragma once

#include <windows.h>

#include <atomic>
#include <map>
#include <set>
#include <thread>

#include "score/model/namespace.h"
#include "vesk/core/strings.h"
#include "vesk/window/timer.h"

// Sends commands to the main window as an impatient user would, closing whatever they open.

namespace varnelo {

class MainScoreWindow;

/// With the text of each item, when asked.
void CollectMenuCommands(HMENU menu, std::set<int>& commands, std::map<int, WideString>* texts = nullptr);
/// The commands of the tables that the menus, the toolbar's buttons, the caption buttons and the keys are made from,
/// as this window has them.
std::set<int> TableCommands(MainScoreWindow& window);

/// Closes what a command opens: menus at once, dialogs by Cancel or else by their last button, and windows that the
/// user could close. Windows that were there before, and other captionless ones such as tips, are left alone.
/// It notes the commands of the menus that it ends, and what it saw open.
class Bystander {
public:
    /// What is open now belongs to the program's frame. Until then nothing is closed.
    void TakeFrame();
    void Pause() { timer_.Stop(); }
    /// Closes what the last command left open.
    void Sweep();

    std::set<int> menuCommands;
    std::map<int, WideString> menuTexts;
    /// The title of each window that appeared since the frame was taken, or its class when it has none; a message
    /// box also gives its text, after a colon.
    std::vector<WideString> opened;

private:
    /// True while something was still open.
    bool Look();
    void Note(HWND window);
    static void Close(HWND window, int attempt);

    std::set<HWND> frame_;
    std::set<HWND> seen_;
    std::map<HWND, int> attempts_;
    Timer timer_;
};

/// Ends the test program, naming the command, when a command takes longer than a user would wait.
class Watchdog {
public:
    Watchdog();
    ~Watchdog();

    void Begin(int command, bool withScore);
    void End() { command_ = 0; }

private:
    static constexpr uint64_t Patience = 20'000;  // ms

    std::atomic<int> command_ = 0;
    std::atomic<uint64_t> since_ = 0;
    const DWORD mainThread_ = GetCurrentThreadId();
    std::atomic<bool> withScore_ = false;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

/// Gives the command as a menu would, under the watchdog, and closes what it opened once the window is idle again.
void SendAndSweep(MainScoreWindow& window, int command, bool withScore, Bystander& bystander, Watchdog& watchdog);

}  // namespace varnelo
