#pragma once

#include <optional>

#include "vesk/core/install_location.h"
#include "vesk/core/strings.h"

namespace vesk {

struct InstallFolder {
    WideString path;
    /// In the user's own folders, because the machine's could not be written.
    bool perUser = false;
};

/// The maker's folder under Program Files, created when missing.
WideString EnsureMakerProgramFolder();

/// Chooses and creates the folder of a new installation: the machine's when this user may write there, else this
/// user's. Records the choice in InstalledByAdmin.
InstallFolder DetermineInstallFolder();
/// The folder that the installation recorded, only when it is one of the two above; the per-user flag comes from
/// which it is. Nothing when the program is not installed or the record names another folder.
std::optional<InstallFolder> RecordedInstallFolder();

/// A setup copy that an installation left: a file directly inside one of the two install folders whose name begins
/// with the setup's own. Anything else in the registry is somebody else's and is never run.
bool IsOwnSetupCopy(const WideString& path);
/// The name of the setup copy that an installation of this version keeps.
WideString SetupCopyName();

}  // namespace vesk
