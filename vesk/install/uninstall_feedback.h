#pragma once

#include "vesk/window/property_sheet.h"

namespace vesk {

/// The last page of the uninstallation wizard: asks why the program goes, and with the user's consent tells the
/// maker's report server. Shown only when the build names that server.
class UninstallFeedbackPage : public WizardPageDialog {
public:
    /// `removing` tells whether the user chose to remove the program on the page before.
    explicit UninstallFeedbackPage(const bool& removing);

    void OnInit() override;
    void OnSetActive() override { UpdateControls(); }
    void UpdateControls() override;
    bool OnOK() override;

private:
    const struct UninstallReason* SelectedReason() const;
    void RefreshReasonItems();

    const bool& removing_;
};

}  // namespace vesk
