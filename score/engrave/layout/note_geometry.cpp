/*
 * Works out where heads and accidentals lie and how much room an event needs on each side of its
 * heads. The glyphs' bounds give the sizes, which most head and accidental methods scale for the
 * event. LeftExtent and RightExtent add up the separate rooms, and MinimumWidth puts a head
 * between them. The results read values stored on the notes and events, such as displaced,
 * accidentalOffset and the stem's direction, so those must be up to date first.
 */
#include "score/engrave/layout/note_geometry.h"

#include "score/engrave/scene/curve_geometry.h"
#include "score/engrave/scene/painter.h"
#include "score/engrave/symbols/glyph_cache.h"
#include "score/engrave/symbols/glyph_lookup.h"
#include "score/engrave/symbols/symbol_metrics.h"

namespace varnelo {
namespace {

constexpr float SlideRoom = 0.49f;

const RectF& HeadGlyphBounds(const Event& event) {
    return GetGlyphBounds(NoteheadGlyph(event.durationCode));
}

const RectF& AccidentalGlyphBounds(const Note& note) {
    return GetGlyphBounds(AccidentalGlyph(note.accidental));
}

/// Takes a head to the other side of the stem, which the two columns share.
float Displacement(const Event& event) {
    const float distance = HeadGlyphBounds(event).Width() - ThinLineWidth;
    return event.StemPointsDown() ? -distance : distance;
}

}  // namespace

PointF HeadOffset(const Note& note) {
    constexpr float RestRise = 0.5f;
    const Event& event = *note.event;
    const StaffType type = event.GetStaffType();
    // On other staff types the displaced flag has no effect on the position.
    const bool aside = note.displaced && (type == StaffType::Standard || type == StaffType::Percussion);
    return {aside ? Displacement(event) * EventScale(event) : 0, note.LineOffset() - (note.IsRest() ? RestRise : 0)};
}

RectF HeadBounds(const Note& note) {
    // The bounds are scaled before they are moved because HeadOffset has already scaled its
    // displacement; the other order would scale it twice.
    return Moved(Scaled(HeadGlyphBounds(*note.event), EventScale(*note.event)), HeadOffset(note));
}

bool ShowsAccidental(const Note& note) {
    return note.accidental != Accidental::None && note.IsOnPitchedStaff();
}

float AccidentalOffset(const Note& note) {
    const float clearance = HeadGlyphBounds(*note.event).Width() / 2 + AccidentalGap + note.accidentalOffset;
    // The scale applies to the whole sum, so accidentalOffset counts in full-size units. With a
    // head 0.4 wide, an accidental 0.3 wide, no extra offset and scale 1, the result is -(0.2 +
    // 0.065 + 0.3) = -0.565.
    return -(clearance + AccidentalGlyphBounds(note).Width()) * EventScale(*note.event);
}

RectF AccidentalBounds(const Note& note) {
    return Scaled(AccidentalGlyphBounds(note), EventScale(*note.event)).OffsetCopy(AccidentalOffset(note), 0);
}

PointF PagePosition(const Note& note) {
    const StaffMeasure* staffMeasure = note.GetStaffMeasure();
    if (!staffMeasure || !staffMeasure->measure || !staffMeasure->measure->GetPage()) return {};
    const PointF offset = PointF{note.event->XFromMeasureStart(), 0} + HeadOffset(note);
    // Only the offset within the staff-measure is in staff units; the staff-measure's own position
    // is already in millimetres and must not be multiplied.
    return PagePosition(*staffMeasure) + offset * staffMeasure->GetScore()->staffSize;
}

PointF PagePosition(const StaffMeasure& staffMeasure) {
    const Page* page = staffMeasure.measure ? staffMeasure.measure->GetPage() : nullptr;
    return page ? page->Origin() + PointF{staffMeasure.originX, staffMeasure.originY} : PointF{};
}

PointF PagePosition(const System& system) {
    return system.page ? system.page->Origin() + PointF{system.LeftEdge(), system.y} : PointF{};
}

float LineX(const Event& event) {
    return event.GetMeasure()->startOffset + event.XFromMeasureStart();
}

float HorizontalDistance(const Event& from, const Event& to) {
    const int first = from.MeasureIndex();
    const int last = to.MeasureIndex();
    if (first == last) return to.XPosition() - from.XPosition();
    if (first > last) return -HorizontalDistance(to, from);
    float distance = to.XFromMeasureStart() - from.XFromMeasureStart();
    // The slice holds the first event's measure but not the last one's. From x 3 in measure 2 to x
    // 1 in measure 4, with widths 5 and 6 for measures 2 and 3, the distance is 1 - 3 + 5 + 6 = 9.
    for (const Measure& measure : from.GetScore()->measures.Slice(first, last - first))
        distance += measure.TotalWidth();
    return distance;
}

HeadSpan HeadExtents(const Event& event) {
    if (event.GetStaffType() == StaffType::Tablature) return {-NoteheadWidth / 2, NoteheadWidth / 2};
    HeadSpan span{HeadGlyphBounds(event).left, HeadGlyphBounds(event).right};
    if (std::ranges::any_of(event.notes, &Note::displaced)) {
        (event.StemPointsDown() ? span.left : span.right) += Displacement(event);
    }
    return span;
}

float AccidentalRoom(const Event& event) {
    float room = 0;
    for (const Note& note : event.notes) {
        // The widest reach counts, not the sum, since accidentalOffset already holds how far an
        // accidental is pushed to the left.
        if (ShowsAccidental(note)) room = std::max(room, AccidentalGlyphBounds(note).Width() + note.accidentalOffset);
    }
    return room;
}

float ArpeggioRoom(const Event& event) {
    constexpr float Room = 0.36f;
    const bool shown = event.arpeggio && event.arpeggio->kind != ArpeggioKind::None;
    // An arpeggio moved to the right needs less room, down to none at 0.36; one moved 0.1 to the
    // left needs 0.46.
    return shown ? std::max(Room - event.arpeggio->offsetX, 0.0f) : 0;
}

float GraceChainWidth(const Event& event) {
    const Chord* main = event.MainEvent();
    if (!main) return 0;
    // A main event counts its whole chain, a grace event only the graces deeper than itself. At
    // depth 1 in a chain of three, only the last one remains. The deepest has nothing before it
    // and gets 0.
    const int firstDepth = event.IsGrace() ? event.AsGrace()->GraceDepth() + 1 : 0;
    if (firstDepth >= main->graces.Count()) return 0;
    // The last grace stands furthest to the left, so this spans the chain; the accidentals are
    // added on top at grace size.
    float width = event.XPosition() - main->graces.back().XPosition();
    for (const GraceEvent& grace : main->graces.Slice(firstDepth, AtEnd)) width += GraceScale * AccidentalRoom(grace);
    return width;
}

float LeftExtent(const Event& event) {
    const float slide = event.slideIn ? std::max(SlideRoom - event.slideIn->offsetX, 0.0f) : 0;
    return GraceChainWidth(event) + AccidentalRoom(event) + ArpeggioRoom(event) + slide;
}

float ComputeNoteExtraWidth(const Event& event) {
    constexpr float DashRoom = 0.4875f;
    constexpr float DotRoom = 0.125f;
    if (event.GetStaffType() == StaffType::Numbered) {
        const NumberedDuration marks = ToNumberedDuration(event.GetDuration());
        return static_cast<float>(marks.dashes) * DashRoom + static_cast<float>(marks.dots) * NoteheadWidth;
    }
    // Half a head is taken off because MinimumWidth counts the whole head separately.
    return event.dots > 0 ? FirstDotOffset(event) - NoteheadWidth / 2 + static_cast<float>(event.dots) * DotRoom : 0;
}

float RightExtent(const Event& event) {
    // Here a positive offset leads away from the head and adds room, the reverse of the slide in
    // LeftExtent.
    return ComputeNoteExtraWidth(event) + (event.slideOut ? std::max(SlideRoom + event.slideOut->offsetX, 0.0f) : 0);
}

float MinimumWidth(const Event& event) {
    return LeftExtent(event) + NoteheadWidth + RightExtent(event);
}

}  // namespace varnelo
