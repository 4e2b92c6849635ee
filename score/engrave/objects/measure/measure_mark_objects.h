#pragma once

#include "score/engrave/objects/page/shown_staves.h"
#include "score/engrave/objects/record_objects.h"

namespace varnelo {

/// A coda, segno, fine or jump. Place it at the middle of its left edge.
class NavigationObject : public ObjectOf<Measure, ObjectKind::Navigation, GlyphElementObject> {
public:
    using ObjectOf::ObjectOf;

    StaffMeasure* GetStaffMeasure() const override { return Element().GetStaffMeasure(0); }

private:
    void Layout() override;
    void Paint(const Painter& painter) const override;
};

/// Place it at its horizontal centre on the top line.
class SimileMarkObject : public ObjectOf<SimileMark, ObjectKind::SimileMark> {
public:
    using ObjectOf::ObjectOf;

    bool IsInBar() const override { return false; }

private:
    void Layout() override;
    void Paint(const Painter& painter) const override;
};

/// The bar and count of a multi-measure rest on every shown staff. Place it at the measure's top left corner.
class MultiRestObject : public ObjectOf<Measure, ObjectKind::MultiRest> {
public:
    using ObjectOf::ObjectOf;

private:
    void Layout() override;
    void Paint(const Painter& painter) const override;
    bool IsHit(const HitProbe& probe) const override;

    float left_ = 0;
    float right_ = 0;
    float numberHeight_ = 0;
    std::vector<ShownStaff> staves_;
};

/// Shows, on the screen only, that a measure begins a system or page. Place it at the measure's top left corner.
class BreakMarkerObject : public ObjectOf<Measure, ObjectKind::BreakMarker> {
public:
    using ObjectOf::ObjectOf;

    Color StateColour(ObjectState state) const override;

private:
    void Layout() override;
    void Paint(const Painter& painter) const override;

    GraphicsPath icon_;
};

/// Place it at the top left corner of the number.
class MeasureNumberElement : public ObjectOf<Measure, ObjectKind::MeasureNumber> {
public:
    using ObjectOf::ObjectOf;

private:
    void Layout() override;
    void Paint(const Painter& painter) const override;

    WideString text_;
};

}  // namespace varnelo
