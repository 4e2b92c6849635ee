#include "vesk/install/shell_menu_package.h"

#include <windows.h>

#include <shlobj.h>

#include "shell_menu_system.h"
#include "vesk/core/file.h"
#include "vesk/core/path.h"
#include "vesk/core/system_info.h"
#include "vesk/install/component_install.h"

namespace vesk {
namespace {

constexpr wchar_t LibraryName[] = L"shellmenu.dll";
constexpr wchar_t CopyFolderName[] = L"shellmenu";
constexpr std::wstring_view PackageNames[] = {L"shellmenua", L"shellmenub"};
constexpr const wchar_t* PackageFiles[] = {L"shellmenuA.msix", L"shellmenuB.msix"};

/// The shell's strings for pinning an item to Start and for taking it off again.
constexpr unsigned PinVerbString = 51201;
constexpr unsigned UnpinVerbString = 51394;

// The setup program carries these files empty, as the packages come from elsewhere; an empty one stands for none.
bool HasContents(const WideString& path) {
    return FileSizeByName(path) > 0;
}

/// A junction or a symbolic link, which anyone may have put into the shared folder.
bool IsLink(const WideString& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

/// The folder of the library's copy in the shared component folder; empty when there is no shared folder.
WideString CopyFolder() {
    bool machineWide = false;
    const WideString shared = ChooseSharedComponentFolder(machineWide);
    return shared.empty() ? WideString() : JoinPath(shared, CopyFolderName);
}

void CopyLibrary(const WideString& library, const WideString& copyFolder) {
    if (!HasContents(library) || IsLink(copyFolder)) return;
    if (!FolderExists(copyFolder) && !CreateDirectoryW(copyFolder.c_str(), nullptr)) return;
    const WideString copy = JoinPath(copyFolder, LibraryName);
    // A link in the copy's place would be written through.
    if (IsLink(copy)) DeleteFileW(copy.c_str());
    CopyFileW(library.c_str(), copy.c_str(), FALSE);
}

void RemovePackages(PackageDeployment& deployment) {
    for (const std::wstring_view name : PackageNames) deployment.RemovePackagesByName(name);
}

}  // namespace

PackageDeployment& CurrentPackageDeployment() {
    if (PackageDeployment* pretended = ScopedService<PackageDeployment>::Current()) return *pretended;
    return SystemPackageDeployment();
}

StartMenuShell& CurrentStartMenuShell() {
    if (StartMenuShell* pretended = ScopedService<StartMenuShell>::Current()) return *pretended;
    return SystemStartMenuShell();
}

void InstallShellMenuPackage(const WideString& installFolder) {
    const WideString copyFolder = CopyFolder();
    if (copyFolder.empty()) return;
    PackageDeployment& deployment = CurrentPackageDeployment();
    if (deployment.GetPackageMajorVersion(PackageNames[0]) < CurrentShellMenuMajorVersion ||
        !FileExists(JoinPath(copyFolder, LibraryName))) {
        RemovePackages(deployment);
        CopyLibrary(JoinPath(installFolder, LibraryName), copyFolder);
        for (const wchar_t* file : PackageFiles) {
            const WideString package = JoinPath(installFolder, file);
            if (HasContents(package)) deployment.AddSparsePackage(package, copyFolder);
        }
    }
    // Registered or not, they have no use in the program's folder.
    for (const wchar_t* file : {LibraryName, PackageFiles[0], PackageFiles[1]}) {
        DeleteFileW(JoinPath(installFolder, file).c_str());
    }
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

void UninstallShellMenu() {
    const WideString copyFolder = CopyFolder();
    if (!copyFolder.empty() && !IsLink(copyFolder)) {
        // What was put there, and the folder once nothing else is in it.
        DeleteFileW(JoinPath(copyFolder, LibraryName).c_str());
        RemoveDirectoryW(copyFolder.c_str());
    }
    RemovePackages(CurrentPackageDeployment());
}

bool PinToStart(const WideString& linkPath) {
    if (!IsWindows81OrLater()) return true;
    StartMenuShell& shell = CurrentStartMenuShell();
    if (!shell.Connect()) return true;
    const WideString pin = shell.LoadShellString(PinVerbString);
    const WideString unpin = shell.LoadShellString(UnpinVerbString);
    const StringList verbs = shell.ListVerbs(GetFolderPart(linkPath), GetFileNamePart(linkPath));
    for (size_t index = 0; index < verbs.size(); ++index) {
        if (!unpin.empty() && verbs[index] == unpin) break;
        if (!pin.empty() && verbs[index] == pin) {
            shell.InvokeVerb(index);
            break;
        }
    }
    return true;
}

}  // namespace vesk
