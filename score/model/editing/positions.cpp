/*
 * Carries horizontal positions across a change of spacing in two ways. A snapshot stores plain x
 * values and puts them back, by index for chords and by identity for objects and marking ends. A
 * placement turns an x into a ratio between two chords and back into an x once they have moved, so
 * it must be computed before the move and applied after it.
 */
#include "score/model/editing/positions.h"

#include <algorithm>
#include <limits>

#include "score/model/structure/measure.h"

namespace varnelo {

namespace {

/// Fine enough to tell the starts of tuplet notes apart.
constexpr int TimeUnitsPerTick = 32;
constexpr int64_t Never = std::numeric_limits<int64_t>::max();

/// Calls `visit(chord, start, end)` for the chords of a voice at or after x, until it answers true.
template <class Visitor>
void VisitChordsFrom(const Voice& voice, float x, Visitor visit) {
    // Time is summed from the first chord on, also over those left of x, so that starts in
    // different voices can be compared. Each duration is rounded to whole units: 10.5 ticks count
    // as 336.
    int64_t start = 0;
    for (const Chord& chord : voice.events) {
        const int64_t end = start + RoundFloat(chord.Ticks() * TimeUnitsPerTick);
        if (chord.x >= x && visit(chord, start, end)) return;
        start = end;
    }
}

// Two ends at the same place would mean dividing by zero, so the middle is taken instead.
float Ratio(float x, float from, float to) {
    return NearlyEqual(from, to) ? 0.5f : (x - from) / (to - from);
}

float XOr(const Chord* chord, float fallback) {
    return chord ? chord->x : fallback;
}

}  // namespace

PositionSnapshot::PositionSnapshot(const StaffMeasure& staffMeasure) {
    for (const Voice& voice : staffMeasure.voices) {
        for (const Chord& chord : voice.events) events_[voice.number].push_back(chord.x);
    }
    for (const AttachedObject* object : staffMeasure.AllObjects()) objects_.push_back({object, object->x});
    for (const MarkingEnd& end : staffMeasure.MarkingEnds())
        markingEnds_.push_back({end, end.Anchor().x, end.Anchor().dx});
}

void PositionSnapshot::Restore(StaffMeasure& staffMeasure) const {
    for (Voice& voice : staffMeasure.voices) {
        const std::vector<float>& positions = events_[voice.number];
        // Positions go back by index, so the counts must agree. Chords that have replaced others
        // in equal number take over the old places.
        if (positions.empty() || positions.size() != voice.events.size()) continue;
        for (size_t i = 0; i < positions.size(); ++i) voice.events[i].x = positions[i];
        voice.SortByPosition();
        voice.MarkDirty();
    }
    // The stored pointers are only compared: their records may be gone.
    for (AttachedObject* object : staffMeasure.AllObjects()) {
        const auto stored = std::ranges::find(objects_, object, &ObjectPosition::object);
        if (stored != objects_.end()) object->SetPosition({stored->x, object->y, object->dx, object->target});
    }
    for (const MarkingEnd& end : staffMeasure.MarkingEnds()) {
        const auto stored = std::ranges::find(markingEnds_, end, &EndPosition::end);
        // Unlike an object, a marking end gets its `dx` back as well.
        if (stored != markingEnds_.end()) end.SetPosition({stored->x, end.Anchor().y, stored->dx, end.Anchor().target});
    }
}

AttachmentPlacement AttachmentPlacement::Compute(const StaffMeasure& staffMeasure, float x) {
    AttachmentPlacement placement;
    int64_t earliestStart = Never;
    for (const Voice& voice : staffMeasure.voices) {
        VisitChordsFrom(voice, x, [&](const Chord& chord, int64_t start, int64_t) {
            // Of the voices' first chords at or after x, the one that starts earliest decides, and
            // its predecessor becomes the anchor. On a tie the voice visited first wins.
            if (start < earliestStart) placement.anchor = chord.previous;
            earliestStart = std::min(earliestStart, start);
            return true;
        });
    }
    int64_t earliestEnd = Never;
    for (const Voice& voice : staffMeasure.voices) {
        VisitChordsFrom(voice, x, [&](const Chord& chord, int64_t, int64_t end) {
            // A chord that is over by the earliest start is passed by; among the voices' remaining
            // candidates, the one that ends first is taken.
            if (end <= earliestStart) return false;
            if (end < earliestEnd) placement.following = &chord;
            earliestEnd = std::min(earliestEnd, end);
            return true;
        });
    }

    const float width = staffMeasure.measure ? staffMeasure.measure->width : 0;
    const float from = XOr(placement.anchor, 0);
    placement.ratio = Ratio(x, from, XOr(placement.following, width));
    placement.ratioToNext = Ratio(x, from, XOr(placement.anchor ? placement.anchor->next : nullptr, width));
    return placement;
}

float AttachmentPlacement::Position(float width) const {
    const Chord* substitute = anchor && !following ? anchor->next : nullptr;
    const float from = XOr(anchor, 0);
    const float to = XOr(substitute, XOr(following, width));
    // A ratio of 0.25 between chords at 40 and 80 stands for 50; once they are at 60 and 100 it
    // gives 70. The inner `max` keeps the upper bound from falling below the lower one, which
    // `clamp` does not allow.
    return std::clamp(from + (substitute ? ratioToNext : ratio) * (to - from), 0.0f, std::max(width, 0.0f));
}

PlacementSet::PlacementSet(const StaffMeasure& staffMeasure) {
    // Without a measure there are no times to place anything between.
    if (!staffMeasure.measure) return;
    for (AttachedObject* object : staffMeasure.AllObjects()) {
        if (!object->target) objects_.push_back({object, AttachmentPlacement::Compute(staffMeasure, object->x)});
    }
    for (const MarkingEnd& end : staffMeasure.MarkingEnds()) {
        if (!end.Anchor().target) ends_.push_back({end, AttachmentPlacement::Compute(staffMeasure, end.Anchor().x)});
    }
}

// Follows the stored pointers, so the objects, markings and chords seen by the constructor must
// still exist.
void PlacementSet::Apply(float width) const {
    for (const auto& [object, placement] : objects_) {
        object->SetPosition({placement.Position(width), object->y, object->dx, object->target});
    }
    for (const auto& [end, placement] : ends_) {
        end.SetPosition({placement.Position(width), end.Anchor().y, end.Anchor().dx, end.Anchor().target});
    }
}

}  // namespace varnelo
