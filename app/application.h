#pragma once

#include "score/model/namespace.h"
#include "vesk/core/strings.h"

namespace varnelo {

class MainScoreWindow;

/// What the main window does with the command line it started with. A start by an address of the program's own
/// scheme and nothing else hands that address on and opens nothing, not even the previous run's work.
void OpenStartArguments(MainScoreWindow& window, const StringList& arguments);

/// Does what the command line asks, which is usually to run the editor. Answers the exit code.
int RunProgram(const StringList& arguments);

/// When the first argument is an address of the program's own scheme, which a web page can fill with anything,
/// the arguments after it are dropped.
StringList OnlyOwnAddress(const StringList& arguments);

/// Whether the arguments ask for the installer's work instead of the editor.
bool IsMaintenanceRequest(const StringList& arguments);
/// The part of that work that takes over before the start-up checks: an option of the installer family as the
/// first argument.
bool IsStartupOption(const StringList& arguments);
/// The part that runs after the start-up checks: an uninstallation asked for anywhere, or an installation as the
/// first argument.
bool IsInstallationRequest(const StringList& arguments);

/// Installs the programs of a hexadecimal mask; any longer argument that begins with it counts as well.
inline constexpr std::wstring_view RelatedInstallOption = L"-installrelated";
bool IsRelatedInstallOption(std::wstring_view argument);

/// "-installer" anywhere among the arguments starts the start-up checks over and skips them this time: answers
/// whether it stood there.
bool ResetChecksForInstaller(const StringList& arguments);

/// File arguments are relative to the folder in which this process started, which no other process knows.
StringList WithAbsolutePaths(StringList arguments, std::wstring_view startFolder);

}  // namespace varnelo
