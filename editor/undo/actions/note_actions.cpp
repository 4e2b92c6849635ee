/*
 * Builds undoable actions for the signs and marks on notes and events, such as noteheads, stems,
 * articulations, tremolos and bends. A public function first turns down what the record cannot
 * take by returning nullptr, then wraps a lambda that does its work later, against a journal that
 * is told of the changes. Lambdas given to NewLinkedAction are repeated on the linked staves,
 * while those given to NewAction stay on one staff. Shared helpers cover the three recurring
 * cases: a plain property, a mark set by its kind, and a mark taken off as an object.
 */
#include "editor/undo/actions/note_actions.h"

#include <algorithm>
#include "editor/undo/edits/linked_action.h"
#include "editor/undo/journal/records.h"

namespace varnelo {
namespace {

// Sets one member, named by a member pointer, on the record and its linked counterparts. T is
// deduced from that pointer alone, because type_identity_t keeps the value out of deduction and
// lets it convert to the member's type.
template <class Record, class Properties, class T>
Action SetProperty(std::wstring_view name, Score& score, Record& record, T Properties::*property,
                   std::type_identity_t<T> value) {
    return NewLinkedAction(name, score, record, [=](Journal& journal, Record& each) {
        // Touch has to come before Set, while the record still holds its old value.
        journal.Touch(each);
        each.Set(property, value);
    });
}

/// The same for what a rest cannot have.
template <class Record, class Properties, class T>
Action SetSoundingProperty(std::wstring_view name, Score& score, Record& record, T Properties::*property,
                           std::type_identity_t<T> value) {
    // Only the given record is tested, and at the time the action is built.
    return record.IsRest() ? nullptr : SetProperty(name, score, record, property, value);
}

/// For a mark of which an event has one at most.
template <class Kind>
Action SetMarkKind(std::wstring_view name, Score& score, Event& event, std::unique_ptr<EventMarkOf<Kind>> Event::*slot,
                   void (Event::*set)(Kind), Kind kind) {
    if (event.IsGrace()) return nullptr;
    return NewLinkedAction(name, score, event, [=](Journal& journal, Event& each) {
        // A missing mark reads as Kind::None, so setting a first mark and clearing one take the
        // same path: from None to a kind, or from a kind to None.
        journal.SwapThrough([&each, slot] { return each.*slot ? (each.*slot)->kind : Kind::None; },
                            std::bind_front(set, &each), kind);
    });
}

/// An articulation or a slide, taken off its event and put back as the same object.
template <class Mark>
Action TakeOffEvent(std::wstring_view name, Score& score, Mark& mark) {
    return NewAction(name, score, [&mark](Journal& journal) {
        // Tested when the action runs, since the mark or its event may have gone after the action
        // was built.
        if (mark.event && mark.event->IsInScore()) Remove(journal, mark);
    });
}

/// A mark of which an event has one at most. Put back, it takes its slot from whatever stands there by then.
template <class Mark>
Action TakeOutOfSlot(std::wstring_view name, Score& score, Mark& mark,
                     std::unique_ptr<Mark> (Event::*attach)(std::unique_ptr<Mark>)) {
    return NewAction(name, score, [&mark, attach](Journal& journal) {
        Event* const event = mark.event;
        if (!event || !event->IsInScore()) return;
        // The outer function empties the slot by attaching nullptr and hands the mark to the inner
        // one as `held`. The inner one owns it until it is put back, and is mutable because it
        // moves `held` out, so each taking out yields one putting back.
        journal.Apply(TakeOutAndPutBack([event, attach] {
            return [event, attach, held = (event->*attach)(nullptr)]() mutable {
                const std::unique_ptr<Mark> displaced = (event->*attach)(std::move(held));
            };
        }));
    });
}

// An event without a beam stands alone. Otherwise the walk runs from the group's first event to
// its last, both included: with first A and last C it gives A, B, C and stops before asking for
// what follows C.
std::vector<Event*> EventsOfBeam(Event& event) {
    if (!event.GetBeamGroup()) return {&event};
    std::vector<Event*> events;
    for (Event* each = event.GetBeamGroup()->first; each;
         each = each == event.GetBeamGroup()->last ? nullptr : each->Following()) {
        events.push_back(each);
    }
    return events;
}

}  // namespace

Action NewSetParenthesesAction(Score& score, Note& note, bool parenthesized) {
    return SetSoundingProperty(L"Stel haakjes toevoegen in", score, note, &Note::parenthesized, parenthesized);
}

Action NewSetDeadNoteAction(Score& score, Note& note, bool dead) {
    return SetSoundingProperty(L"Stel dode noot in", score, note, &Note::dead, dead);
}

Action NewSetFingeringAction(Score& score, Note& note, Fingering fingering) {
    return SetSoundingProperty(L"Stel fingerpicking in", score, note, &Note::fingering, fingering);
}

Action NewSetNoteheadGroupAction(Score& score, Note& note, NoteheadGroup group) {
    return SetSoundingProperty(L"Stel nootkopgroep in", score, note, &Note::noteheadGroup, group);
}

Action NewSetPitchColourAction(Score& score, Note& note, Color color) {
    return SetProperty(L"Stel toonhoogtekleur in", score, note, &Note::color, color);
}

Action NewShowNoteNameAction(Score& score, Note& note, bool show) {
    return SetSoundingProperty(L"Toon Nootnaam", score, note, &Note::showName, show);
}

Action NewSetStemDirectionAction(Score& score, Event& event, StemDirection direction) {
    return NewAction(L"Stel Stengelrichting in", score, [&event, direction](Journal& journal) {
        if (!event.IsInScore() || event.IsRest()) return;
        journal.Touch(event);
        // Only a beamed event passes its direction on to the beam; for a single one the beam
        // direction goes back to Automatic.
        const StemDirection ofBeam = event.GetBeamGroup() ? direction : StemDirection::Automatic;
        for (Event* each : EventsOfBeam(event)) {
            each->SetFixedStem(direction);
            each->beamDirection = ofBeam;
        }
    });
}

Action NewSetBeamBreakAction(Score& score, Event& event, BeamBreak beamBreak) {
    return SetProperty(L"Stel Waardestreep in", score, event, &Event::beamBreak, beamBreak);
}

Action NewSetOrnamentAction(Score& score, Event& event, Ornament ornament) {
    return SetSoundingProperty(L"Stel Versiering in", score, event, &Event::ornament, ornament);
}

Action NewMoveOrnamentAction(Score& score, Event& event, float offset) {
    return NewAction(L"Verplaats Object", score, [&event, offset](Journal& journal) {
        if (!event.IsInScore()) return;
        journal.Touch(event);
        event.Set(&Event::ornamentOffset, offset);
    });
}

Action BuildArticulationAction(Score& score, Event& event, ArticulationKind kind) {
    // A rest can carry a fermata but no other articulation. None gets through too, so that a rest
    // can be cleared.
    if (event.IsRest() && kind != ArticulationKind::None && kind != ArticulationKind::Fermata) return nullptr;
    return NewLinkedAction(L"Stel Accent", score, event, [kind](Journal& journal, Event& each) {
        // None empties the list from the back, one journal entry at a time. Another kind is added
        // only where it is not there yet, tested for each linked event by itself, so an event
        // never gets the same kind twice from here.
        if (kind == ArticulationKind::None) {
            while (!each.articulations.empty()) Remove(journal, each.articulations.back());
        } else if (!each.FindArticulation(kind)) {
            Added(journal, each.AddArticulation(std::make_unique<Articulation>(kind)));
        }
    });
}

Action NewSetBreathMarkAction(Score& score, Event& event, BreathMarkKind kind) {
    return SetMarkKind(L"Stel Kommateken/Caesura in", score, event, &Event::breathMark, &Event::SetBreathMark, kind);
}

Action NewSetArpeggioAction(Score& score, Event& event, ArpeggioKind kind) {
    // None is let through on a rest, so an arpeggio that is there can still be cleared.
    if (event.IsRest() && kind != ArpeggioKind::None) return nullptr;
    return SetMarkKind(L"Stel Arpeggio in", score, event, &Event::arpeggio, &Event::SetArpeggio, kind);
}

Action NewSetTremoloAction(Score& score, Event& event, TremoloKind kind) {
    // A tremolo that comes in from the preceding event is stored there, so clearing it on its
    // second event is handed to that preceding event.
    if (kind == TremoloKind::None && event.IncomingTremolo())
        return NewSetTremoloAction(score, *event.Preceding(), kind);
    if (kind != TremoloKind::None && event.IsRest()) return nullptr;
    // A two-note tremolo needs a partner of equal length: a quarter followed by an eighth is
    // turned down.
    if (IsTwoNoteTremolo(kind) && !event.NextWithSameDuration()) return nullptr;
    return SetMarkKind(L"Stel Tremolo in", score, event, &Event::tremolo, &Event::SetTremolo, kind);
}

Action NewSetSlideAction(Score& score, Event& event, SlideKind kind, SlideStyle style) {
    if (event.IsRest() || event.IsGrace()) return nullptr;
    return NewLinkedAction(L"Stel Onbepaalde Dia in", score, event, [=](Journal& journal, Event& each) {
        if (each.FindSlide(kind, style)) return;
        // Only the slide on the same side gives way. A new slide in replaces the old slide in and
        // leaves a slide out as it is.
        RemoveIfAny(journal, IsSlideIn(kind) ? each.slideIn : each.slideOut);
        each.SetSlide(kind, style);
        // The slide is looked up again because Added needs the object that SetSlide has put on the
        // event.
        Added(journal, *each.FindSlide(kind, style));
    });
}

Action NewDeleteNoteMarkingAction(Score& score, EventMark& mark) {
    constexpr std::wstring_view Name = L"Verwijder Nootmarkering";
    if (!mark.event) return nullptr;
    Event& event = *mark.event;
    // Only this mark goes: its counterparts on linked staves are marks of their own.
    if (auto* articulation = dynamic_cast<Articulation*>(&mark)) return TakeOffEvent(Name, score, *articulation);
    if (auto* slide = dynamic_cast<Slide*>(&mark)) return TakeOffEvent(Name, score, *slide);
    // Breath mark and arpeggio are told apart by address, by comparing the mark with what the
    // event's slot holds.
    if (&mark == event.breathMark.get()) return TakeOutOfSlot(Name, score, *event.breathMark, &Event::AttachBreathMark);
    if (&mark == event.arpeggio.get()) return TakeOutOfSlot(Name, score, *event.arpeggio, &Event::AttachArpeggio);
    // Whatever matched nothing above is taken to be the tremolo, which is cleared by its kind and
    // not kept as an object.
    return SetMarkKind(Name, score, event, &Event::tremolo, &Event::SetTremolo, TremoloKind::None);
}

Action NewMoveNoteMarkingAction(Score& score, EventMark& mark, float offsetX, float offsetY) {
    return NewAction(L"Verplaats Nootmarkering", score, [=, &mark](Journal& journal) {
        // Both offsets travel as one PointF, so a move is swapped as a whole and never by one
        // axis.
        journal.SwapThrough(
            [&mark] {
                return PointF{mark.offsetX, mark.offsetY};
            },
            [&mark](PointF offset) { mark.SetOffset(offset.x, offset.y); }, {offsetX, offsetY});
    });
}

Action NewSetBendInfoAction(Score& score, Note& note, const BendCurve& curve) {
    // A curve whose highest point is 0 or lower counts as no bend: {0, 0, 0} deletes, {0, 2, 0}
    // goes on. The curve must hold at least one point, as max has no answer for an empty range.
    if (std::ranges::max(curve) <= 0) return NewDeletePitchBendAction(score, note);
    if (note.IsRest()) return nullptr;
    // The name follows the given note alone; whether a bend is changed or made is decided below
    // for each linked note.
    const std::wstring_view name = note.pitchBend ? L"Stel verbuiginginfo in" : L"Maak pitch bend";
    return NewLinkedAction(name, score, note, [curve](Journal& journal, Note& each) {
        if (PitchBend* bend = each.pitchBend.get()) {
            // An existing bend stays the same object and only its points are swapped. The layout
            // marking goes along as a callback, because it belongs to the swap of the points.
            journal.Swap(bend->points, curve, [bend] {
                bend->layout.MarkAll();
                bend->note->MarkDirty();
            });
        } else {
            // The note must own the bend before Added is told of it, since the reference is taken
            // from the note.
            each.SetPitchBend(std::make_unique<PitchBend>(curve));
            Added(journal, *each.pitchBend);
        }
    });
}

Action NewDeletePitchBendAction(Score& score, Note& note) {
    return NewLinkedAction(L"Verwijder pitch bend", score, note,
                           [](Journal& journal, Note& each) { RemoveIfAny(journal, each.pitchBend); });
}

}  // namespace varnelo
