#pragma once

#include "vesk/core/date_time.h"
#include "vesk/core/strings.h"

// Starts of the program that Windows makes later, through its task scheduler. Each task that the program schedules is
// listed under "Scheduler" in the product's settings, the machine's where it may write there and the user's otherwise,
// so that an uninstallation can remove them all.

namespace vesk {

/// The task of the reminder that the installation schedules.
inline constexpr wchar_t InstalledReminderTask[] = L"NotifyInstalledReminder";

/// Starts the program once at that time, with the arguments. Scheduling a suffix again replaces its task. False when
/// the scheduler refused; the task is then not listed.
[[nodiscard]] bool ScheduleProgramTask(std::wstring_view suffix, const WideString& programPath,
                                       const WideString& arguments, TimeValue start);
/// Removes one task, and its entry in the lists.
void DeleteProgramTask(std::wstring_view suffix);
/// Removes every task of the machine's list and of the user's, as an uninstallation does.
void DeleteAllProgramTasks();

/// Schedules the reminder a day after the installation, which starts the installed program with "-notifyinstalled".
/// Only Windows 10 and later show its notification; elsewhere, or without an installation, nothing is scheduled.
bool InstallScheduledTasks();

}  // namespace vesk
