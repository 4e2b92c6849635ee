#pragma once

#include "score/engrave/objects/record_objects.h"

namespace varnelo {

class SlurObject : public SegmentObject<Slur, ObjectKind::Slur> {
public:
    using SegmentObject::SegmentObject;

    Event* GetEvent() const override { return Element().first; }
    StaffMeasure* GetStaffMeasure() const override { return SharedStaffMeasure(Element().first, Element().last); }

private:
    void LayOutBetween(const LinkAnchor& start, const LinkAnchor& end) override;
    void Paint(const Painter& painter) const override { painter.Crescent(curve_); }
    bool IsHit(const HitProbe& probe) const override;

    Bezier curve_;
};

/// A tie, or its continuation on the next system. Place it at its left end.
class TieObject : public ObjectOf<Tie, ObjectKind::Tie> {
public:
    using ObjectOf::ObjectOf;

    /// In staff units; it bends to the side that the tie has. Call before Place.
    void SetArc(float length, float height);
    Event* GetEvent() const override { return Element().firstNote ? Element().firstNote->event : nullptr; }

private:
    void Layout() override;
    void Paint(const Painter& painter) const override { painter.Crescent(curve_); }
    bool IsHit(const HitProbe& probe) const override;

    Bezier curve_;
};

/// For a line or arc from one note to another.
template <class Record, ObjectKind kind>
class NoteLinkObject : public SegmentObject<Record, kind> {
public:
    using SegmentObject<Record, kind>::SegmentObject;

    Event* GetEvent() const final { return this->Element().from ? this->Element().from->event : nullptr; }
    StaffMeasure* GetStaffMeasure() const override {
        return SharedStaffMeasure(GetEvent(), this->Element().to ? this->Element().to->event : nullptr);
    }
};

/// The arc of a hammer-on or pull-off, with its letter.
class StringArticulationElement : public NoteLinkObject<StringArticulationGroup, ObjectKind::StringArticulation> {
public:
    using NoteLinkObject::NoteLinkObject;

private:
    void LayOutBetween(const LinkAnchor& start, const LinkAnchor& end) override;
    void Paint(const Painter& painter) const override;
    bool IsHit(const HitProbe& probe) const override;

    Bezier curve_;
    RectF letterBox_;  ///< Empty without a letter.
};

}  // namespace varnelo
