#pragma once

#include <memory>
#include <vector>
#include "score/engrave/objects/record_objects.h"

namespace varnelo {

/// The object of the marking's kind for one of its segments.
std::unique_ptr<ElementObject> CreateLayoutElement(RangeMarking& marking, size_t segment);

/// The marking that an object of any of these five classes shows; null for another object.
RangeMarking* RangeMarkingOf(const ElementObject& object);

template <ObjectKind kind>
class RangeObject : public SegmentObject<RangeMarking, kind> {
public:
    using SegmentObject<RangeMarking, kind>::SegmentObject;

    StaffMeasure* GetStaffMeasure() const override {
        StaffMeasure* first = this->Element().Start().staffMeasure;
        return first == this->Element().End().staffMeasure ? first : nullptr;
    }
};

class HairpinObject : public RangeObject<ObjectKind::Hairpin> {
public:
    using RangeObject::RangeObject;

private:
    void LayOutBetween(const SpanAnchor& start, const SpanAnchor& end) override;
    void Paint(const Painter& painter) const override;
    bool IsHit(const HitProbe& probe) const override;

    /// Start and end of one line, then of the other.
    std::array<PointF, 4> points_;
};

/// A label that a dashed line runs on from, up to a closing hook. Staff units.
struct DashedExtension {
    Glyph glyph = Glyph::NoGlyph;
    WideString text;  ///< In the place of a glyph.
    RectF labelBox;
    PointF lineStart;
    PointF lineEnd;
    /// Both at the line's end when there is no hook.
    PointF hookStart;
    PointF hookEnd;

    RectF Bounds() const;
    /// The label stands alone when the line would end within it.
    bool HasLine() const { return lineEnd.x > lineStart.x; }
    void Paint(const Painter& painter, const StaffMeasure* place) const;
    bool IsHit(const HitProbe& probe) const;
};

class OctaveLineObject : public RangeObject<ObjectKind::OctaveLine> {
public:
    using RangeObject::RangeObject;

    StaffMeasure* GetStaffMeasure() const override { return nullptr; }

private:
    void LayOutBetween(const SpanAnchor& start, const SpanAnchor& end) override;
    void Paint(const Painter& painter) const override { shape_.Paint(painter, Element().Start().staffMeasure); }
    bool IsHit(const HitProbe& probe) const override { return shape_.IsHit(probe); }
    bool IsShown() const override { return !OwnerShowsOnlyText(); }

    DashedExtension shape_;
};

/// "P.M." or "let ring".
class PalmMuteLineElement : public RangeObject<ObjectKind::PalmMuteLine> {
public:
    using RangeObject::RangeObject;

private:
    void LayOutBetween(const SpanAnchor& start, const SpanAnchor& end) override;
    void Paint(const Painter& painter) const override { shape_.Paint(painter, Element().Start().staffMeasure); }
    bool IsHit(const HitProbe& probe) const override;

    DashedExtension shape_;
    /// From a quarter below the segment's end to half a unit above it.
    std::array<PointF, 2> hookBand_;
};

class PedalLineObject : public RangeObject<ObjectKind::PedalLine> {
public:
    using RangeObject::RangeObject;

    StaffMeasure* GetStaffMeasure() const override { return nullptr; }

private:
    void LayOutBetween(const SpanAnchor& start, const SpanAnchor& end) override;
    /// Answers the x at which the line may begin.
    float LayOutStart(PointF start);
    void LayOutEnd(PointF end, float earliestX);
    void Paint(const Painter& painter) const override;
    bool IsHit(const HitProbe& probe) const override;
    bool IsShown() const override { return !OwnerShowsOnlyText(); }

    Glyph startGlyph_ = Glyph::NoGlyph;
    RectF startBox_;
    RectF releaseBox_;  ///< Empty without a release sign.
    std::vector<PointF> points_;
};

class VibratoLineElement : public RangeObject<ObjectKind::VibratoLine> {
public:
    using RangeObject::RangeObject;

private:
    void LayOutBetween(const SpanAnchor& start, const SpanAnchor& end) override;
    void Paint(const Painter& painter) const override;
    bool IsHit(const HitProbe& probe) const override { return probe.IsIn(area_); }

    Glyph glyph_ = Glyph::NoGlyph;
    PointF start_;
    /// The first wave; each is filled from its bottom left corner, as the waves of the other lines are.
    RectF glyphBox_;
    /// The glyph and both ends, without the margin of the rectangle.
    RectF area_;
    int waveCount_ = 0;
};

}  // namespace varnelo
