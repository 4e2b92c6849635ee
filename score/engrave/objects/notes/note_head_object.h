#pragma once

#include "score/engrave/objects/record_objects.h"

namespace varnelo {

/// The head that a note is drawn with: the drum kit's on a percussion staff, else its own, or a cross when it is dead.
NoteheadGroup NoteheadShapeOf(const Note& note);

/// Where the fret number of a note on tablature covers its string, centred on the head, before an event's scale.
RectF FretNumberBox(const Note& note, const Score& score);

/// The colour that tells a voice from the others in the editor.
Color VoiceHighlightColour(int voice);

/// A note head, rest, fret number or numbered-notation digit. Place it at the centre of the head; a rest goes half a
/// staff unit higher.
class NoteHeadObject : public EventPartObject<Note, ObjectKind::NoteHead, GlyphElementObject> {
public:
    using EventPartObject::EventPartObject;

    Color GetColour(const DrawSettings& settings) const override;
    int BarIndex() const override { return GetEvent() ? GetEvent()->MeasureIndex() : -1; }
    float BarPosition() const override { return GetEvent() ? GetEvent()->XPosition() : 0; }

private:
    enum class Form : uint8_t { Symbol, Fret, Digit };

    void Layout() override;
    RectF LayOutForm(const Score& score);
    bool HasParentheses() const;
    void Paint(const Painter& painter) const override;
    void PaintFret(const Painter& painter, const Score& score) const;
    void PaintName(const Painter& painter) const;

    Form form_ = Form::Symbol;
    int number_ = 0;
};

/// Place it at its left edge, on the pitch.
class AccidentalObject : public EventPartObject<Note, ObjectKind::Accidental, GlyphElementObject> {
public:
    using EventPartObject::EventPartObject;

    StaffMeasure* GetStaffMeasure() const override { return nullptr; }

private:
    void Layout() override;
};

/// A finger's letter or digit, placed at its bottom left corner, or dots, placed at the centre of the first.
class FingeringElement : public EventPartObject<Note, ObjectKind::Fingering> {
public:
    using EventPartObject::EventPartObject;

private:
    void Layout() override;
    void Paint(const Painter& painter) const override;
};

/// The dots above or below a digit in numbered notation. Place it at the centre of the dot nearest to the digit.
class NumberedOctaveDots : public EventPartObject<Note, ObjectKind::OctaveDots> {
public:
    using EventPartObject::EventPartObject;

    bool IsInBar() const override { return false; }
    StaffMeasure* GetStaffMeasure() const override { return nullptr; }

private:
    void Layout() override;
    void Paint(const Painter& painter) const override;
    bool IsHit(const HitProbe&) const override { return false; }

    int octaves_ = 0;
};

}  // namespace varnelo
