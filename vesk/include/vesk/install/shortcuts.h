#pragma once

#include "vesk/core/service.h"
#include "vesk/core/strings.h"

namespace vesk {

/// What stands in for the shell's Start-menu and desktop folders: all users' first, then this user's.
struct ShortcutFolders {
    WideString commonPrograms;
    WideString userPrograms;
    WideString commonDesktop;
    WideString userDesktop;
};

using ScopedShortcutFolders = ScopedOverride<ShortcutFolders>;

/// A shell link to the program, described as the program's own and carrying its application id. True when saved.
bool CreateShellLink(const WideString& linkPath, const WideString& target, const WideString& arguments = {},
                     const WideString& iconFile = {}, int iconIndex = 0);
/// Exactly, letter case included.
bool ShellLinkPointsTo(const WideString& linkPath, const WideString& executable);

/// In the all-users folder, else in this user's.
void CreateStartMenuShortcut(const WideString& executable);
void CreateDesktopShortcut(const WideString& executable);
/// From both folders, and the Start-menu folder of older versions.
void RemoveProgramShortcuts();

/// A link that opens the launcher of the maker's programs through the program at the target.
bool CreateSuiteShortcut(const WideString& target, const WideString& linkPath);
/// On the all-users desktop, else on this user's, unless the all-users desktop has such a link already.
void CreateSuiteDesktopShortcut(const WideString& executable);
/// The launcher's desktop links that point to this executable; another program's stay.
void RemoveSuiteDesktopShortcuts(const WideString& executable);
/// Start-menu links of the launcher that an older installation numbered, such as "Orvik Suite (2)".
void RemoveNumberedSuiteShortcuts();

}  // namespace vesk
