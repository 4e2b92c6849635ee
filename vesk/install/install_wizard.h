#pragma once

#include <windows.h>

#include <functional>

#include "vesk/install/installer.h"

namespace vesk {

/// The interactive installation: the agreement page, which starts the copy, and the progress page, which waits for
/// it and closes the wizard by itself.
class InstallWizard {
public:
    /// Asked on the agreement page before the copy starts; false leaves the wizard as if cancelled.
    using Prepare = std::function<bool(HWND owner)>;

    InstallWizard(const InstalledProduct& product, InstallThread& thread, const InstallFolder& folder,
                  HWND instanceWindow);
    ~InstallWizard();

    /// The thread's status once it ended; Refused when the installation never started.
    InstallStatus Run(Prepare prepare);
    bool Started() const { return started_; }

private:
    class AgreementPage;
    class ProgressPage;

    const InstalledProduct& product_;
    InstallThread& thread_;
    HWND instanceWindow_;
    Prepare prepare_;
    bool started_ = false;
    InstallStatus result_ = InstallStatus::Refused;
};

/// The question whether to leave the setup: true when the user chooses not to install.
bool ConfirmSetupCancel(HWND owner, const WideString& stayText, const WideString& text);

}  // namespace vesk
