/*
 * Builds the undo steps that insert, remove, split and join bars and set the signs on them. The
 * work sits in lambdas that run when the action is done; they hold the score and its bars by
 * reference, so a bar must outlive the action even while it is out of the score. Many sign changes
 * pass through NewBarAction. Changes to the number of bars run on a NoteEdit and go through
 * InsertBars or ExchangeBars, and whatever must survive a removal is moved to another bar before
 * that call.
 */
#include "editor/undo/actions/bar_actions.h"

#include <algorithm>
#include "editor/undo/edits/bar_edits.h"
#include "editor/undo/edits/bar_spacing.h"
#include "editor/undo/edits/linked.h"
#include "editor/undo/score_editor.h"
#include "score/model/traversal.h"

namespace varnelo {
namespace {

/// An action that changes the properties of one bar.
template <class Change>
Action NewBarAction(std::wstring_view name, Score& score, Measure& measure, Change change) {
    // The bar may have left the score since the action was made, and then nothing happens. The
    // journal is told of the bar before any property is written.
    return NewAction(name, score, [&measure, change](Journal& journal) {
        if (!measure.IsInScore()) return;
        journal.Touch(measure);
        change(journal);
        measure.InvalidateLayout();
    });
}

// T is deduced from the member pointer alone; type_identity keeps the value out of it, so an
// argument that merely converts to T is accepted.
template <class T>
Action SetProperty(std::wstring_view name, Score& score, Measure& measure, T MeasureProperties::*property,
                   std::type_identity_t<T> value) {
    return NewBarAction(name, score, measure, [=, &measure](Journal&) { measure.*property = value; });
}

// Section and page breaks can be held together, so asking for one adds or removes only that half:
// Section on Page gives SectionAndPage, and Page on SectionAndPage leaves Section. Asking for
// exactly what is present gives None.
BreakKind ToggledBreak(BreakKind present, BreakKind requested) {
    using enum BreakKind;
    if (requested == present) return None;
    if (requested == Section && BeginsPage(present)) return present == Page ? SectionAndPage : Page;
    if (requested == Page && present == Section) return SectionAndPage;
    if (requested == Page && present == SectionAndPage) return Section;
    return requested;
}

// A begin repeat placed where an end repeat stands, or the reverse, gives DoubleRepeat. When both
// styles cover the same side only, the placed one wins.
BarlineStyle JoinedRepeat(BarlineStyle present, BarlineStyle placed) {
    const bool begins = BeginsRepeat(present) || BeginsRepeat(placed);
    const bool ends = EndsRepeat(present) || EndsRepeat(placed);
    return begins && ends ? BarlineStyle::DoubleRepeat : placed;
}

/// Moves the objects and marking ends that lie beyond x to another bar, shifted by dx.
void MoveLooseMarks(Journal& journal, const StaffMeasure& from, Measure& destination, float x, float dx) {
    StaffMeasure& to = destination.staffMeasures[from.StaffIndex()];
    for (AttachedObject* object : from.AllObjects()) {
        // An object with a target is left to that target. One that lies exactly at x stays behind,
        // as a chord there does in SplitVoice.
        if (object->target || object->x <= x) continue;
        object->x += dx;
        MoveObject(journal, *object, to);
    }
    for (const MarkingEnd& end : from.MarkingEnds()) {
        const SpanAnchor& anchor = end.Anchor();
        if (anchor.staffMeasure == &from && !anchor.target && anchor.x > x)
            MoveMarkingEnd(journal, end, to, anchor.x + dx);
    }
}

/// Gives another bar what stands at the end of this one.
void PassOnEnding(const Measure& from, Measure& to, float dx) {
    // Style and repeat count are overwritten, but without a jump mark here the one that `to` may
    // have is kept. dx converts the offset to the other bar's coordinates.
    to.SetBarlineStyle(from.barlineStyle);
    to.repeatCount = from.repeatCount;
    if (from.jumpMark == JumpMark::None) return;
    to.jumpMark = from.jumpMark;
    to.jumpMarkOffset = from.jumpMarkOffset + dx;
}

// Looks in each voice for the chord that would open the second bar, the first one right of x. It
// may belong to a tuplet only as the first chord of the outermost one: with triplet chords at 30,
// 40 and 50, x = 35 is refused because 40 would open the bar, while x = 25 passes.
bool CanSplitAt(const Measure& measure, float x) {
    bool insideTuplet = false;
    ForEachChord(measure, [&](const Chord& chord) {
        const bool startsSecondBar = chord.x > x && chord.previous && chord.previous->x <= x;
        if (startsSecondBar && chord.tuplet && chord.tuplet->Outermost().first != &chord) insideTuplet = true;
    });
    return !insideTuplet && x > 0 && measure.multiMeasureLength == 0;
}

/// Linked voices are split at the same index, also where their positions differ.
void SplitVoice(Journal& journal, Voice& voice, Measure& second, float x) {
    // The smallest count among the linked voices decides: with three chords up to x here and two
    // in a linked voice, both keep two. A linked voice that was split earlier still counts the
    // same, because its remaining chords all lie up to x.
    auto staying = std::ssize(voice.events);
    for (const Voice* each : WithLinked(voice)) {
        staying =
            std::min(staying, std::ranges::count_if(each->events, [&](const Chord& chord) { return chord.x <= x; }));
    }
    // Chords are taken from the end and each is put at index 0, so they arrive in their old order.
    // One that only a linked voice forces across gets a position of zero or less until SplitBar
    // calls SpreadVoice.
    Voice& destination = second.staffMeasures[voice.owner->StaffIndex()].voices[voice.number];
    while (voice.EventCount() > staying)
        MoveChord(journal, *voice.LastEvent(), destination, 0, voice.LastEvent()->x - x);
}

void SplitBar(NoteEdit& edit, Measure& first, float x, BarlineStyle style) {
    Journal& journal = edit.GetJournal();
    const MeasureProperties before = first;
    edit.Watch(first);
    InsertBars(edit, first.index + 1, 1, first);
    Measure& second = *first.Next();
    edit.Watch(second);

    ForEachVoice(first, [&](Voice& voice) { SplitVoice(journal, voice, second, x); });
    // x is both the limit and the shift: with x = 50, a loose object at 70 lands at 20 in the
    // second bar.
    for (const StaffMeasure& staffMeasure : first.staffMeasures) MoveLooseMarks(journal, staffMeasure, second, x, -x);
    for (MeasureSpan& span : journal.GetScore().measureSpans) {
        if (span.last == &first) ApplySpanChange(journal, {&span, span.first, &second});
    }

    // Inserting a bar may have changed this bar line, so the style from before is put back for
    // PassOnEnding to hand over.
    first.barlineStyle = before.barlineStyle;
    // Both bars hold the jump mark for a moment, and the next statement clears it in the one where
    // it does not belong. With a split at 100, a mark at 130 ends up in the second bar at 30, and
    // one at 15 stays in the first.
    PassOnEnding(first, second, -x);
    (first.jumpMarkOffset > x ? first : second).jumpMark = JumpMark::None;
    // Set only now, since PassOnEnding would otherwise hand the new style to the second bar.
    first.SetBarlineStyle(style);
    first.SetWidth(x);
    // A bar 200 wide split at 80 gives 80 and 120. When x reaches the old width nothing is left
    // over, and the default is used.
    second.SetWidth(before.width > x ? before.width - x : DefaultBarWidth);
    ForEachVoice(second, [&](Voice& voice) { SpreadVoice(journal, voice); });
}

void JoinBars(NoteEdit& edit, Measure& first, Measure& second) {
    constexpr float BeforeEverything = std::numeric_limits<float>::lowest();
    Journal& journal = edit.GetJournal();
    edit.Watch(first);
    edit.Watch(second);
    // Everything from the second bar shifts by this amount, read before any note moves. The
    // minimum width wins over a narrower set width: in a bar set to 100 that needs 120, a chord
    // from 10 lands at 130.
    const float dx = std::max(first.width, first.MinimumWidth());
    const float width = dx + second.width;
    for (StaffMeasure& staffMeasure : second.staffMeasures) {
        MoveLooseMarks(journal, staffMeasure, first, BeforeEverything, dx);
    }
    ForEachVoice(second, [&](Voice& voice) {
        Voice& destination = first.staffMeasures[voice.owner->StaffIndex()].voices[voice.number];
        while (Chord* chord = voice.FirstEvent()) MoveChord(journal, *chord, destination, AtEnd, chord->x + dx);
    });
    PassOnEnding(second, first, dx);
    // Copies just the TempoMark part of the bar; a mark that the first bar has itself takes
    // precedence.
    if (second.hasTempoMark && !first.hasTempoMark) static_cast<TempoMark&>(first) = second;
    first.SetWidth(width);
    // Comes last, because notes, marks, ending and tempo have to be out of the second bar before
    // it is removed.
    ExchangeBars(edit, second.index, 1, {});
}

/// Whether a multi-measure rest that ends with `last` can take in the bar after it without hiding anything but texts.
bool CanAbsorbNext(const Measure& last) {
    const Measure* next = last.Next();
    if (!next || next->HasEvents() || next->hasTempoMark || !next->tempoChanges.empty()) return false;
    if (last.barlineStyle != BarlineStyle::Normal || next->jumpMark != JumpMark::None) return false;
    if (next->timeSignature != last.timeSignature) return false;
    if (last.score->FindMeasureSpan(last) != last.score->FindMeasureSpan(*next)) return false;
    // A key or clef equal to that of the bar before is no change that could get lost. Equal counts
    // of objects and texts mean that nothing but texts is attached.
    return std::ranges::all_of(next->staffMeasures, [](const StaffMeasure& own) {
        return own.key == own.Previous()->key && own.clef == own.Previous()->clef && !own.GetSimileMark() &&
               own.AttachedObjects().size() == own.texts.size() && own.MarkingEnds().empty();
    });
}

void InsertMultiBarRest(NoteEdit& edit, Measure& measure, int length) {
    Journal& journal = edit.GetJournal();
    journal.Touch(measure);
    Measure* last = &measure;
    // Bars are counted by BarCount, so a multi-measure rest further on weighs its full length.
    // With length 4, an ordinary empty bar brings the count to 2, and a three-bar rest after it
    // would make 5, so the loop stops.
    for (int bars = measure.BarCount(); CanAbsorbNext(*last) && bars + last->Next()->BarCount() <= length;) {
        last = last->Next();
        bars += last->BarCount();
        for (const StaffMeasure& from : last->staffMeasures) {
            while (!from.texts.empty())
                MoveObject(journal, from.texts.back(), measure.staffMeasures[from.StaffIndex()]);
        }
    }
    if (last != &measure) {
        PassOnEnding(*last, measure, 0);
        ExchangeBars(edit, measure.index + 1, last->index - measure.index, {});
    }
    measure.SetWidth(measure.width);
    // The requested length stands even when fewer bars could be absorbed.
    measure.SetMultiMeasureLength(length);
}

void SetTempoMark(Journal& journal, Measure& measure, const TempoMark& mark) {
    static_cast<TempoMark&>(measure) = mark;
    PassTempoOn(journal, measure.index);
}

}  // namespace

Action NewAddBarAction(Score& score) {
    return NewNoteAction(L"Voeg Maat toe", score, [&score](NoteEdit& edit) {
        InsertBars(edit, score.MeasureCount(), 1, score.measures.back());
    });
}

Action NewExchangeBarsAction(Score& score, int first, int removeCount, int insertCount, bool likePrevious) {
    return NewNoteAction(L"Maten Wisselen", score, [=, &score](NoteEdit& edit) {
        // An index equal to the bar count is valid and appends. The removal is cut off at the last
        // bar, and when it takes the whole score at least one new bar replaces it.
        if (first < 0 || first > score.MeasureCount()) return;
        const int removed = std::clamp(removeCount, 0, score.MeasureCount() - first);
        const int inserted = std::max(insertCount, removed == score.MeasureCount() ? 1 : 0);
        if (removed == 0 && inserted == 0) return;

        // The index is clamped, so likePrevious at bar 0 copies bar 0 and appending copies the
        // last bar. The new bars are built while the model is still in the score, as it may be
        // among those removed.
        const Measure& model =
            score.measures[std::clamp(likePrevious ? first - 1 : first, 0, score.MeasureCount() - 1)];
        OwnedList<Measure> bars;
        while (bars.Count() < inserted) bars.Append(NewBarLike(model));
        // A repeat that opened the score goes on beginning at the same bar.
        if (Measure& opening = score.measures.front();
            first == 0 && removed == 0 && BeginsRepeat(opening.startBarlineStyle)) {
            bars.back().barlineStyle = BarlineStyle::BeginRepeat;
            edit.GetJournal().Touch(opening);
            opening.Set(&Measure::startBarlineStyle, BarlineStyle::Normal);
        }
        ExchangeBars(edit, first, removed, std::move(bars));
    });
}

Action NewClearCellAction(Score& score, const ScoreRange& range) {
    return NewNoteAction(L"Wis Cel", score, [&score, range](NoteEdit& edit) {
        const std::vector<Staff*> staves = StavesWithLinked(score, range);
        for (Measure& measure : score.measures.Slice(range.firstMeasure, range.measureCount)) {
            for (const Staff* staff : staves) ClearStaffMeasure(edit, measure.staffMeasures[staff->index]);
            // Tempo changes, the jump mark and the multi-measure length belong to the whole bar,
            // so they go only when the block covers every staff.
            if (std::ssize(staves) < score.StaffCount()) continue;
            while (!measure.tempoChanges.empty()) Remove(edit.GetJournal(), measure.tempoChanges.back());
            measure.SetJumpMark(JumpMark::None);
            measure.SetMultiMeasureLength(0);
        }
    });
}

Action NewInsertBarlineAction(Score& score, Measure& measure, float x, BarlineStyle style) {
    return NewNoteAction(L"Voeg Maatstreep in", score, [=, &score, &measure](NoteEdit& edit) {
        if (measure.IsInScore() && !IsAutoFormatActive(score) && CanSplitAt(measure, x))
            SplitBar(edit, measure, x, style);
    });
}

Action NewDeleteBarlineAction(Score& score, Measure& measure) {
    return NewNoteAction(L"Verwijder Maatstreep", score, [&](NoteEdit& edit) {
        Measure* next = measure.Next();
        if (!next || IsAutoFormatActive(score) || measure.multiMeasureLength > 0 || next->multiMeasureLength > 0)
            return;
        JoinBars(edit, measure, *next);
    });
}

Action NewInsertMultiBarRestAction(Score& score, Measure& measure, int length) {
    return NewNoteAction(L"Voeg MultiMaat Rust in", score, [&measure, length](NoteEdit& edit) {
        if (measure.IsInScore() && !measure.HasEvents() && length > 0) InsertMultiBarRest(edit, measure, length);
    });
}

Action NewSetMultiBarRestLengthAction(Score& score, Measure& measure, int length) {
    return NewBarAction(L"Stel MultiMaat Rustduur In", score, measure, [&measure, length](Journal&) {
        if (!measure.HasEvents()) measure.SetMultiMeasureLength(std::max(length, 0));
    });
}

Action NewSetBarLayoutControlAction(Score& score, Measure& measure, BreakKind requested) {
    return NewBarAction(L"SetBarLayoutControl", score, measure, [&measure, requested](Journal&) {
        measure.breakKind = ToggledBreak(measure.breakKind, requested);
    });
}

Action NewSetBarlineTypeAction(Score& score, Measure& measure, BarlineStyle style, bool atStart) {
    return SetProperty(L"Stel Maatstreepsoort in", score, measure,
                       atStart ? &Measure::startBarlineStyle : &Measure::barlineStyle, style);
}

Action NewPlaceRepeatAction(Score& score, Measure& measure, BarlineStyle style) {
    // A begin repeat is kept as the closing line of the bar before, where it can meet an end
    // repeat. The first bar has none before it, so there startBarlineStyle is set without joining.
    Measure* ending = style == BarlineStyle::BeginRepeat ? measure.Previous() : &measure;
    if (!ending) return NewSetBarlineTypeAction(score, measure, style, true);
    return NewBarAction(L"Stel Maatstreepsoort in", score, *ending,
                        [=](Journal&) { ending->barlineStyle = JoinedRepeat(ending->barlineStyle, style); });
}

Action NewSetJumpMarkAction(Score& score, Measure& measure, JumpMark mark) {
    return NewBarAction(L"Stel Markering in", score, measure, [&measure, mark](Journal&) {
        // Setting the mark that is already there keeps its offset, which may have been moved
        // since.
        if (std::exchange(measure.jumpMark, mark) == mark) return;
        measure.jumpMarkOffset =
            mark == JumpMark::Segno ? MeasureMargin : measure.width + measure.extraWidth - MeasureMargin;
    });
}

Action NewMoveJumpMarkAction(Score& score, Measure& measure, float offset) {
    return SetProperty(L"Verplaats Object", score, measure, &Measure::jumpMarkOffset, offset);
}

Action NewMoveBarNumberAction(Score& score, Measure& measure, PointF offset) {
    return SetProperty(L"Verplaats Object", score, measure, &Measure::barNumberOffset, offset);
}

Action NewSetTempoAction(Score& score, Measure& measure, const TempoMark& mark) {
    return NewBarAction(L"Stel tempo in", score, measure,
                        [&measure, mark](Journal& journal) { SetTempoMark(journal, measure, mark); });
}

Action NewRemoveTempoMarkAction(Score& score, Measure& measure) {
    return NewBarAction(L"Verwijder tempoteken", score, measure, [&measure](Journal& journal) {
        // The new mark is built from the tempo alone, so the bar keeps its speed and loses the
        // sign.
        if (measure.hasTempoMark) SetTempoMark(journal, measure, {measure.tempo});
    });
}

Action NewMoveTempoMarkAction(Score& score, Measure& measure, PointF position) {
    return NewBarAction(L"Verplaats Object", score, measure, [&measure, position](Journal&) {
        measure.tempoMarkX = position.x;
        measure.tempoMarkY = position.y;
    });
}

Action NewCreateVoltaAction(Score& score, int firstMeasure, int lastMeasure, VoltaPasses passes, bool openEnd) {
    return NewAction(L"Maak herhaalteken", score, [=, &score](Journal& journal) {
        Measure* first = score.GetMeasure(std::min(firstMeasure, lastMeasure));
        Measure* last = score.GetMeasure(std::max(firstMeasure, lastMeasure));
        if (!first || !last || passes.IsEmpty()) return;
        // When both bars already lie under one bracket with the same passes and end, nothing
        // changes.
        const MeasureSpan* present = score.FindMeasureSpan(*first);
        if (present && present == score.FindMeasureSpan(*last) && present->passes == passes &&
            present->openEnd == openEnd)
            return;
        // Other brackets are changed first, so that the bars are free when the new one is placed.
        for (const SpanChange& change : PlanSpanChanges(score, first->index, last->index))
            ApplySpanChange(journal, change);
        ApplySpanChange(journal, {&score.NewMeasureSpan(passes, openEnd), first, last});
    });
}

Action NewDeleteVoltaAction(Score& score, MeasureSpan& volta) {
    return NewAction(L"Verwijder herhaalteken", score, [&volta](Journal& journal) {
        if (volta.IsPlaced()) Remove(journal, volta);
    });
}

Action NewSetRepeatSignValuesAction(Score& score, MeasureSpan& volta, VoltaPasses passes, bool openEnd) {
    if (passes.IsEmpty()) return NewDeleteVoltaAction(score, volta);
    return NewAction(L"Stel herhaaltekenwaarden in", score, [=, &volta](Journal& journal) {
        const auto changed = [&volta] { volta.MarkDirty(); };
        journal.Swap(volta.passes, passes, changed);
        journal.Swap(volta.openEnd, openEnd, changed);
    });
}

Action NewCreateSimileAction(Score& score, StaffMeasure& staffMeasure, SimileKind kind) {
    return NewAction(L"Maak Similemarkering", score, [&staffMeasure, kind](Journal& journal) {
        if (kind == SimileKind::None || !staffMeasure.HasRoomForSimile(kind)) return;
        for (StaffMeasure* each : WithLinked(staffMeasure)) {
            if (each->simileMark && each->simileMark->kind == kind) continue;
            RemoveIfAny(journal, each->GetSimileMark());
            // A two-measure mark also covers the next bar, so a mark that stands there has to go
            // first.
            if (kind == SimileKind::TwoMeasures) RemoveIfAny(journal, each->Next()->simileMark);
            each->SetSimileMark(std::make_unique<SimileMark>(kind));
            Added(journal, *each->simileMark);
        }
    });
}

Action NewDeleteSimileAction(Score& score, SimileMark& mark) {
    return NewAction(L"Verwijder Similemarkering", score, [&mark](Journal& journal) {
        if (!mark.owner) return;
        for (const StaffMeasure* each : WithLinked(*mark.owner)) RemoveIfAny(journal, each->simileMark);
    });
}

}  // namespace varnelo
