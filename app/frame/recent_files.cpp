#include "app/frame/recent_files.h"

#include <shlwapi.h>

#include <algorithm>

#include "app/documents/older_recent_files.h"
#include "app/frame/main_score_window.h"
#include "vesk/core/file.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/settings.h"

namespace varnelo {
namespace {

constexpr wchar_t Section[] = L"RecentFileList";
constexpr int Capacity = CommandIndex(Command::LastRecentFile, Command::FirstRecentFile) + 1;
constexpr size_t LongestName = 50;

WideString ValueName(int index) {
    return Format(L"File%d", index);
}

WideString MenuText(const WideString& text) {
    return ReplaceAll(text, L"&", L"&&");
}

WideString ShortName(const WideString& path) {
    const WideString name = GetFileNamePart(path);
    wchar_t compact[LongestName];
    return name.size() > LongestName && PathCompactPathExW(compact, name.c_str(), LongestName, 0) ? compact : name;
}

bool Holds(const StringList& paths, const WideString& path) {
    return std::ranges::any_of(paths, [&](const WideString& other) { return EqualsNoCase(other, path); });
}

}  // namespace

RecentFileList::RecentFileList(MainScoreWindow& window) : window_(window) {
    CommandTable& commands = window.Commands();
    commands.AddRun(Command::FirstRecentFile, Command::LastRecentFile, [this](int index) { OpenRecentEntry(index); });
    commands.Add(Command::ClearRecentFiles, [this] { ClearRecentFiles(); });
    commands.Add(Command::OpenRecentMenu, [this] { ShowOpenRecentMenu(); });
    if (const StringList paths = Entries(); paths.empty() || !FileExists(paths.front())) {
        for (const WideString& path : TakeOlderRecentFiles()) AddRecentFile(path);
    }
    RefreshRecentFileMenu();
}

StringList RecentFileList::Entries() const {
    StringList paths;
    for (int index = 0; index < Capacity; ++index) {
        const WideString path = ReadSettingString(Section, ValueName(index));
        if (!path.empty() && !Holds(paths, path)) paths.push_back(path);
    }
    return paths;
}

void RecentFileList::Store(const StringList& paths) {
    for (int index = 0; index < Capacity; ++index) {
        if (index < std::ssize(paths)) {
            WriteSettingString(Section, ValueName(index), paths[index]);
        } else {
            DeleteSetting(Section, ValueName(index));
        }
    }
    RefreshRecentFileMenu();
}

void RecentFileList::AddRecentFile(const WideString& path) {
    StringList paths = Entries();
    std::erase_if(paths, [&](const WideString& other) { return EqualsNoCase(other, path); });
    paths.insert(paths.begin(), path);
    Store(paths);
}

void RecentFileList::ClearRecentFiles() {
    SettingsKey::User(Section).DeleteTree();
    RefreshRecentFileMenu();
}

void RecentFileList::OpenRecentEntry(int index) {
    StringList paths = Entries();
    if (index >= std::ssize(paths)) return;
    const WideString path = paths[index];
    if (FileExists(path)) {
        AddRecentFile(path);
    } else {
        paths.erase(paths.begin() + index);
        Store(paths);
    }
    if (onChosen) onChosen(path);
}

void RecentFileList::RefreshRecentFileMenu() {
    const HMENU menu = GetSubMenu(window_.GetMenu(), 0);
    for (const Command command : CommandsFrom(Command::RecentFilesSeparator, Command::LastRecentFile)) {
        DeleteMenu(menu, CommandId(command), MF_BYCOMMAND);
    }
    const StringList paths = Entries();
    if (paths.empty()) return;

    int position = GetMenuItemCount(menu) - 2;  // Before the separator and the item that end the menu.
    InsertMenuW(menu, position++, MF_BYPOSITION | MF_SEPARATOR, CommandId(Command::RecentFilesSeparator), nullptr);
    for (int index = 0; index < std::ssize(paths); ++index) {
        const CommandId command = CommandAt(Command::FirstRecentFile, index);
        InsertMenuW(menu, position++, MF_BYPOSITION, command, MenuText(ShortName(paths[index])).c_str());
        window_.GetMenuTips().Set(command, paths[index]);
    }
}

void RecentFileList::FillRecentFilesPopup(PopupMenu& menu) const {
    const StringList paths = Entries();
    bool appended = false;
    for (int index = 0; index < std::ssize(paths); ++index) {
        if (!FileExists(paths[index])) continue;
        menu.AppendItem(CommandAt(Command::FirstRecentFile, index), MenuText(paths[index]));
        appended = true;
    }
    if (!appended) menu.AppendItem(Command::NoRecentFiles, L"Geen Recente Bestanden", {.enabled = false});
}

void RecentFileList::ShowOpenRecentMenu() {
    if (const WideString newest = ReadSettingString(Section, ValueName(0)); newest.empty() || !FileExists(newest))
        return window_.Run(Command::Open);

    PopupMenu menu;
    menu.AppendItem(Command::Open, L"Open van bestand...").AppendSeparator();
    FillRecentFilesPopup(menu);
    menu.AppendSeparator().AppendItem(Command::ClearRecentFiles, L"Wis Lijst met Recente Bestanden");
    window_.TrackMenu(menu);
}

}  // namespace varnelo
