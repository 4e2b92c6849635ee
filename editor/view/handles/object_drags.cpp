#include "editor/view/handles/object_drags.h"

#include "editor/undo/actions.h"
#include "editor/view/handles/object_handles.h"
#include "editor/view/score_editor_view.h"
#include "score/engrave/layout/note_geometry.h"
#include "score/engrave/objects/measure/barline_object.h"
#include "score/engrave/objects/measure/measure_mark_objects.h"
#include "score/engrave/objects/measure/metronome_mark.h"
#include "score/engrave/objects/notes/event_mark_objects.h"
#include "score/engrave/objects/notes/note_head_object.h"
#include "score/engrave/objects/texts/lyric_object.h"
#include "score/engrave/symbols/symbol_metrics.h"
#include "vesk/core/features.h"

namespace varnelo {
namespace {

/// A note that is dragged up or down keeps its column until the mouse has strayed this far, in staff units.
constexpr float SidewaysSlack = NoteheadWidth / 2;
/// Kept free between a slide and the end of its bar.
constexpr float SlideMargin = 0.375f;

/// The offsets that keep a mark of an event inside its bar.
struct OffsetRange {
    float lowest = 0;
    float highest = 0;

    /// Where there is no room (the lowest above the highest) this is the lowest.
    float Clamp(float offset) const { return std::max(std::min(offset, highest), lowest); }
};

float RoomAfter(const Event& event) {
    return NoteAreaWidth(*event.GetStaffMeasure()) - event.XPosition();
}

/// The range of a breath mark, arpeggio or slide. Where its element leaves no room, a mark that stands left of its
/// event may go no further left than it stands, and any other no further left than its event.
OffsetRange ForNoteMarking(OffsetRange range, const EventMark& mark) {
    if (range.lowest > range.highest) range.lowest = mark.offsetX < 0 ? mark.offsetX : 0;
    return range;
}

OffsetRange InsideBar(const Event& event) {
    return {MeasureMargin - event.XPosition(), RoomAfter(event) - MeasureMargin};
}

/// For a mark in front of the event.
OffsetRange BeforeEvent(const EventMark& mark, float room) {
    return {AccidentalRoom(*mark.event) + room - mark.event->XPosition(), 0};
}

/// Plans the drag of each kind of object. What the plans keep are records and their values at the press, never the
/// object, which layout may replace.
class DragPlanner {
public:
    DragPlanner(ScoreEditorView& view, ElementObject& object) : view_(view), score_(view.GetScore()), object_(object) {}

    std::optional<Drag> Plan() const;

private:
    template <class Object>
    auto& Record() const {
        return object_.As<Object>()->Element();
    }
    /// In staff units.
    float ObjectWidth() const { return object_.GetRect().Width() / score_.staffSize; }

    std::function<void()> OpenMenu() const;
    Drag ForNote(Note& note) const;
    Drag ForAccidental(Note& note) const;
    Drag ForOrnament(Event& event) const;
    /// A mark that has no room goes to the lowest offset of the range.
    Drag ForMark(EventMark& mark, OffsetRange range, bool horizontalOnly) const;
    Drag ForBreathMark(BreathMark& mark) const;
    Drag ForSlide(Slide& slide) const;
    Drag ForBarline(const BarlineObject& barline) const;
    Drag ForJumpMark(Measure& measure) const;
    Drag ForMeasureLabel(Measure& measure, PointF start, Action (*newMove)(Score&, Measure&, PointF)) const;
    Drag ForAttachedObject(AttachedObject& attached) const;
    Drag ForLyric(TextItem& lyric) const;

