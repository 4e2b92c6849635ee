/*
 * Loads and saves the user's list of plug-in folders, which lives in two places: one subkey per
 * row, disabled rows included, and a search path that joins the enabled folders with semicolons.
 * Loading prefers the rows and falls back on the search path when there are none. Saving brings
 * the rows into line with the given list, and rewrites the search path only when the outcome for
 * the search may differ.
 */
#include "editor/dialogs/options/plugin_folder_list.h"

#include <algorithm>

#include "vesk/audio/audio_effect.h"
#include "vesk/audio/plugin_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/format.h"
#include "vesk/core/number_text.h"
#include "vesk/core/settings.h"

namespace varnelo {
namespace {

constexpr wchar_t PathValue[] = L"Path";
constexpr wchar_t EnableValue[] = L"Enable";

/// Has a subkey for each folder, named by its place in the list.
SettingsKey ListKey() {
    return SettingsKey::User(L"VSTi Search Paths");
}

/// An empty "Enable" counts as enabled.
bool IsEnabled(const SettingsKey& row) {
    return !row.ReadString(EnableValue).starts_with(L'0');
}

std::vector<PluginFolder> ReadStoredList() {
    StringList names = ListKey().SubkeyNames();
    // Sorted as numbers, since as text "10" would come before "2" and the rows would lose their
    // order.
    std::ranges::stable_sort(names, {}, [](const WideString& name) { return ParseInt(name); });
    std::vector<PluginFolder> folders;
    for (const WideString& name : names) {
        const SettingsKey row = ListKey().Child(name);
        const WideString path = row.ReadString(PathValue);
        if (!path.empty()) folders.push_back({path, IsEnabled(row)});
    }
    return folders;
}

std::vector<PluginFolder> ReadSearchedFolders() {
    const WideString searched = ReadPluginFolders();
    std::vector<PluginFolder> folders;
    // Without a search path the default plug-in folder stands in for it.
    for (const WideString& path : Split(searched.empty() ? GetVstPluginFolder() : searched, L';')) {
        // Drops the empty pieces that doubled or trailing semicolons leave: "a;;b" gives two
        // folders, both enabled.
        if (!path.empty()) folders.push_back({path.substr(0, MaxShortTextLength)});
    }
    return folders;
}

WideString JoinEnabled(const std::vector<PluginFolder>& folders) {
    StringList paths;
    for (const PluginFolder& folder : folders) {
        if (folder.enabled) paths.push_back(folder.path);
    }
    return Join(paths, L";");
}

}  // namespace

std::vector<PluginFolder> LoadPluginFolderList() {
    std::vector<PluginFolder> folders = ReadStoredList();
    if (folders.empty()) folders = ReadSearchedFolders();
    // This can only turn a folder off: one that was stored as disabled stays so even when it
    // exists.
    for (PluginFolder& folder : folders) folder.enabled = folder.enabled && FolderExists(folder.path);
    return folders;
}

bool SavePluginFolderList(const std::vector<PluginFolder>& folders) {
    const SettingsKey list = ListKey();
    list.Create();
    bool changed = false;
    // Subkeys are named by their rows' places; any other goes.
    for (const WideString& name : list.SubkeyNames()) {
        const std::optional<int> index = TryParseInt(name);
        // The name must also be the number's own spelling: with three folders "1" stays, while "3"
        // is out of range and "01" is not what the loop below would write.
        if (index && *index >= 0 && *index < std::ssize(folders) && Format(L"%d", *index) == name) continue;
        const SettingsKey row = list.Child(name);
        // Read before the row is deleted. Losing a disabled row does not alter the search, so it
        // is no change.
        changed = changed || IsEnabled(row);
        row.DeleteTree();
    }
    for (int index = 0; index < std::ssize(folders); ++index) {
        const PluginFolder& folder = folders[index];
        const SettingsKey row = list.Child(Format(L"%d", index));
        // Compared before the writes below, which would make the row equal. A new row counts as a
        // change only when it is enabled.
        const bool same = row.Exists() ? row.ReadString(PathValue) == folder.path && IsEnabled(row) == folder.enabled
                                       : !folder.enabled;
        changed = changed || !same;
        row.WriteString(PathValue, folder.path);
        row.WriteBool(EnableValue, folder.enabled);
    }
    if (changed) {
        WritePluginFolders(JoinEnabled(folders));
        DeleteVstiList();
    }
    return changed;
}

}  // namespace varnelo
