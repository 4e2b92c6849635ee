/*
 * Plays a score into a MIDI sequence. Each measure on the walk is handed voice by voice to the
 * performer of its staff, while tempo changes and time signatures go straight into the sequence;
 * the tracks are appended only when the walk is over. All of it shares one running time in ticks,
 * which moves on only when a measure is complete, so that its voices start from the same time. The
 * table of note links fills along the way, and an empty one means that nothing sounded.
 */
#include "interchange/performance/performance_builder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "interchange/performance/measure_walk.h"
#include "interchange/performance/performance_time.h"
#include "interchange/performance/staff_performer.h"
#include "interchange/performance/tempo_plan.h"

namespace varnelo {
namespace {

/// A performance is cut off here, well before its ticks could overflow.
constexpr int LatestTime = std::numeric_limits<int32_t>::max() / 4;

/// A channel for each staff while there are enough; else one for each program, and the last for all that remain.
std::vector<int> AssignChannels(const Score& score) {
    // Leaves out the drum channel: counted from 0 with drums on 9, number 8 stays 8, 9 becomes 10,
    // and from 14 on all get 15.
    const auto melodicChannel = [](int n) { return std::min(n < MidiDrumChannel ? n : n + 1, MidiChannelCount - 1); };
    std::map<int, int> programNumbers;
    std::vector<int> channels;
    for (const Staff& staff : score.staves) {
        if (staff.type == StaffType::Percussion) {
            channels.push_back(MidiDrumChannel);
        } else if (score.StaffCount() < MidiChannelCount) {
            channels.push_back(melodicChannel(staff.index));
        } else {
            // A program met before keeps its number, so staves with the same program share a
            // channel.
            const auto numbered = programNumbers.try_emplace(staff.program, static_cast<int>(programNumbers.size()));
            channels.push_back(melodicChannel(numbered.first->second));
        }
    }
    return channels;
}

/// What a simile mark repeats, else the staff-measure's own.
const StaffMeasure& MusicOf(const StaffMeasure& staffMeasure) {
    const SimileMark* mark = staffMeasure.GetSimileMark();
    const int source = mark ? mark->SourceMeasure(staffMeasure.MeasureIndex()) : -1;
    // Without a simile mark the index is -1, for which the lookup must give null so that the
    // staff-measure keeps its own music.
    const StaffMeasure* repeated = staffMeasure.GetScore()->GetStaffMeasureAt(source, staffMeasure.StaffIndex());
    return repeated ? *repeated : staffMeasure;
}

/// One run over the score.
class Performance {
public:
    Performance(const Score& score, const PerformanceOptions& options, MidiSequence& sequence, NoteLinkTable& links)
        : score_(score),
          options_(options),
          sequence_(sequence),
          context_(score, links),
          tempos_(score, context_.measureStarts) {
        const std::vector<int> channels = AssignChannels(score);
        // One for each staff, played or not, in staff order, since they are found by staff index.
        for (const Staff& staff : score.staves) performers_.emplace_back(staff, channels[staff.index], context_);
        const int from = options.firstMeasure ? options.firstMeasure->index : 0;
        const int to = options.lastMeasure ? options.lastMeasure->index : score.MeasureCount() - 1;
        // The score must have a measure here, or the bounds of the clamp would be reversed; Build
        // sees to that.
        first_ = std::clamp(std::min(from, to), 0, score.MeasureCount() - 1);
        last_ = std::clamp(std::max(from, to), 0, score.MeasureCount() - 1);
    }

    TaskResult Run(TaskContext& task) {
        MeasureWalk walk(score_, first_, last_, options_.playRepeats);
        // The map opens with the tempo of the score; a range that starts elsewhere follows it with its own.
        sequence_.AddTempoChange({0, MicrosecondsPerQuarter(score_.measures.front().tempo, options_.tempoPercent)});
        int startOffset = std::max(options_.startOffset, 0);
        for (const Measure* measure = walk.Next(); measure && time_ < LatestTime; measure = walk.Next()) {
            // Only the first measure gets the offset; the exchange leaves 0 for the rest.
            if (task.IsCancelled() || !PerformMeasure(*measure, std::exchange(startOffset, 0), task))
                return TaskResult::Cancelled;
            // Without repeats the walk is straight, so the place in the range is the progress:
            // measure 5 of 4 to 7 gives 0.5.
            if (!options_.playRepeats) task.SetProgress((measure->index - first_ + 1.0) / (last_ - first_ + 1));
        }
        if (context_.noteLinks.empty()) return TaskResult::Failed;
        for (const Staff& staff : score_.staves) {
            if (task.IsCancelled()) return TaskResult::Cancelled;
            if (staff.played) sequence_.AppendTrackCopy(performers_[staff.index].Finish(time_, options_.padEnd));
        }
        return TaskResult::Done;
    }

private:
    /// A measure lasts as long as its longest voice. False when the user cancelled.
    bool PerformMeasure(const Measure& measure, int startOffset, TaskContext& task) {
        int64_t length = 0;
        for (const StaffMeasure& staffMeasure : measure.staffMeasures) {
            const int filter = options_.staffFilter;
            if (filter != PerformanceOptions::AllStaves && filter != staffMeasure.StaffIndex()) continue;
            const StaffMeasure& music = MusicOf(staffMeasure);
            // A silent staff is performed as well; only its track is left out at the end.
            performers_[music.StaffIndex()].BeginMeasure(music, staffMeasure.key, time_);
            for (const Voice& voice : music.voices) {
                if (options_.voiceMuted[voice.number]) continue;
                const std::optional<int64_t> end = PerformVoice(voice, measure, startOffset, task);
                if (!end) return false;
                length = std::max(length, *end);
            }
        }
        // With a multiMeasureLength of 8 the measure lasts 8 nominal measures, whatever its voices
        // gave.
        if (measure.multiMeasureLength > 0) length = int64_t{measure.multiMeasureLength} * MeasureNominalTicks(measure);
        // Must come before the time moves on, because the tempos are placed from the start of this
        // measure.
        WriteTempos(measure, startOffset, length);
        WriteTimeSignature(measure.timeSignature);
        time_ = static_cast<int>(std::min<int64_t>(time_ + length, LatestTime));
        return true;
    }

