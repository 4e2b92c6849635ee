#include "vesk/audio/plugin_folders.h"

#include <windows.h>

#include <shlobj.h>

#include <algorithm>

#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/path.h"
#include "vesk/core/settings.h"

namespace vesk {
namespace {

constexpr wchar_t FoldersValue[] = L"VSTiFolder";
constexpr wchar_t Separator = L';';

/// As the system will read it, with a closing backslash; empty when it is no path.
WideString CanonicalFolder(const WideString& path) {
    if (path.find(L'\0') != WideString::npos) return {};
    WideString full(GetFullPathNameW(path.c_str(), 0, nullptr, nullptr), L'\0');
    full.resize(GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
    return full.empty() || full.ends_with(L'\\') ? full : full + L'\\';
}

bool FolderContains(const WideString& folder, const WideString& path) {
    const WideString outer = CanonicalFolder(folder);
    return !outer.empty() && StartsWithNoCase(CanonicalFolder(path), outer);
}

/// From a drive's root or a server. Any other path is searched for when it is loaded.
bool IsFullPath(std::wstring_view path) {
    if (path.size() < 3) return false;
    return path[1] == L':' ? IsPathSeparator(path[2]) : IsPathSeparator(path[0]) && IsPathSeparator(path[1]);
}

}  // namespace

WideString GetVstPluginFolder() {
    return JoinPath(ShellFolder(CSIDL_PROGRAM_FILES_COMMON), L"Steinberg\\VstPlugins");
}

WideString ReadPluginFolders() {
    return ReadSettingString(sections::Settings, FoldersValue, GetVstPluginFolder());
}

WideString ReadStoredPluginFolders() {
    return ReadSettingString(sections::Settings, FoldersValue, {});
}

bool WritePluginFolders(std::wstring_view folderList) {
    return WriteSettingString(sections::Settings, FoldersValue, folderList);
}

bool FolderListContains(std::wstring_view folderList, const WideString& path) {
    return std::ranges::any_of(Split(folderList, Separator),
                               [&](const WideString& folder) { return FolderContains(folder, path); });
}

bool AddPluginFolder(WideString& folderList, std::wstring_view folder) {
    const WideString added(NextToken(folder, Separator));
    if (FolderListContains(folderList, added)) return false;
    if (!folderList.empty() && !folderList.ends_with(Separator)) folderList += Separator;
    folderList += added;
    return true;
}

bool CleanPluginFolders(WideString& folderList) {
    StringList folders = Split(folderList, Separator);
    std::erase_if(folders, [](const WideString& folder) { return !FolderExists(folder); });
    folderList.clear();
    for (const WideString& folder : folders) {
        const auto liesAbove = [&](const WideString& other) {
            return FolderContains(other, folder) && !FolderContains(folder, other);
        };
        if (std::ranges::none_of(folders, liesAbove)) AddPluginFolder(folderList, folder);
    }
    return !folderList.empty();
}

bool IsTrustedPluginPath(const WideString& path) {
    return IsFullPath(path) && HasExtension(path, L".dll") && FolderListContains(ReadPluginFolders(), path);
}

}  // namespace vesk
