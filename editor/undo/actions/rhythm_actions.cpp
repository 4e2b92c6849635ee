/*
 * Builds the undoable edits that delete events, change their length or voice, turn chords into
 * rests or grace notes, and make or alter tuplets. The factories hand a lambda to NewRhythmAction,
 * whose RhythmEdit carries the formatting options. That lambda typically visits the linked
 * counterparts and announces a voice with Watch or WillChange before altering it, an order to keep
 * when adding steps. Changes to how a tuplet looks need no such care for the rhythm: they go
 * through NewTupletLookAction and affect the given tuplet alone.
 */
#include "editor/undo/actions/rhythm_actions.h"

#include <algorithm>
#include "editor/undo/edits/linked.h"
#include "editor/undo/edits/rhythm_edit.h"
#include "score/model/editing/linked_staves.h"
#include "score/model/traversal.h"

namespace varnelo {
namespace {

void DeleteEvent(RhythmEdit& edit, Event& event) {
    for (Event* each : WithLinked(event)) {
        if (Chord* chord = each->AsChord()) {
            // Deleting a chord affects the time in its bar, so the edit does it. A grace event is
            // just removed, after its voice has been watched.
            edit.Delete(*chord);
        } else {
            edit.Watch(*each->GetVoice());
            Remove(edit.GetJournal(), *each->AsGrace());
        }
    }
}

bool CanChangeVoice(const Chord& chord, int voiceNumber) {
    // Null for a chord outside the score, which makes the answer no.
    const Voice* destination = chord.IsInScore() ? chord.GetStaffMeasure()->GetVoice(voiceNumber) : nullptr;
    return destination && destination != chord.voice && !chord.tuplet &&
           !destination->FindNearestEvent(chord.x, NoteheadWidth).nearest;
}

// Expects CanChangeVoice to have agreed. The place is worked out once, in the voice of the leading
// chord, and its index is used on the linked staves too.
void ChangeVoice(RhythmEdit& edit, Chord& chord, int voiceNumber) {
    const Voice& leading = chord.GetStaffMeasure()->voices[voiceNumber];
    // The number of events to the left is the index to insert at: with events at 10, 30 and 50, a
    // chord at 40 gets index 2.
    const int index =
        static_cast<int>(std::ranges::count_if(leading.events, [&](const Chord& other) { return other.x < chord.x; }));
    // It would land inside a tuplet without being part of it.
    const Chord* next =
        edit.GetJournal().GetScore().FirstEventFrom(chord.MeasureIndex() + 1, chord.StaffIndex(), voiceNumber);
    if (index < leading.EventCount()) next = leading.EventAt(index);
    // Standing right before the first chord of the outermost tuplet is fine, since that is still
    // outside it.
    if (next && next->tuplet && next->tuplet->Outermost().first != next) return;

    for (Chord* each : WithLinked(chord)) {
        if (each->tuplet) continue;
        Voice& destination = each->GetStaffMeasure()->voices[voiceNumber];
        edit.WillChange(*each->voice);
        edit.WillChange(destination);
        // Fills the time the chord leaves behind, so that what follows keeps its place. This must
        // happen while the chord is still in its old voice; as the last event it has nothing after
        // it to hold in place.
        if (edit.IsStrict() && each->next) edit.InsertAfter(*each, each->GetDuration(), true);
        MoveChord(edit.GetJournal(), *each, destination, index, each->x);
    }
}

void RemoveLinesToOtherVoices(Journal& journal, const Chord& chord) {
    ForEachEvent(chord, [&](const Event& event) {
        // Loops over a copy, because Remove takes the slur out of the event's own list. The same
        // goes for the links below.
        for (Slur* slur : std::vector(event.slurs)) {
            if (!slur->first->SameVoiceNumber(*slur->last)) Remove(journal, *slur);
        }
        for (const Note& note : event.notes) {
            for (NoteLink* link : std::vector(note.links)) {
                if (!link->from->event->SameVoiceNumber(*link->to->event)) Remove(journal, *link);
            }
        }
    });
}

/// In front of the grace events that the chord has.
GraceEvent& AddGrace(RhythmEdit& edit, Chord& chord, std::unique_ptr<GraceEvent> grace) {
    edit.WillChange(*chord.voice);
    return Added(edit.GetJournal(), chord.AttachGrace(std::move(grace)));
}

// Makes grace events of the chord and its own graces on the next chord. There must be a next
// chord; the caller asks Following() for that.
void HangOnNext(RhythmEdit& edit, Chord& chord, GraceKind kind) {
    const auto hang = [&](const Event& event, GraceKind graceKind) {
        GraceEvent& grace = AddGrace(edit, *chord.next, GraceEvent::CreateFrom(event, graceKind));
        for (const Note& note : event.notes) edit.CopyNote(note, grace);
    };
    // AddGrace puts each one in front, so hanging the chord first leaves its graces before it.
    hang(chord, kind);
    for (const GraceEvent& grace : chord.graces) hang(grace, grace.graceKind);
    // Comes last, because the notes and graces are copied from the chord and its next is read
    // until here.
    edit.Delete(chord);
}

// Announces every voice from the first chord's to the last chord's, both included, as a tuplet can
// run across bar lines. Within one voice the loop runs once.
void WillChangeTuplet(RhythmEdit& edit, TupletRange range) {
    for (Voice* voice = range.first->voice; voice; voice = voice == range.last->voice ? nullptr : voice->Next()) {
        edit.WillChange(*voice);
    }
}

/// For a tuplet that scales nothing yet.
void ChooseRatio(Tuplet& tuplet) {
    float total = 0;
    float shortest = std::numeric_limits<float>::max();
    int unitTicks = std::numeric_limits<int>::max();
    for (const Chord* chord : tuplet.Chords()) {
        // Enclosing tuplets are counted in here, so the lengths can be fractions and the quotient
        // below is rounded.
        total += chord->TicksWithTuplets();
        shortest = std::min(shortest, chord->TicksWithTuplets());
        // The unit is the shortest written value, without the scaling of enclosing tuplets.
        unitTicks = std::min(unitTicks, DurationToTicks(chord->GetDuration()));
    }
    // A quarter and an eighth last three eighths together; divided by the shortest, that makes 3
    // notes. If the shortest has no length, the number of events is used, which avoids dividing by
    // zero.
    const int actual = shortest > 0 ? RoundFloat(total / shortest) : tuplet.EventCount();
    tuplet.SetRatio(unitTicks, actual, TupletNormalCount(actual, tuplet.first->GetMeasure()->timeSignature.beats));
}

// Runs the change as a trial, then puts the old values back and gives the new ones to the journal,
// which makes the change itself and can swap it back. The callback may therefore alter only what
// TupletProperties holds; anything else would escape undo.
void ChangeTuplet(Journal& journal, Tuplet& tuplet, const std::function<void()>& change) {
    TupletProperties& properties = tuplet;
    const TupletProperties before = properties;
    change();
    // exchange returns the changed values and restores the old ones in one go.
    journal.Swap(properties, std::exchange(properties, before), [&tuplet] { tuplet.MarkDirty(); });
}

Action NewTupletLookAction(std::wstring_view name, Score& score, Tuplet& tuplet, std::function<void()> change) {
    return NewAction(name, score, [&tuplet, change](Journal& journal) {
        // A tuplet without a first chord is not attached to anything, so it is left alone.
        if (tuplet.first) ChangeTuplet(journal, tuplet, change);
    });
}

}  // namespace

Action NewDeleteNoteAction(Score& score, Note& note, EntryOptions options) {
    // Serves the name only. The number of notes is looked at again when the edit runs.
    const bool isLast = note.event && note.event->notes.size() == 1;
    return NewRhythmAction(isLast ? L"Verwijder Noot" : L"Verwijder Toonhoogte", score, options,
                           [&note](RhythmEdit& edit) {
                               if (!note.IsInScore()) return;
                               if (note.event->notes.size() == 1) {
                                   DeleteEvent(edit, *note.event);
                                   return;
                               }
                               for (Note* each : WithLinked(note)) {
                                   // A counterpart event with a single note keeps it, so that no
                                   // event is left without notes.
                                   if (each->event->notes.size() > 1) edit.RemoveNote(*each);
                               }
                           });
}

Action NewDeleteEventAction(Score& score, Event& event, EntryOptions options) {
    return NewRhythmAction(L"Verwijder Noot", score, options, [&event](RhythmEdit& edit) { DeleteEvent(edit, event); });
}

Action NewConvertToRestAction(Score& score, Chord& chord) {
    return NewRhythmAction(L"Wijzig noot in rust", score, {}, [&chord](RhythmEdit& edit) {
        if (chord.IsRest()) return;
        for (Chord* each : WithLinked(chord)) edit.Replace(*each, true);
    });
}

Action NewSetDurationAction(Score& score, Event& event, Duration duration, EntryOptions options) {
    // Chooses the name; the edit itself does not depend on it.
    const bool shortens = DurationToTicks(duration) < DurationToTicks(event.GetDuration());
    return NewRhythmAction(
        shortens ? L"Verkort nootduur" : L"Stel Nootduur in", score, options, [&event, duration](RhythmEdit& edit) {
            // The room in the bar is a question for chords alone. If the leading chord cannot take
            // the length, no linked chord is changed either.
            if (!event.IsInScore() || (!event.IsGrace() && !edit.CanSetDuration(*event.AsChord(), duration))) return;
            for (Event* each : WithLinked(event)) {
                if (Chord* chord = each->AsChord()) {
                    edit.SetDuration(*chord, duration);
                } else {
                    edit.GetJournal().Touch(*each);
                    each->SetDuration(duration);
                }
            }
        });
}

Action NewSetVoiceAction(Score& score, const std::vector<Chord*>& chords, int voiceNumber, EntryOptions options) {
    return NewRhythmAction(L"Stel Spraak in", score, options, [=](RhythmEdit& edit) {
        const std::vector<Chord*> all = AllWithLinked(chords);
        // A tie between two of them is watched while it is whole.
        for (const Chord* chord : all) edit.Watch(*chord->voice);
        for (Chord* chord : chords) {
            // Asked again for each chord right before it moves, so chords that moved earlier count
            // as occupants of the new voice.
            if (CanChangeVoice(*chord, voiceNumber)) ChangeVoice(edit, *chord, voiceNumber);
        }
        // Waits until all chords have moved. Between the moves of two slurred chords their voices
        // differ for a moment, and removing lines then would cut a slur that ends up whole.
        for (const Chord* chord : all) RemoveLinesToOtherVoices(edit.GetJournal(), *chord);
    });
}

Action NewAddGraceNoteAction(Score& score, Note& note, GraceKind kind, EntryOptions options) {
    return NewRhythmAction(L"Maak Voorslag", score, options, [&note, kind](RhythmEdit& edit) {
        if (!note.IsInScore() || note.IsRest()) return;
        // On percussion a step higher would be another instrument.
        const bool isDrum = note.event->GetStaffType() == StaffType::Percussion;
        // At the highest step the clamp leaves the grace note on the step of the note itself.
        const Spelling spelling = isDrum ? note.GetSpelling() : Spelling{ClampStep(note.step + 1)};
        // A note of a grace event leads to the chord that the event hangs on, so the new one is
        // attached there too.
        for (Chord* chord : WithLinked(*note.event->MainEvent())) {
            GraceEvent& grace = AddGrace(edit, *chord, GraceEvent::Create(kind));
            grace.SetDurationCode(DurationCode::Eighth);
            edit.Write(edit.AddNote(grace), spelling);
        }
    });
}

Action NewConvertToGraceNoteAction(Score& score, Event& event, GraceKind kind, EntryOptions options) {
    return NewRhythmAction(L"Maak Voorslag", score, options, [&event, kind](RhythmEdit& edit) {
        // A chord needs a following event that sounds to hang on. Grace events skip the test, as
        // they stay where they are.
        if (!event.IsGrace() && (event.IsRest() || !event.Following() || event.Following()->IsRest())) return;
        for (Event* each : WithLinked(event)) {
            if (GraceEvent* grace = each->AsGrace()) {
                edit.GetJournal().Swap(grace->graceKind, kind, [grace] { grace->MarkDirty(); });
            } else if (each->Following()) {
                HangOnNext(edit, *each->AsChord(), kind);
            }
        }
    });
}

Action NewCreateTupletAction(Score& score, Chord& first, Chord& last, EntryOptions options) {
    return NewRhythmAction(L"Maak Tuplet", score, options, [&](RhythmEdit& edit) {
        if (!first.SameStaff(last)) return;
        const std::vector<Chord*> firsts = WithLinked(first);
        for (Chord* from : firsts) {
            // The end is looked up on the same staff as this beginning, in the bar of the last
            // chord.
            Event* counterpart = CounterpartIn(last, last.GetMeasure()->staffMeasures[from->StaffIndex()]);
            if (!counterpart) continue;
            std::optional<TupletRange> range = Tuplet::FitRange(*from, *counterpart->AsChord());
            // The chords may have been picked from right to left, so the range is tried the other
            // way round as well.
            if (!range) range = Tuplet::FitRange(*counterpart->AsChord(), *from);
            if (!range) continue;
            WillChangeTuplet(edit, *range);
            // Attached at 1 to 1 first, so that ChooseRatio reads lengths that this tuplet has not
            // scaled yet.
            ChooseRatio(Added(edit.GetJournal(), Tuplet::Attach(Tuplet::Create(0, 1, 1), *range)));
        }
    });
}

Action NewDeleteTupletAction(Score& score, Tuplet& tuplet, EntryOptions options) {
    return NewRhythmAction(L"Verwijder Tuplet", score, options, [&tuplet](RhythmEdit& edit) {
        for (Tuplet* each : WithLinked(tuplet)) {
            // The range has to be read while the tuplet is still attached.
            WillChangeTuplet(edit, each->Range());
            Remove(edit.GetJournal(), *each);
        }
    });
}

Action NewSetTupletValuesAction(Score& score, Tuplet& tuplet, int unitTicks, int actual, int normal,
                                EntryOptions options) {
    // A ratio needs two positive counts; otherwise there is no action at all.
    if (actual <= 0 || normal <= 0) return nullptr;
    return NewRhythmAction(L"Stel Tupletwaarden in", score, options, [=, &tuplet](RhythmEdit& edit) {
        for (Tuplet* each : WithLinked(tuplet)) {
            // Only another ratio changes the lengths of the chords. With the same counts and a new
            // unit, the voices need no notice.
            if (each->actual != actual || each->normal != normal) WillChangeTuplet(edit, each->Range());
            ChangeTuplet(edit.GetJournal(), *each, [&] { each->SetRatio(unitTicks, actual, normal); });
        }
    });
}

Action NewSetTupletNumberAction(Score& score, Tuplet& tuplet, std::optional<TupletNumber> mode) {
    return NewTupletLookAction(L"Stel Weergavemodus Tupletnummer in", score, tuplet,
                               [&tuplet, mode] { tuplet.SetNumberMode(mode); });
}

Action NewSetTupletBracketAction(Score& score, Tuplet& tuplet, std::optional<TupletBracket> mode) {
    return NewTupletLookAction(L"Stel Tuplethaak in", score, tuplet, [&tuplet, mode] { tuplet.SetBracketMode(mode); });
}

Action NewSetTupletPlacementAction(Score& score, Tuplet& tuplet, Placement placement) {
    return NewTupletLookAction(L"Stel Tupletplaatsing in", score, tuplet,
                               [&tuplet, placement] { tuplet.SetPlacement(placement); });
}

Action NewMoveTupletAction(Score& score, Tuplet& tuplet, PointF startOffset, PointF endOffset) {
    return NewTupletLookAction(L"Verplaats Object", score, tuplet, [=, &tuplet] {
        // The offsets replace the old ones and are not added to them.
        tuplet.startOffset = startOffset;
        tuplet.endOffset = endOffset;
    });
}

}  // namespace varnelo
