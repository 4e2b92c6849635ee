#pragma once

#include <cstdint>

#include "score/engrave/scene/layout_object.h"
#include "score/engrave/symbols/glyph.h"

namespace varnelo {

enum class ObjectKind : int32_t {
    HeadingText = 0,
    Accidental,
    Barline,
    Beam,
    Clef,
    KeySignature,
    NoteHead,
    Slur,
    Tie,
    TimeSignature,
    StaffText,
    Dynamic,
    Hairpin,
    TupletBracket,
    Navigation,
    MultiRest,
    Ornament,
    Arpeggio,
    VoltaBracket,
    MetronomeMark,
    ChordDiagram,
    SimileMark,
    BreathMark,
    OctaveLine,
    PedalLine,
    BreakMarker,
    Glissando,
    TremoloStrokes,
    TremoloBeams,
    BarText,
    Slide,
    Lyric,
    Articulation,
    AugmentationDots,
    ShiftSlide,
    StringArticulation,
    PalmMuteLine,
    VibratoLine,
    Fingering,
    Bend,
    MeasureNumber,
    OctaveDots,
    HandbellSymbol
};

enum class ObjectState : uint8_t { Normal, PointedAt, Selected };

inline constexpr Color PointedAtColour{255, 155, 0};
inline constexpr Color SelectedColour{0, 120, 255};

/// An object that stands for a record of the score, and that the user can point at and select.
class ElementObject : public LayoutObject {
public:
    virtual ObjectKind Kind() const = 0;

    /// Null for an object of another kind: `if (auto* head = object.As<NoteHeadObject>()) Edit(head->Element());`
    template <class Object>
    Object* As() {
        return Kind() == Object::ClassKind ? static_cast<Object*>(this) : nullptr;
    }
    template <class Object>
    const Object* As() const {
        return const_cast<ElementObject*>(this)->As<Object>();
    }
    ElementObject* AsElement() final { return this; }

    ObjectState State() const { return state_; }
    void SetState(ObjectState state);
    virtual Color StateColour(ObjectState state) const;
    Color GetColour(const DrawSettings&) const override { return StateColour(state_); }

    /// False while the owner keeps the object's voice from being edited. Some kinds can be picked whenever they show.
    bool IsEditable() const;

    /// Whether a click on the object may select its bar.
    virtual bool IsInBar() const { return true; }
    /// Null for an object that does not lie in one staff-measure.
    virtual StaffMeasure* GetStaffMeasure() const { return nullptr; }
    /// -1 for an object that is not ordered by bar.
    virtual int BarIndex() const { return -1; }
    virtual float BarPosition() const { return 0; }

protected:
    bool IsHit(const HitProbe& probe) const override { return probe.IsIn(RectInUnits()); }
    /// For a record with a colour of its own, which a highlight replaces.
    Color HighlightOr(Color own) const { return state_ == ObjectState::Normal ? own : StateColour(state_); }

private:
    ObjectState state_ = ObjectState::Normal;
};

/// An object that is one music symbol.
class GlyphElementObject : public ElementObject {
protected:
    void SetGlyph(Glyph glyph, float size);
    Glyph GetGlyph() const { return glyph_; }
    void Paint(const Painter& painter) const override { painter.Fill(glyph_); }

private:
    Glyph glyph_ = Glyph::NoGlyph;
};

/// Gives a class its kind and its record, which outlives the object.
template <class Record, ObjectKind kind, class Base = ElementObject>
class ObjectOf : public Base {
public:
    static constexpr ObjectKind ClassKind = kind;

    explicit ObjectOf(Record& record) : record_(&record) {}

    ObjectKind Kind() const final { return kind; }
    Record& Element() const { return *record_; }

private:
    Record* record_;
};

}  // namespace varnelo
