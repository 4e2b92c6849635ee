#include "vesk/core/diagnostics.h"

#include <atomic>
#include <new>

namespace vesk {
namespace {

std::atomic<int32_t> programPhase = static_cast<int32_t>(ProgramPhase::GlobalStartUp);
std::atomic<int32_t> lastCommand = static_cast<int32_t>(ProgramPhase::MessageLoop);

Diagnostics* Installed() {
    return ScopedService<Diagnostics>::Current();
}

}  // namespace

void IncrementUsageCounter(std::wstring_view name) {
    if (Diagnostics* diagnostics = Installed()) {
        diagnostics->IncrementUsageCounter(name);
    }
}

void RecordFailure(std::wstring_view what, std::wstring_view reason) {
    if (Diagnostics* diagnostics = Installed()) {
        diagnostics->RecordFailure(what, reason);
    }
}

void RecordCallStack(std::wstring_view identifier) {
    if (Diagnostics* diagnostics = Installed()) {
        diagnostics->RecordCallStack(identifier);
    }
}

void ReportAllocationFailure() noexcept {
    // Not one flag for each thread: the first use of thread-local storage allocates.
    static std::atomic_flag reporting;
    Diagnostics* diagnostics = Installed();
    if (!diagnostics || reporting.test_and_set()) {
        return;
    }
    try {
        diagnostics->ReportAllocationFailure();
    } catch (const std::bad_alloc&) {
        // There is not even room for the record.
    }
    reporting.clear();
}

void SetProgramPhase(int32_t phase) {
    programPhase.store(phase, std::memory_order_relaxed);
}

int32_t CurrentProgramPhase() {
    return programPhase.load(std::memory_order_relaxed);
}

void SetLastCommand(int32_t command) {
    lastCommand.store(command, std::memory_order_relaxed);
}

int32_t LastCommand() {
    return lastCommand.load(std::memory_order_relaxed);
}

}  // namespace vesk
