#include "app/start/push_notices.h"

#include "app/frame/main_score_window.h"
#include "app/frame/notices.h"
#include "app/help/web_pages.h"
#include "app/start/run_record.h"
#include "vesk/controls/progress_window.h"
#include "vesk/core/shell.h"
#include "vesk/install/sibling_programs.h"

namespace varnelo {
namespace {

constexpr Command ShowCommand = Command::FirstNotification;
constexpr Command ClosedCommand = Command::LastNotification;

Command ButtonCommand(size_t button) {
    return CommandAt(Command::FirstNotification, static_cast<int>(button) + 1);
}

}  // namespace

PushNotices::PushNotices(MainScoreWindow& window, Notices& notices)
    : window_(window),
      notices_(notices),
      checker_(
          {.exists = [hwnd = window.Handle()] { return IsWindow(hwnd) != FALSE; },
           .isFree = [hwnd = window.Handle()] { return GetForegroundWindow() == hwnd; },
           .show = [hwnd = window.Handle()] { PostMessageW(hwnd, WM_COMMAND, static_cast<WPARAM>(ShowCommand), 0); }}) {
    CommandTable& commands = window.Commands();
    commands.Add(ShowCommand, [this] { ShowChosen(); });
    for (size_t button = 0; button < 2; ++button)
        commands.Add(ButtonCommand(button), [this, button] { Press(button); });
    commands.Add(ClosedCommand, [this] { Closed(); });
}

void PushNotices::OnStarted() {
    // The first run has enough to show.
    if (setting::Runs.Read() > 1) std::ignore = checker_.Start();
}

void PushNotices::OnDestroy() {
    retry_.Stop();
}

void PushNotices::ShowChosen() {
    if (!shown_) shown_ = checker_.TakeChosen();
    if (!shown_) return;
    // Another banner has the room: the notice waits its turn.
    if (notices_.IsBannerShown()) return retry_.StartOnce(BusyRetry, [this] { ShowChosen(); });
    std::vector<TipButton> buttons;
    for (size_t i = 0; i < shown_->buttons.size(); ++i) {
        const NotificationButton& button = shown_->buttons[i];
        if (button.action == NotificationAction::None || (i == 1 && buttons.empty())) break;
        buttons.push_back({button.label, static_cast<CommandId>(ButtonCommand(i)), i == 0});
    }
    notices_.ShowHeldBanner(shown_->body, std::move(buttons), ClosedCommand);
}

void PushNotices::Press(size_t button) {
    const std::optional<PushNotification> notice = std::exchange(shown_, std::nullopt);
    if (!notice || !IsValidPushNotification(*notice)) return;
    const NotificationButton& pressed = notice->buttons[button];
    switch (pressed.action) {
        case NotificationAction::WebPage:
            // Only a web page: the file came over plain HTTP.
            if (IsWebAddress(pressed.data)) OpenWithShell(pressed.data);
            MarkNotification(*notice, NotificationAnswer::Viewed);
            break;
        case NotificationAction::Install:
            Install(pressed);
            MarkNotification(*notice, NotificationAnswer::Viewed);
            break;
        case NotificationAction::Later:
            MarkNotification(*notice, NotificationAnswer::RemindLater);
            break;
        default:
            break;
    }
}

void PushNotices::Closed() {
    if (const std::optional<PushNotification> notice = std::exchange(shown_, std::nullopt)) {
        MarkNotification(*notice, NotificationAnswer::Viewed);
    }
}

void PushNotices::Install(const NotificationButton& button) {
    // Only the maker's current name counts, unless the notice allows the former one.
    const bool currentOnly = !button.formerName;
    TaskResult result = TaskResult::Failed;
    {
        ScopedProgressWindow progress(L"Installatieprogramma Downloaden", window_.Handle());
        result = InstallSuiteProgram(progress, {}, button.componentId, button.programKey, currentOnly, L"pn");
        if (result == TaskResult::Failed) {
            progress.ReportError(
                L"Het installatieprogramma kon niet worden gedownload. Controleer uw "
                L"internetverbinding en firewallinstellingen en probeer het later opnieuw.");
        }
    }
    if (result != TaskResult::Done) return;
    const WaitCursor waiting;
    if (const std::optional<WideString> program = FindSuiteProgramPath(button.programKey, true)) {
        std::ignore = StartSuiteProgram(QuoteCommandArgument(*program));
    }
}

}  // namespace varnelo
