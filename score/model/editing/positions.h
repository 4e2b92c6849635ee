#pragma once

#include <array>
#include <vector>

#include "score/model/structure/staff_measure.h"

namespace varnelo {

/// The horizontal positions of everything in a staff-measure, for undoing a change of spacing. The first staff also
/// stands for the measure's tempo changes.
class PositionSnapshot {
public:
    PositionSnapshot() = default;
    explicit PositionSnapshot(const StaffMeasure& staffMeasure);

    /// A voice whose number of chords has changed since is left as it is, and so is whatever has been added.
    void Restore(StaffMeasure& staffMeasure) const;

private:
    struct ObjectPosition {
        const AttachedObject* object;
        float x;
    };
    struct EndPosition {
        MarkingEnd end;
        float x;
        float dx;
    };

    std::array<std::vector<float>, VoiceCount> events_;
    std::vector<ObjectPosition> objects_;
    std::vector<EndPosition> markingEnds_;
};

/// A position expressed by the chords around it, so that it can follow them when they move.
struct AttachmentPlacement {
    static AttachmentPlacement Compute(const StaffMeasure& staffMeasure, float x);
    /// Within a measure of that width.
    float Position(float width) const;

    /// The chord before the position, and the one that sounds after it.
    const Chord* anchor = nullptr;
    const Chord* following = nullptr;
    /// How far the position lies from the anchor to `following`, and to the anchor's own next chord.
    float ratio = 0;
    float ratioToNext = 0;
};

/// Lets the objects and marking ends of a staff-measure that are not glued keep their places between the chords:
/// make it before the chords move and apply it afterwards.
class PlacementSet {
public:
    explicit PlacementSet(const StaffMeasure& staffMeasure);

    void Apply(float width) const;

private:
    struct PlacedObject {
        AttachedObject* object;
        AttachmentPlacement placement;
    };
    struct PlacedEnd {
        MarkingEnd end;
        AttachmentPlacement placement;
    };

    std::vector<PlacedObject> objects_;
    std::vector<PlacedEnd> ends_;
};

}  // namespace varnelo
