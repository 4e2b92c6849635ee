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

}  // namespace varnelo
