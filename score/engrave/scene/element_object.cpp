/*
 * Keeps the highlight state of scene objects that stand for score records, derives their colour
 * from it at paint time, and decides whether they may be picked for editing.
 */
#include "score/engrave/scene/element_object.h"

#include "score/engrave/symbols/glyph_cache.h"
#include "score/model/events/event.h"

namespace varnelo {

void ElementObject::SetState(ObjectState state) {
    if (state != state_) {
        state_ = state;
        NotifyOwner();
    }
}

Color ElementObject::StateColour(ObjectState state) const {
    switch (state) {
        case ObjectState::PointedAt:
            return PointedAtColour;
        case ObjectState::Selected:
            return SelectedColour;
        default:
            return colors::Black;
    }
}

bool ElementObject::IsEditable() const {
    switch (Kind()) {
        case ObjectKind::NoteHead:
        case ObjectKind::Beam:
        case ObjectKind::Slur:
        case ObjectKind::Glissando:
        case ObjectKind::Lyric:
        case ObjectKind::ShiftSlide:
        case ObjectKind::StringArticulation:
        case ObjectKind::Fingering:
        case ObjectKind::Bend:
            return true;
        default:
            // Without an owner or an event nothing restricts the object, and these tests also keep
            // the null pointers from being used.
            return !GetOwner() || !GetEvent() || GetOwner()->IsVoiceEditable(GetEvent()->VoiceIndex());
    }
}

void GlyphElementObject::SetGlyph(Glyph glyph, float size) {
    glyph_ = glyph;
    // Glyph bounds are in staff units, so `size` is the millimetres per unit: a glyph 0.5 wide at
    // size 7 gets a rectangle 3.5 wide.
    SetRect(GetGlyphBounds(glyph), size);
}

}  // namespace varnelo
