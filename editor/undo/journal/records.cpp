/*
 * Builds the exchanges that take records out of the score, put them back or move them. `Presence`
 * starts from a record that is in the score: where plain values are at stake it touches their
 * measure, then wraps a function that notes the record's place, detaches it and answers a second
 * function that owns it and can put it back. Moves use one function that swaps the wanted place
 * with the present one, so the same call goes either way. Touches have to be made while the
 * exchange is being built, because replaying it touches nothing.
 */
#include "editor/undo/journal/records.h"

#include "score/model/editing/removal.h"
#include "score/model/traversal.h"

namespace varnelo {
namespace {

/// Holds a marking that waits, detached, in one of the score's lists.
struct DeleteFromScore {
    template <class Marking>
    void operator()(Marking* marking) const {
        // Reached only when an exchange is destroyed while it still holds the marking; an empty
        // holder deletes nothing.
        score->Delete(*marking);
    }
    Score* score;
};

template <class Marking>
using DetachedMarking = std::unique_ptr<Marking, DeleteFromScore>;

/// For a slur or a note link, whose two ends are the members given.
template <class Marking, class End>
Exchange PresenceBetween(Score& score, Marking& marking, End* Marking::*first, End* Marking::*last) {
    return TakeOutAndPutBack([&score, &marking, first, last] {
        End* const from = marking.*first;
        End* const to = marking.*last;
        marking.Detach();
        return [held = DetachedMarking<Marking>(&marking, {&score}), from, to]() mutable {
            // The marking is in use again from here on, so the holder must let go of it, or its
            // deleter would later delete it from the score.
            held.release()->Attach(*from, *to);
        };
    });
}

/// For a record in a slot of its owner, whose setter answers what the slot held.
template <class Owner, class Record>
Exchange PresenceInSlot(Owner& owner, std::unique_ptr<Record> (Owner::*set)(std::unique_ptr<Record>)) {
    // `held` starts empty, so the first call clears the slot and keeps the record, and the next
    // one swaps them back.
    return [&owner, set, held = std::unique_ptr<Record>()]() mutable { held = (owner.*set)(std::move(held)); };
}

// The same entries are applied on each call, which works because `ApplyTrimEntries` leaves in them
// what reverses it. They live on the heap with their own deleter, so that `ReleaseTrimEntries`
// gets them once, when the exchange goes, however often it was moved before.
Exchange TrimEntriesExchange(Score& score, TrimEntries edits) {
    const auto release = [&score](TrimEntries* held) {
        ReleaseTrimEntries(score, *held);
        delete held;
    };
    using HeldEdits = std::unique_ptr<TrimEntries, decltype(release)>;
    return [held = HeldEdits(new TrimEntries(std::move(edits)), release)] { ApplyTrimEntries(*held); };
}

Exchange SpanExchange(Score& score, SpanChange change) {
    return [change, held = DetachedMarking<MeasureSpan>(nullptr, {&score})]() mutable {
        change.Exchange();
        // The span may be placed by now, so the holder first lets go without deleting, and takes
        // hold again only if the span is out.
        static_cast<void>(held.release());
        if (!change.span->IsPlaced()) held.reset(change.span);
    };
}

/// An attached object between two places.
struct LooseObject {
    std::unique_ptr<AttachedObject> object;
    StaffMeasure* owner = nullptr;
    int index = 0;
};

/// Calls the visitor with the object as its own class.
template <class Visitor>
void VisitObject(AttachedObject& object, Visitor visit) {
    // The class is found by trial. Whatever is none of the first four must be a `TempoChange`, or
    // the cast to a reference throws `std::bad_cast`; a further class of attached object needs its
    // own branch.
    if (auto* text = dynamic_cast<StaffText*>(&object)) {
        visit(*text);
    } else if (auto* dynamic = dynamic_cast<Dynamic*>(&object)) {
        visit(*dynamic);
    } else if (auto* symbol = dynamic_cast<ChordSymbol*>(&object)) {
        visit(*symbol);
    } else if (auto* mark = dynamic_cast<HandbellMark*>(&object)) {
        visit(*mark);
    } else {
        visit(dynamic_cast<TempoChange&>(object));
    }
}

// The index is read before detaching, as the object must still be in its list to be found. Tempo
// changes stand in a list of the measure, the others in a list of the staff-measure for their
// class.
LooseObject Detach(AttachedObject& object) {
    LooseObject loose{nullptr, object.owner};
    VisitObject(object, [&]<class Class>(Class& typed) {
        if constexpr (StaffObject<Class>) {
            loose.index = loose.owner->ListOf<Class>().IndexOf(typed);
            loose.object = loose.owner->Detach(typed);
        } else {
            loose.index = typed.measure->tempoChanges.IndexOf(typed);
            loose.object = typed.measure->DetachTempoChange(typed);
        }
    });
    return loose;
}

void Attach(LooseObject loose) {
    // The typed pointers made below take over the object, so `loose.object` has to release it
    // first, or it would have two owners.
    VisitObject(*loose.object.release(), [&]<class Class>(Class& typed) {
        if constexpr (StaffObject<Class>) {
            loose.owner->Attach(std::unique_ptr<Class>(&typed), loose.index);
        } else {
            loose.owner->measure->AttachTempoChange(std::unique_ptr<Class>(&typed), loose.index);
        }
    });
}

void TouchBetween(Journal& journal, int firstMeasure, int lastMeasure) {
    // Both ends are included: measures 4 to 6 give a count of 3.
    journal.TouchRange({firstMeasure, lastMeasure - firstMeasure + 1});
}

// What counts is the main event of the target, so an object glued to a grace event of the chord
// comes along too. Each object keeps its staff and changes only its measure.
void MoveGluedObjects(Journal& journal, const Chord& chord, const Measure& source, const Measure& destination) {
    const auto isGlued = [&](const Attachment& place) { return place.target && place.target->MainEvent() == &chord; };
    for (const StaffMeasure& from : source.staffMeasures) {
        StaffMeasure& to = destination.staffMeasures[from.StaffIndex()];
        for (AttachedObject* object : from.AllObjects()) {
            if (!isGlued(*object)) continue;
            // This write needs no touch of its own, as `MoveChord` has touched both measures
            // already.
            object->x = chord.x;
            MoveObject(journal, *object, to);
        }
        for (const MarkingEnd& end : from.MarkingEnds()) {
            if (isGlued(end.Anchor())) MoveMarkingEnd(journal, end, to, chord.x);
        }
    }
}

}  // namespace

Exchange Presence(Journal& journal, ScorePart& part) {
    return TakeOutAndPutBack([&score = journal.GetScore(), &part] {
        const int position = score.parts.IndexOf(part);
        return [&score, position, held = score.RemovePart(part)]() mutable {
            score.InsertPart(std::move(held), position);
        };
    });
}

Exchange Presence(Journal& journal, Staff& staff) {
    return TakeOutAndPutBack([&score = journal.GetScore(), &staff] {
        return [&score, held = score.RemoveStaff(staff)]() mutable { score.InsertStaff(std::move(held)); };
    });
}

Exchange Presence(Journal& journal, DrumKit& kit) {
    // The kit is taken out by its id, and no position is kept for the way back.
    return TakeOutAndPutBack([&score = journal.GetScore(), id = kit.id] {
        return [&score, held = score.RemoveDrumKit(id)]() mutable { score.AddDrumKit(std::move(held)); };
    });
}

Exchange Presence(Journal& journal, int firstMeasure, int count) {
    // The run is known by index alone, so it must stand at the same place whenever it is taken
    // out. Running the steps in strict order, and backwards on undo, sees to that.
    return TakeOutAndPutBack([&score = journal.GetScore(), firstMeasure, count] {
        return [&score, firstMeasure, held = score.RemoveMeasures(firstMeasure, count)]() mutable {
            score.InsertMeasures(std::move(held), firstMeasure);
        };
    });
}

Exchange Presence(Journal& journal, Chord& chord) {
    journal.Touch(chord);
    return TakeOutAndPutBack([&chord] { return [held = RemovedChord(chord)]() mutable { held.Restore(); }; });
}

Exchange Presence(Journal& journal, GraceEvent& grace) {
    journal.Touch(grace);
    // The chord is captured while the grace event still hangs on it. Connections are cut before
    // the event is detached, and restored only once it is back at its old depth.
    return TakeOutAndPutBack([&grace, &chord = *grace.MainEvent()] {
        const int depth = grace.GraceDepth();
        EventConnections connections;
        connections.Cut(grace);
        return [&chord, depth, connections, held = chord.DetachGrace(grace)]() mutable {
            chord.AttachGrace(std::move(held), depth);
            connections.Restore();
        };
    });
}

Exchange Presence(Journal& journal, Note& note) {
    journal.Touch(note);
    return TakeOutAndPutBack([&note, &event = *note.event] {
        const std::vector<DetachedNoteLink> links = note.DetachLinks();
        return [&event, links, held = event.RemoveNote(note)]() mutable {
            // `AddNote` gets no index: the old order comes back with the measure state that
            // `Touch` saved. The links wait until the note is in its event again.
            event.AddNote(std::move(held));
            for (const DetachedNoteLink& link : links) link.Reattach();
        };
    });
}

Exchange Presence(Journal&, Tie& tie) {
    return PresenceInSlot(*tie.firstNote, &Note::SetTie);
}

Exchange Presence(Journal&, PitchBend& bend) {
    return PresenceInSlot(*bend.note, &Note::SetPitchBend);
}

Exchange Presence(Journal&, SimileMark& mark) {
    return PresenceInSlot(*mark.owner, &StaffMeasure::SetSimileMark);
}

Exchange Presence(Journal&, Articulation& articulation) {
    return TakeOutAndPutBack([&articulation, &event = *articulation.event] {
        const int index = event.articulations.IndexOf(articulation);
        return [&event, index, held = event.RemoveArticulation(articulation)]() mutable {
            event.AddArticulation(std::move(held), index);
        };
    });
}

Exchange Presence(Journal&, Slide& slide) {
    return TakeOutAndPutBack([&slide, &event = *slide.event] {
        return [&event, held = event.DetachSlide(slide)]() mutable { event.AttachSlide(std::move(held)); };
    });
}

Exchange Presence(Journal& journal, TextItem& lyric) {
    journal.Touch(*lyric.GetChord());
    return TakeOutAndPutBack([&lyric, &chord = *lyric.GetChord()] {
        const int index = chord.lyrics.IndexOf(lyric);
        return [&chord, index, held = chord.DetachText(lyric)]() mutable { chord.AttachText(std::move(held), index); };
    });
}

Exchange Presence(Journal&, Tuplet& tuplet) {
    return TakeOutAndPutBack([&tuplet] {
        // The range must be read while the tuplet still has one to tell.
        const TupletRange range = tuplet.Range();
        return [range, held = tuplet.Detach()]() mutable { Tuplet::Attach(std::move(held), range); };
    });
}

Exchange Presence(Journal& journal, AttachedObject& object) {
    journal.Touch(*object.owner);
    return TakeOutAndPutBack([&object] { return [held = Detach(object)]() mutable { Attach(std::move(held)); }; });
}

Exchange Presence(Journal& journal, Slur& slur) {
    return PresenceBetween(journal.GetScore(), slur, &Slur::first, &Slur::last);
}

Exchange Presence(Journal& journal, NoteLink& link) {
    return PresenceBetween(journal.GetScore(), link, &NoteLink::from, &NoteLink::to);
}

Exchange Presence(Journal& journal, RangeMarking& marking) {
    TouchMarking(journal, marking);
    // An entry that names no places for the ends takes the marking out. It then holds the old
    // places, so applying it again brings the marking back.
    return TrimEntriesExchange(journal.GetScore(), {TrimEntry{&marking}});
}

Exchange Presence(Journal& journal, MeasureSpan& span) {
    return SpanExchange(journal.GetScore(), {&span});
}

void TouchMarking(Journal& journal, const RangeMarking& marking) {
    if (!marking.IsInScore()) return;
    const StaffMeasure& start = *marking.Start().staffMeasure;
    const StaffMeasure& end = *marking.End().staffMeasure;
    journal.Touch(start);
    journal.Touch(end);
    // Layout chooses other strings for the notes under an octave line.
    if (marking.kind == RangeKind::OctaveLine) TouchBetween(journal, start.MeasureIndex(), end.MeasureIndex());
}

void ApplyEdits(Journal& journal, TrimEntries edits) {
    // First come the measures that the markings leave and those that their ends go to, while the
    // old values are still there.
    for (const TrimEntry& edit : edits) {
        TouchMarking(journal, *edit.marking);
        for (const StaffMeasure* destination : {edit.start.staffMeasure, edit.end.staffMeasure}) {
            if (destination) journal.Touch(*destination);
        }
    }
    ApplyTrimEntries(edits);
    // An octave line may now cover measures between its ends that no entry names. They must be
    // touched before the next layout changes their notes; measures touched above keep their first
    // state.
    for (const TrimEntry& edit : edits) TouchMarking(journal, *edit.marking);
    // Recorded, not applied: the entries have had their effect and now hold the way back.
    RecordEdits(journal, std::move(edits));
}

void RecordEdits(Journal& journal, TrimEntries edits) {
    // An empty list must not become a step, since any step makes `Close` report a change.
    if (!edits.empty()) journal.Record(TrimEntriesExchange(journal.GetScore(), std::move(edits)));
}

void ApplySpanChange(Journal& journal, SpanChange change) {
    journal.Apply(SpanExchange(journal.GetScore(), change));
}

void SetTupletRange(Journal& journal, Tuplet& tuplet, TupletRange range) {
    journal.Apply([&tuplet, range]() mutable {
        // `range` takes in the present range as it gives up the wanted one, so the next call goes
        // back. The detached tuplet is passed straight on and stays the same object.
        const TupletRange next = std::exchange(range, tuplet.Range());
        Tuplet::Attach(tuplet.Detach(), next);
    });
}

void MoveObject(Journal& journal, AttachedObject& object, StaffMeasure& destination) {
    journal.Touch(*object.owner);
    journal.Touch(destination);
    // The object enters the destination at index 0, while the exchange keeps its old owner and
    // index. One that stood at index 2 thus returns to 2 on undo and goes to 0 again on redo.
    journal.Apply([&object, owner = &destination, index = 0]() mutable {
        LooseObject loose = Detach(object);
        std::swap(loose.owner, owner);
        std::swap(loose.index, index);
        Attach(std::move(loose));
    });
}

void MoveMarkingEnd(Journal& journal, const MarkingEnd& end, StaffMeasure& destination, float x) {
    const bool isStart = end.end == RangeEnd::Start;
    // The entry begins with both ends as they are, so whatever is not changed below stays. The
    // marking must be in the score, as the measures of both ends are compared.
    TrimEntry edit{.marking = end.marking, .start = end.marking->Start(), .end = end.marking->End()};
    SpanAnchor& moved = isStart ? edit.start : edit.end;
    SpanAnchor& other = isStart ? edit.end : edit.start;
    moved.staffMeasure = &destination;
    moved.x = x;
    // If a marking runs from measure 3 to 5 and its start moves to 7, the end goes to 7 as well,
    // one notehead width to the right. If instead the end moves to 1, the start follows to 1, one
    // width to the left but not below 0. The end that follows gives up its target, as it no longer
    // goes by that event.
    if (edit.end.staffMeasure->MeasureIndex() < edit.start.staffMeasure->MeasureIndex()) {
        other.staffMeasure = &destination;
        other.target = nullptr;
        other.x = isStart ? x + NoteheadWidth : std::max(x - NoteheadWidth, 0.0f);
    }
    ApplyEdits(journal, {edit});
}

void MoveChord(Journal& journal, Chord& chord, Voice& destination, int index, float x) {
    Measure& source = *chord.GetMeasure();
    journal.Touch(source);
    journal.Touch(*destination.owner);
    // The x is a plain value: it is set after the touches, and comes back with the measure state,
    // not with the exchange below.
    chord.x = x;
    journal.Apply([&chord, voice = &destination, index]() mutable {
        // The present index must be read before `TakeOverEvent`, while the chord is in its old
        // voice. The two captures then hold the old place for the way back.
        const int newIndex = std::exchange(index, chord.voice->IndexOf(chord));
        std::exchange(voice, chord.voice)->TakeOverEvent(chord, newIndex);
    });
    // Objects and marking ends belong to a staff-measure, so they need a new one only when the
    // chord has changed measure. `GetMeasure` already answers the new measure here, which is why
    // `source` was kept from before the move.
    if (&source != chord.GetMeasure()) MoveGluedObjects(journal, chord, source, *chord.GetMeasure());
}

}  // namespace varnelo
