#pragma once

#include <windows.h>

#include "vesk/window/window.h"

namespace varnelo {

class MainScoreWindow;

/// Appends the help menu to the main menu, and the exit item to its first submenu.
void AddHelpMenu(HMENU menu);
/// Adds the commands of that menu and of every other way to help and web pages.
void AddHelpCommands(MainScoreWindow& window);

/// The Help menu of the program's other top-level windows, with the video tutorials, appended to the window's menu bar;
/// its first submenu gets "Sluit" at the end.
void AddWindowHelpMenu(HMENU menu);
/// Does what an item of that menu asks, for the window that carries it. False for an id that is none of them.
bool RunWindowHelpCommand(vesk::Window& window, vesk::CommandId id);

/// For some days after it was built.
bool IsBetaBuild();

}  // namespace varnelo
