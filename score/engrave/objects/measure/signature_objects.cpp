/*
 * Lays out and paints clefs, key signatures and time signatures. A clef or key signature belongs
 * to one staff in one measure and takes its size from there, while a time signature object covers
 * its measure on every shown staff that is not collapsed. The free functions for width, bounds and
 * painting need no object, only a key or a time signature. Layout stores places and offsets that
 * Paint reuses, so it must run first.
 */
#include "score/engrave/objects/measure/signature_objects.h"

#include "score/engrave/objects/page/shown_staves.h"
#include "score/engrave/symbols/glyph_cache.h"
#include "score/engrave/symbols/glyph_lookup.h"

namespace varnelo {
namespace {

constexpr float ClefChangeScale = 0.75f;
constexpr int SmallTablatureLines = 4;

float KeyAccidentalWidth(Key key) {
    return GetGlyphBounds(AccidentalGlyph(KeyAccidental(key))).Width();
}

/// Where the two numbers begin; the narrower one is centred on the other.
std::pair<PointF, PointF> NumberOrigins(const TimeSignature& signature) {
    // Only the narrower number is moved, by half the difference: widths of 0.6 above and 0.3 below
    // put the upper one at 0 and the lower one at 0.15. The lower one begins half a unit down.
    const float surplus = GetNumberBounds(signature.beats).Width() - GetNumberBounds(signature.unit).Width();
    return {{std::max(-surplus / 2, 0.0f), 0}, {std::max(surplus / 2, 0.0f), 0.5f}};
}

}  // namespace

Clef ClefObject::ShownClef() const {
    const Clef clef = Element().EffectiveClef();
    const Staff* staff = Element().staff;
    return clef == Clef::Tablature && staff && staff->lines <= SmallTablatureLines ? Clef::SmallTablature : clef;
}

void ClefObject::Layout() {
    if (!HasRoomForSymbols(Element())) {
        SetGlyph(Glyph::NoGlyph, 1);
        return;
    }
    // A clef that does not open a system is a change of clef and is drawn at three quarters of the
    // size.
    const float scale = Element().measure->IsFirstOnSystem() ? 1 : ClefChangeScale;
    SetGlyph(ClefGlyph(ShownClef()), StaffSizeOf(&Element()) * scale);
}

float KeySignatureWidth(Key key) {
    return KeyAccidentalWidth(key) * static_cast<float>(KeyAccidentalCount(key));
}

void KeySignatureObject::Layout() {
    const StaffMeasure& staffMeasure = Element();
    const bool cancels = staffMeasure.key == Key::C;
    // C has no accidentals of its own, so it shows naturals in the places of the previous key's:
    // after two sharps, two naturals. Without a previous measure, or after another C, nothing is
    // shown. A change to any other key shows just the new accidentals.
    const Key key = cancels && staffMeasure.Previous() ? staffMeasure.Previous()->key : staffMeasure.key;
    const int count = HasRoomForSymbols(staffMeasure) ? KeyAccidentalCount(key) : 0;
    glyph_ = AccidentalGlyph(cancels ? Accidental::Natural : KeyAccidental(key));
    places_.clear();
    RectF rect;
    for (int index = 0; index < count; ++index) {
        // The step is the width of the key's own sharp or flat, even where naturals are drawn. The
        // height follows the clef of this measure, also when the accidentals come from the
        // previous one.
        places_.push_back({KeyAccidentalWidth(key) * static_cast<float>(index),
                           staffMeasure.staff->LineOffset(KeyAccidentalPosition(staffMeasure.clef, index, key))});
        rect.UnionInPlace(Moved(GetGlyphBounds(glyph_), places_.back()));
    }
    SetRect(rect, StaffSizeOf(&staffMeasure));
}

void KeySignatureObject::Paint(const Painter& painter) const {
    for (const PointF place : places_) {
        painter.At(place).Fill(glyph_);
    }
}

RectF TimeSignatureBounds(const TimeSignature& signature) {
    if (signature.kind != TimeSignatureKind::Numeric) {
        return GetGlyphBounds(TimeSignatureGlyph(signature.kind));
    }
    const auto [beats, unit] = NumberOrigins(signature);
    RectF bounds = Moved(GetNumberBounds(signature.beats), beats);
    bounds.UnionInPlace(Moved(GetNumberBounds(signature.unit), unit));
    return bounds;
}

void PaintTimeSignature(const Painter& painter, const TimeSignature& signature) {
    if (signature.kind != TimeSignatureKind::Numeric) {
        painter.Fill(TimeSignatureGlyph(signature.kind));
        return;
    }
    // The same origins as in TimeSignatureBounds, so the numbers stay within the bounds used for
    // layout and hits.
    const auto [beats, unit] = NumberOrigins(signature);
    painter.At(beats).Fill(GetNumberPath(signature.beats));
    painter.At(unit).Fill(GetNumberPath(signature.unit));
}

void TimeSignatureObject::Layout() {
    const RectF bounds = TimeSignatureBounds(Element().timeSignature);
    staffOffsets_.clear();
    RectF rect;
    for (const ShownStaff& shown : ShownStaves(Element().system)) {
        if (!shown.staff->collapsed) {
            staffOffsets_.push_back(shown.StandardTop());
            rect.UnionInPlace(bounds.OffsetCopy(0, shown.StandardTop()));
        }
    }
    SetRect(rect, Element().score->staffSize);
}

void TimeSignatureObject::Paint(const Painter& painter) const {
    for (const float offset : staffOffsets_) {
        PaintTimeSignature(painter.At({0, offset}), Element().timeSignature);
    }
}

bool TimeSignatureObject::IsHit(const HitProbe& probe) const {
    const RectF bounds = TimeSignatureBounds(Element().timeSignature);
    // Each staff is tested by itself, because the object's rectangle also covers the space between
    // the staves.
    return std::ranges::any_of(staffOffsets_, [&](float offset) { return probe.IsIn(bounds.OffsetCopy(0, offset)); });
}

}  // namespace varnelo
