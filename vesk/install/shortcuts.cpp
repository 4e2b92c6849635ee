#include "vesk/install/shortcuts.h"

#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "vesk/core/com.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/folder.h"
#include "vesk/core/path.h"

namespace vesk {
namespace {

constexpr wchar_t LinkName[] = L"Varnelo Dovevirorazedozerivid.lnk";
constexpr wchar_t OldStartMenuFolder[] = L"Varnelo Dovevirorazedozerivid";
constexpr wchar_t Description[] = L"Voer Varnelo Dovevirorazedozerivid uit";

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

bool CreateShellLink(const WideString& linkPath, const WideString& target) {
    const ComScope com;
    const auto link = ComPtr<IShellLinkW>::Create(CLSID_ShellLink);
    if (!link || FAILED(link->SetPath(target.c_str())) || FAILED(link->SetDescription(Description))) return false;
    link->SetWorkingDirectory(GetFolderPart(target).c_str());
    const auto file = link.As<IPersistFile>();
    return file && SUCCEEDED(file->Save(linkPath.c_str(), TRUE));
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
