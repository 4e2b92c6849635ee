#pragma once

#include <optional>

#include "score/model/score.h"
#include "vesk/graphics/gdiplus_canvas.h"

// Between the mouse and the places in a staff-measure, and the grips that show such a place.

namespace varnelo {

class ScoreEditorView;

/// How near an event must be to take hold of a point, in staff units.
inline constexpr float SnapDistance = NoteheadWidth;

// A staff point is in staff units, from the start of the notes of a laid-out staff-measure and from its top line.
PointF SceneToStaff(const StaffMeasure& staffMeasure, PointF scenePoint);
PointF StaffToScene(const StaffMeasure& staffMeasure, PointF staffPoint);
/// The room for notes, in staff units.
float NoteAreaWidth(const StaffMeasure& staffMeasure);
/// The whole width of a laid-out bar, from the top line to the bottom line of one staff or with -1 of all.
RectF BarRect(const Measure& measure, int staffIndex = -1);

/// Not in a multi-measure rest or under a simile mark.
bool CanPlaceOnStaffMeasure(const StaffMeasure* staffMeasure, bool standardStavesOnly = false);

/// The event of a shown voice that is near enough to x, and the nearest if there are several.
Chord* FindEventNear(const StaffMeasure& staffMeasure, const ScoreEditorView& view, float x);
/// A whole number of half spaces from the reference, unless Shift is held.
float SnapHeight(float y, float reference = 0);
/// A staff point as a place: glued to an event that is near, with the remainder as its offset, at a snapped height.
Attachment SnapPointToStaff(const StaffMeasure& staffMeasure, const ScoreEditorView& view, PointF staffPoint,
                            float reference = 0);
/// The same for the mouse.
Attachment SnapPointToStaff(const StaffMeasure& staffMeasure, const ScoreEditorView& view, float reference = 0);
/// Moves a place to the column under the mouse; its offset takes up the change. Nothing outside the staff-measure.
std::optional<Attachment> PointToStaffColumn(const StaffMeasure& staffMeasure, const ScoreEditorView& view,
                                             Attachment place);

/// A place in the scene: where it is drawn, and the column of the music that it belongs to.
struct HandlePoint {
    PointF drawn;
    PointF column;
};

enum class GripState { Plain, Normal, Highlighted };

HandlePoint ComputeHandlePoint(const StaffMeasure& staffMeasure, const Attachment& place);
/// A small square around a point of the scene.
void DrawGrip(GdiPlusCanvas& canvas, const ScoreEditorView& view, PointF point, GripState state);
/// The guide line alone, one pixel wide.
void DrawGuideLine(GdiPlusCanvas& canvas, const ScoreEditorView& view, const HandlePoint& handle);
/// The guide line between the two points, and a grip: on the column, or for `Plain` on the drawn point.
void DrawEditHandle(GdiPlusCanvas& canvas, const ScoreEditorView& view, const HandlePoint& handle, GripState state);
void InvalidateHandleArea(ScoreEditorView& view, const HandlePoint& handle);

}  // namespace varnelo
