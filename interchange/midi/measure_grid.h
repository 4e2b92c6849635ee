#pragma once

#include <cstdint>
#include <vector>

#include "interchange/midi/midi_import_options.h"
#include "score/model/score.h"

namespace varnelo {

/// Lays the measures of a score over the ticks of a sequence, and appends them as they are asked for. The last tick
/// before a bar line counts as the next measure, because many files end their notes one tick early.
class MeasureGrid {
public:
    /// The score must have all its staves.
    MeasureGrid(const MidiSequence& sequence, const MidiImportOptions& options, Score& score);

    /// Appends nothing.
    int64_t MeasureIndexAtTick(int tick) const;
    Measure& MeasureAtTick(int tick);

    // In MIDI ticks.
    int StartOf(const Measure& measure) const;
    int LengthOf(const Measure& measure) const { return ToMidiTicks(measure.timeSignature.MeasureTicks()); }

    int ToMidiTicks(double ticks) const;
    int ToScoreTicks(int midiTicks) const;

private:
    /// The measures of one time signature. The last is cut short when the next signature comes early.
    struct Segment {
        int start = 0;
        int64_t firstMeasure = 0;
        TimeSignature signature;
        double measureLength = 0;
    };

    void AddSegment(int start, TimeSignature signature);
    const Segment& SegmentOf(const Measure& measure) const;
    TimeSignature SignatureOf(const Measure& measure) const;
    void AppendMeasure();
    void SetTempo(Measure& measure) const;

    const MidiSequence& sequence_;
    const MidiImportOptions& options_;
    Score& score_;
    std::vector<Segment> segments_;
};

/// What an imported measure starts with, in staff units.
inline constexpr float ImportedMeasureWidth = 5.2f;

}  // namespace varnelo
