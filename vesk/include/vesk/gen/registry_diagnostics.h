#pragma once

#include <mutex>
#include <new>

#include "vesk/core/date_time.h"
#include "vesk/core/diagnostics.h"
#include "vesk/core/strings.h"

namespace vesk {

/// Keeps usage counts and the last failures in this user's settings. While it lives it is the process's Diagnostics,
/// and hears of every allocation that fails.
class RegistryDiagnostics final : public Diagnostics {
public:
    RegistryDiagnostics();
    ~RegistryDiagnostics() override;

    void IncrementUsageCounter(std::wstring_view name) override;
    /// Within seconds of a failed allocation, the reason says so.
    void RecordFailure(std::wstring_view what, std::wstring_view reason) override;
    void RecordCallStack(std::wstring_view identifier) override;
    void ReportAllocationFailure() override;

private:
    std::recursive_mutex mutex_;  // An allocation may fail while it is held.
    TimeValue lastAllocationFailure_ = 0;
    std::new_handler previousNewHandler_;
    ScopedService<Diagnostics> service_{*this};
};

/// The last call-stack record as one value of a web query; empty when there is none.
WideString BuildRdfQuery();
void DeleteUsageStatistics();

}  // namespace vesk
