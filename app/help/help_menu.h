#pragma once

#include <windows.h>

namespace varnelo {

class MainScoreWindow;

/// Appends the help menu to the main menu, and the exit item to its first submenu.
void AddHelpMenu(HMENU menu);
/// Adds the commands of that menu and of every other way to help and web pages.
void AddHelpCommands(MainScoreWindow& window);

/// For some days after it was built.
bool IsBetaBuild();

}  // namespace varnelo
