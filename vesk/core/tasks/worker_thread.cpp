#include "vesk/core/worker_thread.h"

#include <process.h>

#include <algorithm>
#include <array>

#include "vesk/core/diagnostics.h"
#include "vesk/core/dynamic_library.h"
#include "vesk/core/format.h"

namespace vesk {
namespace {

constexpr size_t MaxThreadNameLength = 4;

thread_local std::array<char, MaxThreadNameLength + 1> threadName{};

}  // namespace

UniqueKernelHandle MakeEvent(EventReset reset) {
    return UniqueKernelHandle(CreateEventW(nullptr, reset == EventReset::Manual, FALSE, nullptr));
}

WorkerThread::WorkerThread(std::string_view name, Work work)
    : name_(name), work_(std::move(work)), stopEvent_(MakeEvent(EventReset::Manual)) {}

WorkerThread::~WorkerThread() {
    Stop();
}

bool WorkerThread::Start(int priority) {
    const std::scoped_lock lock(startMutex_);
    if (running_) {
        return true;
    }
    Stop();
    if (!ResetEvent(stopEvent_.get())) {
        return false;
    }
    thread_.reset(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ThreadEntry, this, CREATE_SUSPENDED, nullptr)));
    if (!thread_) {
        return false;
    }
    running_ = true;
    SetThreadPriority(thread_.get(), priority);
    ResumeThread(thread_.get());
    return true;
}

void WorkerThread::RequestStop() {
    SetEvent(stopEvent_.get());
}

void WorkerThread::Stop() {
    if (!thread_) {
        return;
    }
    RequestStop();
    // So that a thread of low priority is not starved while the caller waits for it.
    SetThreadPriority(thread_.get(), GetThreadPriority(GetCurrentThread()));
    WaitForSingleObject(thread_.get(), INFINITE);
    thread_.reset();
}

bool WorkerThread::IsCancelled() {
    return WaitForSingleObject(stopEvent_.get(), 0) != WAIT_TIMEOUT;
}

WaitResult WorkerThread::Wait(std::span<const HANDLE> handles, DWORD milliseconds) {
    // The stop event comes first, so that a handle that is always signalled cannot hide it.
    std::array<HANDLE, MAXIMUM_WAIT_OBJECTS> all{stopEvent_.get()};
    std::ranges::copy(handles, all.begin() + 1);
    switch (WaitForMultipleObjects(static_cast<DWORD>(handles.size() + 1), all.data(), FALSE, milliseconds)) {
        case WAIT_OBJECT_0:
            return WaitResult::Cancelled;
        case WAIT_TIMEOUT:
        case WAIT_FAILED:
            return WaitResult::TimedOut;
        default:
            return WaitResult::Done;
    }
}

unsigned __stdcall WorkerThread::ThreadEntry(void* self) {
    auto& worker = *static_cast<WorkerThread*>(self);
    try {
        SetThreadName(worker.name_);
        RequestStackGuarantee();
        worker.work_(worker);
    } catch (const std::bad_alloc&) {
        ReportAllocationFailure();
    } catch (const std::exception& failure) {
        RecordFailure(L"WorkerThread", Utf8ToWide(failure.what()));
    }
    worker.running_ = false;
    return 0;
}

bool ThreadGroup::Start(std::string_view name, WorkerThread::Work work) {
    const std::scoped_lock lock(mutex_);
    members_.remove_if([](const WorkerThread& member) { return !member.IsRunning(); });
    return members_.emplace_back(name, std::move(work)).Start();
}

void ThreadGroup::SignalAll() {
    const std::scoped_lock lock(mutex_);
    for (WorkerThread& member : members_) {
        member.RequestStop();
    }
}

void ThreadGroup::StopAll() {
    // Members are awaited outside the lock, because one may be starting another.
    while (true) {
        SignalAll();
        std::list<WorkerThread> ending;
        const std::scoped_lock lock(mutex_);
        if (members_.empty()) {
            return;
        }
        ending.swap(members_);
    }
}

void SetThreadName(std::string_view name) {
    CopyToBuffer(threadName, name.empty() ? Format("%.4d", GetCurrentThreadId() % 10000) : ByteString(name));
}

std::string_view CurrentThreadName() {
    return threadName.data();
}

void RequestStackGuarantee() {
    static const auto setGuarantee =
        DynamicLibrary::System(L"kernel32.dll").Find<BOOL WINAPI(ULONG*)>("SetThreadStackGuarantee");
    ULONG bytes = 32768;
    if (setGuarantee) {
        setGuarantee(&bytes);
    }
}

}  // namespace vesk
