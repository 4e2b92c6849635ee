#pragma once

#include "vesk/core/service.h"
#include "vesk/core/strings.h"

namespace vesk {

/// What stands in for the system's Program Files folder and the user's roaming application data.
struct InstallFolderRoots {
    WideString programFiles;
    WideString roamingData;
};

using ScopedInstallFolderRoots = ScopedOverride<InstallFolderRoots>;

WideString ProgramFilesRoot();
WideString RoamingDataRoot();

/// The two folders that an installation of the program can have: the machine's and this user's.
WideString MachineInstallFolder();
WideString UserInstallFolder();

/// The folder that the installation recorded, without a final separator, only when it is one of the two above: the
/// record can be written by every user, so a folder it names otherwise is not this program's. Empty when the program
/// is not installed.
WideString GetInstallerPath();

}  // namespace vesk
