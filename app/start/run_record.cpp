#include "app/start/run_record.h"

#include <tuple>

#include "app/frame/main_score_window.h"
#include "vesk/core/diagnostics.h"

namespace varnelo {
namespace {

constexpr UserSetting<int> RunsSinceInstall{L"RunsSinceLastInstall"};
constexpr UserSetting<int> MinutesSinceInstall{L"MinutesRunSinceLastInstall"};
constexpr UserSetting<int> FirstRunSeconds{L"FirstRunDurationSeconds"};
constexpr UserSetting<int> FirstRunActivity{L"FirstRunActive10sec"};
constexpr UserSetting<int> DaysUsed{L"DaysUsedProgram"};
constexpr wchar_t LastDayUsed[] = L"DayFirstRunDate";

/// Commands within so many seconds count as one spell of activity.
constexpr TimeValue ActivitySpell = 10;

void Increase(const UserSetting<int>& figure, int amount = 1) {
    figure.Write(figure.Read() + amount);
}

void CountDaysUsed(TimeValue now) {
    const SettingsKey key = SettingsKey::User(sections::Settings);
    if (FormatDateText(key.ReadInt64(LastDayUsed)) == FormatDateText(now)) return;
    Increase(DaysUsed);
    key.WriteInt(LastDayUsed, now);
}

}  // namespace

void RunRecord::OnCommandStarting(Command command) {
    SetLastCommand(static_cast<int32_t>(command));
    commandUse_.CountCommandUse(static_cast<uint16_t>(command));
    if (const TimeValue now = CurrentTime(); firstRun_ && now - lastActivity_ > ActivitySpell) {
        lastActivity_ = now;
        Increase(FirstRunActivity);
    }
}

void RunRecord::OnDestroy() {
    const TimeValue now = CurrentTime();
    const int seconds = static_cast<int>(std::max<TimeValue>(now - start_, 0));
    if (FirstRunSeconds.Read() == 0) FirstRunSeconds.Write(seconds);
    Increase(MinutesSinceInstall, (seconds + 30) / 60);
    // The counts are statistics: a failure loses one session's worth, and the program is closing.
    std::ignore = commandUse_.WriteUsageCountsFile();

    const AppFrameWindow::Ending ending = window_.HowItEnded();
    if (ending != AppFrameWindow::Ending::BySystem) CountDaysUsed(now);
    if (ending == AppFrameWindow::Ending::ByUser) {
        Increase(setting::Runs);
        Increase(RunsSinceInstall);
    }
}

}  // namespace varnelo
