/*
 * Builds the undoable edits that give notes another pitch, accidental, string or staff position,
 * and rests another height. The factories wrap a lambda that gets a NoteEdit or a Journal and
 * holds notes and events by reference or pointer, so those objects must outlive the action.
 * Requests for a new pitch or spelling become PitchChange values that meet in ChangePitches, which
 * drops clashes inside a chord, looks up the linked counterparts and then edits them. Repitching a
 * whole event goes its own way, because it may also add or remove notes. Rests and moves between
 * strings go through the journal, on the given note alone.
 */
#include <algorithm>
#include "editor/undo/actions/note_actions.h"
#include "editor/undo/edits/linked.h"
#include "editor/undo/edits/note_edit.h"
#include "editor/undo/edits/pitches.h"

namespace varnelo {
namespace {

constexpr std::wstring_view SetPitchName = L"Stel Toonhoogtewaarde in";

bool IsPitch(int pitch) {
    return pitch >= 0 && pitch < PitchCount;
}

/// Where a note goes: to a written spelling, or else to a pitch.
struct PitchChange {
    Note* note = nullptr;
    // When this is set, pitch is not read.
    std::optional<Spelling> written;
    int pitch = 0;
    // Matters only for a written spelling with an accidental: ChangePitches then calls Spell
    // instead of Write, even if the note has that spelling already.
    bool clearRedundant = false;
};

// Whether a note of the same event that stays behind already has the wanted place. Notes that move
// along do not count: with steps 0 and 1 both going up by one, the lower may take step 1, but if
// it moves alone it is refused.
bool HasPlaceOfSibling(const PitchChange& change, const std::unordered_set<const Note*>& moving) {
    const Note& note = *change.note;
    // Two strings can play one pitch.
    if (note.event->GetStaffType() == StaffType::Tablature) return false;
    return note.event->notes.Find([&](const Note& other) {
        if (moving.contains(&other)) return false;
        // A written change compares the step alone, so a different accidental does not make room
        // for a second note on one step.
        return change.written ? other.step == change.written->step : HeardPitch(other) == change.pitch;
    });
}

/// All counterparts are looked up before any note moves, because they are found by their pitch.
void ChangePitches(NoteEdit& edit, const std::vector<PitchChange>& changes) {
    // Has to be complete before the first clash test, or the outcome would depend on the order of
    // the changes.
    std::unordered_set<const Note*> moving;
    for (const PitchChange& change : changes) moving.insert(change.note);

    std::vector<PitchChange> repeated;
    std::unordered_set<const Note*> seen;
    for (PitchChange change : changes) {
        if (HasPlaceOfSibling(change, moving)) continue;
        // The clash was tested for the requested note only; its counterparts follow that verdict.
        for (Note* note : WithLinked(*change.note)) {
            change.note = note;
            const bool staysPut = !change.written && HeardPitch(*note) == change.pitch;
            // A note reached twice, as when the selection holds both a note and its counterpart,
            // is changed once, and the first request wins. One that sounds the wanted pitch
            // already is left out and so keeps its spelling.
            if (!staysPut && seen.insert(note).second) repeated.push_back(change);
        }
    }
    // Every voice involved is watched before the first note changes.
    for (const PitchChange& change : repeated) edit.Watch(*change.note->event->GetVoice());
    for (const auto& [note, written, pitch, clearRedundant] : repeated) {
        if (!written) {
            edit.SetPitch(*note, pitch);
        } else if (clearRedundant && written->accidental != Accidental::None) {
            edit.Spell(*note, *written);
        } else if (*written != note->GetSpelling()) {
            edit.Write(*note, *written);
        }
    }
}

/// An action for a note that sounds and is in the score.
template <class Change>
Action NewPitchAction(std::wstring_view name, Score& score, Note& note, Change change) {
    return NewNoteAction(name, score, [&note, change](NoteEdit& edit) {
        if (note.IsInScore() && !note.IsRest()) change(edit);
    });
}

void MoveRest(Journal& journal, Note& rest, int staffPosition) {
    journal.Touch(rest);
    // A position out of range ends at the nearest limit and is not refused.
    rest.Set(&Note::staffPosition, std::clamp(staffPosition, LowestStaffPosition, HighestStaffPosition));
}

/// The instrument on the nearest staff position in that direction that has one.
std::optional<int> NextDrum(const Note& note, int amount) {
    const int direction = amount < 0 ? -1 : 1;
    // The first try is the full amount away, the later ones go on by single positions. From
    // position 3 with amount 2 it tries 5, 6, 7 and so on, and never looks at 4.
    for (int position = note.staffPosition + amount;
         position >= LowestStaffPosition && position <= HighestStaffPosition; position += direction) {
        if (const std::optional<int> drum = DefaultDrumAt(*note.event->GetStaff(), position)) return drum;
    }
    return std::nullopt;
}

// Turns a shift into a target for one note, or nothing when it cannot go there. Nothing is edited
// here, so that a whole group can be planned before any of it moves.
std::optional<PitchChange> PlanShift(Note& note, int amount, PitchUnit unit) {
    const StaffType type = note.event->GetStaffType();
    if (type == StaffType::Percussion) {
        // The unit plays no part here; the amount counts staff positions.
        const std::optional<int> drum = NextDrum(note, amount);
        return drum ? std::optional(PitchChange{.note = &note, .pitch = *drum}) : std::nullopt;
    }
    // Tablature falls through to the pitch branch, so there the amount counts pitches even when
    // the unit is a step.
    if (unit == PitchUnit::Step && type != StaffType::Tablature) {
        const int step = note.step + amount;
        // A step that clamping would alter is refused, so that a note at the limit stays where it
        // is.
        if (step != ClampStep(step)) return std::nullopt;
        return PitchChange{&note, Spelling{step}};
    }
    const int pitch = HeardPitch(note) + amount;
    // A negative fret is the answer when no string can play the pitch.
    const bool playable = type != StaffType::Tablature || note.event->GetStaff()->ChooseStringForPitch(pitch).fret >= 0;
    return IsPitch(pitch) && playable ? std::optional(PitchChange{.note = &note, .pitch = pitch}) : std::nullopt;
}

// On tablature a staff position is matched against string numbers. Nothing happens when another
// note of the event holds that string or the note does not fit there.
void MoveToString(NoteEdit& edit, Note& note, int position) {
    const bool isTaken = note.event->notes.Find([&](const Note& other) { return other.string == position; });
    if (isTaken || !note.FitsStringAt(position)) return;
    edit.GetJournal().Touch(note);
    note.SetString(position);
    edit.Changed(*note.event);
}

void MoveToPosition(NoteEdit& edit, Note& note, int position) {
    if (position == note.staffPosition) return;
    const StaffType type = note.event->GetStaffType();
    // Rests come before the staff types, because a rest moves the same way on each of them.
    if (note.IsRest()) {
        MoveRest(edit.GetJournal(), note, position);
    } else if (type == StaffType::Tablature) {
        MoveToString(edit, note, position);
    } else if (type == StaffType::Standard) {
        ChangePitches(edit, {{&note, Spelling{StepAtPosition(*note.GetStaffMeasure(), position)}}});
    } else if (type == StaffType::Percussion) {
        const std::optional<int> drum = DefaultDrumAt(*note.event->GetStaff(), position);
        // A position without an instrument leaves the note alone.
        if (drum) ChangePitches(edit, {{.note = &note, .pitch = *drum}});
    }
}

// Moves the chord and its linked chords to x, each held between its own neighbours, so one x can
// give different places on different staves.
void MoveBetweenNeighbours(Journal& journal, Chord& chord, float x) {
    if (NearlyEqual(x, chord.x)) return;
    journal.Touch(chord);
    Measure& measure = *chord.GetMeasure();
    for (Chord* each : WithLinked(chord)) {
        // At least a notehead is kept from either neighbour; without a neighbour the margin of the
        // measure is the limit.
        const float least = each->previous ? each->previous->x + NoteheadWidth : MeasureMargin;
        const float most =
            each->next ? each->next->x - NoteheadWidth : measure.width + measure.extraWidth - MeasureMargin;
        // Neighbours less than two noteheads apart leave no room, and std::clamp needs its lower
        // bound not to exceed the upper. At 1.5 noteheads apart, least is 1 and most is 0.5 past
        // the previous chord, so this one stays.
        if (least > most) continue;
        each->x = std::clamp(x, least, most);
        each->MarkDirty();
    }
    measure.FitContents();
}

}  // namespace

Action NewSetPitchValueAction(Score& score, Note& note, Spelling spelling, bool clearRedundant) {
    // A step out of range is clamped, whereas a MIDI pitch out of range gives a null action.
    spelling.step = ClampStep(spelling.step);
    return NewPitchAction(SetPitchName, score, note, [=, &note](NoteEdit& edit) {
        ChangePitches(edit, {{&note, spelling, 0, clearRedundant}});
    });
}

Action NewSetMidiPitchAction(Score& score, Note& note, int pitch) {
    if (!IsPitch(pitch)) return nullptr;
    return NewPitchAction(SetPitchName, score, note,
                          [&note, pitch](NoteEdit& edit) { ChangePitches(edit, {{.note = &note, .pitch = pitch}}); });
}

Action NewRepitchEventAction(Score& score, Event& event, const std::vector<int>& pitches) {
    std::vector<int> wanted = pitches;
    std::erase_if(wanted, std::not_fn(IsPitch));
    // Sorting has to come first, since unique drops only adjacent duplicates: 67, 60, 67, 64
    // becomes 60, 64, 67. The result is paired with the notes in their order in the event.
    std::ranges::sort(wanted);
    wanted.erase(std::ranges::unique(wanted).begin(), wanted.end());
    if (wanted.empty()) return nullptr;
    return NewNoteAction(L"MIDI-invoer re-pitch geselecteerd", score, [&event, wanted](NoteEdit& edit) {
        for (Event* each : WithLinked(event)) {
            edit.Watch(*each->GetVoice());
            while (each->notes.size() > wanted.size()) edit.RemoveNote(each->notes.back());
            while (each->notes.size() < wanted.size()) edit.AddNote(*each);
            // By now there are as many notes as pitches. The pairing is fixed before the first
            // pitch is set.
            std::vector<Note*> notes;
            for (Note& note : each->notes) notes.push_back(&note);
            for (size_t i = 0; i < notes.size(); ++i) {
                // Has to be asked before SetPitch turns the rest into a sounding note.
                if (notes[i]->IsRest()) notes[i]->velocity = Note::DefaultVelocity;
                edit.SetPitch(*notes[i], wanted[i]);
            }
        }
    });
}

Action NewShiftPitchesAction(Score& score, const std::vector<Note*>& notes, int amount, PitchUnit unit) {
    if (amount == 0) return nullptr;
    return NewNoteAction(L"Wijzig groeptoonhoogte", score, [=](NoteEdit& edit) {
        std::vector<PitchChange> changes;
        for (Note* note : notes) {
            if (!note->IsInScore()) continue;
            if (note->IsRest()) {
                // A rest stored above the highest position first counts as standing on it. One
                // that is 3 above, shifted by -1, ends 1 below the highest position instead of on
                // it.
                MoveRest(edit.GetJournal(), *note, std::min(note->staffPosition, HighestStaffPosition) + amount);
            } else if (const std::optional<PitchChange> change = PlanShift(*note, amount, unit)) {
                changes.push_back(*change);
            }
        }
        // One call for the whole group lets its notes take each other's places. A note without a
        // plan is not among them and still blocks its place.
        ChangePitches(edit, changes);
    });
}

Action NewMoveNoteAction(Score& score, Note& note, int staffPosition, float x) {
    return NewNoteAction(SetPitchName, score, [=, &note](NoteEdit& edit) {
        // NewPitchAction would turn rests away, and these may be dragged too.
        if (!note.IsInScore()) return;
        MoveToPosition(edit, note, staffPosition);
        // A grace event has no x of its own to set here, so only its position changes.
        if (Chord* chord = note.event->AsChord()) MoveBetweenNeighbours(edit.GetJournal(), *chord, x);
    });
}

Action NewSetFretAction(Score& score, Note& note, int fret) {
    return NewPitchAction(SetPitchName, score, note, [&note, fret](NoteEdit& edit) {
        const Staff& staff = *note.event->GetStaff();
        // The fret is turned into a pitch on the note's present string, and from there it is a
        // pitch change like the others, linked staves included.
        const int pitch = staff.PitchAtPosition(note.string, fret);
        if (staff.type != StaffType::Tablature || fret < 0 || fret > staff.FretCount() || !IsPitch(pitch)) return;
        ChangePitches(edit, {{.note = &note, .pitch = pitch}});
    });
}

Action NewSetAccidentalAction(Score& score, Note& note, Accidental accidental) {
    return NewPitchAction(SetPitchName, score, note, [&note, accidental](NoteEdit& edit) {
        if (note.IsOnPitchedStaff()) ChangePitches(edit, {{&note, Spelling{note.step, accidental}}});
    });
}

Action NewMoveAccidentalAction(Score& score, Note& note, float offset) {
    return NewAction(L"Verplaats Object", score, [&note, offset](Journal& journal) {
        if (!note.IsInScore()) return;
        journal.Touch(note);
        note.Set(&Note::accidentalOffset, offset);
    });
}

Action NewPlaceAccidentalsAction(Score& score, Event& event) {
    return NewAction(L"Plaats Voorteken Automatisch", score, [&event](Journal& journal) {
        if (!event.IsInScore()) return;
        journal.Touch(event);
        // Covers all notes of the event, as their accidentals are placed in relation to each
        // other.
        ArrangeNotes(event);
    });
}

}  // namespace varnelo
