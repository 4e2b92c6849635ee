#pragma once

#include "score/model/score.h"

// The room that notes and events take. Lengths are in staff units unless a comment says otherwise.

namespace varnelo {

/// Between an accidental and the head or accidental to its right.
inline constexpr float AccidentalGap = 0.065f;

/// The centre of a head, from its event's x on the top line. A rest's origin lies half a staff unit above its position.
PointF HeadOffset(const Note& note);
/// From the same point.
RectF HeadBounds(const Note& note);

bool ShowsAccidental(const Note& note);
/// From the centre of the head to the left edge of the accidental; negative.
float AccidentalOffset(const Note& note);
/// From the centre of the head.
RectF AccidentalBounds(const Note& note);

/// The head's place in a scene, in millimetres; (0, 0) for a note that is not laid out.
PointF PagePosition(const Note& note);
/// The same for the left edge of a staff-measure on its top line.
PointF PagePosition(const StaffMeasure& staffMeasure);
/// The same for a system's top, where its staves begin.
PointF PagePosition(const System& system);

/// From the origin of its system. The event must be laid out.
float LineX(const Event& event);
/// How far the second event lies after the first when their measures stand side by side. Both must be in the score.
float HorizontalDistance(const Event& from, const Event& to);

/// The edges of an event's heads, from its x.
struct HeadSpan {
    float left = 0;
    float right = 0;
};
HeadSpan HeadExtents(const Event& event);

// To the left of the heads.
float AccidentalRoom(const Event& event);
float ArpeggioRoom(const Event& event);
float GraceChainWidth(const Event& event);
/// Those three and a slide into the note.
float LeftExtent(const Event& event);

// To the right of the heads.
/// The dots, and in numbered notation the dashes.
float ComputeNoteExtraWidth(const Event& event);
/// Those and a slide out of the note.
float RightExtent(const Event& event);

/// Both extents and a head.
float MinimumWidth(const Event& event);

}  // namespace varnelo
