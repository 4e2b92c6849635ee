#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "vesk/audio/midi_sequence.h"

namespace vesk {

/// Turns ticks into frames of audio, for ticks and tempos that come in order of time.
class TickClock {
public:
    TickClock(int division, int sampleRate) : framesPerMicrosecondTick_(sampleRate / 1e6 / division) {}

    void SetTempo(const MidiTempoEntry& tempo);
    int64_t FrameAt(int32_t tick) const;

private:
    double ExactFrameAt(int32_t tick) const;

    double framesPerMicrosecondTick_;
    MidiTempoEntry tempo_;
    double tempoFrame_ = 0;  // Where that tempo began.
};

struct TimedMidiEvent {
    int64_t frame;
    MidiEvent event;
};

/// The events of some of a sequence's tracks that are not silent, merged and timed in frames.
class EventTimeline {
public:
    EventTimeline(const MidiSequence& sequence, std::span<const MidiTrack> tracks, int sampleRate);

    /// Of the whole sequence.
    int32_t Length() const { return length_; }
    /// The events from `first` up to, but not including, `end`.
    std::span<const TimedMidiEvent> Between(int64_t first, int64_t end) const;

private:
    std::vector<TimedMidiEvent> events_;
    int32_t length_;
};

}  // namespace vesk
