#include "vesk/core/task_context.h"

#include <algorithm>

namespace vesk {

WaitResult TaskContext::Sleep(DWORD milliseconds) {
    return Wait({}, milliseconds) == WaitResult::Cancelled ? WaitResult::Cancelled : WaitResult::Done;
}

WaitResult TaskContext::WaitForHandle(HANDLE handle, DWORD milliseconds) {
    return Wait({&handle, 1}, milliseconds);
}

WaitResult TaskContext::WaitForAny(std::span<const HANDLE> handles, DWORD milliseconds) {
    return Wait(handles.first(std::min(handles.size(), MaxWaitHandles)), milliseconds);
}

WaitResult PlainTaskContext::Wait(std::span<const HANDLE> handles, DWORD milliseconds) {
    if (handles.empty()) {
        ::Sleep(milliseconds);
        return WaitResult::TimedOut;
    }
    const DWORD outcome =
        WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, milliseconds);
    return outcome == WAIT_TIMEOUT || outcome == WAIT_FAILED ? WaitResult::TimedOut : WaitResult::Done;
}

}  // namespace vesk
