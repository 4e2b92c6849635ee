#pragma once

#include "score/engrave/objects/record_objects.h"

namespace varnelo {

/// Place it at its top left corner.
class StaffTextObject : public ObjectOf<StaffText, ObjectKind::StaffText> {
public:
    using ObjectOf::ObjectOf;

    Color GetColour(const DrawSettings&) const override { return HighlightOr(Element().color); }

private:
    void Layout() override;
    void Paint(const Painter& painter) const override;
};

/// The words of a tempo change. Place it at their top left corner.
class BarTextObject : public AttachmentObject<TempoChange, ObjectKind::BarText> {
public:
    using AttachmentObject::AttachmentObject;

protected:
    void Layout() override;
    void Paint(const Painter& painter) const override;
    /// In staff units.
    RectF TextBox() const;
};

/// A tempo change as an item of a palette: centred in a frame, and as large as fits.
class FittedBarTextObject : public BarTextObject {
public:
    using BarTextObject::BarTextObject;

    /// Places the object. The text grows by no more than `maxScale` when that is positive.
    void SetFrame(const RectF& frame, float maxScale);
    float FitScale() const { return fitScale_; }

    bool drawFrame = true;

private:
    void Layout() override;
    void Paint(const Painter& painter) const override;

    SizeF frame_;
    float maxScale_ = 0;
    float fitScale_ = 1;
};

/// Place it at its horizontal centre on its base line.
class DynamicObject : public AttachmentObject<Dynamic, ObjectKind::Dynamic, GlyphElementObject> {
public:
    using AttachmentObject::AttachmentObject;

private:
    void Layout() override;
};

/// Place it at the centre of its bottom edge.
class HandbellSymbolElement : public AttachmentObject<HandbellMark, ObjectKind::HandbellSymbol, GlyphElementObject> {
public:
    using AttachmentObject::AttachmentObject;

private:
    void Layout() override;
};

}  // namespace varnelo
