#include "app/sharing/mail_settings_dialog.h"

#include "app/services/optional_services.h"

namespace varnelo {

bool ShowMailSettingsDialog(HWND owner) {
    // The settings themselves are kept and used; only the window that edits them is still missing.
    ShowUnavailable(owner, L"Het wijzigen van de e-mailinstellingen");
    return false;
}

}  // namespace varnelo
