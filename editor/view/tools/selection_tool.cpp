/*
 * Selects objects and bars with the mouse. A press on an object selects it at once and stacks an
 * edit handle on this tool. A press on empty space is only remembered in `pressedAt_`: a long
 * enough move makes a rectangle of it, and the release decides between the objects in the
 * rectangle and the bar under the mouse. Cancel forgets press and rectangle but leaves the
 * selection alone, so each path must use them before calling it.
 */
#include "editor/view/tools/selection_tool.h"

#include "editor/dialogs/objects/text/text_dialogs.h"
#include "editor/view/handles/drag_handle.h"
#include "editor/view/handles/object_handles.h"
#include "editor/view/score_editor_view.h"
#include "editor/view/view_painting.h"
#include "score/engrave/objects/page/system_frame_object.h"
#include "score/model/hit_test.h"

namespace varnelo {
namespace {

// How far above and below its lines a staff, and a whole system, can be clicked. Staff units.
constexpr float StaffReach = 0.125f;
constexpr float SystemReach = 1;
/// With more selected notes than this the user is told how to flip their stems.
constexpr size_t NotesWithoutStemHint = 2;

/// A rectangle takes the music, not the frame that it is written in, nor what goes along with a note anyway.
bool IsTakenByRectangle(const ElementObject& object) {
    using enum ObjectKind;
    constexpr std::array left{HeadingText,   Barline,     Clef,       KeySignature, TimeSignature,    MeasureNumber,
                              MetronomeMark, BreakMarker, Accidental, Beam,         AugmentationDots, OctaveDots};
    return object.IsEditable() && std::ranges::find(left, object.Kind()) == left.end();
}

// Skips a whole branch when its bounds miss the rectangle, so the bounds of a branch have to cover
// its children. An object that is not taken itself does not keep its children from being looked
// at.
void CollectObjectsIn(LayoutObject& branch, const RectF& rectangle, std::vector<ElementObject*>& found) {
    if (!Moved(branch.Bounds(), branch.Position()).Intersects(rectangle)) return;
    ElementObject* object = branch.AsElement();
    if (object && !object->GetRect().IsEmpty() && object->MeetsRect(rectangle) && IsTakenByRectangle(*object)) {
        found.push_back(object);
    }
    for (LayoutObject& child : branch.Children()) CollectObjectsIn(child, rectangle, found);
}

}  // namespace

void SelectionTool::Cancel() {
    pressedAt_.reset();
    ShowRectangle(std::nullopt);
}

HandleResult SelectionTool::OnMouseMove() {
    if (!pressedAt_) {
        View().UpdateHover();
    } else if (rectangle_ || IsDragDistance(View(), *pressedAt_)) {
        // Once there is a rectangle it follows the mouse even back to where it began. Any
        // direction will do: from (50, 40) to (30, 60) it spans 30 to 50 and 40 to 60.
        ShowRectangle(BoundingBox(std::array{*pressedAt_, View().Mouse()}));
    }
    return HandleResult::Keep;
}

HandleResult SelectionTool::OnLeftDown() {
    if (ElementObject* object = View().ObjectAtMouse()) {
        PressObject(*object);
    } else {
        // The selection stays as it is until the release, since this may become a rectangle.
        pressedAt_ = View().Mouse();
    }
    return HandleResult::Keep;
}

void SelectionTool::PressObject(ElementObject& object) {
    Selection& selection = View().GetSelection();
    const KeyCode modifiers = ReadModifierKeys();
    // Ctrl only toggles: no handle is pushed, so the object cannot be dragged by this press.
    if (modifiers & CtrlKey) return selection.Toggle(object);
    const StaffMeasure* bar = object.IsInBar() ? object.GetStaffMeasure() : nullptr;
    // Without selected bars, or on an object outside the bars, Shift is ignored and the object is
    // selected as usual.
    if (modifiers & ShiftKey && selection.Bars() && bar) {
        return selection.ExtendBarRange(bar->MeasureIndex(), bar->StaffIndex());
    }
    selection.Select({&object});
    View().Handles().Push(CreateObjectEditHandle(View(), object));
}

HandleResult SelectionTool::OnLeftUp() {
    // `pressedAt_` is still set during a rectangle, so the rectangle has to be tested first.
    // Cancel comes last because it resets the value that is passed here by reference.
    if (rectangle_) {
        SelectInRectangle(*rectangle_);
    } else if (pressedAt_) {
        ClickEmptySpace();
    }
    Cancel();
    return HandleResult::Keep;
}

HandleResult SelectionTool::OnDoubleClick() {
    ElementObject* object = View().ObjectAtMouse();
    // With a modifier the second click counts as another press, so quick Ctrl clicks toggle each
    // time.
    if (ReadModifierKeys() != 0) return OnLeftDown();
    if (!object) {
        ScorePart* part = PartLabelAt(View().GetScore(), View().Mouse());
        if (!part) return OnLeftDown();
        Cancel();
        EditVoiceName(View(), *part);
        return HandleResult::Keep;
    }
    View().GetSelection().Select({object});
    View().Handles().Push(CreateDoubleClickEditHandle(View(), *object));
    return HandleResult::Keep;
}

HandleResult SelectionTool::OnRightUp() {
    Cancel();
    Selection& selection = View().GetSelection();
    const MenuTarget target = TargetAtMouse(View(), View().ObjectAtMouse());
    // What is part of the selection already leaves it as it is, so that the menu acts on all of it.
    if (target.object) {
        if (!selection.Contains(*target.object)) selection.Select({target.object});
    } else if (!target.staffMeasure) {
        selection.Clear();
    } else if (!selection.Bars() || !selection.Bars()->Contains(*target.staffMeasure)) {
        // The menu needs a bar even where a left click would find none, so beyond the reach of
        // BarAtMouse the nearest bar is taken, on its own staff.
        const BarRange nearest{target.staffMeasure->MeasureIndex(), 1, target.staffMeasure->StaffIndex()};
        selection.SelectBarRange(BarAtMouse().value_or(nearest));
    }
    View().Commands().ShowContextMenu(View(), target);
    return HandleResult::Keep;
}

HandleResult SelectionTool::OnCaptureLost() {
    // Unlike a release, this drops the rectangle without selecting anything.
    Cancel();
    return HandleResult::Keep;
}

HCURSOR SelectionTool::Cursor() const {
    const ElementObject* hovered = View().HoveredLayoutObject();
    return hovered ? UpdateCursor(*hovered) : nullptr;
}

void SelectionTool::Paint(GdiPlusCanvas& canvas) const {
    if (rectangle_) PaintSelectionBox(canvas.Context(), View().GetViewport().PageRectToPixels(*rectangle_));
}

void SelectionTool::ClickEmptySpace() {
    Selection& selection = View().GetSelection();
    const std::optional<BarRange> bar = BarAtMouse();
    const KeyCode modifiers = ReadModifierKeys();
    // Shift comes before Ctrl here, the other way round than for a press on an object. Shift away
    // from any bar clears the selection like a plain click.
    if (bar && modifiers & ShiftKey) {
        selection.ExtendBarRange(bar->first, bar->staff);
    } else if (modifiers & CtrlKey) {
        // A near miss must not undo a selection that is being put together.
    } else if (bar) {
        selection.SelectBarRange(*bar);
    } else {
        selection.Clear();
    }
}

void SelectionTool::SelectInRectangle(const RectF& rectangle) {
    std::vector<ElementObject*> objects;
    CollectObjectsIn(*View().SceneRoot(), rectangle, objects);
    Selection& selection = View().GetSelection();
    if (ReadModifierKeys() & CtrlKey) {
        // Ctrl adds to the selection; otherwise the rectangle replaces it, even when nothing was
        // found.
        selection.Add(objects);
    } else {
        selection.Select(objects);
    }
    if (selection.CollectSelectedNotes().size() > NotesWithoutStemHint) View().Notices().ShowHint(Hint::StemShortcut);
}

std::optional<BarRange> SelectionTool::BarAtMouse() const {
    const PointF mouse = View().Mouse();
    const StaffMeasure* nearest = HitTestMeasure(GetScore(), mouse);
    if (!nearest) return std::nullopt;
    const auto reaches = [&](int staff, float reach) {
        return BarRect(*nearest->measure, staff).Inflated(reach * GetScore().staffSize).Contains(mouse);
    };
    // The narrow reach must be tried first, or the wide one would answer for clicks on a staff
    // too. With a staff size of 8 the staff reaches 1 beyond its lines and the system 8, so a
    // click 3 below the lowest staff takes the bar in the whole system.
    if (reaches(nearest->StaffIndex(), StaffReach)) return BarRange{nearest->MeasureIndex(), 1, nearest->StaffIndex()};
    if (reaches(BarRange::AllStaves, SystemReach)) return BarRange{nearest->MeasureIndex()};
    return std::nullopt;
}

void SelectionTool::ShowRectangle(std::optional<RectF> rectangle) {
    // The old area is repainted as well as the new one; otherwise a shrinking rectangle would
    // leave its former outline behind.
    if (rectangle_) View().InvalidatePageRect(*rectangle_, 2);
    rectangle_ = rectangle;
    if (rectangle_) View().InvalidatePageRect(*rectangle_, 2);
}

}  // namespace varnelo
