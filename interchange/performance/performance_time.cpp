/*
 * Measures lengths and positions in the score in performance ticks. Lengths are summed as doubles
 * in the score's own ticks and converted at the end, so that rounding does not add up within a
 * voice. An offset in a voice is found by adding up the chords before it, anew on each call. The
 * measure lengths add up to the starts that place a moment in the written score.
 */
#include "interchange/performance/performance_time.h"

#include <algorithm>
#include <utility>

namespace varnelo {
namespace {

int ToPerformanceTicks(double ticks) {
    constexpr double Longest = 1 << 24;  // Absurd tuplets must not overflow a sum of lengths.
    return RoundDouble(std::min(ticks * PerformanceTicksPerTick, Longest));
}

/// The length of a voice up to the first chord that stops it. The sum is rounded rather than each chord, so that a
/// tuplet ends where it should.
template <class Predicate>
int TicksUntil(const Voice& voice, Predicate stops) {
    double ticks = 0;
    for (const Chord& chord : voice.events) {
        // Tested before the chord is added, so the result is where the stopping chord starts, or
        // the whole voice if none stops.
        if (stops(chord)) break;
        ticks += chord.Ticks();
    }
    return ToPerformanceTicks(ticks);
}

template <class Predicate>
int LongestUntil(const StaffMeasure& staffMeasure, Predicate stops) {
    int longest = 0;
    for (const Voice& voice : staffMeasure.voices) longest = std::max(longest, TicksUntil(voice, stops));
    return longest;
}

}  // namespace

int EventPerformanceTicks(const Event& event) {
    return ToPerformanceTicks(event.Ticks());
}

int EventOffsetInVoice(const Event& event) {
    const Voice* voice = event.GetVoice();
    // An event that is not itself in the list of the voice gets the place of its main event.
    return voice ? TicksUntil(*voice, [main = event.MainEvent()](const Chord& chord) { return &chord == main; }) : 0;
}

int CompareEventPositions(const Event& a, const Event& b) {
    const std::pair first(a.MeasureIndex(), EventOffsetInVoice(a));
    const std::pair second(b.MeasureIndex(), EventOffsetInVoice(b));
    return first < second ? -1 : first > second;
}

int RangePerformanceLength(const Event& first, const Event& last) {
    double ticks = 0;
    for (const Event* event : CollectRange(first, last)) {
        if (!event->IsGrace()) ticks += event->Ticks();
    }
    return ToPerformanceTicks(ticks);
}

std::vector<TimedChord> ChordsInTime(const StaffMeasure& staffMeasure) {
    std::vector<TimedChord> chords;
    for (const Voice& voice : staffMeasure.voices) {
        double ticks = 0;
        for (Chord& chord : voice.events) {
            chords.push_back({&chord, ToPerformanceTicks(ticks)});
            ticks += chord.Ticks();
        }
    }
    // One voice is in order already. Stable, so that chords at the same offset keep the order of
    // their voices.
    if (staffMeasure.HasSeveralVoices()) std::ranges::stable_sort(chords, {}, &TimedChord::offset);
    return chords;
}

int MeasureNominalTicks(const Measure& measure) {
    return measure.timeSignature.MeasureTicks() * PerformanceTicksPerTick;
}

int StaffMeasureTicks(const StaffMeasure& staffMeasure) {
    return LongestUntil(staffMeasure, [](const Chord&) { return false; });
}

int MeasureContentTicks(const Measure& measure) {
    int longest = 0;
    for (const StaffMeasure& staffMeasure : measure.staffMeasures) {
        longest = std::max(longest, StaffMeasureTicks(staffMeasure));
    }
    return longest;
}

int MeasureLength(const Measure& measure) {
    return std::max(MeasureNominalTicks(measure), MeasureContentTicks(measure));
}

std::vector<int64_t> MeasureStarts(const Score& score) {
    std::vector<int64_t> starts{0};
    // One entry more than there are measures: lengths of 1920 and 1440 give 0, 1920 and 3360, the
    // last being the end of the score.
    for (const Measure& measure : score.measures) starts.push_back(starts.back() + MeasureLength(measure));
    return starts;
}

int MeasureTimeAt(const StaffMeasure& staffMeasure, const Attachment& place) {
    if (place.target && place.target->GetStaffMeasure() == &staffMeasure) return EventOffsetInVoice(*place.target);
    // Counts the chords up to the place, so with quarters at x 10, 20 and 30, a place at 15 falls
    // where the chord at 20 starts.
    return LongestUntil(staffMeasure, [x = place.XPosition()](const Chord& chord) { return chord.x > x; });
}

int32_t MicrosecondsPerQuarter(Tempo tempo, int percent) {
    constexpr double MicrosecondsPerMinute = 60'000'000;
    constexpr double Slowest = 0xFFFFFF;
    // The scaled tempo is rounded to a whole number: 90 at 85 percent is 76.5 and becomes 77.
    const double beatsPerMinute = std::round(static_cast<double>(tempo.bpm) * percent / 100);
    const double quartersPerMinute = beatsPerMinute * tempo.beat / QuarterTicks;
    // 120 quarters a minute give 500000. A tempo of 0 cannot be divided by and takes the slowest
    // that the three bytes of a MIDI tempo can hold.
    const double microseconds = quartersPerMinute > 0 ? MicrosecondsPerMinute / quartersPerMinute : Slowest;
    return static_cast<int32_t>(std::clamp(microseconds, 1.0, Slowest));
}

}  // namespace varnelo
