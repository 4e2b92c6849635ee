#pragma once

#include "app/services/optional_services.h"

namespace varnelo {

/// The update check and problem reports, against the maker's servers that the build names. Without them start-up
/// goes on at once, a check on request says that nothing is known, and nothing offers to send a report.
class MakerUpdates final : public Updates {
public:
    bool RunStartupChecks() override;
    void CheckForUpdatesNow(HWND owner) override;
    bool TakesProblemReports() const override;
    void SubmitProblemReport(HWND owner) override;
};

}  // namespace varnelo
