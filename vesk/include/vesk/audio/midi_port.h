#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "vesk/audio/midi_source.h"
#include "vesk/core/strings.h"

namespace vesk {

/// A device that plays timed MIDI events: one of the system's, or the program's own synthesiser.
class MidiPort {
public:
    static constexpr size_t MaxBlockEvents = 1024;

    /// Called on any thread.
    struct Callbacks {
        /// The port is ready for the next block.
        std::function<void()> blockDone;
        /// A channel message with this tag is being heard.
        std::function<void(int32_t)> eventPlayed;
    };

    virtual ~MidiPort() = default;

    [[nodiscard]] virtual bool Open() = 0;
    virtual bool Close() = 0;

    /// Starts the clock at tick 0, with that many ticks to a quarter note.
    [[nodiscard]] virtual bool Start(int division) = 0;
    /// Drops what is queued and ends all notes.
    virtual bool Stop() = 0;
    /// Milliseconds heard since Start; negative while the start is still on its way to the speakers.
    virtual int32_t GetTimeMs() = 0;
    /// Copies the records, which follow those of the previous block in time. One block at a time.
    [[nodiscard]] virtual bool SendBlock(std::span<const MidiStreamRecord> records) = 0;
    virtual bool SendNow(const MidiEvent& event) = 0;
};

/// A device that delivers MIDI messages, from its creation until it is closed or destroyed.
class MidiInputPort {
public:
    /// Called on any thread with a packed short message and the milliseconds since Start.
    using Receiver = std::function<void(uint32_t message, uint32_t milliseconds)>;

    virtual ~MidiInputPort() = default;

    [[nodiscard]] virtual bool Start() = 0;
    /// Ends delivery; false when the device refused to close. Either way the port no longer holds it.
    virtual bool Close() = 0;
};

/// The MIDI devices of the machine. A ScopedService puts others in their place.
class MidiDevices {
public:
    /// The system's, or the software synthesiser as the only output of a system that has none.
    static MidiDevices& Current();

    virtual ~MidiDevices() = default;

    virtual StringList OutputNames() = 0;
    virtual std::unique_ptr<MidiPort> CreateOutput(int deviceId, MidiPort::Callbacks callbacks) = 0;
    virtual StringList InputNames() = 0;
    /// Null when it cannot be opened.
    virtual std::unique_ptr<MidiInputPort> OpenInput(int deviceId, MidiInputPort::Receiver receiver) = 0;
};

/// Device ids are places in these lists.
StringList GetMidiOutputNames();
StringList GetMidiInputNames();
/// Empty for an id that names no device.
WideString GetMidiOutputName(int deviceId);
WideString GetMidiInputName(int deviceId);

}  // namespace vesk
