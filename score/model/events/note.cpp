/*
 * Edits a note and finds the notes it relates to. Setters change the value and then mark the note
 * dirty, which passes on to its event, or put the note into the event anew when its step changes.
 * Ties store only their first note; the other end is searched for in the adjacent chord on each
 * request, forwards by FindTiedNote and backwards by TieSource and OpenTieBefore. Links are kept
 * in one list for both ends, so code that reads it has to check which end this note is.
 */
#include "score/model/events/note.h"

#include <algorithm>
#include <utility>

#include "score/model/events/event.h"
#include "score/model/structure/staff.h"
#include "score/model/structure/staff_measure.h"

namespace varnelo {

namespace {

template <class Class>
Class* LinkStartingAt(const Note& note) {
    // The list also holds links that end at this note, hence the test of `from`. The first match
    // wins, and a class derived from the requested one matches too.
    for (NoteLink* link : note.links) {
        if (auto* match = dynamic_cast<Class*>(link); match && link->from == &note) return match;
    }
    return nullptr;
}

using Neighbour = Chord* (Chord::*)() const;

/// Null when the note or the neighbour is a rest, and for a grace note.
Chord* SoundingNeighbour(const Note& note, Neighbour direction) {
    const Chord* chord = note.event ? note.event->AsChord() : nullptr;
    Chord* neighbour = chord && !chord->IsRest() ? (chord->*direction)() : nullptr;
    return neighbour && !neighbour->IsRest() ? neighbour : nullptr;
}

// The step is a parameter because OpenTieBefore may ask about another step than the note's own.
Note* TiedNoteBefore(const Note& note, int step) {
    const Chord* previous = SoundingNeighbour(note, &Chord::PreviousAdjacent);
    if (!previous) return nullptr;
    return previous->notes.Find([&](const Note& earlier) { return earlier.step == step && earlier.tie; });
}

}  // namespace

Note* Tie::SecondNote() const {
    return firstNote ? firstNote->FindTiedNote() : nullptr;
}

void Tie::SetDirection(Placement placement) {
    ChooseDirection(placement);
    if (firstNote) firstNote->MarkDirty();
}

void Tie::FreeLayout() {
    layout.Free();
    continuationLayout.Free();
}

std::unique_ptr<Note> Note::Create(int step, Accidental accidental, int velocity) {
    return std::make_unique<Note>(
        NoteProperties{.step = step, .accidental = accidental, .spellingPreference = accidental, .velocity = velocity});
}

bool Note::IsInScore() const {
    return event && event->IsInScore();
}

StaffMeasure* Note::GetStaffMeasure() const {
    return event ? event->GetStaffMeasure() : nullptr;
}

void Note::SetStep(int newStep) {
    // The step must change before the note is taken out and added again, so that AddNote receives
    // it with its new step.
    step = newStep;
    if (!event) return;
    OwnedList<Note>& siblings = event->notes;
    event->AddNote(siblings.Take(*this));
}

void Note::SetAccidental(Accidental newAccidental) {
    accidental = spellingPreference = newAccidental;
    MarkDirty();
}

void Note::SetStaffPosition(int position) {
    staffPosition = position;
    // This also marks the note dirty, which covers the new position as well.
    SetString(NoString);
}

void Note::SetString(int stringPosition) {
    Set(&Note::string, stringPosition);
}

std::unique_ptr<Tie> Note::SetTie(std::unique_ptr<Tie> newTie) {
    if (tie) {
        tie->FreeLayout();
        // The old tie goes back to the caller without a note, so its SecondNote gives null and its
        // SetDirection marks nothing.
        tie->firstNote = nullptr;
    }
    if (newTie) newTie->firstNote = this;
    MarkDirty();
    // The search goes by step and ignores the tie itself, so the second note is marked both when a
    // tie is added and when one is removed.
    if (Note* second = FindTiedNote()) second->MarkDirty();
    return std::exchange(tie, std::move(newTie));
}

std::unique_ptr<PitchBend> Note::SetPitchBend(std::unique_ptr<PitchBend> bend) {
    if (pitchBend) pitchBend->layout.Free();
    if (bend) bend->note = this;
    MarkDirty();
    return std::exchange(pitchBend, std::move(bend));
}

void Note::MarkDirty() {
    headLayout.MarkAll();
    accidentalLayout.MarkAll();
    if (event) event->MarkDirty();
}

float Note::LineOffset() const {
    const Staff* staff = event ? event->GetStaff() : nullptr;
    return staff ? staff->LineOffset(staffPosition) : 0;
}

Note* Note::FindTiedNote() const {
    const Chord* next = SoundingNeighbour(*this, &Chord::NextAdjacent);
    return next ? next->FindNoteByStep(step) : nullptr;
}

Note* Note::TieSource() const {
    Note* source = TiedNoteBefore(*this, step);
    // Looking forward again from the source confirms the match: if this chord had two notes on the
    // step, only the one that FindNoteByStep returns would count as tied.
    return source && source->FindTiedNote() == this ? source : nullptr;
}

Note* Note::OpenTieBefore(int tiedStep) const {
    Note* source = TiedNoteBefore(*this, tiedStep);
    return source && !source->FindTiedNote() ? source : nullptr;
}

Note* Note::SlideTarget() const {
    const Chord* next = SoundingNeighbour(*this, &Chord::NextAdjacent);
    return next ? next->NoteOnSameString(*this, true) : nullptr;
}

Note* Note::NextChordTopNote() const {
    const Chord* chord = event ? event->AsChord() : nullptr;
    if (!chord) return nullptr;
    // From a chord in measure 4 the search covers measures 4 and 5 and gives null once it meets an
    // event in measure 6. Rests on the way are skipped.
    const int lastMeasure = chord->MeasureIndex() + 1;
    const Chord* next = chord->NextAdjacent();
    while (next && next->MeasureIndex() <= lastMeasure) {
        if (!next->IsRest()) return next->LastNote();
        next = next->NextAdjacent();
    }
    return nullptr;
}

Link* Note::GetLink() const {
    return LinkStartingAt<Link>(*this);
}

ShiftSlide* Note::GetShiftSlide() const {
    return LinkStartingAt<ShiftSlide>(*this);
}

StringArticulationGroup* Note::GetStringArticulation() const {
    return LinkStartingAt<StringArticulationGroup>(*this);
}

std::vector<DetachedNoteLink> Note::DetachLinks() {
    std::vector<DetachedNoteLink> detached;
    for (NoteLink* link : links) {
        // Inserting at the front reverses the starting links: with A and C starting here and B
        // ending here, A, B, C becomes C, A, B.
        detached.insert(link->from == this ? detached.begin() : detached.end(), {link, link->from, link->to});
    }
    // Both ends of each link were recorded above, before the first Detach, so the result still
    // tells where every link was joined.
    for (const DetachedNoteLink& entry : detached) entry.link->Detach();
    return detached;
}

void Note::FreeLayout() {
    for (LayoutObjectList* list : {&headLayout, &accidentalLayout, &fingeringLayout, &octaveDotsLayout}) list->Free();
    if (tie) tie->FreeLayout();
    if (pitchBend) pitchBend->layout.Free();
    // This includes links that only end here, so their layout goes even though the note at their
    // start stays.
    for (NoteLink* link : links) link->FreeLayout();
}

}  // namespace varnelo
