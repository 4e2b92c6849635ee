/*
 * Places the contents of a clipboard block in the score and reports each placed object to the
 * journal. `CopyMusic` builds on this to fill a linked staff: it collects bars of one staff,
 * strips what is not shared, pastes the rest and copies the simile marks itself.
 */
#include "editor/undo/edits/block_edits.h"

#include "score/model/traversal.h"

namespace varnelo {
namespace {

template <class Record>
void AllAdded(Journal& journal, const std::vector<Record*>& records) {
    for (Record* record : records) Added(journal, *record);
}

}  // namespace

void PasteBlock(NoteEdit& edit, const StaffClipboardBlock& block, const ScoreRange& range) {
    Journal& journal = edit.GetJournal();
    // Comes before the placing, so that the journal meets the range as it was.
    journal.TouchRange(range);
    PlacedObjects placed = PlaceBlock(block, journal.GetScore(), range);

    // In the order in which they were placed.
    AllAdded(journal, placed.chords);
    AllAdded(journal, placed.slurs);
    AllAdded(journal, placed.tuplets);
    AllAdded(journal, placed.links);
    AllAdded(journal, placed.texts);
    AllAdded(journal, placed.dynamics);
    AllAdded(journal, placed.chordSymbols);
    AllAdded(journal, placed.tempoChanges);
    AllAdded(journal, placed.handbellMarks);
    auto trim = placed.trims.begin();
    for (RangeMarking* marking : placed.rangeMarkings) {
        Added(journal, *marking);
        // `trims` has no entry for a hairpin, so the iterator moves on only for the other kinds.
        // Advancing it for each marking would pair later markings with the wrong trim and run past
        // the end.
        if (marking->kind != RangeKind::Hairpin) RecordEdits(journal, std::move(*trim++));
    }

    for (const Chord* chord : placed.chords) {
        // Chords on a standard staff need no such report.
        if (chord->GetStaffType() != StaffType::Standard)
            ForEachEvent(*chord, [&](Event& event) { edit.Changed(event); });
    }
}

// Works on its own copy, so the caller's block stays whole unless it is moved in.
StaffClipboardBlock SharedMusic(StaffClipboardBlock block) {
    for (EventRecord& event : block.events) event.lyrics.clear();
    block.texts.clear();
    block.chordSymbols.clear();
    block.handbellMarks.clear();
    block.tempoChanges.clear();
    block.simileMarks.clear();
    block.measureSpans.clear();
    return block;
}

void CopyMusic(NoteEdit& edit, const Staff& from, const Staff& to, int firstMeasure, int measureCount) {
    Journal& journal = edit.GetJournal();
    const ScoreRange source{firstMeasure, measureCount, from.index, 1};
    PasteBlock(edit, SharedMusic(CollectBlock(journal.GetScore(), source)), {firstMeasure, measureCount, to.index, 1});
    // `SharedMusic` has dropped the simile marks, so each is made anew, in the same measure on the
    // other staff.
    ForEachStaffMeasure(journal.GetScore(), source, [&](const StaffMeasure& original) {
        if (!original.simileMark) return;
        StaffMeasure& copy = original.measure->staffMeasures[to.index];
        copy.SetSimileMark(std::make_unique<SimileMark>(original.simileMark->kind, original.simileMark->offset));
        Added(journal, *copy.simileMark);
    });
}

}  // namespace varnelo
