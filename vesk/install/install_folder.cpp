#include "vesk/install/install_folder.h"

#include <windows.h>
#include <shlobj.h>

#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/folder.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/product.h"
#include "vesk/core/settings.h"

namespace vesk {
namespace {

WideString Root(WideString InstallFolderRoots::*root, int csidl) {
    const InstallFolderRoots* roots = ScopedInstallFolderRoots::Current();
    return roots ? roots->*root : ShellFolder(csidl);
}

bool SamePath(std::wstring_view a, std::wstring_view b) {
    return !a.empty() && EqualsNoCase(a, b);
}

WideString TrimmedSeparator(WideString path) {
    while (path.size() > 3 && IsPathSeparator(path.back())) path.pop_back();
    return path;
}

}  // namespace

WideString EnsureMakerProgramFolder() {
    const WideString folder = JoinPath(Root(&InstallFolderRoots::programFiles, CSIDL_PROGRAM_FILES), MakerName);
    (void)CreateFolderPath(folder);
    return folder;
}

WideString MachineInstallFolder() {
    return JoinPath(JoinPath(Root(&InstallFolderRoots::programFiles, CSIDL_PROGRAM_FILES), MakerName), ProductName);
}

WideString UserInstallFolder() {
    const WideString maker = JoinPath(Root(&InstallFolderRoots::roamingData, CSIDL_APPDATA), MakerName);
    return JoinPath(JoinPath(maker, L"Program Files"), ProductName);
}

InstallFolder DetermineInstallFolder() {
    const SettingsKey settings = SettingsKey::User(sections::Settings);
    settings.DeleteValue(L"InstalledByAdmin");
    const WideString machine = JoinPath(EnsureMakerProgramFolder(), ProductName);
    CreateDirectoryW(machine.c_str(), nullptr);
    const WideString probe = JoinPath(machine, L"testfolder");
    if (CreateDirectoryW(probe.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) {
        RemoveDirectoryW(probe.c_str());
        settings.WriteString(L"InstalledByAdmin", L"1");
        return {machine, false};
    }
    const DWORD error = GetLastError();
    if (error == ERROR_PATH_NOT_FOUND || error == ERROR_ACCESS_DENIED) {
        const WideString user = UserInstallFolder();
        (void)CreateFolderPath(user);
        return {user, true};
    }
    return {machine, false};
}

std::optional<InstallFolder> RecordedInstallFolder() {
    WideString recorded = SettingsKey::User(sections::Settings).ReadString(L"InstallerPath");
    if (recorded.empty()) recorded = SettingsKey::Machine(sections::Settings).ReadString(L"InstallerPath");
    recorded = TrimmedSeparator(recorded);
    if (SamePath(recorded, MachineInstallFolder())) return InstallFolder{MachineInstallFolder(), false};
    if (SamePath(recorded, UserInstallFolder())) return InstallFolder{UserInstallFolder(), true};
    return std::nullopt;
}

WideString SetupCopyName() {
    return Format(L"%ssetup_v%s.exe", ToLower(ProductName), ProductVersion);
}

bool IsOwnSetupCopy(const WideString& path) {
    const WideString folder = GetFolderPart(path);
    const WideString name = GetFileNamePart(path);
    const WideString prefix = ToLower(ProductName) + L"setup_v";
    return (SamePath(folder, MachineInstallFolder()) || SamePath(folder, UserInstallFolder())) &&
           ToLower(name).starts_with(prefix) && HasExtension(name, L".exe") && name.find(L"..") == WideString::npos &&
           FileExists(path);
}

}  // namespace vesk
