/*
 * Holds what one staff has in one measure and keeps it consistent while it changes, moves or
 * leaves the score. Neighbours are looked up through the score, so Next and Previous answer null
 * for a staff-measure outside it. SetClef and SetKey use them to carry a change through a run of
 * measures. Attached objects come and go through Adopt and Disown, which set the owner and mark
 * the change. ReleaseLinks and RestoreLinks form a pair: the first also frees the layout, the
 * second marks the voices dirty so that layout builds it anew.
 */
#include "score/model/structure/staff_measure.h"

#include <algorithm>
#include <utility>

#include "score/model/editing/range_edits.h"
#include "score/model/traversal.h"

namespace varnelo {

namespace {

/// Calls `change` for the staff-measures from `first` on that share its value. Answers the one that ends the run.
template <class Value, class Change>
StaffMeasure* ChangeRun(StaffMeasure& first, Value StaffMeasure::*field, const StaffMeasure* stop, Change change) {
    // A copy, since the first call of `change` overwrites the field that the loop compares. With
    // the keys G, G, G, D and a change of the first to C, the loop changes three and answers the
    // fourth.
    const Value old = first.*field;
    StaffMeasure* current = &first;
    do {
        change(*current);
        current->MarkAllVoicesDirty();
        current = current->Next();
    } while (current && current != stop && current->*field == old);

    // Whether the next one shows its clef or key depends on the one before it.
    if (current) current->MarkDirty();
    return current;
}

template <class Object>
void AppendPointers(std::vector<AttachedObject*>& pointers, const OwnedList<Object>& objects) {
    for (Object& object : objects) pointers.push_back(&object);
}

}  // namespace

StaffMeasure::StaffMeasure(Measure* ownerMeasure, Staff* ownerStaff) : measure(ownerMeasure), staff(ownerStaff) {
    for (int number = 0; number < VoiceCount; ++number) {
        voices[number].owner = this;
        voices[number].number = number;
    }
}

StaffMeasure::~StaffMeasure() {
    // The loop reads the last entry afresh each time, because Detach shortens the list under it.
    for (std::vector<RangeMarking*>& markings : rangeMarkings) {
        while (!markings.empty()) markings.back()->Detach();
    }
}

Score* StaffMeasure::GetScore() const {
    return measure ? measure->score : nullptr;
}

bool StaffMeasure::IsInScore() const {
    return measure && measure->IsInScore();
}

int StaffMeasure::MeasureIndex() const {
    return measure ? measure->index : -1;
}

int StaffMeasure::StaffIndex() const {
    return staff ? staff->index : -1;
}

StaffType StaffMeasure::GetStaffType() const {
    return staff ? staff->type : StaffType::Standard;
}

// ChangeRun takes null as the end of the score, so a staff-measure outside it does not spread its
// clef or key.
StaffMeasure* StaffMeasure::Next() const {
    return IsInScore() ? measure->score->GetStaffMeasureAt(measure->index + 1, StaffIndex()) : nullptr;
}

StaffMeasure* StaffMeasure::Previous() const {
    return IsInScore() ? measure->score->GetStaffMeasureAt(measure->index - 1, StaffIndex()) : nullptr;
}

PointF StaffMeasure::Origin() const {
    if (!measure || !measure->system) return {};
    return {measure->startOffset + measure->HeaderWidth(), measure->system->StaffTop(StaffIndex())};
}

int StaffMeasure::VoicesWithEvents() const {
    return static_cast<int>(std::ranges::count(voices, false, &Voice::IsEmpty));
}

bool StaffMeasure::HasFullVoice() const {
    return std::ranges::any_of(voices, &Voice::IsFull);
}

// Handbell marks and the simile mark do not count here; System::IsStaffEmpty asks for the handbell
// marks itself.
bool StaffMeasure::HasMarkings() const {
    return !texts.empty() || !dynamics.empty() || !chordSymbols.empty() ||
           std::ranges::any_of(rangeMarkings, [](const auto& markings) { return !markings.empty(); });
}

Clef StaffMeasure::EffectiveClef() const {
    switch (GetStaffType()) {
        case StaffType::Tablature:
            return Clef::Tablature;
        case StaffType::Percussion:
            return Clef::Percussion;
        case StaffType::Numbered:
            return Clef::Numbered;
        default:
            return clef;
    }
}

StaffMeasure* StaffMeasure::SetClef(Clef newClef, bool moveNotes, const StaffMeasure* stop) {
    // Clefs that go with another staff type are refused, because EffectiveClef derives those from
    // the type.
    if (newClef == clef || ClefStaffType(newClef) != StaffType::Standard) return nullptr;
    if (!measure || !measure->IsLaidOut()) {
        clef = newClef;
        MarkAllVoicesDirty();
        return nullptr;
    }
    // Worked out before the run, which overwrites `clef`. One shift fits the whole run, as its
    // staff-measures all had the same clef. Offsets of 10 for the old clef and 4 for the new one
    // give a shift of 6.
    const int shift = moveNotes ? ClefOffset(clef) - ClefOffset(newClef) : 0;
    return ChangeRun(*this, &StaffMeasure::clef, stop, [&](StaffMeasure& changed) {
        changed.clef = newClef;
        ForEachEvent(changed, [&](Event& event) { event.ShiftSteps(shift); });
    });
}

StaffMeasure* StaffMeasure::SetKey(Key newKey, const StaffMeasure* stop) {
    if (newKey == key) return nullptr;
    if (!measure || !measure->IsLaidOut()) {
        key = newKey;
        MarkAllVoicesDirty();
        return nullptr;
    }
    StaffMeasure* end = ChangeRun(*this, &StaffMeasure::key, stop, [&](StaffMeasure& changed) {
        changed.key = newKey;
        changed.keyLayout.MarkAll();
    });
    // Its naturals cancel the key before it.
    if (end && end->key == Key::C) end->keyLayout.Free();
    return end;
}

Clef StaffMeasure::GuessClef() const {
    constexpr int TrebleAbove = 61;
    constexpr int BassBelow = 59;
    if (clef == Clef::Tablature || clef == Clef::Percussion) return clef;

    int64_t sum = 0;
    int64_t count = 0;
    ForEachChord(*this, [&](const Chord& chord) {
        if (chord.IsRest()) return;
        for (const Note& note : chord.notes) sum += note.PlayedPitch();
        count += chord.notes.Count();
    });
    // The sum is compared with the bound times the count, which spares a division and so needs no
    // test for zero notes. Pitches 60, 64 and 67 add up to 191, above 61 * 3 = 183: treble. Two
    // notes of 60 give 120, between 118 and 122, and without notes both tests compare 0 with 0;
    // either way the previous clef decides.
    if (sum > TrebleAbove * count) return Clef::Treble;
    if (sum < BassBelow * count) return Clef::Bass;
    const StaffMeasure* previous = Previous();
    return previous ? previous->clef : Clef::Treble;
}

int StaffMeasure::OctaveShiftAt(float x) const {
    const RangeMarking* line = measure ? measure->score->FindRangeMarkingAt(RangeKind::OctaveLine, *this, x) : nullptr;
    return line ? line->OctaveShift() : 0;
}

void StaffMeasure::Adopt(AttachedObject& object) {
    object.owner = this;
    MarkDirty();
    if (measure) measure->FitAttachment(object.XPosition());
}

// Detach calls this while the object is still in its list. An object with another owner keeps its
// layout and owner.
void StaffMeasure::Disown(AttachedObject& object) {
    if (object.owner != this) return;
    object.layout.Free();
    object.owner = nullptr;
    MarkDirty();
}

std::vector<AttachedObject*> StaffMeasure::AttachedObjects() const {
    std::vector<AttachedObject*> objects;
    AppendPointers(objects, texts);
    AppendPointers(objects, dynamics);
    AppendPointers(objects, chordSymbols);
    AppendPointers(objects, handbellMarks);
    return objects;
}

std::vector<AttachedObject*> StaffMeasure::AllObjects() const {
    std::vector<AttachedObject*> objects = AttachedObjects();
    // Tempo changes belong to the measure, not to a staff. Just the first staff-measure reports
    // them, so a walk over all staves meets each one once.
    if (measure && measure->staffMeasures.First() == this) AppendPointers(objects, measure->tempoChanges);
    return objects;
}

std::vector<MarkingEnd> StaffMeasure::MarkingEnds() const {
    // Each end is tested by itself, so a marking can yield its start, its end or both. The answer
    // is a new list, which callers can walk while Release or Restore changes the markings.
    std::vector<MarkingEnd> ends;
    for (const std::vector<RangeMarking*>& markings : rangeMarkings) {
        for (RangeMarking* marking : markings) {
            for (const RangeEnd end : {RangeEnd::Start, RangeEnd::End}) {
                if (marking->Anchor(end).staffMeasure == this) ends.push_back({marking, end});
            }
        }
    }
    return ends;
}

SimileMark* StaffMeasure::GetSimileMark() const {
    if (simileMark) return simileMark.get();
    const StaffMeasure* previous = Previous();
    // A two-measure mark in measure 4 is found from measure 5 as well, but not from measure 6.
    SimileMark* earlier = previous ? previous->simileMark.get() : nullptr;
    return earlier && earlier->kind == SimileKind::TwoMeasures ? earlier : nullptr;
}

bool StaffMeasure::HasRoomForSimile(SimileKind kind) const {
    return IsInScore() && (kind != SimileKind::TwoMeasures || Next());
}

std::unique_ptr<SimileMark> StaffMeasure::SetSimileMark(std::unique_ptr<SimileMark> mark) {
    if (simileMark) {
        simileMark->layout.Free();
        simileMark->owner = nullptr;
    }
    if (mark) mark->owner = this;
    MarkDirty();
    return std::exchange(simileMark, std::move(mark));
}

void StaffMeasure::MoveContentsFrom(StaffMeasure& source) {
    // Without this test the loop over the voices would not end: each event would go back into the
    // voice it was taken from.
    if (&source == this) return;
    // The objects go first and as whole lists, so that they keep their order.
    MoveObjectsFrom<StaffText>(source);
    MoveObjectsFrom<Dynamic>(source);
    MoveObjectsFrom<ChordSymbol>(source);
    MoveObjectsFrom<HandbellMark>(source);
    MoveMarkingEnds(source, *this);
    // FirstEvent is asked again each round because ReattachEvent takes the chord out of the source
    // voice. A shift of 0 keeps its position. Tempo changes glued to the chord are not among the
    // lists above and travel with it here.
    for (Voice& voice : source.voices) {
        while (Chord* chord = voice.FirstEvent()) voices[voice.number].ReattachEvent(*chord, 0);
    }
}

void StaffMeasure::MarkDirty() {
    dirty = true;
    if (measure) measure->MarkDirty();
}

void StaffMeasure::MarkAllVoicesDirty() {
    // Sets the flags directly and walks up to the measure once, where Voice::MarkDirty would do so
    // for each voice.
    for (Voice& voice : voices) voice.dirty = true;
    MarkDirty();
}

void StaffMeasure::FreeLayout() {
    for (Voice& voice : voices) {
        for (Chord& chord : voice.events) chord.ClearLayout();
        for (Tuplet& tuplet : voice.tuplets) tuplet.FreeLayout();
        for (BeamGroup& beam : voice.beams) beam.layout.Free();
    }
    for (AttachedObject* object : AttachedObjects()) object->layout.Free();
    for (const MarkingEnd& end : MarkingEnds()) end.marking->FreeLayout();
    if (simileMark) simileMark->layout.Free();
    for (LayoutObjectList* list : {&clefLayout, &keyLayout, &layout}) list->Free();
}

void StaffMeasure::ReleaseLinks() {
    // Comes first because it walks the tuplets of each voice, and the next step unhooks those that
    // cross out of it.
    FreeLayout();
    for (Voice& voice : voices) voice.ReleaseLinks();
    for (const MarkingEnd& end : MarkingEnds()) end.marking->Release(*this);
}

void StaffMeasure::RestoreLinks() {
    for (Voice& voice : voices) voice.RestoreLinks();
    // The markings are found through MarkingEnds again, so `rangeMarkings` must go on listing them
    // while the staff-measure is out of the score.
    for (const MarkingEnd& end : MarkingEnds()) end.marking->Restore(*this);
    MarkAllVoicesDirty();
}

}  // namespace varnelo
