#pragma once

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string_view>
#include <type_traits>

#include "vesk/core/service.h"

namespace vesk {

/// Keeps usage counts and the last failures. The application supplies one through a ScopedService; without one the
/// functions below do nothing. Called on any thread.
class Diagnostics {
public:
    virtual ~Diagnostics() = default;

    virtual void IncrementUsageCounter(std::wstring_view name) = 0;
    virtual void RecordFailure(std::wstring_view what, std::wstring_view reason) = 0;
    virtual void RecordCallStack(std::wstring_view identifier) = 0;
    virtual void ReportAllocationFailure() = 0;
};

void IncrementUsageCounter(std::wstring_view name);
/// Remembers which feature failed last, and why.
void RecordFailure(std::wstring_view what, std::wstring_view reason = {});
/// Remembers a remarkable event with the calling thread and its call stack.
void RecordCallStack(std::wstring_view identifier);
/// Safe to call when memory is so short that the report itself fails.
void ReportAllocationFailure() noexcept;

/// Runs work at an edge that no exception may cross (a window procedure, a timer, a callback of the system). Memory
/// that cannot be had does not end the program there: it is reported, and the answer is `fallback`.
template <class Work, class Result = std::invoke_result_t<Work&>>
Result SurvivingAllocationFailure(Work&& work, Result fallback = {}) noexcept {
    try {
        return work();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    ReportAllocationFailure();
    return fallback;
}

template <class Work>
requires std::is_void_v<std::invoke_result_t<Work&>>
void SurvivingAllocationFailure(Work&& work) noexcept {
    SurvivingAllocationFailure([&] {
        work();
        return true;
    });
}

/// Where a run is, as crash reports of the main thread name it. Written by the main thread, read without locks.
enum class ProgramPhase : int32_t {
    GlobalStartUp = 1,
    InterfaceStartUp = 2,
    InterfaceTearDown = 3,
    GlobalTearDown = 4,
    MessageLoop = 5,
};

/// A phase, or the id of the command that the main window is running.
void SetProgramPhase(int32_t phase);
inline void SetProgramPhase(ProgramPhase phase) {
    SetProgramPhase(static_cast<int32_t>(phase));
}
int32_t CurrentProgramPhase();
/// Holds the id of a command that the main window runs as the phase, and puts the phase back after it.
class CommandPhase {
public:
    explicit CommandPhase(int32_t command) : before_(CurrentProgramPhase()) { SetProgramPhase(command); }
    ~CommandPhase() { SetProgramPhase(before_); }
    CommandPhase(const CommandPhase&) = delete;
    CommandPhase& operator=(const CommandPhase&) = delete;

private:
    int32_t before_;
};
/// The last command that ran in the message loop; 5 before the first.
void SetLastCommand(int32_t command);
int32_t LastCommand();

}  // namespace vesk
