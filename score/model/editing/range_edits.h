#pragma once

#include <span>
#include <vector>

#include "score/model/markings/range_marking.h"

namespace varnelo {

/// A change to a range marking that applying turns into its own inverse. An anchor without a staff-measure leaves that
/// end alone; with neither set, the marking is detached.
struct TrimEntry {
    RangeMarking* marking = nullptr;
    /// The marking was made for this edit.
    bool created = false;
    /// The edit holds the marking while it is detached.
    bool detached = false;
    SpanAnchor start;
    SpanAnchor end;
};

using TrimEntries = std::vector<TrimEntry>;

/// What the others of its kind on its staff must give up to an attached marking. Nothing is applied, but one that has
/// to be split gets its second half made, detached.
TrimEntries CollectTrims(const RangeMarking& marking);
/// The same for a marking that is yet to be attached at these anchors.
TrimEntries CollectTrims(const RangeMarking& marking, const SpanAnchor& start, const SpanAnchor& end);
/// A second call undoes the first.
void ApplyTrimEntries(TrimEntries& edits);
/// Deletes the markings that the edits hold, and empties the list.
void ReleaseTrimEntries(Score& score, TrimEntries& edits);
/// Adds an edit that has not been applied; one that exists for the same marking only gets its missing ends from it.
/// A detached marking that the edit holds is held by the list from then on.
void MergeTrimEntry(TrimEntries& edits, TrimEntry& edit);

/// Every end in one staff-measure goes to another.
void MoveMarkingEnds(StaffMeasure& from, StaffMeasure& to);
/// Only the ends that are glued to the chord or its grace events.
void MoveGluedMarkingEnds(StaffMeasure& from, StaffMeasure& to, const Chord& chord);
/// For a bar line inserted at x: the ends beyond it go to the second staff-measure.
void SplitMarkingEnds(StaffMeasure& first, StaffMeasure& second, float x);
/// Undoes `SplitMarkingEnds`.
void JoinMarkingEnds(StaffMeasure& first, StaffMeasure& second, float x);

/// Both glue an end to the event of that number in a reader's table and answer it; null for a number that names none.
Event* ResolveStartNote(RangeMarking& marking, int eventNumber, std::span<Event* const> events);
Event* ResolveEndNote(RangeMarking& marking, int eventNumber, std::span<Event* const> events);

/// Places the ends of a pasted marking that are not glued between the pasted events that they lay between. The events
/// are in order of position and lie from `pasteStart` to `pasteEnd`.
void PlacePastedEnds(RangeMarking& marking, std::span<Event* const> pasted, float pasteStart, float pasteEnd);

}  // namespace varnelo
