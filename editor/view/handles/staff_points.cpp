/*
 * Converts between the scene and staff units, snaps points to events and heights, and draws the
 * grips that show a place. A mouse position goes through SceneToStaff, then to the nearest event
 * of a shown voice and to a height step, and comes out as an Attachment. ComputeHandlePoint takes
 * an Attachment back to the scene as the two points that the drawing and invalidating functions
 * use. An Attachment's column and offset are kept apart throughout, so that the column can change
 * while the drawn point stays.
 */
#include "editor/view/handles/staff_points.h"

#include <cmath>

#include "editor/view/score_editor_view.h"
#include "score/engrave/layout/note_geometry.h"
#include "score/engrave/scene/curve_geometry.h"

namespace varnelo {
namespace {

constexpr float HeightStep = 0.125f;
constexpr Color GuideColour{127, 127, 127};
constexpr Color GripColour{255, 0, 0};
constexpr Color HighlightedGripColour{255, 200, 0};
constexpr int GripRadius = 3;  // Pixels.

/// In the scene.
PointF StaffOrigin(const StaffMeasure& staffMeasure) {
    const Measure& measure = *staffMeasure.measure;
    // A bar that is on no system has no place on a page, and its origin is taken as zero.
    if (!measure.system) return {};
    // The page position is in scene units already; only the offset within the system is scaled by
    // the staff size.
    return PagePosition(*measure.system) + staffMeasure.Origin() * measure.score->staffSize;
}

}  // namespace

PointF SceneToStaff(const StaffMeasure& staffMeasure, PointF scenePoint) {
    return (scenePoint - StaffOrigin(staffMeasure)) / Score::StaffSize(staffMeasure.GetScore());
}

PointF StaffToScene(const StaffMeasure& staffMeasure, PointF staffPoint) {
    return StaffOrigin(staffMeasure) + staffPoint * Score::StaffSize(staffMeasure.GetScore());
}

float NoteAreaWidth(const StaffMeasure& staffMeasure) {
    return staffMeasure.measure->width + staffMeasure.measure->extraWidth;
}

RectF BarRect(const Measure& measure, int staffIndex) {
    const System& system = *measure.system;
    // All staves are the default, which stands when the index names no staff.
    StaffExtents extents = system.GetStaffExtents();
    if (const Staff* staff = measure.score->GetStaff(staffIndex)) {
        extents = {system.StaffTop(staffIndex), system.StaffTop(staffIndex) + staff->HeightFactor()};
    }
    const RectF onSystem{measure.startOffset, extents.top, measure.startOffset + measure.TotalWidth(), extents.bottom};
    return Moved(Scaled(onSystem, measure.score->staffSize), PagePosition(system));
}

bool CanPlaceOnStaffMeasure(const StaffMeasure* staffMeasure, bool standardStavesOnly) {
    if (!staffMeasure || staffMeasure->measure->multiMeasureLength > 0) return false;
    const SimileMark* simile = staffMeasure->GetSimileMark();
    if (simile && simile->kind != SimileKind::None) return false;
    return !standardStavesOnly || staffMeasure->GetStaffType() == StaffType::Standard;
}

Chord* FindEventNear(const StaffMeasure& staffMeasure, const ScoreEditorView& view, float x) {
    // Of two that are as near, that of the current voice.
    Chord* nearest = nullptr;
    for (int turn = 0; turn < VoiceCount; ++turn) {
        const int voice = (view.CurrentVoice() + turn) % VoiceCount;
        if (!view.Voices().VoiceFlag(voice)) continue;
        Chord* chord = staffMeasure.voices[voice].FindNearestEvent(x, SnapDistance).nearest;
        // The search starts at the current voice and a later one must be strictly nearer, so on a
        // tie the current voice keeps its event. Null if no shown voice has an event within
        // SnapDistance.
        if (chord && (!nearest || std::abs(chord->x - x) < std::abs(nearest->x - x))) nearest = chord;
    }
    return nearest;
}

float SnapHeight(float y, float reference) {
    if (ReadModifierKeys() & ShiftKey) return y;
    // From reference 0, a height of 0.3 is 2.4 steps, which rounds to 2 and gives 0.25. From
    // reference 0.05 it is exactly 2 steps and stays 0.3.
    return reference + std::round((y - reference) / HeightStep) * HeightStep;
}

Attachment SnapPointToStaff(const StaffMeasure& staffMeasure, const ScoreEditorView& view, PointF staffPoint,
                            float reference) {
    Chord* event = FindEventNear(staffMeasure, view, staffPoint.x);
    // The inner max keeps the upper bound from falling below zero, since std::clamp needs its
    // bounds in order.
    const float x = event ? event->x : std::clamp(staffPoint.x, 0.0f, std::max(NoteAreaWidth(staffMeasure), 0.0f));
    // The column and its offset add up to the x that was asked for: an event at 2 and a point at
    // 2.3 give x 2 and offset 0.3. Without an event, a point at 5.4 in a width of 5 gives 5 and
    // 0.4.
    return {x, SnapHeight(staffPoint.y, reference), staffPoint.x - x, event};
}

Attachment SnapPointToStaff(const StaffMeasure& staffMeasure, const ScoreEditorView& view, float reference) {
    return SnapPointToStaff(staffMeasure, view, SceneToStaff(staffMeasure, view.Mouse()), reference);
}

std::optional<Attachment> PointToStaffColumn(const StaffMeasure& staffMeasure, const ScoreEditorView& view,
                                             Attachment place) {
    const float mouseX = SceneToStaff(staffMeasure, view.Mouse()).x;
    if (mouseX < 0 || mouseX > NoteAreaWidth(staffMeasure)) return std::nullopt;
    const Attachment column = SnapPointToStaff(staffMeasure, view);
    // Only the column comes from the mouse. A place drawn at 3 whose column moves to 2.5 gets the
    // offset 0.5 and is still drawn at 3, at its old height.
    return Attachment{column.x, place.y, place.DrawX() - column.x, column.target};
}

HandlePoint ComputeHandlePoint(const StaffMeasure& staffMeasure, const Attachment& place) {
    const bool onNote = place.target && !place.target->notes.empty();
    // The column point sits on the first note of the event, or halfway down the staff if there is
    // no event or it has no notes.
    const float columnY = onNote ? place.target->notes.front().LineOffset() : staffMeasure.staff->HeightFactor() / 2;
    return {StaffToScene(staffMeasure, {place.DrawX(), place.y}),
            StaffToScene(staffMeasure, {place.XPosition(), columnY})};
}

void DrawGrip(GdiPlusCanvas& canvas, const ScoreEditorView& view, PointF point, GripState state) {
    const PointF pixel = view.GetViewport().ToPixels(point);
    const Color colour = state == GripState::Plain    ? GuideColour
                         : state == GripState::Normal ? GripColour
                                                      : HighlightedGripColour;
    // The point is in pixels already, so the canvas must not transform it again.
    canvas.SetTransform({});
    // Rounded to whole pixels, so a centre at 10.4 gives a square from 7 to 13 at any zoom.
    canvas.FillRect(colour, std::round(pixel.x) - GripRadius, std::round(pixel.y) - GripRadius, 2 * GripRadius,
                    2 * GripRadius);
}

void DrawGuideLine(GdiPlusCanvas& canvas, const ScoreEditorView& view, const HandlePoint& handle) {
    const Viewport& viewport = view.GetViewport();
    canvas.SetTransform({});
    canvas.DrawLine(viewport.ToPixels(handle.drawn), viewport.ToPixels(handle.column), GuideColour, 1);
}

void DrawEditHandle(GdiPlusCanvas& canvas, const ScoreEditorView& view, const HandlePoint& handle, GripState state) {
    // The line goes first, so that the grip covers its end.
    DrawGuideLine(canvas, view, handle);
    DrawGrip(canvas, view, state == GripState::Plain ? handle.drawn : handle.column, state);
}

void InvalidateHandleArea(ScoreEditorView& view, const HandlePoint& handle) {
    // The box around both points takes in the guide line, and the margin reaches past half a grip.
    view.InvalidatePageRect(BoundingBox(std::array{handle.drawn, handle.column}), GripRadius + 2);
}

}  // namespace varnelo
