/*
 * Decides what an object in the score view answers to: a press gives an edit handle, a double
 * click an editor or a dialog, a delete an undoable action, and hovering a cursor. The entry
 * points look for the model record behind the drawn object, either by groups of classes whose
 * records share a base type or by a switch on the object's kind. Deleting tries the shared groups
 * before it splits the rest by whether the object belongs to an event. A double click falls back
 * on the handle of a press for kinds that have no editor of their own.
 */
#include "editor/view/handles/object_handles.h"

#include "editor/dialogs/objects/guitar/bend_editor.h"
#include "editor/dialogs/objects/guitar/chord_editor.h"
#include "editor/dialogs/objects/text/text_dialogs.h"
#include "editor/undo/actions.h"
#include "editor/view/handles/object_drags.h"
#include "editor/view/handles/segment_handles.h"
#include "editor/view/score_editor_view.h"
#include "editor/view/tools/tool_table.h"
#include "score/engrave/objects/lines/bracket_objects.h"
#include "score/engrave/objects/lines/curve_objects.h"
#include "score/engrave/objects/lines/note_line_objects.h"
#include "score/engrave/objects/lines/range_objects.h"
#include "score/engrave/objects/measure/barline_object.h"
#include "score/engrave/objects/measure/measure_mark_objects.h"
#include "score/engrave/objects/measure/metronome_mark.h"
#include "score/engrave/objects/notes/bend_element.h"
#include "score/engrave/objects/notes/event_detail_objects.h"
#include "score/engrave/objects/notes/event_mark_objects.h"
#include "score/engrave/objects/notes/note_head_object.h"
#include "score/engrave/objects/page/page_object.h"
#include "score/engrave/objects/texts/chord_diagram_object.h"
#include "score/engrave/objects/texts/lyric_object.h"
#include "score/engrave/objects/texts/text_objects.h"
#include "score/model/hit_test.h"

