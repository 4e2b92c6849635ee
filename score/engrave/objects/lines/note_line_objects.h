#pragma once

#include <string_view>
#include "score/engrave/objects/lines/curve_objects.h"

namespace varnelo {

/// A straight or wavy line at any angle, with a word written along its middle. Staff units.
struct LabelledLine {
    PointF from;
    PointF to;
    bool wavy = false;
    std::wstring_view label;  ///< May be empty.
    float labelSize = 0;
    /// The word is picked within half its height of the line half its height above this one, rather than of its
    /// box's middle line.
    bool bandFromLine = false;

    FontSpec LabelFont() const;
    RectF Bounds() const;
    void Paint(const Painter& painter) const;
    bool IsHit(const HitProbe& probe) const;

private:
    PointF Middle() const { return (from + to) / 2; }
    float Angle() const;
    float HalfThickness() const;
    /// Along the line, from its middle.
    RectF LabelBox() const;
};

/// A glissando or portamento.
class GlissandoObject : public NoteLinkObject<Link, ObjectKind::Glissando> {
public:
    using NoteLinkObject::NoteLinkObject;

    StaffMeasure* GetStaffMeasure() const override { return nullptr; }

private:
    void LayOutBetween(const LinkAnchor& start, const LinkAnchor& end) override;
    void Paint(const Painter& painter) const override { line_.Paint(painter); }
    bool IsHit(const HitProbe& probe) const override { return line_.IsHit(probe); }

    LabelledLine line_;
};

class ShiftSlideElement : public NoteLinkObject<ShiftSlide, ObjectKind::ShiftSlide> {
public:
    using NoteLinkObject::NoteLinkObject;

private:
    void LayOutBetween(const LinkAnchor& start, const LinkAnchor& end) override;
    void Paint(const Painter& painter) const override { line_.Paint(painter); }
    bool IsHit(const HitProbe& probe) const override { return probe.IsIn(RectInUnits()) && line_.IsHit(probe); }

    LabelledLine line_;
};

}  // namespace varnelo
