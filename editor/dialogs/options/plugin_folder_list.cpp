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

std::vector<PluginFolder> ReadStoredList() {
    StringList names = ListKey().SubkeyNames();
    std::ranges::stable_sort(names, {}, [](const WideString& name) { return ParseInt(name); });
    std::vector<PluginFolder> folders;
    for (const WideString& name : names) {
        const SettingsKey row = ListKey().Child(name);
        const WideString path = row.ReadString(PathValue);
        if (!path.empty()) folders.push_back({path, !row.ReadString(EnableValue).starts_with(L'0')});
    }
    return folders;
}

std::vector<PluginFolder> ReadSearchedFolders() {
    const WideString searched = ReadPluginFolders();
    std::vector<PluginFolder> folders;
    for (const WideString& path : Split(searched.empty() ? GetVstPluginFolder() : searched, L';')) {
        if (!path.empty()) folders.push_back({path});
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
    for (PluginFolder& folder : folders) folder.enabled = folder.enabled && FolderExists(folder.path);
    return folders;
}

void SavePluginFolderList(const std::vector<PluginFolder>& folders) {
    const WideString searched = JoinEnabled(folders);
    if (searched != JoinEnabled(LoadPluginFolderList())) {
        WritePluginFolders(searched);
        DeleteVstiList();
    }
    ListKey().DeleteTree();
    for (size_t index = 0; index < folders.size(); ++index) {
        const SettingsKey row = ListKey().Child(Format(L"%u", index));
        row.WriteString(PathValue, folders[index].path);
        row.WriteBool(EnableValue, folders[index].enabled);
    }
}

}  // namespace varnelo
