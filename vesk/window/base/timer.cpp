#include "vesk/window/timer.h"

#include <map>
#include <utility>

#include "vesk/core/diagnostics.h"

namespace vesk {
namespace {

std::map<UINT_PTR, Timer*>& RunningTimers() {
    // Never destroyed: static timers stop after the other statics have gone.
    static auto& timers = *new std::map<UINT_PTR, Timer*>;
    return timers;
}

}  // namespace

void Timer::StartOnce(std::chrono::milliseconds delay, std::function<void()> action) {
    Start(delay, std::move(action), false);
}

void Timer::StartRepeating(std::chrono::milliseconds period, std::function<void()> action) {
    Start(period, std::move(action), true);
}

void Timer::Start(std::chrono::milliseconds delay, std::function<void()> action, bool repeats) {
    Stop();
    action_ = std::move(action);
    repeats_ = repeats;
    id_ = SetTimer(nullptr, 0, static_cast<UINT>(delay.count()), OnTick);
    if (id_ != 0) RunningTimers()[id_] = this;
}

void Timer::Stop() {
    if (id_ == 0) return;
    KillTimer(nullptr, id_);
    RunningTimers().erase(std::exchange(id_, 0));
}

void CALLBACK Timer::OnTick(HWND, UINT, UINT_PTR id, DWORD) noexcept {
    const auto found = RunningTimers().find(id);
    if (found == RunningTimers().end()) return;
    Timer& timer = *found->second;
    const auto action = timer.action_;
    if (!timer.repeats_) timer.Stop();
    SurvivingAllocationFailure(action);
}

}  // namespace vesk
