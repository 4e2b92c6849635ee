#pragma once

#include <windows.h>

#include <span>

#include "editor/vocabulary/command.h"
#include "vesk/core/date_time.h"
#include "vesk/window/window.h"

namespace varnelo {

class MainScoreWindow;

/// Appends the help menu to the main menu, and the exit item to its first submenu.
void AddHelpMenu(HMENU menu);
/// Adds the commands of that menu and of every other way to help and web pages.
void AddHelpCommands(MainScoreWindow& window);

/// An item of the help menus that leads to video tutorials. Entry i has the command VideoTutorials + i.
struct TutorialMenuEntry {
    /// Null for the "Videotutorials" item among the product's pages; otherwise an item just above "Over", and a
    /// separator when empty.
    const wchar_t* text;
    /// A page of the maker's sites, named as MakeWebPageUrl takes it; null for a separator.
    const wchar_t* page;
};

inline constexpr TutorialMenuEntry TutorialMenuTable[] = {{nullptr, L"viruruzi/nl/tutorial"}};
static_assert(CommandIndex(Command::LikeOnFacebook, Command::VideoTutorials) >=
                  static_cast<int>(std::size(TutorialMenuTable)),
              "the tutorials' commands run into the next ones");

/// What AddTutorialMenu put into a window's menu.
struct TutorialMenuState {
    std::span<const TutorialMenuEntry> table;
    int inserted = 0;

    /// Whether the command is that of an inserted entry.
    bool Holds(vesk::CommandId id) const;
};

/// Inserts the entries into a menu that holds the items "Technische Ondersteuning" and "Over", at any depth, and a
/// separator above "Over" after them. It stops at an entry whose place is missing, so the state counts only those
/// that are in the menu.
void AddTutorialMenu(HMENU menu, std::span<const TutorialMenuEntry> table, TutorialMenuState& state);
/// True when the command is an inserted entry and its page was handed to the browser. Without the maker's site the
/// user is told that there is no such page.
bool HandleTutorialCommand(HWND owner, vesk::CommandId id, const TutorialMenuState& state);

/// The Help menu of the program's other top-level windows, with the video tutorials, appended to the window's menu bar;
/// its first submenu gets "Sluit" at the end.
void AddWindowHelpMenu(HMENU menu, TutorialMenuState& tutorials);
/// Does what an item of that menu asks, for the window that carries it. False for an id that is none of them.
bool RunWindowHelpCommand(vesk::Window& window, vesk::CommandId id, const TutorialMenuState& tutorials);

/// For some days after it was built; a version below 1 always.
bool IsBetaBuild();
bool IsBetaBuild(double version, TimeValue buildTime, TimeValue now);

}  // namespace varnelo
