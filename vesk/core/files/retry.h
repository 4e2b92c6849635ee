#pragma once

#include <windows.h>

namespace vesk {

inline bool IsSharingViolation(DWORD error) {
    return error == ERROR_SHARING_VIOLATION;
}

/// Repeats a system call that fails with a passing error, doubling the wait each time, for as long as the next wait
/// fits in the budget of milliseconds. After a failure the last error is the call's own.
template <class Attempt, class IsPassing = decltype(&IsSharingViolation)>
bool Retry(DWORD budget, Attempt attempt, IsPassing isPassing = IsSharingViolation) {
    constexpr uint64_t FirstWaitShare = 128;
    uint64_t left = budget;
    for (uint64_t wait = (left + FirstWaitShare - 1) / FirstWaitShare; !attempt(); wait *= 2) {
        const DWORD error = GetLastError();
        if (left <= wait || !isPassing(error)) {
            SetLastError(error);
            return false;
        }
        Sleep(static_cast<DWORD>(wait));
        left -= wait;
    }
    return true;
}

}  // namespace vesk
