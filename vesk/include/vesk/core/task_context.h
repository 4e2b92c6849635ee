#pragma once

#include <windows.h>

#include <cstdint>
#include <span>
#include <string_view>

namespace vesk {

/// The outcome of long work.
enum class TaskResult : int32_t { Done = 0, Cancelled = 1, Failed = 2 };

enum class WaitResult : int32_t { Done = 0, Cancelled = 1, TimedOut = 2 };

/// Through this, long work learns of cancellation, waits and reports: under a progress window, on a worker thread, in
/// a child process or with no user interface at all. Every wait ends early on cancellation.
class TaskContext {
public:
    /// One of the system's wait slots is kept for the cancellation itself.
    static constexpr size_t MaxWaitHandles = MAXIMUM_WAIT_OBJECTS - 1;

    virtual ~TaskContext() = default;

    /// Call it often: a progress window handles its messages here.
    [[nodiscard]] virtual bool IsCancelled() = 0;

    /// Done when the time has passed.
    WaitResult Sleep(DWORD milliseconds = INFINITE);
    WaitResult WaitForHandle(HANDLE handle, DWORD milliseconds = INFINITE);
    /// Done when one of the handles is signalled. A wait that fails counts as timed out.
    WaitResult WaitForAny(std::span<const HANDLE> handles, DWORD milliseconds = INFINITE);

    /// A failure message for the user.
    virtual void ReportError(std::wstring_view /*text*/) {}
    /// Line 0 is the heading, line 1 the detail.
    virtual void SetStatusText(std::wstring_view /*text*/, int /*line*/) {}
    /// From 0 to 1.
    virtual void SetProgress(double /*fraction*/) {}
    virtual void BeginIndeterminate() {}
    virtual void EndIndeterminate() {}

protected:
    /// The one wait behind the three above: for any of at most MaxWaitHandles handles, which may be none.
    virtual WaitResult Wait(std::span<const HANDLE> handles, DWORD milliseconds) = 0;
};

/// Keeps the task's progress indeterminate for as long as it lives.
class IndeterminateProgress {
public:
    explicit IndeterminateProgress(TaskContext& task) : task_(task) { task_.BeginIndeterminate(); }
    ~IndeterminateProgress() { task_.EndIndeterminate(); }
    IndeterminateProgress(const IndeterminateProgress&) = delete;
    IndeterminateProgress& operator=(const IndeterminateProgress&) = delete;

private:
    TaskContext& task_;
};

/// Never cancelled, and reports to nobody.
class PlainTaskContext : public TaskContext {
public:
    bool IsCancelled() override { return false; }

protected:
    WaitResult Wait(std::span<const HANDLE> handles, DWORD milliseconds) override;
};

/// Lets a sub-task fill a slice of its parent's progress, and optionally write on the status lines below.
class ForwardingTaskContext : public TaskContext {
public:
    ForwardingTaskContext(TaskContext& inner, double start, double scale, int lineOffset = 0)
        : inner_(inner), start_(start), scale_(scale), lineOffset_(lineOffset) {}

    bool IsCancelled() override { return inner_.IsCancelled(); }
    void ReportError(std::wstring_view text) override { inner_.ReportError(text); }
    void SetStatusText(std::wstring_view text, int line) override { inner_.SetStatusText(text, line + lineOffset_); }
    void SetProgress(double fraction) override { inner_.SetProgress(start_ + scale_ * fraction); }
    void BeginIndeterminate() override { inner_.BeginIndeterminate(); }
    void EndIndeterminate() override { inner_.EndIndeterminate(); }

protected:
    WaitResult Wait(std::span<const HANDLE> handles, DWORD milliseconds) override {
        return inner_.WaitForAny(handles, milliseconds);
    }

private:
    TaskContext& inner_;
    double start_;
    double scale_;
    int lineOffset_;
};

}  // namespace vesk
