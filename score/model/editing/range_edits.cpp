/*
 * Clears a range for one marking by trimming, splitting or detaching others of its kind on the
 * same staff, and moves marking ends between staff-measures. `CollectTrims` plans the edits,
 * though it already creates the marking for the tail of a split. `ApplyTrimEntries` carries them
 * out and leaves the old anchors in the entries, so that applying the list again reverses it.
 * `ReleaseTrimEntries` deletes the markings that the list holds detached.
 */
#include "score/model/editing/range_edits.h"

#include <algorithm>
#include <optional>

#include "score/model/score.h"

namespace varnelo {

namespace {

/// The place of one anchor at the height of another.
SpanAnchor AtHeightOf(SpanAnchor place, const SpanAnchor& height) {
    place.y = height.y;
    return place;
}

// An anchor without a staff-measure means that this end stays; if both lack one, the marking is
// detached. The old anchors are copied first, because they go into the entry for the next call: a
// start moved from 10 to 20 leaves 10 there.
void Apply(TrimEntry& edit) {
    RangeMarking& marking = *edit.marking;
    const bool movesStart = edit.start.staffMeasure != nullptr;
    const bool movesEnd = edit.end.staffMeasure != nullptr;
    const SpanAnchor oldStart = marking.Start();
    const SpanAnchor oldEnd = marking.End();
    if (movesStart || movesEnd) {
        marking.SetAnchors(movesStart ? edit.start : oldStart, movesEnd ? edit.end : oldEnd);
    } else {
        marking.Detach();
    }
    edit.detached = !marking.IsAttached();
    if (movesStart || edit.detached) edit.start = oldStart;
    if (movesEnd || edit.detached) edit.end = oldEnd;
}

/// Sends to `to` the ends in `from` that `adjust` accepts, with whatever changes it makes to them.
template <class Adjust>
void MoveEnds(StaffMeasure& from, StaffMeasure& to, Adjust adjust) {
    for (const auto& [marking, end] : from.MarkingEnds()) {
        // This is a copy, so whatever `adjust` did to an end that it then turned down is lost.
        SpanAnchor moved = marking->Anchor(end);
        if (!adjust(moved)) continue;
        moved.staffMeasure = &to;
        marking->SetAnchors(end == RangeEnd::Start ? moved : marking->Start(),
                            end == RangeEnd::End ? moved : marking->End());
    }
}

Event* Resolve(RangeMarking& marking, RangeEnd end, int eventNumber, std::span<Event* const> events) {
    // A number out of range or an empty slot leaves the marking as it was.
    if (eventNumber < 0 || eventNumber >= std::ssize(events) || !events[eventNumber]) return nullptr;
    Attachment glued = marking.Anchor(end);
    glued.target = events[eventNumber];
    marking.SetAnchor(end, glued);
    return glued.target;
}

struct Neighbours {
    std::optional<float> before;
    std::optional<float> after;
};

Neighbours NeighboursOf(float x, std::span<Event* const> events, bool countGraces) {
    Neighbours neighbours;
    for (const Event* event : events) {
        if (event->XPosition() > x && (countGraces || !event->IsGrace())) {
            neighbours.after = event->XPosition();
            break;
        }
        neighbours.before = event->XPosition();
    }
    return neighbours;
}

}  // namespace

TrimEntries CollectTrims(const RangeMarking& marking) {
    return CollectTrims(marking, marking.Start(), marking.End());
}

TrimEntries CollectTrims(const RangeMarking& marking, const SpanAnchor& start, const SpanAnchor& end) {
    if (!start.staffMeasure || !end.staffMeasure || !start.staffMeasure->IsInScore()) return {};
    Score& score = *start.staffMeasure->GetScore();
    const OwnedList<RangeMarking>& rivals = score.rangeMarkings[marking.kind];

    TrimEntries edits;
    // The count is taken beforehand, because a split creates markings of this same kind while the
    // loop runs, and these must not be trimmed in turn.
    for (int i = 0, count = rivals.Count(); i < count; ++i) {
        RangeMarking& other = rivals[i];
        if (&other == &marking || !other.IsInScore()) continue;
        if (other.Start().staffMeasure->staff != start.staffMeasure->staff) continue;
        if (other.Start().IsAtOrAfter(end) || start.IsAtOrAfter(other.End())) continue;

        const bool startsBefore = !other.Start().IsAtOrAfter(start);
        const bool endsAfter = !end.IsAtOrAfter(other.End());
        const SpanAnchor tailStart = AtHeightOf(end, other.Start());
        TrimEntry& edit = edits.emplace_back(TrimEntry{&other});
        // With 20 to 30 as the range to clear, 10 to 25 becomes 10 to 20, and 25 to 50 becomes 30
        // to 50. One from 22 to 28 gets no anchors, so applying its entry detaches it.
        if (startsBefore) {
            edit.end = AtHeightOf(start, other.End());
        } else if (endsAfter) {
            edit.start = tailStart;
        }
        if (startsBefore && endsAfter) {
            // Here 10 to 50 keeps 10 to 20, and the new marking takes 30 to 50. `edit` must not be
            // used after this line, since growing the vector can move the entry it refers to.
            edits.push_back({&score.NewRangeMarking(other.kind, other.subtype), true, true, tailStart, other.End()});
        }
    }
    return edits;
}

void ApplyTrimEntries(TrimEntries& edits) {
    std::ranges::for_each(edits, Apply);
}

void ReleaseTrimEntries(Score& score, TrimEntries& edits) {
    for (const TrimEntry& edit : edits) {
        if (edit.detached) score.Delete(*edit.marking);
    }
    edits.clear();
}

void MergeTrimEntry(TrimEntries& edits, TrimEntry& edit) {
    const auto existing = std::ranges::find(edits, edit.marking, &TrimEntry::marking);
    if (existing == edits.end()) {
        edits.push_back(edit);
    } else {
        // The older anchors win. If one edit moved an end from 50 to 40 and a second detached the
        // marking, the merged entry keeps 50 and takes just the start from the second. A created
        // marking's entry stays without anchors, so that reversing it detaches the marking.
        if (!existing->created) {
            if (!existing->start.staffMeasure) existing->start = edit.start;
            if (!existing->end.staffMeasure) existing->end = edit.end;
        }
        // An edit that is not holding its marking leaves the list's hold as it is.
        existing->detached = existing->detached || edit.detached;
    }
    // One list alone may hold a detached marking, or both would delete it when released.
    edit.detached = false;
}

void MoveMarkingEnds(StaffMeasure& from, StaffMeasure& to) {
    MoveEnds(from, to, [](const SpanAnchor&) { return true; });
}

void MoveGluedMarkingEnds(StaffMeasure& from, StaffMeasure& to, const Chord& chord) {
    // This takes in ends glued to the chord's grace events, since their main event is the chord.
    MoveEnds(from, to, [&](const SpanAnchor& anchor) { return anchor.target && anchor.target->MainEvent() == &chord; });
}

void SplitMarkingEnds(StaffMeasure& first, StaffMeasure& second, float x) {
    MoveEnds(first, second, [&](SpanAnchor& anchor) {
        // With a split at 100, an end at 130 moves to the second staff-measure at 30, while one at
        // exactly 100 stays in the first.
        anchor.x = anchor.XPosition() - x;
        return anchor.x > 0;
    });
}

void JoinMarkingEnds(StaffMeasure& first, StaffMeasure& second, float x) {
    MoveEnds(second, first, [&](SpanAnchor& anchor) {
        anchor.x += x;
        return true;
    });
}

Event* ResolveStartNote(RangeMarking& marking, int eventNumber, std::span<Event* const> events) {
    return Resolve(marking, RangeEnd::Start, eventNumber, events);
}

Event* ResolveEndNote(RangeMarking& marking, int eventNumber, std::span<Event* const> events) {
    return Resolve(marking, RangeEnd::End, eventNumber, events);
}

void PlacePastedEnds(RangeMarking& marking, std::span<Event* const> pasted, float pasteStart, float pasteEnd) {
    // Two free ends after the last event lie at a third and at half of the room that is left.
    if (SpanAnchor& start = marking.Start(); !start.target) {
        const auto [before, after] = NeighboursOf(start.x, pasted, true);
        const float left = before.value_or(pasteStart);
        // With the last event at 40 and the paste ending at 100, a free start lands at 60 and a
        // free end at 70, so the two keep their order.
        start.x = after ? (left + *after) / 2 : (2 * left + pasteEnd) / 3;
    }
    if (SpanAnchor& end = marking.End(); !end.target) {
        const auto [before, after] = NeighboursOf(end.x, pasted, false);
        // The start must be settled by now: its position stands in when no pasted event comes
        // before the end.
        end.x = (before.value_or(marking.Start().XPosition()) + after.value_or(pasteEnd)) / 2;
    }
    marking.MarkDirty();
}

}  // namespace varnelo
