#pragma once

#include <windows.h>

#include <optional>

#include "vesk/core/date_time.h"
#include "vesk/core/service.h"
#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"

// Whether a newer version of the program exists, as the version file on the maker's version server tells. Without a
// version server nothing is asked: start-up goes on at once, and a check on request says that nothing is known.

namespace vesk {

struct VersionInfo {
    double version = 0;
    /// The page about the new version.
    WideString infoAddress;
};

/// The body of a version file: "version=", "info=" and "download=" in this order, each value up to the next "&".
/// Nothing when a field is missing.
std::optional<VersionInfo> ParseVersionFile(std::string_view text);
/// A version as the settings store it: 16.06 is 1606.
int VersionHundredths(double version);
/// This program's version.
double OwnVersion();

/// The day that the start-up check counts from: the day of the build, unless a test moves it.
struct BuildDate {
    TimeValue time = 0;
};
using ScopedBuildDate = ScopedOverride<BuildDate>;
TimeValue CurrentBuildDate();

/// Reads the version file. Failed at once without a version server, and for any reply other than 200.
[[nodiscard]] TaskResult FetchVersionInfo(TaskContext& task, VersionInfo& info);

/// The check at start-up, kept rare: for builds of a certain age, once per version of the system, after a crash.
/// False when the program must end: an installer was started, or the user cancelled.
[[nodiscard]] bool StartupUpdateCheck();
/// The check that the user asks for.
void CheckForUpdatesNow(HWND owner);

}  // namespace vesk
