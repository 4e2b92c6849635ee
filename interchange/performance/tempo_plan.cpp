/*
 * Lays out the tempo of a whole score as a list of changes in time order, then reads off the part
 * that a measure needs. The constructor sorts the measures' tempo marks and tempo words into
 * instructions and walks them once, each building on the last change so far. Gradual words become
 * a staircase of small changes. PointsFrom then turns score times into offsets within one measure.
 */
#include "interchange/performance/tempo_plan.h"

#include <algorithm>

#include "interchange/performance/performance_time.h"

namespace varnelo {

TempoPlan::TempoPlan(const Score& score, std::span<const int64_t> measureStarts) : starts_(measureStarts) {
    const std::vector<Instruction> instructions = ListInstructions(score);
    // The tempo of the last measure mark, kept apart from the last change because words may have
    // moved the tempo since.
    Tempo marked;
    for (const Instruction& instruction : instructions) {
        const TempoChange* words = instruction.words;
        if (!words) {
            marked = instruction.measure->tempo;
            changes_.push_back({instruction.time, marked});
        } else if (words->IsGradual()) {
            AddGradualChange(instruction, &instruction == &instructions.back() ? nullptr : &instruction + 1);
        } else if (words->kind != TempoChangeKind::Custom) {
            // The first measure's instruction has already put a change in the list, so back()
            // exists here. Custom words change nothing.
            changes_.push_back({instruction.time, words->TargetTempo(marked, changes_.back().tempo)});
        }
    }
}

std::vector<TempoPlan::Instruction> TempoPlan::ListInstructions(const Score& score) const {
    std::vector<Instruction> instructions;
    for (const Measure& measure : score.measures) {
        const int64_t start = starts_[measure.index];
        // The first measure gives an instruction even without a mark, so that a tempo is known
        // from the start.
        if (measure.index == 0 || measure.hasTempoMark) instructions.push_back({start, &measure, nullptr});
        for (const TempoChange& words : measure.tempoChanges) {
            const StaffMeasure* staffMeasure = words.target ? words.target->GetStaffMeasure() : words.owner;
            const int offset =
                staffMeasure && staffMeasure->measure == &measure ? MeasureTimeAt(*staffMeasure, words) : 0;
            instructions.push_back({start + offset, &measure, &words});
        }
    }
    // Stable, so a measure's mark stays ahead of words at the same time.
    std::ranges::stable_sort(instructions, {}, &Instruction::time);
    return instructions;
}

void TempoPlan::AddGradualChange(const Instruction& instruction, const Instruction* next) {
    const Tempo from = changes_.back().tempo;
    Tempo target = instruction.words->TargetTempo(from, from);
    // Without a usable target the tempo stays level.
    if (target.bpm <= 0) target = from;

    // Without anything to aim at, it lasts to the end of the next measure, or of the one after for a late start.
    const size_t index = static_cast<size_t>(instruction.measure->index);
    // From the start of measure 4 the change ends where measure 6 starts; from later in measure 4,
    // where measure 7 starts. The score's end limits both.
    const size_t measures = instruction.time == starts_[index] ? 2 : 3;
    int64_t end = starts_[std::min(index + measures, starts_.size() - 1)];
    if (next) {
        // A following mark becomes the target only if it is plausible for these words; otherwise
        // it merely cuts the change short.
        const bool leadsThere = !next->words && instruction.words->TargetIsPlausible(from, next->measure->tempo);
        if (leadsThere) target = next->measure->tempo;
        end = next->words || leadsThere ? next->time : std::min(end, next->time);
    }

    const auto span = static_cast<double>(end - instruction.time);
    // One step each quarter note: a span of 8192 ticks gets steps at 0, 2048, 4096 and 6144, and
    // the target itself at 8192.
    for (int64_t time = instruction.time; time < end; time += PerformanceDivision) {
        const int bpm = TempoChange::Interpolate(from, target, span, static_cast<double>(time - instruction.time));
        changes_.push_back({time, {bpm, from.beat}});
    }
    changes_.push_back({end, target});
}

std::vector<TempoPlan::Point> TempoPlan::PointsFrom(const Measure& measure, int offset) const {
    const int64_t start = starts_[measure.index];
    // The first change after the offset; the one before it is in force there, and of several at
    // one time that is the last.
    auto change = std::ranges::upper_bound(changes_, start + offset, {}, &Change::time);
    std::vector<Point> points{{offset, std::prev(change)->tempo}};
    for (; change != changes_.end() && change->time < starts_[measure.index + 1]; ++change) {
        const int at = static_cast<int>(change->time - start);
        // Of changes at the same time the later one wins, as when a mark falls where a gradual
        // change ends.
        if (points.back().offset == at) points.pop_back();
        points.push_back({at, change->tempo});
    }
    return points;
}

}  // namespace varnelo
