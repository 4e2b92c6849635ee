#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <list>
#include <mutex>

#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"
#include "vesk/core/unique_handle.h"

namespace vesk {

enum class EventReset { Automatic, Manual };

/// An unnamed event that is not signalled.
UniqueKernelHandle MakeEvent(EventReset reset);

/// Runs work on a thread of its own; the work sees a stop request as cancellation of its context.
/// Destruction stops the thread, so declare this member after everything that the work uses.
class WorkerThread final : public TaskContext {
public:
    using Work = std::function<void(TaskContext&)>;

    /// The first four characters of the name appear in failure records.
    WorkerThread(std::string_view name, Work work);
    ~WorkerThread() override;

    /// Does nothing while the work still runs; may be called again after it ended. False when no thread could be had.
    [[nodiscard]] bool Start(int priority = THREAD_PRIORITY_NORMAL);
    /// Asks the work to stop, without waiting.
    void RequestStop();
    /// Asks the work to stop and waits until it has. Not for the work itself to call.
    void Stop();

    bool IsRunning() const { return running_; }
    /// Signalled when the thread has ended; null before Start and after Stop.
    HANDLE Handle() const { return thread_.get(); }
    bool IsCancelled() override;

private:
    WaitResult Wait(std::span<const HANDLE> handles, DWORD milliseconds) override;
    static unsigned __stdcall ThreadEntry(void* self);

    ByteString name_;
    Work work_;
    UniqueKernelHandle stopEvent_;
    UniqueKernelHandle thread_;
    std::atomic<bool> running_ = false;
    std::mutex startMutex_;
};

/// Any number of one-off jobs, each on its own thread. Only the group closes a member's thread.
class ThreadGroup {
public:
    ~ThreadGroup() { StopAll(); }

    /// Also clears away the members that have finished.
    [[nodiscard]] bool Start(std::string_view name, WorkerThread::Work work);
    void SignalAll();
    void StopAll();

private:
    std::mutex mutex_;
    std::list<WorkerThread> members_;
};

/// Names the calling thread in failure records, by at most four characters; an empty name gives one made of its id.
void SetThreadName(std::string_view name);
/// Empty for a thread that was never named.
std::string_view CurrentThreadName();
/// Leaves a crash handler room to run after the calling thread's stack overflows.
void RequestStackGuarantee();

}  // namespace vesk
