#pragma once

#include "vesk/install/installer_language.h"
#include "vesk/window/property_sheet.h"

namespace vesk {

/// The wizard's first page for a user whose language has an edition of its own: fetches and starts that edition's
/// installer, or goes on with this one.
class InstallerLanguagePage : public WizardPageDialog {
public:
    InstallerLanguagePage(LocalizedEdition edition, HWND instanceWindow);

    /// In dialog units.
    static constexpr SIZE Size = {325, 166};

    void OnInit() override;
    void OnSetActive() override;
    void OnKillActive() override;
    bool OnCancel() override;

private:
    void DownloadLocalizedInstaller();

    LocalizedEdition edition_;
    HWND instanceWindow_;
};

/// The page that comes first makes the wizard the window that a second installer brings forward.
void TakeOverInstanceWindow(WizardPageDialog& page, HWND instanceWindow);

}  // namespace vesk
