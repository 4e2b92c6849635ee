#include "interchange/midi/track_notation.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <optional>
#include <ranges>

#include "interchange/midi/preprocessing.h"
#include "score/engrave/layout/note_geometry.h"

namespace varnelo {
namespace {

/// As `FindNoteOffs`, without the note-ons that nothing on their own channel ends.
std::vector<size_t> FindNotatedEnds(const MidiTrack& track) {
    std::vector<size_t> ends = FindNoteOffs(track);
    std::array<std::bitset<MidiKeyCount>, MidiChannelCount> endedLater;
    for (size_t index = ends.size(); index-- > 0;) {
        const MidiEvent& event = track.events[index];
        std::bitset<MidiKeyCount>& keys = endedLater[event.Channel()];
        if (event.IsControl(MidiController::AllNotesOff) && event.data2 == 0) keys.set();
        if (!event.IsNoteMessage()) continue;
        if (!keys[event.ClampedKey()]) ends[index] = NoNoteOff;
        keys.set(event.ClampedKey());
    }
    return ends;
}

/// Three dots are as good as the next longer value.
std::optional<Duration> NearestValue(int ticks) {
    const std::optional<Duration> value = TicksToDuration(ticks);
    if (!value || value->dots < MaxDots || value->code == DurationCode::Whole) return value;
    return Duration{static_cast<DurationCode>(static_cast<int>(value->code) - 1)};
}

Chord& AppendEventWithSpacing(std::unique_ptr<Chord> chord, Voice& voice) {
    constexpr float BeforeRest = 0.35f;
    constexpr float BeforeChord = 0.65f;
    constexpr float Growth = 1.3f;
    float x = chord->IsRest() ? BeforeRest : BeforeChord;
    if (const Chord* last = voice.LastEvent()) x += last->x + MinimumWidth(*last);
    Chord& appended = voice.InsertEventAt(std::move(chord), x);
    Measure& measure = *voice.owner->measure;
    if (const float end = x + MinimumWidth(appended); end >= measure.width) measure.SetWidth(end + Growth);
    return appended;
}

class TrackNotator {
public:
    TrackNotator(const MidiTrack& track, const Staff& staff, MeasureGrid& grid, bool findTriplets)
        : events_(track.events),
          ends_(FindNotatedEnds(track)),
          staff_(staff),
          grid_(grid),
          findTriplets_(findTriplets) {}

    TaskResult Run(TaskContext& task) {
        int gapStart = 0;
        for (size_t index = 0; index < events_.size(); ++index) {
            if (ends_[index] == NoNoteOff) continue;
            if (task.IsCancelled()) return TaskResult::Cancelled;
            FillWithRests(gapStart, events_[index].time);
            if (ends_[index] == index + 1) {
                NotateSingleNote(events_[index], events_[index + 1].time);
                ++index;
            } else {
                index = BuildChordRegion(index);
            }
            if (IsOverfull()) return TaskResult::Failed;
            gapStart = events_[index].time + 1;
        }
        CloseTripletGroup();
        return TaskResult::Done;
    }

private:
    enum class Filling { Rests, Chords };

    struct HeldNote {
        MidiEvent noteOn;
        /// The piece that the next one is tied to.
        Note* last = nullptr;
    };

    /// A run of single notes that all miss their note value by as much, with what was written between them.
    struct TripletGroup {
        std::vector<Chord*> chords;
        /// Of the single notes that joined.
        int members = 0;
        size_t lastMember = 0;
        int remainder = 0;
        int length = 0;
    };

    bool IsOverfull() const {
        constexpr int MostNotes = 1'000'000;
        return noteCount_ > MostNotes;
    }

    Voice& VoiceIn(const Measure& measure) const { return measure.staffMeasures[staff_.index].voices.front(); }

    void Append(const Measure& measure, Duration value, Filling filling) {
        auto chord = filling == Filling::Rests ? Chord::CreateRest(value) : Chord::Create(value);
        pieces_.push_back(&AppendEventWithSpacing(std::move(chord), VoiceIn(measure)));
        made_.push_back(pieces_.back());
    }

    void FillWholeMeasure(const Measure& measure, Filling filling) {
        if (filling == Filling::Rests) return Append(measure, {DurationCode::Whole}, filling);
        const std::vector<Duration> values = DecomposeTicks(measure.timeSignature.MeasureTicks());
        for (const Duration value : values | std::views::reverse) Append(measure, value, filling);
    }

    void CreateImportEvent(const Measure& measure, int midiTicks, Filling filling) {
        const int ticks = grid_.ToScoreTicks(midiTicks);
        const int measureTicks = measure.timeSignature.MeasureTicks();
        if (ticks == measureTicks && !IsNotatableTicks(ticks)) return FillWholeMeasure(measure, filling);
        const std::optional<Duration> value = NearestValue(ticks);
        if (!value) return;
        if (filling == Filling::Rests && value->code == DurationCode::Whole && DurationToTicks(*value) < measureTicks) {
            // A whole rest would last the whole of this longer measure.
            Append(measure, {DurationCode::Half, value->dots}, filling);
            Append(measure, {DurationCode::Half, value->dots}, filling);
        } else {
            Append(measure, *value, filling);
        }
    }

