/*
 * Answers where an event stands, how long it lasts and how its stem is drawn, and edits its notes
 * and slurs. Location goes from the main chord to its voice and on to staff-measure, measure,
 * staff and score, so a detached event gets null or a default. Length combines the written value,
 * tremolo pairing and the tuplet chain. Edits to notes and properties mark the voice dirty through
 * the same path.
 */
#include "score/model/events/event.h"

#include <algorithm>
#include <utility>

#include "score/model/score.h"

namespace varnelo {

namespace {

// A mark whose kind was set to None stays on the event, so its existence alone does not prove a
// tremolo.
bool HasTremolo(const Event& event) {
    return event.tremolo && event.tremolo->kind != TremoloKind::None;
}

struct PositionRange {
    int64_t lowest;
    int64_t highest;
};

// Notes are ordered from the bottom up, so the first and last give the bounds; the caller makes
// sure that there is one. Sums and differences in 64 bits cannot overflow.
PositionRange PositionsOf(const Event& event, int shift) {
    return {int64_t{event.notes.front().staffPosition} + shift, int64_t{event.notes.back().staffPosition} + shift};
}

/// Whether two events of different voices at one x get in each other's way.
bool Collides(const Event& event, int positionShift, const Event& other) {
    if (event.EffectiveStemDirection() == other.EffectiveStemDirection()) return true;
    const PositionRange own = PositionsOf(event, positionShift);
    const PositionRange others = PositionsOf(other, 0);
    // Positive where the ranges overlap: 2 to 6 against 5 to 9 gives min(1, 7) = 1. A gap makes it
    // negative: 2 to 4 against 6 to 8 gives min(-2, 6) = -2.
    const int64_t overlap = std::min(own.highest - others.lowest, others.highest - own.lowest);
    return overlap > 0 || (overlap == 0 && event.CanShareColumn(other));
}

}  // namespace

Voice* Event::GetVoice() const {
    const Chord* main = MainEvent();
    return main ? main->voice : nullptr;
}

StaffMeasure* Event::GetStaffMeasure() const {
    const Voice* voice = GetVoice();
    return voice ? voice->owner : nullptr;
}

Measure* Event::GetMeasure() const {
    const StaffMeasure* staffMeasure = GetStaffMeasure();
    return staffMeasure ? staffMeasure->measure : nullptr;
}

Staff* Event::GetStaff() const {
    const StaffMeasure* staffMeasure = GetStaffMeasure();
    return staffMeasure ? staffMeasure->staff : nullptr;
}

Score* Event::GetScore() const {
    const Measure* measure = GetMeasure();
    return measure ? measure->score : nullptr;
}

Tuplet* Event::GetTuplet() const {
    return isGrace_ ? nullptr : AsChord()->tuplet;
}

int Event::VoiceIndex() const {
    const Voice* voice = GetVoice();
    return voice ? voice->number : -1;
}

int Event::MeasureIndex() const {
    const Measure* measure = GetMeasure();
    return measure ? measure->index : -1;
}

int Event::StaffIndex() const {
    const Staff* staff = GetStaff();
    return staff ? staff->index : -1;
}

StaffType Event::GetStaffType() const {
    const Staff* staff = GetStaff();
    return staff ? staff->type : StaffType::Standard;
}

bool Event::IsInScore() const {
    return MeasureIndex() >= 0;
}

float Event::XFromMeasureStart() const {
    const Measure* measure = GetMeasure();
    return XPosition() + (measure ? measure->HeaderWidth() : 0);
}

bool Event::IsAfter(const Event& other) const {
    // Pairs compare the measure first: x 0 in measure 3 is after x 9 in measure 2. Of two events
    // at equal positions, neither is after the other.
    return std::pair(MeasureIndex(), XPosition()) > std::pair(other.MeasureIndex(), other.XPosition());
}

float Event::Ticks() const {
    if (!IsWholeRest()) return TicksWithTuplets();
    const Measure* measure = GetMeasure();
    if (!measure || measure->timeSignature.unit <= 0) return 0;
    const TimeSignature& time = measure->timeSignature;
    // In 3/4 time a whole rest takes 3/4 of WholeTicks, and a 3:2 triplet around it cuts that to
    // one half.
    return static_cast<float>(time.beats) * WholeTicks / static_cast<float>(time.unit) * TupletFactor();
}

float Event::TicksWithTuplets() const {
    const auto written = static_cast<float>(DurationToTicks(GetDuration()));
    // Both events of a tremolo pair are written with the length of the whole pair, so each lasts
    // half: two written half notes together fill one.
    return (IsTremoloPair() ? written / 2 : written) * TupletFactor();
}

float Event::TupletFactor() const {
    // Whether the tuplet is one of the first so many of the chain. A chain that comes back, which no edit makes, ends
    // there; chains are short, so looking back costs next to nothing.
    const auto metBefore = [chain = GetTuplet()](const Tuplet* tuplet, int count) {
        for (const Tuplet* earlier = chain; count > 0; --count, earlier = earlier->enclosing) {
            if (earlier == tuplet) return true;
        }
        return false;
    };
    double factor = 1;
    int depth = 0;
    for (const Tuplet* tuplet = GetTuplet(); tuplet && !metBefore(tuplet, depth); tuplet = tuplet->enclosing, ++depth) {
        // Nested tuplets multiply: 3:2 inside 5:4 gives 2/3 * 4/5 = 8/15. A tuplet without a
        // positive actual count is left out, which also avoids dividing by zero.
        if (tuplet->actual > 0) factor = factor * tuplet->normal / tuplet->actual;
    }
    return static_cast<float>(factor);
}

Event* Event::NextWithSameDuration() const {
    Event* next = IsRest() ? nullptr : Following();
    return next && next->GetDuration() == GetDuration() ? next : nullptr;
}

bool Event::StartsTremoloPair() const {
    const Event* partner = tremolo && IsTwoNoteTremolo(tremolo->kind) ? NextWithSameDuration() : nullptr;
    // A following event with its own tremolo is no partner; this keeps the second half of one pair
    // from starting another.
    return partner && !HasTremolo(*partner);
}

Tremolo* Event::IncomingTremolo() const {
    const Event* previous = Preceding();
    return previous && previous->StartsTremoloPair() ? previous->tremolo.get() : nullptr;
}

TremoloKind Event::GetTremoloKind() const {
    const Tremolo* effective = HasTremolo(*this) ? tremolo.get() : IncomingTremolo();
    return effective ? effective->kind : TremoloKind::None;
}

int Event::OctaveShift() const {
    const StaffMeasure* staffMeasure = GetStaffMeasure();
    return staffMeasure ? staffMeasure->OctaveShiftAt(XPosition()) : 0;
}

StemDirection Event::EffectiveStemDirection() const {
    if (fixedStem != StemDirection::Automatic) return fixedStem;
    // A grace event, or one without a voice, answers Automatic when no direction has been derived.
    // Otherwise voices 0 and 2 point up, 1 and 3 down.
    if (stemDirection != StemDirection::Automatic || isGrace_ || !GetVoice()) return stemDirection;
    return VoiceIndex() % 2 == 0 ? StemDirection::Up : StemDirection::Down;
}

bool Event::StemPointsDown() const {
    return GetStaffType() == StaffType::Numbered || stemDirection != StemDirection::Up;
}

float Event::StemXOffset() const {
    constexpr float StemOffset = 0.1525f;
    constexpr float GraceStemOffset = 0.0875f;
    const StaffType type = GetStaffType();
    // Only a grace event keeps its stem beside the head in numbered notation.
    if (type == StaffType::Tablature || (type == StaffType::Numbered && !isGrace_)) return 0;
    const float offset = isGrace_ ? GraceStemOffset : StemOffset;
    return stemDirection == StemDirection::Up ? offset : -offset;
}

bool Event::CanShareColumn(const Event& other) const {
    const auto hasFilledHead = [](const Event& event) {
        // Duration codes grow as values get shorter, so this takes a quarter and anything shorter.
        return !event.IsGrace() && event.durationCode >= DurationCode::Quarter;
    };
    return GetStaffMeasure() == other.GetStaffMeasure() && GetVoice() != other.GetVoice() &&
           GetStaffType() == StaffType::Standard && StemPointsDown() != other.StemPointsDown() &&
           hasFilledHead(*this) && hasFilledHead(other) && dots == other.dots;
}

Chord* Event::FindNeighbourInOtherVoice(int positionShift, float xShift) const {
    const StaffMeasure* staffMeasure = GetStaffMeasure();
    if (!staffMeasure || notes.empty()) return nullptr;
    Chord* nearest = nullptr;
    // Starting at half a notehead limits the search. Each hit lowers the limit, so the nearest
    // wins, and of two equally near ones the first stays.
    float nearestDistance = NoteheadWidth / 2;
    for (const Voice& voice : staffMeasure->voices) {
        if (&voice == GetVoice()) continue;
        for (Chord& other : voice.events) {
            const float distance = std::abs(other.x - (XPosition() + xShift));
            if (distance >= nearestDistance || other.notes.empty() || !Collides(*this, positionShift, other)) continue;
            nearest = &other;
            nearestDistance = distance;
        }
    }
    return nearest;
}

void Event::SetDuration(Duration duration) {
    durationCode = duration.code;
    dots = duration.dots;
    layout.MarkAll();
    MarkDirty();
}

void Event::SetFixedStem(StemDirection direction) {
    // The drawn direction follows a fixed choice at once; Automatic leaves it as it was until
    // layout derives it again.
    if (direction != StemDirection::Automatic) stemDirection = direction;
    Set(&Event::fixedStem, direction);
}

void Event::MarkDirty() {
    if (Voice* voice = GetVoice()) voice->MarkDirty();
}

Note& Event::AddNote(std::unique_ptr<Note> note) {
    note->event = this;
    // Searching from the back puts the new note after its equals: step 5 among 3, 5, 7 goes to
    // index 2.
    int index = notes.Count();
    while (index > 0 && NoteSortsBefore(*note, notes[index - 1])) --index;
    MarkDirty();
    return notes.Insert(index, std::move(note));
}

std::unique_ptr<Note> Event::RemoveNote(Note& note) {
    std::unique_ptr<Note> removed = notes.Take(note);
    if (removed) {
        note.FreeLayout();
        note.event = nullptr;
        MarkDirty();
    }
    return removed;
}

bool Event::NoteSortsBefore(const Note& a, const Note& b) const {
    const StaffType type = GetStaffType();
    if (type == StaffType::Tablature) return a.string < b.string;
    if (type == StaffType::Percussion) {
        const DrumKit& kit = GetStaff()->GetDrumKit();
        const std::optional<int> positionA = kit.StaffPosition(a.MidiPitch());
        const std::optional<int> positionB = kit.StaffPosition(b.MidiPitch());
        // The kit may have no position for a pitch; then the two notes are compared by their
        // steps.
        if (positionA && positionB) return *positionA < *positionB;
    }
    return a.step < b.step;
}

Note* Event::FindNoteByStep(int step) const {
    return notes.Find([&](const Note& note) { return note.step == step; });
}

Note* Event::NoteOnSameString(const Note& other, bool fromStart) const {
    const bool anyString = GetStaffType() != StaffType::Tablature;
    Note* found = nullptr;
    for (Note& note : notes) {
        // Searching from the start keeps the first match; otherwise later matches overwrite it and
        // the last remains.
        if ((anyString || note.string == other.string) && !(found && fromStart)) found = &note;
    }
    return found;
}

void Event::ShiftSteps(int delta) {
    if (IsRest() || delta == 0) return;
    for (Note& note : notes) note.step = ClampStep(note.step + delta);
    MarkDirty();
}

void Event::CopyNotes(const Event& source) {
    for (const Note& note : source.notes) {
        Note& copy = AddNote(Note::Create(note.step, note.accidental, note.velocity));
        // Layout gives a rest no position, so it brings its own.
        if (note.IsRest()) copy.staffPosition = note.staffPosition;
    }
}

OwnedList<Note> Event::ConvertToRest(Note& kept) {
    OwnedList<Note> others;
    // For a note of another event the loop would keep the wrong one, so nothing happens. Otherwise
    // the notes around `kept` leave from the bottom up, and the returned list has them in that
    // order.
    if (IsRest() || kept.event != this) return others;
    while (notes.Count() > 1) others.Append(RemoveNote(&notes.front() == &kept ? notes[1] : notes.front()));
    if (kept.staffPosition == Note::NoStaffPosition) kept.staffPosition = MiddleLinePosition;
    kept.Set(&Note::velocity, Note::RestVelocity);
    return others;
}

void Event::ConvertToNotes(OwnedList<Note>& others) {
    if (!IsRest()) return;
    notes.front().Set(&Note::velocity, Note::DefaultVelocity);
    while (!others.empty()) AddNote(others.TakeAt(0));
}

void Event::TakeContentsFrom(Event& other) {
    notes.Clear();
    while (!other.notes.empty()) notes.Append(other.RemoveNote(other.notes.front())).event = this;
    // The other event's list is emptied before the loop, so the walk runs over a separate vector
    // whatever ReplaceEnd does. A slur that runs between the two events may be listed here already
    // and must not be added twice.
    for (Slur* slur : std::exchange(other.slurs, {})) {
        slur->ReplaceEnd(other, *this);
        if (std::ranges::count(slurs, slur) == 0) slurs.push_back(slur);
    }
    // Taken from the front and attached leftmost, the grace events keep their order, to the left
    // of those already here.
    Chord* const from = other.AsChord();
    if (Chord* to = AsChord(); to && from) {
        while (!from->graces.empty()) to->AttachGrace(from->DetachGrace(from->graces.front()));
    }
    MarkDirty();
}

// The slurs stay in this event's list, because RestoreSlurs walks it later.
void Event::ReleaseSlurs() {
    for (Slur* slur : slurs) slur->Release(*this);
}

void Event::RestoreSlurs() {
    for (Slur* slur : slurs) slur->Restore(*this);
}

void Event::ClearLayout() {
    for (Note& note : notes) note.FreeLayout();
    for (Slur* slur : slurs) slur->FreeLayout();
    for (Articulation& articulation : articulations) articulation.layout.Free();
    EventMark* const marks[]{breathMark.get(), arpeggio.get(), slideIn.get(), slideOut.get(), tremolo.get()};
    for (EventMark* mark : marks) {
        if (mark) mark->layout.Free();
    }
    for (LayoutObjectList* list : {&stemLayout, &ledgerLayout, &dotsLayout, &ornamentLayout, &layout}) list->Free();
}

void Event::CopyAttributes(const Event& source) {
    // The assignment copies the plain properties alone; this event's notes, marks, slurs and
    // layout stay.
    static_cast<EventProperties&>(*this) = source;
    beamDirection = StemDirection::Automatic;
    beamBreak = BeamBreak::Automatic;
    for (const Articulation& articulation : source.articulations) {
        AddArticulation(std::make_unique<Articulation>(articulation.kind), AtEnd);
    }
}

// Unlike ReleaseSlurs this is final: Detach takes the slur out of the list, which is what ends the
// loop.
void Event::DetachSlursAndLinks() {
    while (!slurs.empty()) slurs.back()->Detach();
    for (Note& note : notes) note.DetachLinks();
}

}  // namespace varnelo
