/*
 * Places MIDI events on a time line counted in audio frames. The constructor merges the tracks,
 * sorts by tick and walks the tempo map alongside the events, and Between then finds a range by
 * binary search on the resulting frames.
 */
#include "event_timeline.h"

#include <algorithm>
#include <cmath>

#include "vesk/audio/sound_stream.h"

namespace vesk {

// At 48000 Hz, 480 ticks per quarter and 500000 microseconds per quarter, a tick lasts 0.0001 *
// 500000 = 50 frames.
double TickClock::ExactFrameAt(int32_t tick) const {
    return tempoFrame_ + framesPerMicrosecondTick_ * tempo_.microsecondsPerQuarter * (tick - tempo_.time);
}

void TickClock::SetTempo(const MidiTempoEntry& tempo) {
    // The start is worked out under the old tempo, so this must precede the assignment. It stays
    // unrounded, which keeps rounding errors from adding up over many tempo changes.
    tempoFrame_ = ExactFrameAt(tempo.time);
    tempo_ = tempo;
}

int64_t TickClock::FrameAt(int32_t tick) const {
    return std::llround(ExactFrameAt(tick));
}

EventTimeline::EventTimeline(const MidiSequence& sequence, std::span<const MidiTrack> tracks, int sampleRate)
    : length_(MillisecondsToSamples(sequence.GetLength(), sampleRate)) {
    for (const MidiTrack& track : tracks) {
        for (const MidiEvent& event : track.events) {
            if (!event.silent) events_.push_back({0, event});
        }
    }
    // A stable sort keeps events of the same tick in track order, and in their order within a
    // track.
    std::ranges::stable_sort(events_, {}, [](const TimedMidiEvent& timed) { return timed.event.time; });
    TickClock clock(sequence.GetDivision(), sampleRate);
    auto tempo = sequence.TempoMap().begin();
    for (TimedMidiEvent& timed : events_) {
        while (tempo != sequence.TempoMap().end() && tempo->time <= timed.event.time) clock.SetTempo(*tempo++);
        timed.frame = clock.FrameAt(timed.event.time);
    }
}

// An `end` before `first` gives an empty span instead of a reversed one. Adjoining ranges share no
// event: one at frame 512 is in 512 to 1024, not in 0 to 512.
std::span<const TimedMidiEvent> EventTimeline::Between(int64_t first, int64_t end) const {
    return {std::ranges::lower_bound(events_, first, {}, &TimedMidiEvent::frame),
            std::ranges::lower_bound(events_, std::max(first, end), {}, &TimedMidiEvent::frame)};
}

}  // namespace vesk
