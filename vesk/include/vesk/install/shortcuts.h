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

/// A shell link to the program, described as the program's own. True when saved.
bool CreateShellLink(const WideString& linkPath, const WideString& target);
/// Exactly, letter case included.
bool ShellLinkPointsTo(const WideString& linkPath, const WideString& executable);

/// In the all-users folder, else in this user's.
void CreateStartMenuShortcut(const WideString& executable);
void CreateDesktopShortcut(const WideString& executable);
/// From both folders, and the Start-menu folder of older versions.
void RemoveProgramShortcuts();

}  // namespace vesk
