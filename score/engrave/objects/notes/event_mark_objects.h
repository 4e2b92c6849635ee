#pragma once

#include <vector>
#include "score/engrave/objects/record_objects.h"

namespace varnelo {

/// Where an articulation belongs, stacked with the others of its event and moved by the user's offset: in staff units
/// from the event's x on the top line.
PointF ArticulationOffset(const Articulation& articulation);

/// Place it at its centre; see ArticulationOffset.
class ArticulationObject : public EventPartObject<Articulation, ObjectKind::Articulation, GlyphElementObject> {
public:
    using EventPartObject::EventPartObject;

private:
    void Layout() override;
    void Paint(const Painter& painter) const override;
};

/// The least offset of a trill; what it has beyond that is the length of its wavy line. Staff units.
inline constexpr float MinTrillOffset = 0.65f;

/// A trill, mordent or turn. Place it at its centre, without the event's ornament offset.
class OrnamentObject : public ObjectOf<Event, ObjectKind::Ornament, GlyphElementObject> {
public:
    using ObjectOf::ObjectOf;

    Event* GetEvent() const override { return &Element(); }
    StaffMeasure* GetStaffMeasure() const override { return Element().GetStaffMeasure(); }

private:
    void Layout() override;
    void Paint(const Painter& painter) const override;

    float shift_ = 0;
    int waveCount_ = 0;
};

/// Place it on the top line, just after the note.
class BreathMarkObject : public EventPartObject<BreathMark, ObjectKind::BreathMark, GlyphElementObject> {
public:
    using EventPartObject::EventPartObject;

private:
    void Layout() override;
};

/// Place it at the top of its wavy line.
class ArpeggioObject : public EventPartObject<Arpeggio, ObjectKind::Arpeggio> {
public:
    using EventPartObject::EventPartObject;

private:
    void Layout() override;
    void Paint(const Painter& painter) const override;

    int waveCount_ = 0;
};

/// A slide into or out of a note. Place it at the end that is next to the note.
class SlideObject : public EventPartObject<Slide, ObjectKind::Slide> {
public:
    using EventPartObject::EventPartObject;

private:
    void Layout() override;
    void Paint(const Painter& painter) const override;
};

/// The strokes through a stem. Place it at the centre of the top one.
class TremoloStrokesObject : public EventPartObject<Tremolo, ObjectKind::TremoloStrokes, GlyphElementObject> {
public:
    using EventPartObject::EventPartObject;

    StaffMeasure* GetStaffMeasure() const override { return nullptr; }

private:
    void Layout() override;
    void Paint(const Painter& painter) const override;
};

/// The bars between the two chords of a tremolo.
class TremoloBeamsObject : public EventPartObject<Tremolo, ObjectKind::TremoloBeams> {
public:
    using EventPartObject::EventPartObject;

    // Call these before Place. A bar is given by its middle line, in staff units from the object's position.
    void ClearBars() { bars_.Reset(); }
    void AddBar(PointF from, PointF to);

    StaffMeasure* GetStaffMeasure() const override { return nullptr; }

private:
    void Layout() override { SetRect(bars_.GetBounds(), StaffSize()); }
    void Paint(const Painter& painter) const override { painter.Fill(bars_); }

    GraphicsPath bars_;
};

}  // namespace varnelo