    /// Answers when the voice ends, from the start of playing in the measure, or nothing when the user cancelled. A
    /// fermata delays only its own voice.
    std::optional<int64_t> PerformVoice(const Voice& voice, const Measure& measure, int startOffset,
                                        TaskContext& task) {
        const Staff& staff = *voice.owner->staff;
        const int endOffset = measure.index == last_ ? options_.endOffset.value_or(LatestTime) : LatestTime;
        double written = 0;
        int64_t delay = 0;
        int64_t end = 0;
        for (const Chord& chord : voice.events) {
            if (task.IsCancelled()) return std::nullopt;
            // The sum stays unrounded and only each start is rounded, so errors do not pile up
            // over tuplets.
            const int offset = RoundDouble(written);
            written += static_cast<double>(chord.Ticks()) * PerformanceTicksPerTick;
            // When playing starts at 480, a chord of another voice at 479 is still played, and the
            // next line moves it to the start.
            if (offset < startOffset - RoundingSlack) continue;
            const int64_t start = std::max(offset - startOffset, 0) + delay;
            if (offset > endOffset || time_ + start > LatestTime) break;
            performers_[staff.index].PerformEvent(chord, {static_cast<int>(time_ + start), measure.index, offset});
            // Added after the chord is played, so it holds back only what follows: a chord of 480
            // ticks delays the rest of the voice by 240, and its end as well, which may lengthen
            // the measure.
            if (chord.FindArticulation(ArticulationKind::Fermata)) delay += EventPerformanceTicks(chord) / 2;
            end = RoundDouble(written) - startOffset + delay;
        }
        return end;
    }

    void WriteTempos(const Measure& measure, int startOffset, int64_t length) {
        for (const auto& [offset, tempo] : tempos_.PointsFrom(measure, startOffset)) {
            // A point at the very start is kept even in a measure without length; one at the end
            // or later would fall into the time of the next measure.
            if (offset > startOffset && offset - startOffset >= length) break;
            const int32_t microseconds = MicrosecondsPerQuarter(tempo, options_.tempoPercent);
            const std::vector<MidiTempoEntry>& map = sequence_.TempoMap();
            if (map.empty() || map.back().microsecondsPerQuarter != microseconds) {
                sequence_.AddTempoChange({time_ + offset - startOffset, microseconds});
            }
        }
    }

    void WriteTimeSignature(const TimeSignature& signature) {
        // An empty optional equals no signature, so the first one is written too.
        if (std::exchange(writtenSignature_, signature) == signature) return;
        // MIDI gives the unit as a power of two: 8 is written as 3.
        const int power = RoundDouble(std::log2(std::max(signature.unit, 1)));
        sequence_.AddTimeSignature({time_, static_cast<uint8_t>(signature.beats), static_cast<uint8_t>(power)});
    }

    /// Tuplets of two voices may round to neighbouring ticks.
    static constexpr int RoundingSlack = 1;

    const Score& score_;
    const PerformanceOptions& options_;
    MidiSequence& sequence_;
    // Must stand before tempos_, whose construction reads the measure starts kept here.
    PerformanceContext context_;
    TempoPlan tempos_;
    std::vector<StaffPerformer> performers_;
    int first_ = 0;
    int last_ = 0;
    /// Where the next measure starts.
    int time_ = 0;
    std::optional<TimeSignature> writtenSignature_;
};

}  // namespace

const PlayedNotes* FindPlayedNotes(const NoteLinkTable& table, int32_t tag) {
    return tag >= 1 && tag <= std::ssize(table) ? &table[static_cast<size_t>(tag) - 1] : nullptr;
}

void PerformanceBuilder::StartAtEvent(const Event& event) {
    firstMeasure = event.GetMeasure();
    // Rounded from the same sum as the starts in PerformVoice, so the event itself is not cut off.
    // The end of the range stays as set.
    startOffset = EventOffsetInVoice(event);
}

bool PerformanceBuilder::HasRepeatsOrJumps() const {
    return std::ranges::any_of(score_.measures, [](const Measure& measure) {
        // Each mark counts, even a sign on its own that sends the walk nowhere.
        return measure.jumpMark != JumpMark::None || EndsRepeat(measure.barlineStyle);
    });
}

bool PerformanceBuilder::HasRepeats() const {
    return std::ranges::any_of(score_.measures,
                               [](const Measure& measure) { return EndsRepeat(measure.barlineStyle); });
}

TaskResult PerformanceBuilder::Build(TaskContext& task) {
    // Emptied before the checks, so a failed build leaves nothing of the last one behind.
    noteLinks_.clear();
    sequence_.SetTrackCount(0);
    sequence_.Clear();
    sequence_.SetDivision(PerformanceDivision);
    if (score_.MeasureCount() == 0 || std::ranges::none_of(score_.staves, &Staff::played)) return TaskResult::Failed;

    // How far repeats lead is not known beforehand.
    if (playRepeats) task.BeginIndeterminate();
    const TaskResult result = Performance(score_, *this, sequence_, noteLinks_).Run(task);
    if (playRepeats) task.EndIndeterminate();
    return result;
}

}  // namespace varnelo
