#include "vesk/install/install_folder.h"

#include <windows.h>

#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/folder.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/product.h"
#include "vesk/core/settings.h"

namespace vesk {

WideString EnsureMakerProgramFolder() {
    const WideString folder = JoinPath(ProgramFilesRoot(), MakerName);
    (void)CreateFolderPath(folder);
    return folder;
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
    const WideString recorded = GetInstallerPath();
    if (recorded.empty()) return std::nullopt;
    return InstallFolder{recorded, recorded == UserInstallFolder()};
}

WideString SetupCopyName() {
    return Format(L"%ssetup_v%s.exe", ToLower(ProductName), ProductVersion);
}

bool IsOwnSetupCopy(const WideString& path) {
    const WideString folder = GetFolderPart(path);
    const WideString name = GetFileNamePart(path);
    const WideString prefix = ToLower(ProductName) + L"setup_v";
    const auto same = [](std::wstring_view a, std::wstring_view b) { return !a.empty() && EqualsNoCase(a, b); };
    return (same(folder, MachineInstallFolder()) || same(folder, UserInstallFolder())) &&
           ToLower(name).starts_with(prefix) && HasExtension(name, L".exe") && name.find(L"..") == WideString::npos &&
           FileExists(path);
}

}  // namespace vesk