    /// Both ticks are included. Leaves the new events in `pieces_`. A piece that reaches the bar line takes what its
    /// voice has left of the measure, which makes up for the rounding before it.
    void FillSpanWithEvents(int from, int to, Filling filling) {
        pieces_.clear();
        if (to - from < 2) return;
        const Measure& last = grid_.MeasureAtTick(to);
        const Measure& first = grid_.MeasureAtTick(from);
        if (&first == &last) return CreateImportEvent(first, to - from + 1, filling);

        CreateImportEvent(first, grid_.LengthOf(first) - grid_.ToMidiTicks(VoiceIn(first).TotalTicks()), filling);
        for (const Measure* between = first.Next(); between != &last; between = between->Next()) {
            FillWholeMeasure(*between, filling);
        }
        if (const int start = grid_.StartOf(last); start < to) CreateImportEvent(last, to - start + 1, filling);
    }

    void FillWithRests(int from, int to) {
        if (to - from < 2) return;  // Notes that follow on at once.
        PassBetweenTriplets(from, to, [&] { FillSpanWithEvents(from, to, Filling::Rests); });
    }

    Note& CreateImportedNote(const MidiEvent& noteOn, Chord& chord) {
        const StaffMeasure& staffMeasure = *chord.GetStaffMeasure();
        if (std::exchange(spelledIn_, &staffMeasure) != &staffMeasure) accidentals_ = KeySignature(staffMeasure.key);
        // A drum is named by its own accidental alone.
        const Spelling spelling = staff_.type == StaffType::Percussion
                                      ? MidiToDiatonic(noteOn.ClampedKey())
                                      : accidentals_.ResolveAccidental(noteOn.ClampedKey());
        accidentals_.Apply(spelling);
        ++noteCount_;
        return chord.AddNote(Note::Create(spelling.step, spelling.accidental, noteOn.ClampedVelocity()));
    }

    /// Puts the held notes into every piece, tied to the piece before.
    void SpellPieces(std::span<HeldNote> held) {
        for (Chord* piece : pieces_) {
            if (IsOverfull()) return;
            for (HeldNote& note : held) {
                Note* previous = std::exchange(note.last, &CreateImportedNote(note.noteOn, *piece));
                if (previous) previous->SetTie(std::make_unique<Tie>());
            }
        }
    }

    /// Answers whether that made any event.
    bool EmitHeldChord(int from, int to, std::span<HeldNote> held) {
        FillSpanWithEvents(from, to, Filling::Chords);
        SpellPieces(held);
        return !pieces_.empty();
    }

    /// The index of the note-off after which no note is held.
    size_t ChordRegionEnd(size_t index) const {
        std::bitset<MidiKeyCount> held;
        for (;; ++index) {
            const MidiEvent& event = events_[index];
            if (event.IsNoteOff()) {
                held.reset(event.ClampedKey());
                if (held.none()) return index;
            } else if (ends_[index] != NoNoteOff) {
                held.set(event.ClampedKey());
            }
        }
    }

    size_t BuildChordRegion(size_t index) {
        const size_t end = ChordRegionEnd(index);
        PassBetweenTriplets(events_[index].time, events_[end].time, [&] { BuildChordRegionUpTo(index); });
        return end;
    }

    void BuildChordRegionUpTo(size_t index) {
        std::vector<HeldNote> held;
        int from = events_[index].time;
        for (;; ++index) {
            const MidiEvent& event = events_[index];
            const auto sameKey = [&](const HeldNote& note) { return note.noteOn.ClampedKey() == event.ClampedKey(); };
            if (event.IsNoteOff()) {
                EmitHeldChord(from, event.time, held);
                from = event.time;
                std::erase_if(held, sameKey);
                if (held.empty() || IsOverfull()) return;
            } else if (ends_[index] != NoNoteOff && std::ranges::none_of(held, sameKey)) {
                if (EmitHeldChord(from, event.time, held)) from = event.time;
                held.push_back({event});
            }
        }
    }

    /// What a length misses its nearest note value by; 0 when that is too little to mean a triplet.
    int TripletRemainder(int length) const {
        constexpr int Tolerance = 16;
        const std::optional<Duration> value = findTriplets_ ? NearestValue(grid_.ToScoreTicks(length)) : std::nullopt;
        const int remainder = value ? length - grid_.ToMidiTicks(DurationToTicks(*value)) : 0;
        return int64_t{Tolerance} * std::abs(remainder) < int64_t{remainder} + length ? 0 : remainder;
    }

    bool LiesInOneMeasure(int from, int to) const { return &grid_.MeasureAtTick(from) == &grid_.MeasureAtTick(to); }

    /// Whether an event of this many MIDI ticks keeps its length when the open group makes it a triplet.
    bool FitsTripletGroup(int length) const {
        constexpr double Tolerance = 1.0 / 16;
        const std::optional<Duration> value = group_.members > 0 ? MatchTripletDuration(group_.length) : std::nullopt;
        return value && std::abs(grid_.ToMidiTicks(DurationToTicks(*value)) * 2.0 / 3 - length) < length * Tolerance;
    }

