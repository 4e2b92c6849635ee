/*
 * Keeps the recent files as numbered values in the settings and offers them in the file menu, in a
 * pop-up and through Entries. The list itself is not held in memory: each operation reads the
 * slots afresh, and each change is followed by a rebuild of the file menu. Commands from
 * FirstRecentFile count slots, but those from FirstRecentListEntry count places in Entries, and
 * the two part ways once a slot is empty or doubled. The opening itself is left to onChosen.
 */
#include "app/frame/recent_files.h"

#include <shlwapi.h>

#include <algorithm>
#include <array>

#include "app/documents/older_recent_files.h"
#include "app/frame/main_score_window.h"
#include "vesk/core/file.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/settings.h"

namespace varnelo {
namespace {

constexpr wchar_t Section[] = L"RecentFileList";
// One slot for each command of the run, both ends included, so a slot number always has a command.
constexpr int Capacity = CommandIndex(Command::LastRecentFile, Command::FirstRecentFile) + 1;
constexpr size_t LongestName = 50;

WideString ValueName(int slot) {
    return Format(L"File%d", slot);
}

WideString ReadSlot(int slot) {
    return ReadSettingString(Section, ValueName(slot));
}

/// Slot 0 is the newest; an empty text is an empty slot.
using Slots = std::array<WideString, Capacity>;

Slots ReadSlots() {
    Slots slots;
    for (int slot = 0; slot < Capacity; ++slot) slots[slot] = ReadSlot(slot);
    return slots;
}

// An empty path removes the value, so that the slot reads as empty again.
void WriteSlot(int slot, const WideString& path) {
    if (path.empty()) {
        DeleteSetting(Section, ValueName(slot));
    } else {
        WriteSettingString(Section, ValueName(slot), path);
    }
}

// A menu takes a single & as the mark of an access key: "Trio & Duo" must go in as "Trio && Duo"
// to show as written.
WideString MenuText(const WideString& text) {
    return ReplaceAll(text, L"&", L"&&");
}

// The length given to PathCompactPathExW includes the closing null, so a name of over 50
// characters is cut to 49 at most. If the call fails the whole name is used.
WideString ShortName(const WideString& path) {
    const WideString name = GetFileNamePart(path);
    wchar_t compact[LongestName];
    return name.size() > LongestName && PathCompactPathExW(compact, name.c_str(), LongestName, 0) ? compact : name;
}

bool Holds(const StringList& paths, const WideString& path) {
    return std::ranges::any_of(paths, [&](const WideString& other) { return EqualsNoCase(other, path); });
}

// The item's position, or -1 when the menu has no item with that command.
int FindItem(HMENU menu, Command command) {
    for (int position = 0; position < GetMenuItemCount(menu); ++position) {
        if (GetMenuItemID(menu, position) == static_cast<UINT>(command)) return position;
    }
    return -1;
}

}  // namespace

RecentFileList::RecentFileList(MainScoreWindow& window) : window_(window) {
    CommandTable& commands = window.Commands();
    commands.AddRun(Command::FirstRecentFile, Command::LastRecentFile, [this](int slot) { OpenRecentEntry(slot); });
    commands.AddRun(Command::FirstRecentListEntry, Command::LastRecentListEntry, [this](int index) {
        const StringList entries = Entries();
        // An index past the end of the list is ignored, since the run may have more commands than
        // there are entries.
        if (index < std::ssize(entries) && onChosen) onChosen(entries[index]);
    });
    commands.Add(Command::ClearRecentFiles, [this] { ClearRecentFiles(); });
    commands.Add(Command::OpenRecentMenu, [this] { ShowOpenRecentMenu(); });
    if (const WideString newest = ReadSlot(0); newest.empty() || !FileExists(newest)) {
        // Each path goes on top of the one before, so the last one taken ends as the newest.
        for (const WideString& path : TakeOlderRecentFiles()) AddRecentFile(path);
    }
    RefreshRecentFileMenu();
}

StringList RecentFileList::Entries() const {
    StringList paths;
    for (const WideString& path : ReadSlots()) {
        if (!path.empty() && !Holds(paths, path)) paths.push_back(path);
    }
    return paths;
}

// The slots above the path's own, or all but the last when it has none, move one place down.
void RecentFileList::AddRecentFile(const WideString& path) {
    const Slots slots = ReadSlots();
    // The match is exact, so a spelling that differs in case gets a slot of its own; Entries and
    // the file menu then show only the newer one. A path already on top needs no writing.
    if (const auto found = std::ranges::find(slots, path); found != slots.begin()) {
        const int moved = found == slots.end() ? Capacity - 1 : static_cast<int>(found - slots.begin());
        // Works from the snapshot in slots. For a path found in slot 2, slot 1 goes to 2, slot 0
        // to 1 and the path to 0, while slots from 3 on stay put. A new path pushes out the last
        // slot.
        for (int slot = moved; slot > 0; --slot) WriteSlot(slot, slots[slot - 1]);
        WriteSlot(0, path);
    }
    RefreshRecentFileMenu();
}

void RecentFileList::ClearRecentFiles() {
    SettingsKey::User(Section).DeleteTree();
    RefreshRecentFileMenu();
}

void RecentFileList::OpenRecentEntry(int slot) {
    const WideString path = ReadSlot(slot);
    if (FileExists(path)) {
        if (onChosen) onChosen(path);
        AddRecentFile(path);
        return;
    }
    // The later slots move up. The opener still tries the path, so that the user learns what became of the file.
    const Slots slots = ReadSlots();
    // If slot 1 is gone, slot 2 moves to 1, slot 3 to 2 and so on, and the last slot is emptied.
    for (int later = slot; later < Capacity; ++later) WriteSlot(later, later + 1 < Capacity ? slots[later + 1] : L"");
    RefreshRecentFileMenu();
    if (onChosen && !path.empty()) onChosen(path);
}

void RecentFileList::RefreshRecentFileMenu() {
    const HMENU menu = GetSubMenu(window_.GetMenu(), 0);
    if (!menu) return;
    int separator = FindItem(menu, Command::RecentFilesSeparator);
    if (separator < 0) {
        // With no separator and no remembered place there is nothing to hang the entries on, so
        // the menu stays as it is.
        if (separatorPosition_ < 0) return;
        // The menu may have become shorter since the place was noted.
        separator = std::min(separatorPosition_, GetMenuItemCount(menu));
        InsertMenuW(menu, separator, MF_BYPOSITION | MF_SEPARATOR, CommandId(Command::RecentFilesSeparator), nullptr);
    }
    // All the old entries go first, so that the new ones can be inserted in order right after the
    // separator.
    for (const Command command : CommandsFrom(Command::FirstRecentFile, Command::LastRecentFile)) {
        DeleteMenu(menu, CommandId(command), MF_BYCOMMAND);
    }

    // A path listed twice shows once, at its first slot; every item keeps the command of its own slot.
    const Slots slots = ReadSlots();
    StringList shown;
    int position = separator + 1;
    for (int slot = 0; slot < Capacity; ++slot) {
        if (slots[slot].empty() || Holds(shown, slots[slot])) continue;
        shown.push_back(slots[slot]);
        const CommandId command = CommandAt(Command::FirstRecentFile, slot);
        InsertMenuW(menu, position++, MF_BYPOSITION, command, MenuText(ShortName(slots[slot])).c_str());
        // The item shows only the file's name, so its tip gives the full path.
        window_.GetMenuTips().Set(command, slots[slot]);
    }
    if (shown.empty()) {
        DeleteMenu(menu, separator, MF_BYPOSITION);
        separatorPosition_ = separator;
    }
}

void RecentFileList::FillRecentFilesPopup(PopupMenu& menu) const {
    const Slots slots = ReadSlots();
    bool appended = false;
    for (int slot = 0; slot < Capacity; ++slot) {
        if (slots[slot].empty() || !FileExists(slots[slot])) continue;
        // The command comes from the slot, not from the place in the pop-up, so skipped slots do
        // not shift the choice.
        menu.AppendItem(CommandAt(Command::FirstRecentFile, slot), MenuText(slots[slot]));
        appended = true;
    }
    if (!appended) menu.AppendItem(Command::NoRecentFiles, L"Geen Recente Bestanden", {.enabled = false});
}

void RecentFileList::ShowOpenRecentMenu() {
    // Only the newest slot is tested. When it is empty or its file is gone, the Open command runs
    // at once instead of the menu.
    if (const WideString newest = ReadSlot(0); newest.empty() || !FileExists(newest)) return window_.Run(Command::Open);

    PopupMenu menu;
    menu.AppendItem(Command::Open, L"Open van bestand...").AppendSeparator();
    FillRecentFilesPopup(menu);
    menu.AppendSeparator().AppendItem(Command::ClearRecentFiles, L"Wis Lijst met Recente Bestanden");
    menu.TrackAtCursor(window_.Handle());
}

}  // namespace varnelo
