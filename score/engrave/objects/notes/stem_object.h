#pragma once

#include <vector>

#include "score/engrave/objects/record_objects.h"

namespace varnelo {

/// From one flag of a stem to the next, in staff units.
inline constexpr float FlagDistance = 0.14875f;

/// The flags of an up stem, from the right edge of its tip. Mirror the painter for a down stem.
void PaintFlags(const Painter& painter, int count, float scale = 1);
RectF FlagBounds(int count, float scale = 1);

/// The stem of a chord with its flags and grace slash, or its underlines in numbered notation. Place it at the event's
/// position: its x, on the top line.
class StemObject : public LayoutObject {
public:
    explicit StemObject(Event& event) : event_(&event) {}

    Event* GetEvent() const override { return event_; }

private:
    void Layout() override;
    RectF LayOutStem();
    /// From the top to the bottom of a fret number, in staff units.
    struct Span {
        float top;
        float bottom;
    };
    /// Those of the other chords of the staff-measure that the stem's column crosses.
    std::vector<Span> FretNumbersInTheWay() const;
    /// On tablature the stem breaks where the fret number of another voice stands in its way, as the strings do.
    /// When too little of it would show, it is lengthened past them, unless a beam holds its tip.
    void BreakAroundFretNumbers();
    void BreakAround(const std::vector<Span>& numbers);
    RectF LayOutUnderlines();
    void Paint(const Painter& painter) const override;
    RectF Underline(int index) const;

    Event* event_;
    RectF stem_;  ///< Empty in numbered notation.
    /// The parts of the stem that are drawn, from its foot to its tip.
    std::vector<RectF> shafts_;
    PointF flagOrigin_;
    float slashDepth_ = 0;  ///< From the tip; 0 without a slash.
    int8_t flagCount_ = 0;
    bool down_ = false;
};

/// One beam or beam stub. Place it at the position of the staff-measure of its first event.
class BeamObject : public ObjectOf<BeamGroup, ObjectKind::Beam> {
public:
    using ObjectOf::ObjectOf;

    /// The ends of its outer edge, in staff units from its position. Call before Place.
    void SetEndpoints(PointF first, PointF last);
    Event* GetEvent() const override { return Element().first; }

private:
    void Layout() override;
    void Paint(const Painter& painter) const override;

    std::array<PointF, 4> corners_;
};

}  // namespace varnelo
