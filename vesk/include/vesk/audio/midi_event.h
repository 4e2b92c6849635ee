#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vesk {

constexpr int MidiChannelCount = 16;
constexpr int MidiDrumChannel = 9;
constexpr int MidiKeyCount = 128;
constexpr uint8_t MidiMaxValue = 127;

/// The high nibble of a status byte.
enum class MidiMessage : uint8_t {
    NoteOff = 0x80,
    NoteOn = 0x90,
    KeyPressure = 0xA0,
    ControlChange = 0xB0,
    ProgramChange = 0xC0,
    ChannelPressure = 0xD0,
    PitchBend = 0xE0,
    System = 0xF0,
};

enum class MidiController : uint8_t {
    BankSelect = 0,
    Modulation = 1,
    DataEntry = 6,
    Volume = 7,
    Pan = 10,
    Expression = 11,
    ModulationFine = 33,
    DataEntryFine = 38,
    Sustain = 64,
    Portamento = 65,
    UnregisteredParameterFine = 98,
    UnregisteredParameter = 99,
    RegisteredParameterFine = 100,
    RegisteredParameter = 101,
    AllSoundOff = 120,
    ResetControllers = 121,
    AllNotesOff = 123,
};

/// One timed channel message.
struct MidiEvent {
    static constexpr int32_t NoTag = std::numeric_limits<int32_t>::min();
    static constexpr int PitchBendCentre = 8192;

    int32_t time = 0;     // Ticks of the owning sequence's division.
    bool silent = false;  // Stays in its track, but is neither played nor written.
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    int32_t tag = NoTag;  // The producer's own; playback hands it back when the event is heard.

    static constexpr MidiEvent Make(int32_t time, MidiMessage message, int channel, int data1, int data2 = 0) {
        return {.time = time,
                .status = static_cast<uint8_t>(static_cast<int>(message) | (channel & 0x0F)),
                .data1 = static_cast<uint8_t>(data1),
                .data2 = static_cast<uint8_t>(data2)};
    }
    static constexpr MidiEvent NoteOn(int32_t time, int channel, int key, int velocity) {
        return Make(time, MidiMessage::NoteOn, channel, key, velocity);
    }
    static constexpr MidiEvent NoteOff(int32_t time, int channel, int key, int velocity = 0) {
        return Make(time, MidiMessage::NoteOff, channel, key, velocity);
    }
    static constexpr MidiEvent Control(int32_t time, int channel, MidiController controller, int value) {
        return Make(time, MidiMessage::ControlChange, channel, static_cast<int>(controller), value);
    }
    static constexpr MidiEvent Program(int32_t time, int channel, int program) {
        return Make(time, MidiMessage::ProgramChange, channel, program);
    }
    /// `value` runs from 0 to 16,383.
    static constexpr MidiEvent PitchBend(int32_t time, int channel, int value) {
        return Make(time, MidiMessage::PitchBend, channel, value & 0x7F, (value >> 7) & 0x7F);
    }
    /// From the packed form that Windows uses: status, first and second data byte, lowest byte first.
    static constexpr MidiEvent FromShortMessage(uint32_t message, int32_t time = 0) {
        return {.time = time,
                .status = static_cast<uint8_t>(message),
                .data1 = static_cast<uint8_t>(message >> 8),
                .data2 = static_cast<uint8_t>(message >> 16)};
    }

    constexpr uint32_t ShortMessage() const { return static_cast<uint32_t>(status | data1 << 8 | data2 << 16); }
    constexpr MidiMessage Message() const { return static_cast<MidiMessage>(status & 0xF0); }
    constexpr int Channel() const { return status & 0x0F; }
    constexpr bool IsNoteMessage() const {
        return Message() == MidiMessage::NoteOn || Message() == MidiMessage::NoteOff;
    }
    /// A note-on with velocity 0 is a note-off.
    constexpr bool IsNoteOn() const { return Message() == MidiMessage::NoteOn && data2 != 0; }
    constexpr bool IsNoteOff() const { return IsNoteMessage() && !IsNoteOn(); }
    constexpr bool IsControl(MidiController controller) const {
        return Message() == MidiMessage::ControlChange && data1 == static_cast<uint8_t>(controller);
    }
    constexpr bool HasSecondDataByte() const {
        return Message() != MidiMessage::ProgramChange && Message() != MidiMessage::ChannelPressure;
    }
    /// Files may hold data bytes above 127; these two are always safe as an index.
    constexpr uint8_t ClampedKey() const { return std::min(data1, MidiMaxValue); }
    constexpr uint8_t ClampedVelocity() const { return std::min(data2, MidiMaxValue); }

    bool operator==(const MidiEvent&) const = default;
};

/// The playing order: by time, settings before notes, then by channel. A program change comes before a controller of
/// any channel; against a message of another kind it comes first only from a lower channel, and keeps its place
/// otherwise.
bool MidiEventBefore(const MidiEvent& a, const MidiEvent& b);

}  // namespace vesk
