#include <algorithm>

#include "vesk/controls/message_box.h"
#include "vesk/controls/progress_window.h"
#include "vesk/window/message_loop.h"

namespace vesk {
namespace {

bool IsAnySignalled(std::span<const HANDLE> handles) {
    if (handles.empty()) return false;
    const auto count = static_cast<DWORD>(handles.size());
    const DWORD state = WaitForMultipleObjects(count, handles.data(), FALSE, 0);
    return state - WAIT_OBJECT_0 < count || state - WAIT_ABANDONED_0 < count;
}

}  // namespace

bool DialogTaskContext::IsCancelled() {
    // What comes after a cancel waits for the task to end. The keys are those of the window that runs the task: on a
    // wizard page, the page's own, and the sheet's buttons answer the mouse.
    return PumpPendingMessages(
               window_, [this] { return stopped_; }, window_.Handle()) ||
           stopped_;
}

WaitResult DialogTaskContext::Wait(std::span<const HANDLE> handles, DWORD milliseconds) {
    if (!window_.Exists()) return WaitResult::Cancelled;
    // A stop is learnt from the messages that arrive during the wait.
    const DWORD count = static_cast<DWORD>(handles.size());
    const DWORD start = GetTickCount();
    for (DWORD left = milliseconds;;) {
        const DWORD woken = MsgWaitForMultipleObjects(count, handles.data(), FALSE, left, QS_ALLINPUT);
        if (woken - WAIT_OBJECT_0 < count || woken - WAIT_ABANDONED_0 < count) return WaitResult::Done;
        if (woken != WAIT_OBJECT_0 + count) return WaitResult::TimedOut;
        if (IsCancelled()) return WaitResult::Cancelled;
        if (milliseconds == INFINITE) continue;
        left = milliseconds - std::min(GetTickCount() - start, milliseconds);
        // The system may answer waiting input before a handle that is signalled as well; the rest of no time still
        // looks at the handles once.
        if (left == 0) return IsAnySignalled(handles) ? WaitResult::Done : WaitResult::TimedOut;
    }
}

void DialogTaskContext::ReportError(std::wstring_view text) {
    Bar().Send(PBM_SETSTATE, PBST_ERROR);
    ShowErrorMessage(window_, WideString(text), L"Fout");
}

void DialogTaskContext::SetStatusText(std::wstring_view text, int line) {
    if (line >= 0 && line < std::ssize(statusLines_)) window_.SetDlgItemString(statusLines_[line], WideString(text));
}

void DialogTaskContext::SetProgress(double fraction) {
    ShowPercentage(fraction > 0 ? static_cast<int>(std::min(fraction, 1.0) * 100) : 0);
}

void DialogTaskContext::ShowPercentage(int percentage) {
    Bar().Send(PBM_SETPOS, percentage);
}

void DialogTaskContext::BeginIndeterminate() {
    constexpr int StepMilliseconds = 100;
    Bar().ChangeStyle(0, PBS_MARQUEE);
    Bar().Send(PBM_SETMARQUEE, TRUE, StepMilliseconds);
}

void DialogTaskContext::EndIndeterminate() {
    Bar().Send(PBM_SETMARQUEE, FALSE);
    Bar().ChangeStyle(PBS_MARQUEE, 0);
}

}  // namespace vesk
