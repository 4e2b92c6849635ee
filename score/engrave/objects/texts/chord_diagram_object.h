#pragma once

#include "score/engrave/objects/record_objects.h"

namespace varnelo {

/// A chord's name and fingering grid. Place it at the bottom of the grid's first string, or at the left of the name.
///
/// A chord that is in no staff-measure is an item of a palette or dialog: it is measured in staff units instead of
/// millimetres, its name is shortened to fit, and a hidden grid shows in grey.
class ChordDiagramObject : public AttachmentObject<ChordSymbol, ObjectKind::ChordDiagram> {
public:
    static constexpr float StringDistance = 0.195f;
    static constexpr float FretDistance = 0.26f;
    static constexpr int FretRows = 5;
    static constexpr float GridHeight = FretRows * FretDistance;

    using AttachmentObject::AttachmentObject;

    Color GetColour(const DrawSettings& settings) const override;

    /// Draws it lighter, as for a control that is disabled.
    bool dimmed = false;

private:
    void Layout() override;
    RectF NameBox() const;
    RectF GridBox() const;
    void Paint(const Painter& painter) const override;
    void DrawChordName(const Painter& painter) const;
    void DrawFretboard(const Painter& painter) const;
    void DrawFingers(const Painter& painter) const;
    void DrawAddItem(const Painter& painter) const;
    bool Shows(ChordDisplay part) const { return HasFlag(Element().data.displayFlags, part); }
    bool IsInScore() const { return Element().owner != nullptr; }
    int StringCount() const;
    float GridWidth() const { return StringDistance * static_cast<float>(StringCount() - 1); }
};

}  // namespace varnelo
