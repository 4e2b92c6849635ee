#include "score/engrave/layout/beam_runs.h"

#include <span>

namespace varnelo {
namespace {

/// Thirds and fifths of a beat do not add up exactly.
constexpr float TickTolerance = 0.01f;

struct TimedChord {
    Chord* chord;
    float start;
    float end;
};

using TimedRun = std::span<const TimedChord>;

bool HasFlags(const Event& event) {
    return FlagCount(event.durationCode) > 0;
}

const Tuplet* OutermostTuplet(const Chord& chord) {
    return chord.tuplet ? &chord.tuplet->Outermost() : nullptr;
}

/// The user asked for it, or a tremolo between two notes begins or has just ended.
bool StartsNewBeam(const Chord& chord) {
    return chord.beamBreak == BeamBreak::Primary || chord.StartsTremoloPair() ||
           (chord.previous && chord.previous->IncomingTremolo());
}

bool HasValueBelow(TimedRun run, DurationCode code) {
    return std::ranges::any_of(run, [&](const TimedChord& timed) {
        return DurationToTicks(timed.chord->GetDuration()) / (timed.chord->IsTremoloPair() ? 2 : 1) <
               DurationToTicks(code);
    });
}

/// Cuts a run at the beats, at what cannot be beamed and after each tuplet.
class RunSplitter {
public:
    RunSplitter(TimedRun run, int beatTicks) : rest_(run), beat_(static_cast<float>(std::max(beatTicks, 1))) {}

    std::vector<TimedRun> Split() {
        MoveBoundaryPast(rest_.front().start);
        while (!rest_.empty()) {
            if (rest_.front().chord->tuplet) {
                TakeTuplet();
            } else {
                TakeChord();
            }
        }
        Close();
        return std::move(groups_);
    }

private:
    void TakeChord() {
        const TimedChord& timed = rest_.front();
        Take(!timed.chord->IsRest() && timed.end <= boundary_ + TickTolerance);
        if (timed.end < boundary_ - TickTolerance) return;
        Close();
        MoveBoundaryPast(timed.end);
    }

    /// A tuplet is beamed whole, rests included, whatever beats it covers.
    void TakeTuplet() {
        const Tuplet* tuplet = OutermostTuplet(*rest_.front().chord);
        const auto after = std::ranges::find_if(
            rest_, [&](const TimedChord& timed) { return OutermostTuplet(*timed.chord) != tuplet; });
        const float end = std::prev(after)->end;
        if (end > boundary_ + TickTolerance) Close();
        for (auto count = after - rest_.begin(); count > 0; --count) Take(true);
        Close();
        boundary_ = std::min(boundary_, end);
        MoveBoundaryPast(end);
    }

    void Take(bool mayJoin) {
        const Chord& chord = *rest_.front().chord;
        const bool joins = mayJoin && HasFlags(chord) && chord.beamBreak != BeamBreak::NeverBeamed;
        if (!joins || StartsNewBeam(chord)) Close();
        if (joins) open_ = TimedRun(open_.empty() ? rest_.data() : open_.data(), open_.size() + 1);
        rest_ = rest_.subspan(1);
    }

    void Close() {
        if (open_.size() > 1) groups_.push_back(open_);
        open_ = {};
    }

    void MoveBoundaryPast(float tick) {
        boundary_ += (std::floor((tick + TickTolerance - boundary_) / beat_) + 1) * beat_;
    }

    TimedRun rest_;
    const float beat_;
    float boundary_ = 0;
    TimedRun open_;
    std::vector<TimedRun> groups_;
};

/// Splits the runs that hold a value below the given one; a run that would fall apart altogether stays whole.
std::vector<TimedRun> Refine(const std::vector<TimedRun>& runs, int beatTicks, DurationCode below) {
    std::vector<TimedRun> finer;
    for (const TimedRun run : runs) {
        std::vector<TimedRun> parts;
        if (HasValueBelow(run, below)) parts = RunSplitter(run, beatTicks).Split();
        if (parts.empty()) parts.push_back(run);
        finer.insert(finer.end(), parts.begin(), parts.end());
    }
    return finer;
}

}  // namespace

std::vector<EventRun> FindBeamRuns(const Voice& voice) {
    if (std::ranges::count_if(voice.events, HasFlags) < 2) return {};
    std::vector<TimedChord> chords;
    for (Chord& chord : voice.events) {
        const float start = chords.empty() ? 0 : chords.back().end;
        chords.push_back({&chord, start, start + chord.TicksWithTuplets()});
    }

    // Beats go in threes where they can. Else eighths are beamed over two beats of four, and shorter values over one.
    const TimeSignature& time = voice.owner->measure->timeSignature;
    const bool triple = time.beats % 3 == 0;
    const int beat = time.BeatTicks() * (triple ? 3 : 1);
    std::vector<TimedRun> runs = RunSplitter(chords, !triple && time.beats % 4 == 0 ? 2 * beat : beat).Split();
    runs = Refine(Refine(runs, beat, DurationCode::Eighth), beat, DurationCode::Sixteenth);

    std::vector<EventRun> found;
    for (const TimedRun run : runs) {
        std::ranges::transform(run, std::back_inserter(found.emplace_back()), &TimedChord::chord);
    }
    return found;
}

std::vector<EventRun> FindGraceBeamRuns(const Chord& chord) {
    if (chord.graces.Count() < 2) return {};
    std::vector<EventRun> runs(1);
    for (GraceEvent* grace = chord.graces.Last(); grace; grace = grace->Following()) {
        if (HasFlags(*grace)) {
            runs.back().push_back(grace);
        } else {
            runs.emplace_back();
        }
    }
    std::erase_if(runs, [](const EventRun& run) { return run.size() < 2; });
    return runs;
}

}  // namespace varnelo
