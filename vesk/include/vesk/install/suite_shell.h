#pragma once

#include "vesk/core/service.h"
#include "vesk/core/strings.h"

namespace vesk {

// What the shell offers on behalf of the maker's other programs: for their files, this program with "-extfind",
// which installs the right program and hands the file on; and shortcuts that do the same. Nothing of that is written
// while the program knows no server to fetch the programs from.

/// The quoted executable, "-extfind", the program's key and the quoted file placeholder of the shell.
WideString SuiteExtFindCommand(std::wstring_view executable, std::wstring_view key);

/// After installation: the handlers, verbs and shortcuts.
void RegisterSuiteIntegration();
/// Before an installation: removes stale handlers and verbs that point at this program.
void CleanUpSuiteRegistrations();
/// Removes the offers of verbs for programs of the maker that are installed by now.
void RemoveVerbsOfInstalledPrograms();
/// At uninstallation: everything that RegisterSuiteIntegration wrote.
void UnregisterSuiteIntegration();
/// Removes the "-extfind" open handler of one extension; an empty executable matches any.
void UnregisterExtFindHandler(std::wstring_view key, std::wstring_view extension, std::wstring_view executable);
/// Deletes the verb of all files of that extension, for this user and for the machine.
void RemoveSystemFileAssociationVerb(std::wstring_view verbKey, std::wstring_view extension);

/// Where the suite's shortcuts go, and the installed program; a test sets its own.
struct SuiteShellFolders {
    WideString commonPrograms;
    WideString userPrograms;
    WideString profile;
    WideString favourites;
    WideString executable;
};

using ScopedSuiteShellFolders = ScopedOverride<SuiteShellFolders>;

}  // namespace vesk