    ScoreEditorView& view_;
    Score& score_;
    ElementObject& object_;
};

std::optional<Drag> DragPlanner::Plan() const {
    switch (object_.Kind()) {
        case ObjectKind::NoteHead:
            return ForNote(Record<NoteHeadObject>());
        case ObjectKind::Accidental:
            return ForAccidental(Record<AccidentalObject>());
        case ObjectKind::Ornament:
            return ForOrnament(Record<OrnamentObject>());
        case ObjectKind::Articulation:
            // In a bar too narrow for both margins it stands at the left one, wherever it stood before.
            return ForMark(Record<ArticulationObject>(), InsideBar(*object_.GetEvent()), true);
        case ObjectKind::BreathMark:
            return ForBreathMark(Record<BreathMarkObject>());
        case ObjectKind::Arpeggio: {
            Arpeggio& arpeggio = Record<ArpeggioObject>();
            return ForMark(arpeggio, ForNoteMarking(BeforeEvent(arpeggio, ObjectWidth() + EventGap), arpeggio),
                           !IsFeatureOn(Feature::ArpeggioHandleRange));
        }
        case ObjectKind::Slide:
            return ForSlide(Record<SlideObject>());
        case ObjectKind::Barline:
            return ForBarline(*object_.As<BarlineObject>());
        case ObjectKind::Clef:
        case ObjectKind::TimeSignature:
            return Drag{.click = OpenMenu()};
        case ObjectKind::Navigation:
            return ForJumpMark(Record<NavigationObject>());
        case ObjectKind::MetronomeMark: {
            Measure& measure = Record<MetronomeMark>();
            return ForMeasureLabel(measure, {measure.tempoMarkX, measure.tempoMarkY}, NewMoveTempoMarkAction);
        }
        case ObjectKind::MeasureNumber: {
            if (!IsFeatureOn(Feature::Measnummove)) return std::nullopt;
            Measure& measure = Record<MeasureNumberElement>();
            return ForMeasureLabel(measure, measure.barNumberOffset, NewMoveBarNumberAction);
        }
        case ObjectKind::Lyric:
            return ForLyric(Record<LyricObject>());
        default:
            if (AttachedObject* attached = AttachedObjectOf(object_)) return ForAttachedObject(*attached);
            return std::nullopt;
    }
}

std::function<void()> DragPlanner::OpenMenu() const {
    // Without a movement nothing has been laid out, so the object is still there.
    return [&view = view_, &object = object_] { view.OpenRadialMenu(TargetAtMouse(view, &object)); };
}

Drag DragPlanner::ForNote(Note& note) const {
    const Staff& staff = *note.event->GetStaff();
    const int position = staff.type == StaffType::Tablature && note.string >= 0 ? note.string : note.staffPosition;
    const auto move = [&score = score_, &note, &staff, position, x = note.event->XPosition()](PointF travel) {
        const bool staysOnLine = staff.type == StaffType::Numbered || staff.lines <= 1;
        return NewMoveNoteAction(score, note,
                                 staysOnLine ? position : staff.PositionAt(staff.LineOffset(position) + travel.y),
                                 std::abs(travel.x) < SidewaysSlack ? x : x + travel.x);
    };
    return {.move = move,
            .click = staff.type == StaffType::Tablature ? nullptr : OpenMenu(),
            .moved = [&view = view_, &note] { view.Sound().PreviewEvent(*note.event); },
            .voice = note.event->VoiceIndex()};
}

Drag DragPlanner::ForAccidental(Note& note) const {
    return {.move = [&score = score_, &note, start = note.accidentalOffset,
                     scale = EventScale(*note.event)](PointF travel) {
        return NewMoveAccidentalAction(score, note, std::max(start - travel.x / scale, 0.0f));
    }};
}

Drag DragPlanner::ForOrnament(Event& event) const {
    // The offset of a trill is the length of its line.
    const bool isLength = event.ornament == Ornament::TrillWave || event.ornament == Ornament::Trill;
    const OffsetRange range = isLength ? OffsetRange{MinTrillOffset, RoomAfter(event)} : InsideBar(event);
    return {.move = [&score = score_, &event, range, start = range.Clamp(event.ornamentOffset)](PointF travel) {
        return NewMoveOrnamentAction(score, event, range.Clamp(start + travel.x));
    }};
}

Drag DragPlanner::ForMark(EventMark& mark, OffsetRange range, bool horizontalOnly) const {
    const auto move = [&score = score_, &mark, range, horizontalOnly,
                       start = PointF{mark.offsetX, mark.offsetY}](PointF travel) {
        return NewMoveNoteMarkingAction(score, mark, range.Clamp(start.x + travel.x),
                                        horizontalOnly ? start.y : start.y + travel.y);
    };
    const auto guide = [&root = *view_.SceneRoot(), &mark] {
        const PointF head = PagePosition(mark.event->notes.front());
        const LayoutObject* drawn = FindObject(root, mark.layout);
        return HandlePoint{drawn ? drawn->SceneRect().Centre() : head, head};
    };
    return {.move = move, .guide = guide, .guideWithoutGrip = true};
}

Drag DragPlanner::ForBreathMark(BreathMark& mark) const {
    const OffsetRange range{-mark.event->XPosition(), RoomAfter(*mark.event) - ObjectWidth() - MeasureMargin};
    return ForMark(mark, ForNoteMarking(range, mark), false);
}

Drag DragPlanner::ForSlide(Slide& slide) const {
    const float room = ObjectWidth() + SlideMargin;
    if (IsSlideIn(slide.kind)) return ForMark(slide, ForNoteMarking(BeforeEvent(slide, room), slide), true);
    const OffsetRange range{0, RoomAfter(*slide.event) - ComputeNoteExtraWidth(*slide.event) - room};
    return ForMark(slide, ForNoteMarking(range, slide), true);
}

Drag DragPlanner::ForBarline(const BarlineObject& barline) const {
    if (barline.IsOpening()) return {.click = OpenMenu()};
    Measure& measure = barline.Element();
    const auto move = [&score = score_, &measure, start = measure.width + measure.extraWidth](PointF travel) {
        return NewSetBarWidthAction(score, measure, start + travel.x);
    };
    // The bar line's menu comes after a change of the bar's width too, at the bar line as it now stands.
    const auto openMenu = [&view = view_, &measure] {
        if (LayoutObject* drawn = FindObject(*view.SceneRoot(), measure.barlineLayout))
            view.OpenRadialMenu(TargetAtMouse(view, drawn->AsElement()));
    };
    return {.move = move, .click = openMenu, .clicksAfterMove = true, .cursor = UpdateCursor(barline)};
}

Drag DragPlanner::ForJumpMark(Measure& measure) const {
    const OffsetRange range{MeasureMargin, measure.TotalWidth() - MeasureMargin};
    return {.move = [&score = score_, &measure, range, start = range.Clamp(measure.jumpMarkOffset)](PointF travel) {
        return NewMoveJumpMarkAction(score, measure, range.Clamp(start + travel.x));
    }};
}

Drag DragPlanner::ForMeasureLabel(Measure& measure, PointF start, Action (*newMove)(Score&, Measure&, PointF)) const {
    return {.move = [&score = score_, &measure, start, newMove](PointF travel) {
        return newMove(score, measure, {start.x + travel.x, SnapHeight(start.y + travel.y, start.y)});
    }};
}

/// The staff-measure of the same staff and system whose stretch of the line holds x, or the one at that end.
StaffMeasure& StaffMeasureAlong(const StaffMeasure& start, float sceneX) {
    const System& system = *start.measure->system;
    Measure* found = system.FirstMeasure();
    for (Measure& measure : system.Measures()) {
        if (BarRect(measure).left <= sceneX) found = &measure;
    }
    return *found->GetStaffMeasure(start.StaffIndex());
}

Drag DragPlanner::ForAttachedObject(AttachedObject& attached) const {
    const auto move = [&view = view_, &attached, &home = *attached.owner,
                       start = PointF{attached.DrawX(), attached.y}](PointF travel) {
        const PointF point = StaffToScene(home, start + travel);
        StaffMeasure* destination = &StaffMeasureAlong(home, point.x);
        if (!CanPlaceOnStaffMeasure(destination)) destination = &home;
        const Attachment place = SnapPointToStaff(*destination, view, SceneToStaff(*destination, point), start.y);
        return NewMoveObjectAction(view.GetScore(), attached, place, destination == &home ? nullptr : destination);
    };
    return {.move = move, .guide = [&attached] { return ComputeHandlePoint(*attached.owner, attached); }};
}

Drag DragPlanner::ForLyric(TextItem& lyric) const {
    const auto move = [&score = score_, &lyric, start = PointF{lyric.dx, lyric.y}](PointF travel) {
        return NewMoveLyricAction(score, lyric, start.x + travel.x, SnapHeight(start.y + travel.y, start.y));
    };
    return {.move = move, .guide = [&lyric] { return ComputeHandlePoint(*lyric.GetStaffMeasure(), lyric); }};
}

}  // namespace

std::optional<Drag> PlanDrag(ScoreEditorView& view, ElementObject& object) {
    return DragPlanner(view, object).Plan();
}

}  // namespace varnelo
