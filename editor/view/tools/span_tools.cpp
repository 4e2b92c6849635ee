/*
 * Turns pairs of clicks into hairpins, lines, slurs, tuplets and endings. The base class runs the
 * sequence: the first release of the button fixes the start, mouse moves redraw a preview up to
 * the current end, and a second release takes the preview back and commits. The derived tools
 * decide which places can be ends, what the preview shows and what is committed. `end_` has a
 * meaning only while `start_` is set, and `Cancel` ends that state together with the preview.
 */
#include "editor/view/tools/span_tools.h"

#include "editor/dialogs/objects/bars/bar_dialogs.h"
#include "editor/undo/actions/bar_actions.h"
#include "editor/undo/actions/line_actions.h"
#include "editor/undo/actions/rhythm_actions.h"
#include "editor/view/score_editor_view.h"
#include "editor/view/tools/tool_cursors.h"
#include "score/model/hit_test.h"
#include "vesk/core/diagnostics.h"

namespace varnelo {
namespace {

/// The tools from `first` on make the subtypes from `firstSubtype` on.
struct MarkingRun {
    // The lowest tool of the run, which reaches up to the start of the next higher run.
    Tool first;
    RangeKind kind;
    int32_t firstSubtype = 0;
    // Null for a run whose use is not counted.
    const wchar_t* usageCounter = nullptr;
};

/// From the highest tool down.
constexpr MarkingRun MarkingRuns[]{
    {Tool::Vibrato, RangeKind::VibratoLine, static_cast<int32_t>(VibratoType::Normal), L"Vibrato"},
    {Tool::LetRing, RangeKind::PalmMuteLine, static_cast<int32_t>(PalmMuteType::LetRing), L"LetRing"},
    {Tool::PalmMute, RangeKind::PalmMuteLine, static_cast<int32_t>(PalmMuteType::PalmMute), L"PalmMute"},
    {Tool::FirstPedalLine, RangeKind::PedalLine},
    {Tool::FirstOctaveLine, RangeKind::OctaveLine},
    {Tool::Crescendo, RangeKind::Hairpin},
};

// Indexed by the distance from `Tool::Volta`: two steps up gives pass 2 with an open end, three
// steps up gives pass 2 with a closed one.
struct Ending {
    VoltaPasses passes;
    bool openEnd;
};

/// From `Tool::Volta` on, which shows a first ending until it has asked.
constexpr Ending Endings[]{{{1}, false}, {{1}, false}, {{2}, true}, {{2}, false}, {{3}, false}};

bool ShareVoice(const Event& a, const Event& b) {
    return a.SameStaff(b) && a.SameVoiceNumber(b);
}

/// The event whose head is under the mouse, else the chord in that column. After a start, only in the start's voice.
Event* EventAtMouse(const ScoreEditorView& view, const std::optional<SpanAnchor>& start) {
    const ElementObject* object = view.ObjectAtMouse();
    Event* pointedAt = object && object->Kind() == ObjectKind::NoteHead ? object->GetEvent() : nullptr;
    // A head in another voice does not end the search: it goes on in the start's own voice.
    if (pointedAt && (!start || ShareVoice(*pointedAt, *start->target))) return pointedAt;

    const std::optional<SpanAnchor> place = PlaceAtMouse(view);
    if (!place || !start) return place ? place->target : nullptr;
    if (place->staffMeasure->staff != start->staffMeasure->staff) return nullptr;
    // The bar is the one under the mouse, the voice that of the start, so a span can cross
    // barlines without changing voice.
    const Voice& voice = place->staffMeasure->voices[start->target->VoiceIndex()];
    return voice.FindNearestEvent(place->DrawX(), SnapDistance).nearest;
}

// Takes the height of the first note, or 0 for an event without notes. The target is always set,
// which `EventAtMouse` relies on when it reads the start.
SpanAnchor AnchorOn(Event& event) {
    const float y = event.notes.empty() ? 0 : event.notes.front().LineOffset();
    return {{event.XPosition(), y, 0, &event}, event.GetStaffMeasure()};
}

// Clicks in bar 7 and then bar 3 give 3 and 7. The inner braces choose the `minmax` that returns
// values; the form with two arguments would return references to temporaries.
std::pair<int, int> BarsBetween(const SpanAnchor& a, const SpanAnchor& b) {
    return std::minmax({a.staffMeasure->MeasureIndex(), b.staffMeasure->MeasureIndex()});
}

}  // namespace

void SpanTool::Cancel() {
    startGrip_.Hide();
    mouseGrip_.Hide();
    if (std::exchange(start_, std::nullopt)) View().TakeBackPreview();
}

// Before the first click the grip simply follows, and hides where there is no place. Afterwards a
// missing or unchanged end is skipped, so the preview is rebuilt only when the end really moves.
HandleResult SpanTool::OnMouseMove() {
    const std::optional<SpanAnchor> end = EndAtMouse();
    if (!start_) {
        mouseGrip_.Show(end);
    } else if (end && *end != end_) {
        MoveEnd(*end);
    }
    return HandleResult::Keep;
}

HandleResult SpanTool::OnMouseLeave() {
    if (!start_) mouseGrip_.Hide();
    return HandleResult::Keep;
}

HandleResult SpanTool::OnLeftUp() {
    if (!start_) {
        start_ = EndAtMouse();
        // Begins with a span of no length, which also gives `end_` its first value for a second
        // click that finds no place.
        if (start_) MoveEnd(*start_);
        return HandleResult::Keep;
    }
    std::optional<SpanAnchor> end = EndAtMouse();
    if (!end && EndsWhereItLastCould()) end = end_;
    if (!end) return HandleResult::Keep;
    // Copied first, because `Cancel` empties `start_`. The preview must be gone before `Commit`
    // changes the score.
    const SpanAnchor start = *start_;
    Cancel();
    Commit(start, *end);
    // With the start cleared, this shows the grip for the next span at once.
    return OnMouseMove();
}

void SpanTool::MoveEnd(const SpanAnchor& end) {
    end_ = end;
    View().ShowPreview(MakePreview(*start_, end_));
    if (ShowsStartWhileDrawing()) startGrip_.Show(start_);
    mouseGrip_.Show(end_);
}

HCURSOR SpanTool::Cursor() const {
    return ToolCursor(tool_);
}

void SpanTool::Paint(GdiPlusCanvas& canvas) const {
    startGrip_.Paint(canvas);
    mouseGrip_.Paint(canvas);
}

MarkingTool::MarkingTool(ScoreEditorView& view, Tool tool) : SpanTool(view, tool) {
    // The table runs downwards, so the first match is the run that starts nearest below the tool;
    // sorted upwards, every marking would match the hairpins. The result is used unchecked, so
    // `tool` must not lie below `Tool::Crescendo`.
    const MarkingRun& run = *std::ranges::find_if(MarkingRuns, [&](const auto& each) { return each.first <= tool; });
    kind_ = run.kind;
    subtype_ = run.firstSubtype + ToolIndex(tool, run.first);
    // Counts each time the tool is picked up, not each line drawn.
    if (run.usageCounter) IncrementUsageCounter(run.usageCounter);
}

std::optional<SpanAnchor> MarkingTool::EndAtMouse() const {
    const bool standardStavesOnly = kind_ == RangeKind::OctaveLine || kind_ == RangeKind::PedalLine;
    std::optional<SpanAnchor> place = PlaceAtMouse(View());
    if (!place || !CanPlaceOnStaffMeasure(place->staffMeasure, standardStavesOnly)) return std::nullopt;
    if (!Start()) return place;
    if (place->staffMeasure->staff != Start()->staffMeasure->staff) return std::nullopt;
    // The end takes the height of the start, whatever the height of the mouse, which keeps the
    // line level.
    place->y = Start()->y;
    return place;
}

Action MarkingTool::MakePreview(const SpanAnchor& start, const SpanAnchor& end) const {
    return NewCreateRangeMarkingAction(GetScore(), kind_, subtype_, start, end, false);
}

void MarkingTool::Commit(const SpanAnchor& start, const SpanAnchor& end) {
    // Positions are compared only within one bar, since equal offsets in two bars are different
    // places.
    if (start.staffMeasure == end.staffMeasure && NearlyEqual(start.DrawX(), end.DrawX())) return;
    View().ExecuteAction(NewCreateRangeMarkingAction(GetScore(), kind_, subtype_, start, end));
}

std::optional<SpanAnchor> SlurTool::EndAtMouse() const {
    // A rest is no end. After the first click it leaves the preview as it was, and a click there
    // is ignored.
    Event* event = EventAtMouse(View(), Start());
    return event && !event->IsRest() ? std::optional(AnchorOn(*event)) : std::nullopt;
}

Action SlurTool::MakePreview(const SpanAnchor& start, const SpanAnchor& end) const {
    return NewCreateSlurAction(GetScore(), *start.target, *end.target, GetTool() == Tool::PhraseMark);
}

void SlurTool::Commit(const SpanAnchor& start, const SpanAnchor& end) {
    View().ExecuteAction(MakePreview(start, end));
}

std::optional<SpanAnchor> TupletTool::EndAtMouse() const {
    const Event* event = EventAtMouse(View(), Start());
    return event ? std::optional(AnchorOn(*event->MainEvent())) : std::nullopt;
}

void TupletTool::Commit(const SpanAnchor& start, const SpanAnchor& end) {
    // Ends are compared as main events, so two clicks that lead to the same one make no tuplet.
    if (start.target == end.target) return;
    View().ExecuteAction(NewCreateTupletAction(GetScore(), *start.target->MainEvent(), *end.target->MainEvent(),
                                               View().GetEntryOptions()));
}

std::optional<SpanAnchor> VoltaTool::EndAtMouse() const {
    StaffMeasure* hit = HitTestMeasure(GetScore(), View().Mouse());
    if (!hit) return std::nullopt;
    // The middle of the bar, wherever in it the mouse is, so moving about inside one bar does not
    // rebuild the preview.
    return SpanAnchor{{.x = NoteAreaWidth(*hit) / 2, .y = hit->staff->HeightFactor() / 2}, hit};
}

Action VoltaTool::MakePreview(const SpanAnchor& start, const SpanAnchor& end) const {
    const auto [first, last] = BarsBetween(start, end);
    const Ending& ending = Endings[ToolIndex(GetTool(), Tool::Volta)];
    return NewCreateVoltaAction(GetScore(), first, last, ending.passes, ending.openEnd);
}

void VoltaTool::Commit(const SpanAnchor& start, const SpanAnchor& end) {
    if (GetTool() == Tool::Volta) {
        const auto [first, last] = BarsBetween(start, end);
        AskAndCreateVolta(View(), first, last);
    } else {
        View().ExecuteAction(MakePreview(start, end));
    }
}

}  // namespace varnelo
