#pragma once

#include "vesk/core/strings.h"

namespace vesk {

/// The command by which the shell hands a file of a program of the maker to this one: the quoted executable,
/// "-extfind", the program's key and the quoted file.
WideString SuiteExtFindCommand(std::wstring_view executable, std::wstring_view key);

/// Removes the offers of verbs for programs of the maker that are installed by now.
void RemoveVerbsOfInstalledPrograms();
/// Deletes the verb of all files of that extension, for this user and for the machine.
void RemoveSystemFileAssociationVerb(std::wstring_view verbKey, std::wstring_view extension);

}  // namespace vesk
