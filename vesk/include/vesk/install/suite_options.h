#pragma once

#include "vesk/core/strings.h"

namespace vesk {

/// The "-extfind" option: a file of a program of the maker was opened, or a shortcut of the suite folder picked.
/// Offers to install the program, then starts it with the file. The arguments are the whole command line.
void HandleExtFind(const StringList& arguments);
/// The "-extsuite" option: the launcher for other programs of the maker, on the tab that may follow the option.
void RunSuiteFromOtherProgram(const StringList& arguments);

/// Whether the key may stand in a path, a registry key or a mutex name.
bool IsSafeExtFindKey(std::wstring_view key);

}  // namespace vesk
