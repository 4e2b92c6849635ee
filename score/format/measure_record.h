#pragma once

#include <memory>
#include <vector>

#include "score/model/score.h"
#include "vesk/core/structured_container.h"

namespace varnelo {

/// A measure without its contents, as files and clipboard blobs store it.
struct MeasureRecord {
    struct StaffSignature {
        Clef clef = Clef::Treble;
        Key key = Key::C;
    };

    static MeasureRecord From(const Measure& measure);
    /// Empty, with a staff-measure for each of the score's staves, and not yet in the score.
    std::unique_ptr<Measure> MakeMeasure(Score& score) const;

    /// The metronome mark's position is in millimetres here, so that it keeps its place at another staff size.
    MeasureProperties properties;
    std::vector<StaffSignature> staves;
};

/// Writes the measures section: those of the range, with all their staves.
void WriteMeasureSection(StructuredWriter& writer, const Score& score, const ScoreRange& range);
/// The first measure has `firstTempo` unless it stores one.
std::vector<MeasureRecord> ReadMeasureSection(const Element& section, Tempo firstTempo = {});

/// Whether to believe that so many measures on so many staves came from a source of that many bytes. Each
/// staff-measure takes a kilobyte of memory, and a file can ask for millions of them without storing any.
bool IsPlausibleSize(size_t measureCount, size_t staffCount, uint64_t storedBytes);

}  // namespace varnelo