    /// Rests and chords between the single notes of a triplet group neither end it nor join it: the bracket takes them
    /// in, so that a triplet rest stands among triplet notes. One that the bracket would shorten ends the group
    /// instead.
    template <class Write>
    void PassBetweenTriplets(int from, int to, Write write) {
        // What crosses a bar line counts the measure's values, which the group has yet to change.
        if (!LiesInOneMeasure(from, to)) CloseTripletGroup();
        made_.clear();
        write();
        if (made_.empty() || group_.members == 0) return;
        if (made_.size() != 1 || !FitsTripletGroup(to - from + 1)) return CloseTripletGroup();
        group_.chords.push_back(made_.front());
    }

    /// A note that takes more than one event is no triplet; as the bracket would shorten it, it ends the group.
    void NotateSingleNote(const MidiEvent& noteOn, int end) {
        const int length = end - noteOn.time + 1;
        HeldNote held[]{{noteOn}};
        const Measure& measure = grid_.MeasureAtTick(noteOn.time);
        made_.clear();
        if (group_.members > 0 && end <= grid_.StartOf(measure) + grid_.LengthOf(measure)) {
            // The group has not got its true values yet, so what is left of the measure cannot be counted.
            pieces_.clear();
            CreateImportEvent(measure, length, Filling::Chords);
            SpellPieces(held);
        } else {
            CloseTripletGroup();
            EmitHeldChord(noteOn.time, end, held);
        }
        if (made_.size() != 1) {
            if (!made_.empty()) CloseTripletGroup();
            return;
        }
        const int remainder = TripletRemainder(length);
        if (remainder == 0 || remainder != group_.remainder) CloseTripletGroup();
        if (remainder == 0) return;
        group_.chords.push_back(made_.front());
        group_.lastMember = group_.chords.size() - 1;
        ++group_.members;
        group_.remainder = remainder;
        group_.length = length;
    }

    std::optional<Duration> MatchTripletDuration(int length) const {
        constexpr double Tolerance = 1.0 / 16;
        for (int dots = 0; dots <= MaxDots; ++dots) {
            for (int code = 0; code <= static_cast<int>(DurationCode::SixtyFourth); ++code) {
                const Duration value{static_cast<DurationCode>(code), dots};
                if (std::abs(grid_.ToMidiTicks(DurationToTicks(value)) * 2.0 / 3 - length) < length * Tolerance)
                    return value;
            }
        }
        return std::nullopt;
    }

    /// A group that never got a second note is dropped.
    void CloseTripletGroup() {
        const TripletGroup group = std::exchange(group_, {});
        const std::optional<Duration> value = group.members > 1 ? MatchTripletDuration(group.length) : std::nullopt;
        if (!value) return;
        const std::span<Chord* const> bracketed(group.chords.data(), group.lastMember + 1);
        for (Chord* chord : bracketed) chord->SetDuration(*value);
        Tuplet::Attach(Tuplet::Create(DurationToTicks(*value)), {bracketed.front(), bracketed.back()});
    }

    const std::vector<MidiEvent>& events_;
    const std::vector<size_t> ends_;
    const Staff& staff_;
    MeasureGrid& grid_;
    const bool findTriplets_;

    std::vector<Chord*> pieces_;
    /// What the latest step wrote.
    std::vector<Chord*> made_;
    TripletGroup group_;
    /// The accidentals in force in the staff-measure that was last written in.
    const StaffMeasure* spelledIn_ = nullptr;
    KeySignature accidentals_{Key::C};
    int noteCount_ = 0;
};

SpanAnchor PedalAnchor(int tick, const Staff& staff, MeasureGrid& grid) {
    constexpr float BelowStaff = 2.25f;
    const Measure& measure = grid.MeasureAtTick(tick);
    const double share = static_cast<double>(tick - grid.StartOf(measure)) / std::max(grid.LengthOf(measure), 1);
    return {{static_cast<float>(std::clamp(share, 0.0, 1.0)) * measure.width, BelowStaff},
            &measure.staffMeasures[staff.index]};
}

}  // namespace

TaskResult NotateTrack(const MidiTrack& track, const Staff& staff, MeasureGrid& grid, bool findTriplets,
                       TaskContext& task) {
    return TrackNotator(track, staff, grid, findTriplets).Run(task);
}

void NotatePedals(const MidiTrack& track, const Staff& staff, MeasureGrid& grid) {
    constexpr int HalfWay = 64;
    const MidiEvent* pressed = nullptr;
    for (const MidiEvent& event : track.events) {
        if (!event.IsControl(MidiController::Sustain)) continue;
        if (event.data2 >= HalfWay) {
            if (!pressed) pressed = &event;
        } else if (const MidiEvent* down = std::exchange(pressed, nullptr)) {
            staff.GetScore()
                ->NewRangeMarking(RangeKind::PedalLine, PedalStyle::SignAndRelease)
                .SetAnchors(PedalAnchor(down->time, staff, grid), PedalAnchor(event.time, staff, grid));
        }
    }
}

}  // namespace varnelo