namespace varnelo {
namespace {

/// The record of an object of any of the classes, by what those records have in common; null for another object.
template <class Record, class... Objects>
Record* RecordOf(const ElementObject& object) {
    // The fold over || tries the classes in the order given and stops at the first that matches:
    // the assigned address is not null, so it counts as true. That address is converted to
    // Record*, so a class can be listed only if its Element() is a Record or derives from it.
    Record* record = nullptr;
    ((object.As<Objects>() && (record = &object.As<Objects>()->Element())) || ...);
    return record;
}

// The object must be of class Object, as the result of As is dereferenced without a check. The
// switches below ensure this by choosing the class from Kind().
template <class Object>
auto& Element(const ElementObject& object) {
    return object.As<Object>()->Element();
}

// Serves both deletion and the segment highlight; the latter relies on a NoteLink also being a
// SegmentedLayout.
NoteLink* NoteLinkOf(const ElementObject& object) {
    return RecordOf<NoteLink, GlissandoObject, ShiftSlideElement, StringArticulationElement>(object);
}

EventMark* EventMarkOn(const ElementObject& object) {
    return RecordOf<EventMark, ArticulationObject, BreathMarkObject, ArpeggioObject, SlideObject, TremoloStrokesObject,
                    TremoloBeamsObject>(object);
}

Action DeleteBarline(Score& score, const BarlineObject& barline) {
    Measure& measure = barline.Element();
    // A closing line cannot be deleted while auto format is active, and the null action says so.
    if (!barline.IsOpening()) return IsAutoFormatActive(score) ? nullptr : NewDeleteBarlineAction(score, measure);
    // An opening line is only a repeat sign, which the bar before it holds.
    Measure* previous = measure.Previous();
    // The first bar has no bar before it to hold the sign, so the change goes to the bar itself.
    if (!previous) return NewSetBarlineTypeAction(score, measure, BarlineStyle::Normal, true);
    // Only the start of the repeat goes. If the previous bar's line also ends a repeat, that half
    // stays as EndRepeat; otherwise the line becomes Normal.
    return NewSetBarlineTypeAction(score, *previous,
                                   EndsRepeat(previous->barlineStyle) ? BarlineStyle::EndRepeat : BarlineStyle::Normal);
}

// Needs an object whose GetEvent() is not null, since the cases for dots and ornaments dereference
// it. Accidentals, ornaments and fingerings are deleted by setting them to None.
Action DeleteFromEvent(Score& score, const ElementObject& object, EntryOptions options) {
    switch (object.Kind()) {
        case ObjectKind::NoteHead:
            return NewDeleteNoteAction(score, Element<NoteHeadObject>(object), options);
        case ObjectKind::Accidental:
            return NewSetAccidentalAction(score, Element<AccidentalObject>(object), Accidental::None);
        case ObjectKind::AugmentationDots:
            // Keeps the duration code and sets the dots to 0, so a dotted quarter becomes a plain
            // quarter.
            return NewSetDurationAction(score, *object.GetEvent(), {object.GetEvent()->durationCode, 0}, options);
        case ObjectKind::Ornament:
            return NewSetOrnamentAction(score, *object.GetEvent(), Ornament::None);
        case ObjectKind::Fingering:
            return NewSetFingeringAction(score, Element<FingeringElement>(object), Fingering::None);
        case ObjectKind::Bend:
            return NewDeletePitchBendAction(score, *Element<BendElement>(object).note);
        case ObjectKind::Tie:
            // A tie joins two notes but is addressed by the first of them.
            return NewSetTieAction(score, *Element<TieObject>(object).firstNote);
        case ObjectKind::Slur:
            return NewDeleteSlurAction(score, Element<SlurObject>(object));
        case ObjectKind::TupletBracket:
            return NewDeleteTupletAction(score, Element<TupletBracketObject>(object), options);
        case ObjectKind::Lyric:
            return NewDeleteLyricAction(score, Element<LyricObject>(object));
        default:
            return nullptr;
    }
}

// Takes the objects that have no event. Jump marks and breaks are values of the bar, so deleting
// one sets it back to None; a multi-bar rest gets the length 0.
Action DeleteFromMeasure(Score& score, const ElementObject& object) {
    switch (object.Kind()) {
        case ObjectKind::Barline:
            return DeleteBarline(score, *object.As<BarlineObject>());
        case ObjectKind::Navigation:
            return NewSetJumpMarkAction(score, Element<NavigationObject>(object), JumpMark::None);
        case ObjectKind::MultiRest:
            return NewSetMultiBarRestLengthAction(score, Element<MultiRestObject>(object), 0);
        case ObjectKind::MetronomeMark:
            return NewRemoveTempoMarkAction(score, Element<MetronomeMark>(object));
        case ObjectKind::BreakMarker:
            return NewSetBarLayoutControlAction(score, Element<BreakMarkerObject>(object), BreakKind::None);
        case ObjectKind::VoltaBracket:
            return NewDeleteVoltaAction(score, Element<VoltaBracketObject>(object));
        case ObjectKind::SimileMark:
            return NewDeleteSimileAction(score, Element<SimileMarkObject>(object));
        default:
            return nullptr;
    }
}

}  // namespace

AttachedObject* AttachedObjectOf(const ElementObject& object) {
    return RecordOf<AttachedObject, StaffTextObject, DynamicObject, ChordDiagramObject, BarTextObject,
                    HandbellSymbolElement>(object);
}

MenuTarget TargetAtMouse(const ScoreEditorView& view, ElementObject* object) {
    // The object's own staff measure goes before the one under the mouse, so an object drawn
    // partly over another bar still targets its own. Without an object, or for one that has no
    // staff measure, the mouse position decides.
    StaffMeasure* own = object ? object->GetStaffMeasure() : nullptr;
    return {object, own ? own : HitTestMeasure(view.GetScore(), view.Mouse()), view.MousePixel()};
}

// The order sets the precedence: a range marking gets its own handle, then comes a drag of the
// body, and the highlight is left for note links, slurs and volta brackets for which no drag was
// planned.
std::unique_ptr<EditHandle> CreateObjectEditHandle(ScoreEditorView& view, ElementObject& object) {
    if (RangeMarking* marking = RangeMarkingOf(object)) return std::make_unique<RangeMarkingHandle>(view, *marking);
    if (std::optional<Drag> drag = PlanDrag(view, object)) return std::make_unique<DragHandle>(view, std::move(*drag));
    const SegmentedLayout* marking = NoteLinkOf(object);
    if (!marking) marking = RecordOf<SegmentedLayout, SlurObject, VoltaBracketObject>(object);
    // A slur laid out in 2 segments gets the highlight; one with a single segment gives null.
    if (marking && marking->segments.size() > 1) return std::make_unique<SegmentHighlight>(view, *marking);
    return nullptr;
}

std::unique_ptr<EditHandle> CreateDoubleClickEditHandle(ScoreEditorView& view, ElementObject& object) {
    switch (object.Kind()) {
        case ObjectKind::Lyric:
            return CreateLyricEditor(view, Element<LyricObject>(object));
        case ObjectKind::HeadingText:
            EditHeadingText(view, Element<HeadingTextObject>(object).kind);
            return nullptr;
        case ObjectKind::StaffText:
            EditStaffText(view, Element<StaffTextObject>(object));
            return nullptr;
        case ObjectKind::ChordDiagram:
            ChordEditCommand(view, Element<ChordDiagramObject>(object));
            return nullptr;
        case ObjectKind::Bend:
            EditBendCommand(view, Element<BendElement>(object));
            return nullptr;
        // A kind without an editor acts as it does on a single press.
        default:
            return CreateObjectEditHandle(view, object);
    }
}

// The shared groups go before the test of GetEvent(), because neither switch has a case for marks
// such as dynamics or articulations and would answer null for them.
Action CreateCommandHandle(ScoreEditorView& view, ElementObject& object) {
    Score& score = view.GetScore();
    if (AttachedObject* attached = AttachedObjectOf(object)) return NewDeleteObjectAction(score, *attached);
    if (RangeMarking* marking = RangeMarkingOf(object)) return NewDeleteRangeMarkingAction(score, *marking);
    if (NoteLink* link = NoteLinkOf(object)) return NewDeleteNoteLinkAction(score, *link);
    if (EventMark* mark = EventMarkOn(object)) return NewDeleteNoteMarkingAction(score, *mark);
    // An object with an event is not tried as a measure object afterwards, so a kind that
    // DeleteFromEvent does not list cannot be deleted.
    return object.GetEvent() ? DeleteFromEvent(score, object, view.GetEntryOptions())
                             : DeleteFromMeasure(score, object);
}

// Only a closing barline changes the pointer. The cursor is a shared one of the system, so the
// caller must not destroy it.
HCURSOR UpdateCursor(const ElementObject& object) {
    const auto* barline = object.As<BarlineObject>();
    return barline && !barline->IsOpening() ? LoadCursorW(nullptr, IDC_SIZEWE) : nullptr;
}

}  // namespace varnelo
