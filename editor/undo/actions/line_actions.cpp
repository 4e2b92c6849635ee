/*
 * Builds the undo steps for what joins notes or runs along a staff: ties, slurs, links between
 * notes and range markings. Where linked staves take part, the counterparts of the given object
 * are collected first and then treated alike. CreateLink and ChangeLinks hold that loop for
 * glissandos, shift slides and string articulations, which differ in the getter that finds the
 * link at its first note. Creating a range marking, or deleting one with linked copies, instead
 * makes a CompoundAction with an action for each staff or copy. New links and slurs are attached
 * to their ends before Added reports them to the journal.
 */
#include "editor/undo/actions/line_actions.h"

#include <algorithm>
#include "editor/undo/edits/bar_edits.h"
#include "editor/undo/edits/linked_action.h"
#include "score/model/editing/linked_staves.h"

namespace varnelo {
namespace {

// The direction is exchanged through getter and setter, not as a bare field, so that SetDirection
// does the writing. Only this one curve is changed.
template <class Curve>
Action SetDirection(std::wstring_view name, Score& score, Curve& curve, Placement direction) {
    return NewAction(name, score, [&curve, direction](Journal& journal) {
        journal.SwapThrough([&curve] { return curve.ChosenDirection(); },
                            [&curve](Placement placement) { curve.SetDirection(placement); }, direction);
    });
}

/// Across a bar line, a note without an accidental takes that of the tie.
bool CanTie(const Note& note) {
    const Note* second = note.FindTiedNote();
    if (!second) return false;
    // Different voices here mean that the second note stands in another bar: an F sharp tied to a
    // plain F after the bar line is accepted, an F with a natural sign there is not. Within one
    // voice the sounding accidentals decide.
    if (second->accidental == Accidental::None && second->event->GetVoice() != note.event->GetVoice()) return true;
    return SoundingAccidental(note) == SoundingAccidental(*second);
}

// Within one voice the positions of the main events decide, 2 before 5 for instance. Events that
// share a main event have the same position, and those in different voices have no common list, so
// both cases go to IsAfter.
bool ComesBefore(const Event& a, const Event& b) {
    if (a.MainEvent() == b.MainEvent() || a.GetVoice() != b.GetVoice()) return b.IsAfter(a);
    return a.GetVoice()->IndexOf(*a.MainEvent()) < a.GetVoice()->IndexOf(*b.MainEvent());
}

/// `present` finds the link of the class at a note, `isWanted` says whether it can stay, and `make` makes a new one.
template <class Class, class IsWanted, class Make>
Action CreateLink(std::wstring_view name, Score& score, Note& note, Note* (Note::*target)() const,
                  Class* (Note::*present)() const, IsWanted isWanted, Make make) {
    return NewAction(name, score, [=, &note](Journal& journal) {
        // The target is looked up when the action is done, so it follows edits made since the
        // action was built. A rest, a removed note or a missing target ends it without a change.
        Note* to = note.IsInScore() && !note.IsRest() ? (note.*target)() : nullptr;
        if (!to) return;
        std::vector<std::pair<Note*, Note*>> pairs = LinkedNotePairs(note, *to);
        pairs.emplace_back(&note, to);
        for (const auto& [first, second] : pairs) {
            // A present link stays untouched if it leads to the same note and isWanted accepts it;
            // otherwise it gives way to a new one.
            Class* rival = (first->*present)();
            if (rival && rival->to == second && isWanted(*rival)) continue;
            RemoveIfAny(journal, rival);
            NoteLink& link = make();
            link.Attach(*first, *second);
            Added(journal, link);
        }
    });
}

/// Calls `change(journal, link)` for a link and for those of its class that start at the linked notes.
template <class Class, class Change>
Action ChangeLinks(std::wstring_view name, Score& score, Class& link, Class* (Note::*present)() const, Change change) {
    return NewAction(name, score, [=, &link](Journal& journal) {
        if (!link.IsInScore()) return;
        // The linked notes are collected once, before the loop, so `change` may remove the very
        // link that they were found from.
        for (const Note* note : WithLinked(*link.from)) {
            if (Class* each = (note->*present)()) change(journal, *each);
        }
    });
}

template <class Class, class T>
Action SetLinkField(std::wstring_view name, Score& score, Class& link, Class* (Note::*present)() const, T Class::*field,
                    T value) {
    return ChangeLinks(name, score, link, present, [=](Journal& journal, Class& each) {
        journal.Swap(each.*field, value, [&each] { each.MarkDirty(); });
    });
}

bool IsRange(const SpanAnchor& start, const SpanAnchor& end) {
    return start.staffMeasure && end.staffMeasure && start.staffMeasure->IsInScore() && end.staffMeasure->IsInScore() &&
           start.staffMeasure->staff == end.staffMeasure->staff;
}

/// A new marking drawn from right to left runs from its end to its start: the end lies in an earlier bar, or in the
/// same bar where it stands no further right, shift included, than the start.
bool IsDrawnBackwards(const SpanAnchor& start, const SpanAnchor& end) {
    if (start.staffMeasure == end.staffMeasure) return !(end.DrawX() > start.DrawX());
    return end.staffMeasure->MeasureIndex() < start.staffMeasure->MeasureIndex();
}

/// Gives a marking, attached or not, its ends, `start` being the earlier. Hairpins may overlap.
void PlaceMarking(Journal& journal, RangeMarking& marking, const SpanAnchor& start, const SpanAnchor& end, bool trim) {
    // The trims are applied before the marking gets its ends, so that the others have given way
    // when it arrives.
    if (trim && marking.kind != RangeKind::Hairpin) ApplyEdits(journal, CollectTrims(marking, start, end));
    ApplyEdits(journal, {{.marking = &marking, .start = start, .end = end}});
}

}  // namespace

// Takes ties away, from the note and from its linked notes; NewSetTieActionFromScore is the one
// that adds them. Each voice is watched before its tie goes, and notes without a tie are passed
// over.
Action NewSetTieAction(Score& score, Note& note) {
    return NewNoteAction(L"Stel Overbinding in", score, [&note](NoteEdit& edit) {
        for (Note* each : WithLinked(note)) {
            if (!each->tie) continue;
            edit.Watch(*each->event->GetVoice());
            Remove(edit.GetJournal(), *each->tie);
        }
    });
}

Action NewSetTieActionFromScore(Score& score, Note& note) {
    return NewNoteAction(L"Stel Overbinding in", score, [&note](NoteEdit& edit) {
        // Each linked note is judged by itself, so a copy that cannot be tied does not hold back
        // the others.
        for (Note* each : WithLinked(note)) {
            if (CanTie(*each)) edit.AddTie(*each);
        }
    });
}

Action NewSetTieDirectionAction(Score& score, Tie& tie, Placement direction) {
    return SetDirection(L"Stel richting overbinding in", score, tie, direction);
}

Action NewCreateSlurAction(Score& score, Event& first, Event& last, bool atStems) {
    return NewAction(L"Maak Legatoboog", score, [&, atStems](Journal& journal) {
        if (&first == &last || !first.IsInScore() || !last.IsInScore()) return;
        if (!first.SameStaff(last) || !first.SameVoiceNumber(last)) return;
        // The slur is attached from the earlier event to the later, whichever was given first.
        const auto ends = ComesBefore(first, last) ? std::pair(&first, &last) : std::pair(&last, &first);
        std::vector<std::pair<Event*, Event*>> pairs = LinkedEventPairs(*ends.first, *ends.second);
        pairs.push_back(ends);
        for (const auto& [from, to] : pairs) {
            // atStems counts too: a slur between the same events with the other setting is no
            // duplicate, and both can exist.
            const auto isSame = [&](const Slur* slur) {
                return slur->last == to && slur->first == from && slur->atStems == atStems;
            };
            if (std::ranges::any_of(from->slurs, isSame)) continue;
            Slur& slur = score.NewSlur(atStems);
            slur.Attach(*from, *to);
            Added(journal, slur);
        }
    });
}

Action NewDeleteSlurAction(Score& score, Slur& slur) {
    return NewLinkedAction(L"Verwijder Legatoboog", score, slur, Remove<Slur>);
}

Action NewSetSlurDirectionAction(Score& score, Slur& slur, Placement direction) {
    return SetDirection(L"Stel legatoboogrichting in", score, slur, direction);
}

Action NewCreateGlissandoAction(Score& score, Note& note, LinkKind kind) {
    return CreateLink(
        L"Maak Glissando", score, note, &Note::NextChordTopNote, &Note::GetLink,
        [kind](const Link& link) { return link.kind == kind; },
        [&score, kind]() -> Link& { return score.NewLink(kind); });
}

// A shift slide that already leads to the target note stays as it is, and showText then has no
// effect.
Action NewCreateShiftSlideAction(Score& score, Note& note, bool showText) {
    return CreateLink(
        L"Maak shift slide", score, note, &Note::SlideTarget, &Note::GetShiftSlide,
        [](const ShiftSlide&) { return true; },
        [&score, showText]() -> ShiftSlide& { return score.NewShiftSlide(showText); });
}

// Only the kind decides whether a present group with the same target stays; its showSymbol is not
// compared.
Action NewCreateStringArticulationAction(Score& score, Note& note, StringArticulationKind kind, bool showSymbol) {
    return CreateLink(
        L"Maak snaararticulatie", score, note, &Note::SlideTarget, &Note::GetStringArticulation,
        [kind](const StringArticulationGroup& group) { return group.kind == kind; },
        [=, &score]() -> StringArticulationGroup& { return score.NewStringArticulation(kind, showSymbol); });
}

// The class is found at run time, as each has its own getter and undo name. What is neither a Link
// nor a ShiftSlide has to be a StringArticulationGroup, or the reference cast throws
// std::bad_cast.
Action NewDeleteNoteLinkAction(Score& score, NoteLink& link) {
    if (auto* glissando = dynamic_cast<Link*>(&link)) {
        return ChangeLinks(L"Verwijder Glissando", score, *glissando, &Note::GetLink, Remove<NoteLink>);
    }
    if (auto* slide = dynamic_cast<ShiftSlide*>(&link)) {
        return ChangeLinks(L"Verwjder shift slide", score, *slide, &Note::GetShiftSlide, Remove<NoteLink>);
    }
    return ChangeLinks(L"Verwijder snaararticulatie", score, dynamic_cast<StringArticulationGroup&>(link),
                       &Note::GetStringArticulation, Remove<NoteLink>);
}

Action NewSetShiftSlideTextAction(Score& score, ShiftSlide& slide, bool showText) {
    return SetLinkField(L"Toon tekstsymbool", score, slide, &Note::GetShiftSlide, &ShiftSlide::showText, showText);
}

Action NewSetStringArticulationAction(Score& score, StringArticulationGroup& group, StringArticulationKind kind) {
    return SetLinkField(L"Stel snaararticulatie in", score, group, &Note::GetStringArticulation,
                        &StringArticulationGroup::kind, kind);
}

Action NewSetStringArticulationSymbolAction(Score& score, StringArticulationGroup& group, bool showSymbol) {
    return SetLinkField(L"Stel snaararticulatiesymbool in", score, group, &Note::GetStringArticulation,
                        &StringArticulationGroup::showSymbol, showSymbol);
}

Action NewSetStringArticulationDirectionAction(Score& score, StringArticulationGroup& group, Placement direction) {
    return SetDirection(L"Stel snaararticulatie in", score, group, direction);
}

Action NewCreateRangeMarkingAction(Score& score, RangeKind kind, int32_t subtype, const SpanAnchor& start,
                                   const SpanAnchor& end, bool trim) {
    // Only bars that are laid out on a system can be given one.
    if (!IsRange(start, end) || !start.staffMeasure->measure->system || !end.staffMeasure->measure->system) {
        // The result is null here, not an action that finds nothing to do.
        return nullptr;
    }
    const auto [first, last] = IsDrawnBackwards(start, end) ? std::pair(end, start) : std::pair(start, end);
    Staff& own = *first.staffMeasure->staff;
    // A line that begins below the top of its staff drops both its ends by as much as a taller copy is taller.
    const bool belowTop = first.y > 0;
    // One step, named for range markings of every kind, holding the marking of each staff under its kind's own name.
    auto group = std::make_unique<CompoundAction>(L"Maak Bereikmarkering");
    const std::wstring_view name = kind == RangeKind::Hairpin ? L"Maak Hairpin" : L"Maak Bereikmarkering";
    for (const Staff* staff : WithLinked(own)) {
        group->Add(NewAction(name, score, [=, &score, &own](Journal& journal) {
            // Tested again, because the bars can have left the score between making the action and
            // doing it.
            if (!IsRange(first, last)) return;
            // With height factors of 1 here and 1.5 on the linked staff, both ends drop by 0.5; on
            // the marking's own staff the difference is 0.
            const float drop = belowTop ? staff->HeightFactor() - own.HeightFactor() : 0;
            const auto onStaff = [&](const SpanAnchor& anchor) {
                StaffMeasure& staffMeasure = anchor.staffMeasure->measure->staffMeasures[staff->index];
                ShowStaff(journal, staffMeasure);
                SpanAnchor copy{LinkedPlace(anchor, *anchor.staffMeasure, staffMeasure), &staffMeasure};
                copy.y = anchor.y + drop;
                // A copy stands at the place in the music, without the shift the original may have been given.
                if (staff != &own) copy.dx = 0;
                return copy;
            };
            // Computed apart from the call below, because C++ leaves the order of arguments open;
            // this way the start is handled before the end.
            const SpanAnchor from = onStaff(first);
            PlaceMarking(journal, score.NewRangeMarking(kind, subtype), from, onStaff(last), trim);
        }));
    }
    return group;
}

Action NewDeleteRangeMarkingAction(Score& score, RangeMarking& marking) {
    const std::wstring_view name =
        marking.kind == RangeKind::Hairpin ? L"Verwijder Hairpin" : L"Verwijder Bereikmarkering";
    const auto deleteOne = [&score, name](RangeMarking& each) {
        return NewAction(name, score, [&each](Journal& journal) {
            if (each.IsInScore()) Remove(journal, each);
        });
    };
    const auto isLinked = [](const SpanAnchor& anchor) {
        return anchor.staffMeasure && anchor.staffMeasure->staff->HasLinkedStaves();
    };
    if (!marking.IsInScore() || !isLinked(marking.Start()) || !isLinked(marking.End())) return deleteOne(marking);
    // On linked staves the copies with the same ends go first and the marking itself last, all in one step.
    std::vector<RangeMarking*> all = WithLinked(marking);
    // Relies on WithLinked giving the marking itself first: own, a, b becomes a, b, own.
    std::ranges::rotate(all, all.begin() + 1);
    auto group = std::make_unique<CompoundAction>(L"Verwijder Bereikmarkering");
    for (RangeMarking* each : all) group->Add(deleteOne(*each));
    return group;
}

Action NewMoveRangeMarkingAction(Score& score, RangeMarking& marking, const SpanAnchor& start, const SpanAnchor& end,
                                 bool trim) {
    const std::wstring_view name =
        marking.kind == RangeKind::Hairpin ? L"Verplaats Hairpin" : L"Verplaats Bereikmarkering";
    return NewAction(name, score, [=, &marking](Journal& journal) {
        if (!marking.IsInScore() || !IsRange(start, end) || (start == marking.Start() && end == marking.End())) return;
        // The ends may have been moved past each other, and PlaceMarking needs the earlier one as
        // start. Only this marking is given new ends; copies on linked staves are not looked up.
        const bool backwards = end.IsBefore(start);
        PlaceMarking(journal, marking, backwards ? end : start, backwards ? start : end, trim);
    });
}

}  // namespace varnelo
