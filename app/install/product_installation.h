#pragma once

#include "app/services/optional_services.h"
#include "vesk/install/installer.h"

namespace varnelo {

/// The files of an installation, in the order of the setup data file.
std::span<const InstallFileEntry> InstalledFiles();
/// The product as the installer and the uninstaller see it.
const InstalledProduct& ThisProduct();

/// Warns before installing over a version that still wrote the older score format; true to go on.
bool ConfirmInstallOverOldFormat(HWND owner);
/// File types, example names and the first window placement, once an installation has put the files in place.
void PrepareEditorAfterInstall();

/// Installs, uninstalls and restores this program.
class ProductInstallation final : public Installation {
public:
    int RunMaintenance(const StringList& arguments) override;
    void RestorePreviousVersion(HWND owner, const WideString& installer) override;
};

}  // namespace varnelo
