#pragma once

#include <vector>

#include "score/model/base/geometry_codes.h"
#include "score/model/base/layout_object_list.h"

namespace varnelo {

/// The score owns a slur, attached or not; both of its end events list it while it is attached.
class Slur : public CurveDirection, public SegmentedLayout, Pinned {
public:
    explicit Slur(bool placedAtStems) : atStems(placedAtStems) {}
    ~Slur() { Detach(); }

    void Attach(Event& firstEvent, Event& lastEvent);
    void Detach();
    /// Attached, with both ends in the score. Others are not written, drawn or played.
    bool IsComplete() const;
    bool IsOnStaffVoice(int staffIndex, int voiceNumber) const;
    /// From the first event up to the last, which is itself not covered.
    bool Covers(const Event& event) const;

    void SetDirection(Placement placement);
    void MarkDirty();

    /// For an end event that leaves the score: the other end forgets the slur.
    void Release(Event& leaving);
    void Restore(Event& returning);
    /// Only renames the end; the caller moves the slur between the two events' lists.
    void ReplaceEnd(const Event& oldEnd, Event& newEnd);

    Event* first = nullptr;
    Event* last = nullptr;
    /// The curve keeps further from the notes, at the ends of the stems.
    bool atStems;
    /// Two for each segment; filled by layout.
    std::vector<LinkAnchor> anchors;

private:
    Event& OtherEnd(const Event& end) const { return first == &end ? *last : *first; }

    Event* releasedBy_ = nullptr;  // While set, the only event that lists the slur.
};

}  // namespace varnelo
