#pragma once

#include <cstdint>
#include <vector>

#include "score/model/score.h"

// The length and place of written music in performance ticks.

namespace varnelo {

/// Performance ticks in a quarter note.
inline constexpr int PerformanceDivision = 2048;
inline constexpr int PerformanceTicksPerTick = PerformanceDivision / QuarterTicks;

int EventPerformanceTicks(const Event& event);
/// From the start of its measure. A grace event has the offset of its chord.
int EventOffsetInVoice(const Event& event);
/// -1, 0 or 1: by measure, then by offset.
int CompareEventPositions(const Event& a, const Event& b);
/// Of the chords from the first event to the last, which lie on one staff and voice.
int RangePerformanceLength(const Event& first, const Event& last);

struct TimedChord {
    Chord* chord = nullptr;
    int offset = 0;
};

/// The chords of all four voices in the order in which their accidentals take effect: by offset, then by voice.
std::vector<TimedChord> ChordsInTime(const StaffMeasure& staffMeasure);

/// What the time signature asks for.
int MeasureNominalTicks(const Measure& measure);
/// Of the longest voice.
int StaffMeasureTicks(const StaffMeasure& staffMeasure);
int MeasureContentTicks(const Measure& measure);
/// The larger of the nominal length and the contents.
int MeasureLength(const Measure& measure);

/// Where each measure starts when the score is read straight through, and last where the score ends.
std::vector<int64_t> MeasureStarts(const Score& score);

/// The offset of a place in a staff-measure: that of the event it is glued to, else by the events around it.
int MeasureTimeAt(const StaffMeasure& staffMeasure, const Attachment& place);

/// The tempo, scaled by a percentage, within what MIDI can express.
int32_t MicrosecondsPerQuarter(Tempo tempo, int percent = 100);

}  // namespace varnelo
