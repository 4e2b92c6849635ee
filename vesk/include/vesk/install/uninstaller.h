#pragma once

#include "vesk/core/strings.h"
#include "vesk/install/installer.h"

namespace vesk {

/// Handles "-uninstall": copies the program to the temporary folder and starts that copy with "-uninstall2", so that
/// the installed program can be deleted.
void StartUninstall(bool quiet, bool userMode);
/// Handles "-uninstall2": asks unless quiet, removes the recorded installation, and has the copy deleted at the next
/// restart.
void RunUninstall(const InstalledProduct& product, bool quiet);
/// False, with nothing removed, while the program is in use.
bool RemoveInstallation(const InstalledProduct& product, const InstallFolder& folder, bool quiet);
/// Deletes the files that an installation wrote into the shared data folder, and then its folders that this empties.
/// What users added stays, and nothing is reached through a link.
void RemoveInstalledSharedFiles(const InstalledProduct& product, const WideString& sharedFolder);

}  // namespace vesk
