#pragma once

#include "score/engrave/scene/element_object.h"
#include "score/model/score.h"

namespace varnelo {

// What the objects of related records have in common.

/// The staff size of the score that a record is in; the default one when it is in none.
inline float StaffSizeOf(const Event* event) {
    return Score::StaffSize(event ? event->GetScore() : nullptr);
}

inline float StaffSizeOf(const StaffMeasure* staffMeasure) {
    return Score::StaffSize(staffMeasure ? staffMeasure->GetScore() : nullptr);
}

/// Null unless both events lie in the same one.
inline StaffMeasure* SharedStaffMeasure(const Event* first, const Event* last) {
    return first && last && first->GetStaffMeasure() == last->GetStaffMeasure() ? first->GetStaffMeasure() : nullptr;
}

/// For a note, or a mark on an event.
template <class Record, ObjectKind kind, class Base = ElementObject>
class EventPartObject : public ObjectOf<Record, kind, Base> {
public:
    using ObjectOf<Record, kind, Base>::ObjectOf;

    Event* GetEvent() const final { return this->Element().event; }
    StaffMeasure* GetStaffMeasure() const override { return GetEvent() ? GetEvent()->GetStaffMeasure() : nullptr; }

protected:
    float StaffSize() const { return StaffSizeOf(GetEvent()); }
};

/// For what hangs at a place in a staff-measure.
template <class Record, ObjectKind kind, class Base = ElementObject>
class AttachmentObject : public ObjectOf<Record, kind, Base> {
public:
    using ObjectOf<Record, kind, Base>::ObjectOf;

    StaffMeasure* GetStaffMeasure() const final { return this->Element().owner; }
    float BarPosition() const final { return this->Element().XPosition(); }
};

/// For the piece, on one system, of a marking that has two anchors for each piece. Place it at the system's position.
template <class Record, ObjectKind kind>
class SegmentObject : public ObjectOf<Record, kind> {
public:
    SegmentObject(Record& record, size_t segment) : ObjectOf<Record, kind>(record), segment_(segment) {}

    /// Counted from 0; its anchors are numbers 2 * segment and 2 * segment + 1.
    size_t Segment() const { return segment_; }

protected:
    using Anchor = typename decltype(Record::anchors)::value_type;

    /// Takes the shape from the two anchors, and calls SetRect.
    virtual void LayOutBetween(const Anchor& start, const Anchor& end) = 0;
    bool StartsHere() const { return segment_ == 0; }
    bool EndsHere() const { return 2 * segment_ + 2 == this->Element().anchors.size(); }

private:
    void Layout() final {
        const auto& anchors = this->Element().anchors;
        this->SetRect({}, 1);
        if (2 * segment_ + 1 < anchors.size()) {
            LayOutBetween(anchors[2 * segment_], anchors[2 * segment_ + 1]);
        }
    }

    size_t segment_;
};

/// In staff units from the origin of its system.
inline PointF AnchorPoint(const LinkAnchor& anchor) {
    return {anchor.x + anchor.offsetX, anchor.y + anchor.offsetY};
}

inline PointF AnchorPoint(const SpanAnchor& anchor) {
    return PointF{anchor.DrawX(), anchor.y} + (anchor.staffMeasure ? anchor.staffMeasure->Origin() : PointF{});
}

}  // namespace varnelo
