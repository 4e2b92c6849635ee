#include "vesk/audio/midi_input.h"

#include <cmath>
#include <utility>

#include "vesk/core/date_time.h"

namespace vesk {
namespace {

constexpr UINT IdleMilliseconds = 100;
constexpr UINT_PTR IdleTimerId = 1;
constexpr uint8_t FirstSystemStatus = 0xF0;

MidiInputListener nobody;

/// Input milliseconds at a tempo, as 960 ticks to a quarter note, truncated and kept to 32 bits.
int32_t MillisecondsToTicks(uint32_t milliseconds, double tempo) {
    constexpr double TicksPerMillisecondAndBeat = MidiInput::TicksPerQuarter / 60'000.0;
    const double ticks = std::trunc(std::fmod(milliseconds * tempo * TicksPerMillisecondAndBeat, 4'294'967'296.0));
    return static_cast<int32_t>(static_cast<uint32_t>(ticks >= 0 ? ticks : ticks + 4'294'967'296.0));
}

}  // namespace

MidiInput::MidiInput()
    : listener_(&nobody),
      timerWindow_(CreateWindowExW(0, L"button", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)) {
    if (timerWindow_) SetWindowLongPtrW(timerWindow_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

MidiInput::~MidiInput() {
    KillIdleTimer();
    if (port_) port_->Close();
    port_.reset();
    KillIdleTimer();
}

void MidiInput::SetListener(MidiInputListener* listener) {
    listener_ = listener ? listener : &nobody;
}

bool MidiInput::Open(int deviceId) {
    if (port_) Close();
    port_ = MidiDevices::Current().OpenInput(
        deviceId, [this](uint32_t message, uint32_t milliseconds) { OnMessage(message, milliseconds); });
    deviceId_ = deviceId;
    return IsOpen();
}

bool MidiInput::Start() {
    lastTimestamp_ = 0;
    if (!port_ || !port_->Start()) return false;
    startTime_ = MillisecondsNow();
    state_ = State::Started;
    started_ = true;
    PostNotice(Notice::Started, {}, 0);
    ArmIdleTimer();
    lastTickCount_ = GetTickCount();
    return true;
}

bool MidiInput::Close() {
    KillIdleTimer();
    const bool closed = port_ && port_->Close();
    port_.reset();
    // A message that was on its way while the device closed finds input stopped and leaves the timer alone.
    if (std::exchange(started_, false)) PostNotice(Notice::Stopped, {}, lastTimestamp_);
    return closed;
}

void MidiInput::OnMessage(uint32_t message, uint32_t milliseconds) {
    if ((message & 0xFF) >= FirstSystemStatus) return;  // Clock, active sensing and the rest.
    const MidiEvent event = MidiEvent::FromShortMessage(message, MillisecondsToTicks(milliseconds, tempo_));
    PostNotice(Notice::Event, event, milliseconds);
    PostNotice(Notice::Time, event, milliseconds);
    lastTimestamp_ = milliseconds;
    lastTickCount_ = GetTickCount();
    // A timer belongs to the thread of its window: only that thread can set it again, which restarts its interval.
    notify_.Post([this] {
        if (started_) ArmIdleTimer();
    });
}

void MidiInput::PostNotice(Notice notice, const MidiEvent& event, uint32_t milliseconds) {
    notify_.Post([this, notice, event, milliseconds] { OnNotice(notice, event, milliseconds); });
}

void MidiInput::OnNotice(Notice notice, const MidiEvent& event, uint32_t milliseconds) {
    if (state_ != State::Started && notice != Notice::Stopped) return;
    if (notice == Notice::Event && recording_) recording_->AddEvent(event);
    switch (notice) {
        case Notice::Time:
            listener_->OnMidiInTime(deviceId_, milliseconds);
            break;
        case Notice::Event:
            listener_->OnMidiInEvent(deviceId_, event, milliseconds);
            break;
        case Notice::Started:
            listener_->OnMidiInStarted();
            break;
        case Notice::Stopped:
            listener_->OnMidiInStopped();
            break;
    }
}

// Both run on the thread that made the window, which gets the timer's messages.
void MidiInput::ArmIdleTimer() {
    if (timerWindow_) SetTimer(timerWindow_.get(), IdleTimerId, IdleMilliseconds, &IdleTimerProcedure);
}

void MidiInput::KillIdleTimer() {
    if (timerWindow_) KillTimer(timerWindow_.get(), IdleTimerId);
}

void CALLBACK MidiInput::IdleTimerProcedure(HWND window, UINT, UINT_PTR, DWORD) {
    if (auto* input = reinterpret_cast<MidiInput*>(GetWindowLongPtrW(window, GWLP_USERDATA))) input->OnIdleTimer();
}

// Without data the clock runs on from the last message by the system's tick count.
void MidiInput::OnIdleTimer() {
    const uint32_t milliseconds = lastTimestamp_ + (GetTickCount() - lastTickCount_);
    PostNotice(Notice::Time, MidiEvent{}, milliseconds);
    ArmIdleTimer();
}

}  // namespace vesk
