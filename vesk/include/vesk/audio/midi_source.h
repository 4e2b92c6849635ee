#pragma once

#include <cstdint>
#include <vector>

#include "vesk/audio/midi_sequence.h"

namespace vesk {

/// One event for a MIDI stream.
struct MidiStreamRecord {
    /// In the encoding of Windows MIDI streams: a channel message or a tempo, both asking for a callback, or a no-op.
    uint32_t eventWord = 0;
    int32_t time = 0;  // Ticks.
    bool isChannelMessage = false;
    int32_t tag = 0;  // The event's tag; 0 for a tempo or a no-op.
};

/// Plays through its own copy of a sequence, a window of time after another.
class MidiSource {
public:
    explicit MidiSource(MidiSequence sequence = MidiSequence());

    const MidiSequence& Sequence() const { return sequence_; }

    /// The events due in the next `windowMs`, closed by a no-op at the window's end, to which the position moves.
    /// When `maxCount` records do not hold the window, the position stays and the next call goes on with the rest.
    /// Silent events and channel volumes are left out.
    std::vector<MidiStreamRecord> ReadEvents(size_t maxCount, int32_t windowMs);

    /// Milliseconds.
    int32_t GetPosition() const { return position_; }
    int32_t GetLength() const { return length_; }
    /// Whether the position has reached the length and every event has been read.
    bool IsAtEnd() const;

    /// The next events read begin with the tempo and the pedal, modulation, pan and expression in force there.
    void Seek(int32_t milliseconds);

private:
    MidiSequence sequence_;
    int32_t length_ = 0;
    int32_t position_ = 0;
    std::vector<MidiStreamRecord> records_;  // Everything from the last seek on, in playing order.
    size_t next_ = 0;
};

}  // namespace vesk
