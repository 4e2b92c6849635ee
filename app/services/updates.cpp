#include "app/services/updates.h"

#include "vesk/install/crash_report.h"
#include "vesk/install/update_check.h"

namespace varnelo {

bool MakerUpdates::RunStartupChecks() {
    return StartupUpdateCheck();
}

void MakerUpdates::CheckForUpdatesNow(HWND owner) {
    vesk::CheckForUpdatesNow(owner);
}

bool MakerUpdates::TakesProblemReports() const {
    return CanSendProblemReports();
}

void MakerUpdates::SubmitProblemReport(HWND owner) {
    vesk::SubmitProblemReport(false, L"AbTerm", owner);
}

}  // namespace varnelo
