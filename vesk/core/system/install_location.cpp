#include "vesk/core/install_location.h"

#include <windows.h>
#include <shlobj.h>

#include "vesk/core/data_folders.h"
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

WideString ProgramFilesRoot() {
    return Root(&InstallFolderRoots::programFiles, CSIDL_PROGRAM_FILES);
}

WideString RoamingDataRoot() {
    return Root(&InstallFolderRoots::roamingData, CSIDL_APPDATA);
}

WideString MachineInstallFolder() {
    return JoinPath(JoinPath(ProgramFilesRoot(), MakerName), ProductName);
}

WideString UserInstallFolder() {
    const WideString maker = JoinPath(RoamingDataRoot(), MakerName);
    return JoinPath(JoinPath(maker, L"Program Files"), ProductName);
}

WideString GetInstallerPath() {
    WideString recorded = SettingsKey::User(sections::Settings).ReadString(L"InstallerPath");
    if (recorded.empty()) recorded = SettingsKey::Machine(sections::Settings).ReadString(L"InstallerPath");
    recorded = TrimmedSeparator(recorded);
    for (WideString folder : {MachineInstallFolder(), UserInstallFolder()}) {
        if (SamePath(recorded, folder)) return folder;
    }
    return {};
}

}  // namespace vesk
