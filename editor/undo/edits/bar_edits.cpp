/*
 * Inserts, removes and empties whole bars, with the journal told of each change. New bars go
 * through `ExchangeBars`, which first prepares the bar lines at the cut, then puts bars in, takes
 * bars out, and last puts the final bar line and the tempos right.
 */
#include "editor/undo/edits/bar_edits.h"

#include "editor/undo/edits/bar_spacing.h"
#include "score/model/traversal.h"

namespace varnelo {
namespace {

void SetBarline(Journal& journal, Measure& measure, BarlineStyle style) {
    journal.Touch(measure);
    measure.SetBarlineStyle(style);
}

/// For the bar line in front of a measure, on either side of which things are about to change.
void PrepareCut(NoteEdit& edit, int index) {
    // A two-bar simile mark in the bar before the cut would have its two bars parted, so it goes.
    // In front of the first bar there is nothing to prepare.
    Measure* before = edit.GetJournal().GetScore().GetMeasure(index - 1);
    if (!before) return;
    edit.Watch(*before);
    for (const StaffMeasure& staffMeasure : before->staffMeasures) {
        SimileMark* simile = staffMeasure.simileMark.get();
        if (simile && simile->kind == SimileKind::TwoMeasures) Remove(edit.GetJournal(), *simile);
    }
}

}  // namespace

std::unique_ptr<Measure> NewBarLike(const Measure& model) {
    std::unique_ptr<Measure> measure = model.score->NewMeasure(DefaultBarWidth);
    // `hasTempoMark` is not copied, so `PassTempoOn` may still change the tempo of the new bar.
    measure->timeSignature = model.timeSignature;
    measure->tempo = model.tempo;
    for (const StaffMeasure& source : model.staffMeasures) {
        measure->staffMeasures[source.StaffIndex()].clef = source.clef;
        measure->staffMeasures[source.StaffIndex()].key = source.key;
    }
    return measure;
}

void ExchangeBars(NoteEdit& edit, int first, int removeCount, OwnedList<Measure> inserted) {
    Journal& journal = edit.GetJournal();
    Score& score = journal.GetScore();
    // Kept across the exchange, to tell afterwards whether the score ends in another bar. It is
    // still asked for its state when it has left the score.
    Measure& oldLast = score.measures.back();
    const bool endsFinally = oldLast.barlineStyle == BarlineStyle::Final;
    PrepareCut(edit, first);
    // Without a removal both cuts are the same bar line.
    if (removeCount > 0) PrepareCut(edit, first + removeCount);
    ForEachStaffMeasure(score, {first, removeCount}, [&](const StaffMeasure& leaving) {
        for (const MarkingEnd& end : leaving.MarkingEnds()) TouchMarking(journal, *end.marking);
    });

    if (const int count = inserted.Count(); count > 0) {
        // The new bars go in behind the leaving ones, so the score has bars throughout. With
        // `first` 2 and three bars to remove, two new ones enter at 5 and stand at 2 and 3 once
        // the old are gone.
        score.InsertMeasures({std::move(inserted)}, first + removeCount);
        journal.Record(Presence(journal, first + removeCount, count));
    }
    if (removeCount > 0) journal.Apply(Presence(journal, first, removeCount));

    if (Measure& last = score.measures.back(); endsFinally && &last != &oldLast) {
        if (oldLast.IsInScore()) SetBarline(journal, oldLast, BarlineStyle::Normal);
        // Another style that the new last bar brought along is kept.
        if (last.barlineStyle == BarlineStyle::Normal) SetBarline(journal, last, BarlineStyle::Final);
    }
    PassTempoOn(journal, first);
}

void InsertBars(NoteEdit& edit, int index, int count, const Measure& model) {
    OwnedList<Measure> bars;
    while (bars.Count() < count) bars.Append(NewBarLike(model));
    ExchangeBars(edit, index, 0, std::move(bars));
}

Measure& BarForNotes(NoteEdit& edit, int index) {
    const Score& score = edit.GetJournal().GetScore();
    const Measure* present = score.GetMeasure(index);
    // Past the end the last bar is the model. The insertion is at `index`, so the bar returned is
    // the new one.
    if (!present || present->multiMeasureLength > 0)
        InsertBars(edit, index, 1, present ? *present : score.measures.back());
    return score.measures[index];
}

void PassTempoOn(Journal& journal, int firstMeasure) {
    Score& score = journal.GetScore();
    journal.Swap(score.tempo, score.measures.front().tempo, [&score] { score.MarkDirty(); });
    for (Measure& measure : score.measures.Slice(std::max(firstMeasure, 1), AtEnd)) {
        // Read after the bar before has been set, so a tempo runs on from bar to bar. After a
        // first bar at 90, unmarked bars at 120 become 90 up to the next bar with a mark, which
        // keeps its own.
        const Tempo inForce = measure.Previous()->tempo;
        if (measure.hasTempoMark || measure.tempo == inForce) continue;
        journal.Touch(measure);
        measure.tempo = inForce;
        measure.InvalidateLayout();
    }
}

void ClearStaffMeasure(NoteEdit& edit, StaffMeasure& staffMeasure) {
    Journal& journal = edit.GetJournal();
    edit.Watch(staffMeasure);
    // Ends only because `Remove` takes the marking out of this very list; hence no iterator is
    // held over it.
    for (const std::vector<RangeMarking*>& markings : staffMeasure.rangeMarkings) {
        while (!markings.empty()) Remove(journal, *markings.back());
    }
    for (AttachedObject* object : staffMeasure.AttachedObjects()) Remove(journal, *object);
    RemoveIfAny(journal, staffMeasure.GetSimileMark());
    for (const Voice& voice : staffMeasure.voices) {
        while (!voice.IsEmpty()) Remove(journal, *voice.LastEvent());
    }
}

void ShowStaff(Journal& journal, const StaffMeasure& staffMeasure) {
    System* system = staffMeasure.measure->system;
    if (!system || system->IsStaffVisible(staffMeasure.StaffIndex())) return;
    // A toggle is its own reverse. The check above makes sure that its first run shows the staff.
    journal.Apply([system, staff = staffMeasure.StaffIndex()] {
        system->staves[staff].hidden = !system->staves[staff].hidden;
        system->score->MarkAllDirty();
    });
}

}  // namespace varnelo
