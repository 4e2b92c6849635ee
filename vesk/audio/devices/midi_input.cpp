#include "vesk/audio/midi_input.h"

#include <utility>

namespace vesk {
namespace {

constexpr UINT IdleMilliseconds = 100;

MidiInputListener nobody;

}  // namespace

MidiInput::MidiInput() : listener_(&nobody), idleTimer_([this] { OnIdleTimer(); }) {}

void MidiInput::SetListener(MidiInputListener* listener) {
    listener_ = listener ? listener : &nobody;
}

bool MidiInput::Open(int deviceId) {
    Close();
    deviceId_ = deviceId;
    port_ = MidiDevices::Current().OpenInput(deviceId, [this, session = session_](uint32_t message, uint32_t time) {
        if (MidiEvent::FromShortMessage(message).Message() == MidiMessage::System) return;
        PostWhileStarted(session, [this, message, time] { OnMessage(message, time); });
    });
    return IsOpen();
}

bool MidiInput::Start() {
    if (!port_) return false;
    // Posted first, so that it precedes the first event.
    PostWhileStarted(session_, [this] { listener_->OnMidiInStarted(); });
    started_ = port_->Start();
    if (started_) NoteTime(0);
    return started_;
}

bool MidiInput::Close() {
    idleTimer_.Cancel();
    const bool closed = port_ && port_->Close();
    port_.reset();
    ++session_;
    if (std::exchange(started_, false)) listener_->OnMidiInStopped();
    return closed;
}

void MidiInput::PostWhileStarted(unsigned session, std::function<void()> notice) {
    notify_.Post([this, session, notice = std::move(notice)] {
        if (started_ && session == session_) notice();
    });
}

void MidiInput::OnMessage(uint32_t message, uint32_t milliseconds) {
    NoteTime(milliseconds);
    const auto ticks = static_cast<int64_t>(milliseconds * tempo_ * TicksPerQuarter / 60'000);
    const MidiEvent event = MidiEvent::FromShortMessage(message, static_cast<int32_t>(ticks));
    if (recording_) recording_->AddEvent(event);
    listener_->OnMidiInEvent(deviceId_, event, milliseconds);
    listener_->OnMidiInTime(deviceId_, milliseconds);
}

void MidiInput::NoteTime(uint32_t milliseconds) {
    lastTimestamp_ = milliseconds;
    lastTickCount_ = GetTickCount();
    idleTimer_.Start(IdleMilliseconds);
}

void MidiInput::OnIdleTimer() {
    idleTimer_.Start(IdleMilliseconds);
    listener_->OnMidiInTime(deviceId_, lastTimestamp_ + (GetTickCount() - lastTickCount_));
}

}  // namespace vesk
