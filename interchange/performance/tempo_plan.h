#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "score/model/score.h"

namespace varnelo {

/// The tempo at every moment of the written score: from its metronome marks, and from words such as "rit.", which
/// change it a step at every quarter note.
class TempoPlan {
public:
    struct Point {
        int offset = 0;
        Tempo tempo;
    };

    /// The starts are those of `MeasureStarts`, and must outlive the plan.
    TempoPlan(const Score& score, std::span<const int64_t> measureStarts);

    /// The tempo at an offset into a measure, and then its changes in the rest of the measure.
    std::vector<Point> PointsFrom(const Measure& measure, int offset) const;

private:
    /// A measure that sets the tempo, or words in a measure.
    struct Instruction {
        int64_t time;
        const Measure* measure;
        const TempoChange* words;
    };
    struct Change {
        int64_t time;
        Tempo tempo;
    };

    std::vector<Instruction> ListInstructions(const Score& score) const;
    void AddGradualChange(const Instruction& instruction, const Instruction* next);

    std::span<const int64_t> starts_;
    /// In order of time; the last of one time holds.
    std::vector<Change> changes_;
};

}  // namespace varnelo
