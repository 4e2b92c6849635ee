#include "vesk/install/shortcuts.h"

#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "pictures/suite.h"
#include "vesk/core/com.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/folder.h"
#include "vesk/core/path.h"
#include "vesk/core/system_info.h"
#include "vesk/install/toast_notifications.h"

namespace vesk {
namespace {

constexpr wchar_t LinkName[] = L"Varnelo Dovevirorazedozerivid.lnk";
constexpr wchar_t OldStartMenuFolder[] = L"Varnelo Dovevirorazedozerivid";
constexpr wchar_t Description[] = L"Voer Varnelo Dovevirorazedozerivid uit";
constexpr wchar_t SuiteDescription[] = L"Open de Orvik Software Suite Quick Launcher";
/// The launcher of the maker's programs; older versions of them named it "Orvik Software".
constexpr wchar_t SuiteLinkName[] = L"Orvik Suite.lnk";
constexpr wchar_t OlderSuiteLinkName[] = L"Orvik Software.lnk";
constexpr DWORD StaleLinkRetry = 3000;

WideString Folder(WideString ShortcutFolders::*folder, int csidl) {
    const ShortcutFolders* folders = ScopedShortcutFolders::Current();
    return folders ? folders->*folder : ShellFolder(csidl);
}

struct FolderPair {
    WideString common;
    WideString user;
};

FolderPair StartMenu() {
    return {Folder(&ShortcutFolders::commonPrograms, CSIDL_COMMON_PROGRAMS),
            Folder(&ShortcutFolders::userPrograms, CSIDL_PROGRAMS)};
}

FolderPair Desktop() {
    return {Folder(&ShortcutFolders::commonDesktop, CSIDL_COMMON_DESKTOPDIRECTORY),
            Folder(&ShortcutFolders::userDesktop, CSIDL_DESKTOPDIRECTORY)};
}

void CreateInFirstOf(const FolderPair& folders, const WideString& executable) {
    for (const WideString& folder : {folders.common, folders.user}) {
        if (!folder.empty() && CreateShellLink(JoinPath(folder, LinkName), executable)) return;
    }
}

}  // namespace

namespace {

bool SaveShellLink(const WideString& linkPath, const WideString& target, const WideString& arguments,
                   const WideString& iconFile, int iconIndex, const wchar_t* description) {
    const ComScope com;
    const auto link = ComPtr<IShellLinkW>::Create(CLSID_ShellLink);
    if (!link || FAILED(link->SetPath(target.c_str())) || FAILED(link->SetDescription(description))) return false;
    link->SetWorkingDirectory(GetFolderPart(target).c_str());
    if (!arguments.empty()) link->SetArguments(arguments.c_str());
    if (!iconFile.empty()) link->SetIconLocation(iconFile.c_str(), iconIndex);
    // So that the system's notifications of the program are tied to it and a click on one can start it.
    StampShortcut(*link);
    const auto file = link.As<IPersistFile>();
    return file && SUCCEEDED(file->Save(linkPath.c_str(), TRUE));
}

}  // namespace

bool CreateShellLink(const WideString& linkPath, const WideString& target, const WideString& arguments,
                     const WideString& iconFile, int iconIndex) {
    return SaveShellLink(linkPath, target, arguments, iconFile, iconIndex, Description);
}

bool ShellLinkPointsTo(const WideString& linkPath, const WideString& executable) {
    const ComScope com;
    const auto link = ComPtr<IShellLinkW>::Create(CLSID_ShellLink);
    const auto file = link.As<IPersistFile>();
    wchar_t target[MAX_PATH] = {};
    return file && SUCCEEDED(file->Load(linkPath.c_str(), STGM_READ)) &&
           SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, 0)) && executable == target;
}

void CreateStartMenuShortcut(const WideString& executable) {
    CreateInFirstOf(StartMenu(), executable);
}

void CreateDesktopShortcut(const WideString& executable) {
    CreateInFirstOf(Desktop(), executable);
}

bool CreateSuiteShortcut(const WideString& target, const WideString& linkPath) {
    WideString icon = target;
    // A 32-bit program sees the 64-bit system's folder of 32-bit programs under the plain name; the shell reading
    // the link does not.
    if (IsWow64()) {
        constexpr std::wstring_view Folder86 = L"c:\\program files (x86)\\";
        icon = ToLower(target);
        if (icon.starts_with(Folder86)) icon = L"%ProgramFiles(x86)%\\" + icon.substr(Folder86.size());
    }
    return SaveShellLink(linkPath, target, L"-suite", icon, -static_cast<int>(picture::SuiteIcon), SuiteDescription);
}

void CreateSuiteDesktopShortcut(const WideString& executable) {
    const FolderPair desktop = Desktop();
    if (!desktop.common.empty() && (FileExists(JoinPath(desktop.common, OlderSuiteLinkName)) ||
                                    FileExists(JoinPath(desktop.common, SuiteLinkName)))) {
        return;
    }
    for (const WideString& folder : {desktop.common, desktop.user}) {
        if (!folder.empty() && CreateSuiteShortcut(executable, JoinPath(folder, SuiteLinkName))) return;
    }
}

void RemoveSuiteDesktopShortcuts(const WideString& executable) {
    const FolderPair desktop = Desktop();
    for (const WideString& folder : {desktop.common, desktop.user}) {
        if (folder.empty()) continue;
        for (const wchar_t* name : {SuiteLinkName, OlderSuiteLinkName}) {
            const WideString link = JoinPath(folder, name);
            if (FileExists(link) && ShellLinkPointsTo(link, executable)) (void)DeleteFileRetrying(link, 0);
        }
    }
}

void RemoveNumberedSuiteShortcuts() {
    if (IsRunningUnderWine() || !IsWindows81OrLater()) return;
    for (const WideString& folder : {StartMenu().common, StartMenu().user}) {
        if (folder.empty()) continue;
        for (const FolderEntry& entry : ListFolder(folder)) {
            if (entry.IsFolder() || !HasExtension(entry.path, L".lnk")) continue;
            const WideString name = GetFileNamePart(entry.path);
            for (const std::wstring_view prefix : {L"Orvik Software Suite", L"Orvik Suite"}) {
                if (name.starts_with(prefix) && name.find(L'(', prefix.size()) != WideString::npos) {
                    (void)DeleteFileRetrying(entry.path, StaleLinkRetry);
                    break;
                }
            }
        }
    }
}

void RemoveProgramShortcuts() {
    for (const FolderPair& pair : {StartMenu(), Desktop()}) {
        for (const WideString& folder : {pair.common, pair.user}) {
            if (!folder.empty()) (void)DeleteFileRetrying(JoinPath(folder, LinkName), 0);
        }
    }
    for (const WideString& folder : {StartMenu().common, StartMenu().user}) {
        const WideString old = JoinPath(folder, OldStartMenuFolder);
        if (!folder.empty() && FolderExists(old)) (void)DeleteFolderTree(old);
    }
}

}  // namespace vesk
