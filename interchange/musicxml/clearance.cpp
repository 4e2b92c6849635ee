/*
 * Works out how far a marking must move from the staff to miss the music. A starting height is
 * passed through the events in an x range, each pushing it outward or leaving it, and the result
 * becomes the offset of a dynamic sign.
 */
#include "interchange/musicxml/clearance.h"

#include <algorithm>

#include "score/engrave/symbols/glyph_cache.h"
#include "score/engrave/symbols/glyph_lookup.h"
#include "score/model/traversal.h"

namespace varnelo::musicxml {
namespace {

// Heights grow downward, so the smaller one is further out above the staff.
float Further(Placement side, float a, float b) {
    return side == Placement::Above ? std::min(a, b) : std::max(a, b);
}

}  // namespace

float ClearEvent(const Chord& event, Placement side, float y) {
    constexpr float StemClearance = 0.125f;
    constexpr float HeadClearance = 0.25f;
    // Also keeps `back()` and `front()` below from an empty list.
    if (event.IsRest() || event.notes.empty()) return y;
    const bool above = side == Placement::Above;
    const Note& outermost = above ? event.notes.back() : event.notes.front();
    float clearance = HeadClearance;
    if (above != event.StemPointsDown()) {
        // A tuplet's number stands beyond the stem: half its height is kept free as well.
        clearance = event.stemLength + StemClearance + (event.tuplet ? event.GetScore()->tupletFont.size / 2 : 0);
    } else if (outermost.tie) {
        clearance += outermost.tie->height;
    }
    return Further(side, y, outermost.LineOffset() + (above ? -clearance : clearance));
}

float ClearEventsInRange(const StaffMeasure& staffMeasure, Placement side, float left, float right, float y) {
    ForEachChord(staffMeasure, [&](const Chord& event) {
        // Both bounds are inclusive, and `y` carries over from event to event.
        if (event.x >= left && event.x <= right) y = ClearEvent(event, side, y);
    });
    return y;
}

DynamicPlace PlaceDynamicAt(const StaffMeasure& staffMeasure, DynamicKind kind, Placement side, float x, float left) {
    constexpr float StaffClearance = 0.1f;
    const RectF ink = GetGlyphBounds(DynamicGlyph(kind));
    const bool above = side == Placement::Above;
    const float edge = above ? -StaffClearance : staffMeasure.staff->HeightFactor() + StaffClearance;
    // With the default `left`, this reaches half a notehead past the sign's right edge.
    const float cleared = ClearEventsInRange(staffMeasure, side, x, x + ink.Width() - NoteheadWidth / 2, edge);
    // Puts the ink's near edge on the cleared height: above, -0.1 with an ink bottom of 0.5 gives
    // -0.6.
    return {left - ink.left, cleared - (above ? ink.bottom : ink.top)};
}

}  // namespace varnelo::musicxml
