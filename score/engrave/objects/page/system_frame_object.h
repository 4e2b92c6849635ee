#pragma once

#include "score/engrave/objects/page/shown_staves.h"
#include "score/engrave/scene/layout_object.h"

namespace varnelo {

/// What a brace takes up to the left of its system, in staff units.
inline constexpr float BraceRoom = 0.25f;

/// The staff lines of a system with its opening line, braces and part labels. Place it at the system's top, where the
/// staves begin.
class SystemFrameObject : public LayoutObject {
public:
    explicit SystemFrameObject(const System& system) : system_(&system) {}

    const System& GetSystem() const { return *system_; }

private:
    void Layout() override;
    void Paint(const Painter& painter) const override;
    void PaintStaff(const Painter& painter, const ShownStaff& shown) const;
    void PaintLabel(const Painter& painter, const ShownPart& shown) const;

    const System* system_;
};

/// Where the label of a shown part is written, in staff units from the system's top left. Empty when the system shows
/// no label for the part.
RectF PartLabelBox(const System& system, const ShownPart& shown);

/// The part whose label is under the point, which is in millimetres in the scene; null when no label is there.
ScorePart* PartLabelAt(Score& score, PointF scenePoint);

}  // namespace varnelo
