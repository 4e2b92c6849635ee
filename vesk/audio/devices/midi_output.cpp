#include "vesk/audio/midi_output.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace vesk {
namespace {

constexpr int32_t WindowMilliseconds = 100;
constexpr DWORD BlockWaitMilliseconds = 1000;
/// No port works further ahead of what is heard than this.
constexpr int32_t LongestLeadMilliseconds = 800;

/// A clock that has run this much faster or slower than real time is out of step; less is the jitter of the devices.
constexpr int64_t ResyncToleranceMilliseconds = 60;

MidiOutputListener nobody;
MidiResyncListener nobodyResyncs;

}  // namespace

MidiOutput::MidiOutput()
    : listener_(&nobody),
      resyncListener_(&nobodyResyncs),
      blockDone_(MakeEvent(EventReset::Manual)),
      sender_("MidiOutput", [this](TaskContext& task) { SendSequence(task); }) {}

MidiOutput::~MidiOutput() = default;

void MidiOutput::SetListener(MidiOutputListener* listener, intptr_t context) {
    listener_ = listener ? listener : &nobody;
    context_ = context;
}

void MidiOutput::SetResyncListener(MidiResyncListener* listener) {
    resyncListener_ = listener ? listener : &nobodyResyncs;
}

bool MidiOutput::Open(int deviceId) {
    const std::lock_guard lock(deviceLock_);
    Close();
    // A port that is kept lets its last notes die away.
    const WideString name = GetMidiOutputName(deviceId);
    if (!port_ || deviceId != deviceId_ || name != portName_) {
        port_ = MidiDevices::Current().CreateOutput(deviceId, PortCallbacks());
        portName_ = name;
    }
    open_ = port_ && port_->Open();
    if (!open_) {
        port_.reset();
        return false;
    }
    deviceId_ = deviceId;
    for (int channel = 0; channel < MidiChannelCount; ++channel)
        SetChannelVolume(channel, masterVolume_ / double(MidiMaxValue));
    return true;
}

MidiPort::Callbacks MidiOutput::PortCallbacks() {
    const auto eventPlayed = [this](int32_t tag) {
        if (tag != MidiEvent::NoTag) PostWhilePlaying([this, tag] { listener_->OnMidiEventPlayed(tag); });
    };
    return {[this] { SetEvent(blockDone_.get()); }, eventPlayed};
}

bool MidiOutput::Close() {
    const std::lock_guard lock(deviceLock_);
    StopStream();
    return std::exchange(open_, false) && port_->Close();
}

void MidiOutput::SetSequence(MidiSequence sequence) {
    const bool wasPlaying = IsPlaying();
    if (wasPlaying) {
        sender_.Stop();
        port_->Stop();
        state_ = State::Paused;
    }
    source_ = MidiSource(std::move(sequence));
    if (wasPlaying) listener_->OnMidiPaused();
}

bool MidiOutput::Play() {
    if (state_ != State::Paused && !Open(deviceId_)) return false;
    source_.Seek(0);
    ++run_;
    clockMark_.reset();
    if (!port_->Start(source_.Sequence().GetDivision()) || !sender_.Start(THREAD_PRIORITY_HIGHEST)) return false;
    state_ = State::Playing;
    listener_->OnMidiPlay();
    return true;
}

bool MidiOutput::StopStream() {
    if (state_ != State::Playing && state_ != State::Paused) return false;
    sender_.Stop();
    state_ = State::Stopping;
    listener_->OnMidiPosition(source_.GetPosition(), context_);
    const bool stopped = port_->Stop();
    const bool reachedEnd = source_.IsAtEnd();
    source_.Seek(0);
    state_ = State::Stopped;
    listener_->OnMidiStopped(reachedEnd);
    return stopped;
}

int32_t MidiOutput::GetTimeMs() const {
    return IsPlaying() ? port_->GetTimeMs() : 0;
}

void MidiOutput::SendSequence(TaskContext& task) {
    while (!source_.IsAtEnd()) {
        PostPosition();
        if (!DeliverBlock(task, source_.ReadEvents(MidiPort::MaxBlockEvents, WindowMilliseconds))) return;
        CheckClock();
    }
    WaitUntilHeard(task);
    PostWhilePlaying([this] { Finish(); });
}

/// Offers the block until the port takes it, and waits until the port is done with it, or for a second at most: a
/// port that never reports a block done holds the sequence up no longer. False when asked to stop.
bool MidiOutput::DeliverBlock(TaskContext& task, std::span<const MidiStreamRecord> block) {
    ResetEvent(blockDone_.get());
    // A port still busy with the last block takes this one once it reports that one done.
    while (!port_->SendBlock(block)) {
        if (task.WaitForHandle(blockDone_.get(), BlockWaitMilliseconds) == WaitResult::Cancelled) return false;
        ResetEvent(blockDone_.get());
    }
    return task.WaitForHandle(blockDone_.get(), BlockWaitMilliseconds) != WaitResult::Cancelled && !task.IsCancelled();
}

void MidiOutput::WaitUntilHeard(TaskContext& task) {
    constexpr int32_t StepMilliseconds = 50;
    for (int32_t waited = 0; waited < LongestLeadMilliseconds; waited += StepMilliseconds) {
        const bool isHeard = port_->GetTimeMs() >= source_.GetLength();
        if (isHeard || task.Sleep(StepMilliseconds) == WaitResult::Cancelled) return;
        PostPosition();
    }
}

/// Where the sequence has been sent to, taken when posted.
void MidiOutput::PostPosition() {
    const int32_t position = source_.GetPosition();
    PostWhilePlaying([this, position] { listener_->OnMidiPosition(position, context_); });
}

void MidiOutput::CheckClock() {
    const ClockMark now{port_->GetTimeMs(), std::chrono::steady_clock::now()};
    if (clockMark_) {
        const auto realTime = std::chrono::duration_cast<std::chrono::milliseconds>(now.when - clockMark_->when);
        const int64_t drift = int64_t{now.clock} - clockMark_->clock - realTime.count();
        if (std::abs(drift) <= ResyncToleranceMilliseconds) return;
        PostWhilePlaying([this] { resyncListener_->OnMidiResync(); });
    }
    clockMark_ = now;
}

void MidiOutput::PostWhilePlaying(std::function<void()> notice) {
    notify_.Post([this, run = run_.load(), notice = std::move(notice)] {
        if (run == run_ && IsPlaying()) notice();
    });
}

void MidiOutput::Finish() {
    StopStream();
    // The listener may have started the next playback already.
    if (closeAtEnd_ && state_ == State::Stopped) Close();
    listener_->OnMidiFinished();
}

bool MidiOutput::LockForDirectSend() {
    deviceLock_.lock();
    if (open_ || Open(deviceId_)) return true;
    deviceLock_.unlock();
    return false;
}

void MidiOutput::UnlockDirectSend() {
    deviceLock_.unlock();
}

bool MidiOutput::SendNow(const MidiEvent& event) {
    return open_ && port_->SendNow(event);
}

bool MidiOutput::SetChannelVolume(int channel, double volume) {
    const auto value = static_cast<int>(std::clamp(volume, 0.0, 1.0) * MidiMaxValue);
    return SendNow(MidiEvent::Control(0, channel, MidiController::Expression, value));
}

}  // namespace vesk
