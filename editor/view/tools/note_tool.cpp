/*
 * Enters notes and rests by click and shows beforehand where they would go. Moves and clicks both
 * ask EntryAtMouse, so no ghost appears where a click would be refused. A move turns the entry
 * into a Ghost, and Paint draws from that without looking at the bar again. The ghost changes only
 * through ShowGhost, which also has the affected area repainted.
 */
#include "editor/view/tools/note_tool.h"

#include "editor/undo/edits/pitches.h"
#include "editor/view/handles/staff_points.h"
#include "editor/view/score_editor_view.h"
#include "score/engrave/objects/notes/stem_object.h"
#include "score/engrave/symbols/glyph_cache.h"
#include "score/engrave/symbols/glyph_lookup.h"
#include "score/model/hit_test.h"

namespace varnelo {
namespace {

constexpr Color GhostColour{150, 150, 150};
// In staff units.
constexpr float PositionDistance = 0.125f;
constexpr float LedgerReach = 0.25f;
/// Holds any ghost with its stem and ledger lines, from the centre of the head.
constexpr RectF GhostReach{-0.5f, -2.25f, 0.75f, 2.25f};
constexpr RectF DigitBox{-0.5f, -0.5f, 0.5f, 0.5f};

void PaintLedgerLines(const Painter& painter, int position, int topLine) {
    for (int line = std::min(position, 0); line <= std::max(position, topLine); ++line) {
        if (line % 2 != 0 || (line >= 0 && line <= topLine)) continue;
        const float y = static_cast<float>(position - line) * PositionDistance;
        painter.Line({-LedgerReach, y}, {LedgerReach, y}, ThinLineWidth);
    }
}

void PaintNote(const Painter& painter, DurationCode code, bool stemDown) {
    const Glyph head = NoteheadGlyph(code);
    painter.Fill(head);
    if (code == DurationCode::Whole) return;
    const int flags = FlagCount(code);
    // The default length has room for two flags; each further one adds a FlagDistance, so four
    // flags add two.
    const float length = Event::DefaultStemLength + FlagDistance * static_cast<float>(std::max(flags - 2, 0));
    const float side = stemDown ? -1 : 1;
    // Up stems stand at the right edge of the head and down stems at the left, half a line width
    // inwards so that they do not stick out.
    const PointF tip{side * (GetGlyphBounds(head).right - ThinLineWidth / 2), -side * length};
    painter.Line({tip.x, 0}, tip, ThinLineWidth);
    PaintFlags(painter.At(tip).Scaled(1, side), flags);
}

}  // namespace

std::optional<NoteEntry> NoteTool::EntryAtMouse() const {
    StaffMeasure* staffMeasure = HitTestMeasure(GetScore(), View().Mouse());
    if (!CanPlaceOnStaffMeasure(staffMeasure) || staffMeasure->staff->collapsed) return std::nullopt;
    const PointF point = SceneToStaff(*staffMeasure, View().Mouse());
    if (point.x < 0) return std::nullopt;
    const Staff& staff = *staffMeasure->staff;
    const int position = staff.PositionAt(point.y);
    // On a percussion staff a position without a drum takes no note, but a rest can go anywhere.
    if (!rest_ && staff.type == StaffType::Percussion && !DefaultDrumAt(staff, position)) {
        return std::nullopt;
    }
    // The lower limit is applied last, so it wins in a very narrow bar: with a margin of 0.5 and
    // an area of 0.8, x becomes 0.5 and not 0.3.
    const float x = std::max(std::min(point.x, NoteAreaWidth(*staffMeasure) - MeasureMargin), MeasureMargin);
    return NoteEntry{staffMeasure, View().CurrentVoice(), x, position, {code_}, rest_};
}

HandleResult NoteTool::OnMouseMove() {
    const std::optional<NoteEntry> entry = EntryAtMouse();
    if (!entry) return OnMouseLeave();
    const StaffMeasure& staffMeasure = *entry->staffMeasure;
    const Staff& staff = *staffMeasure.staff;
    // Near an event of the voice the ghost moves onto it, to show that the note would join it.
    const Chord* joined = staffMeasure.voices[entry->voice].FindNearestEvent(entry->x, SnapDistance).nearest;
    const PointF head{joined ? joined->x : entry->x, staff.LineOffset(entry->staffPosition)};
    ShowGhost(Ghost{StaffToScene(staffMeasure, head), entry->staffPosition, staff.type, 2 * (staff.lines - 1)});
    return HandleResult::Keep;
}

HandleResult NoteTool::OnMouseLeave() {
    Cancel();
    return HandleResult::Keep;
}

HandleResult NoteTool::OnLeftDown() {
    const std::optional<NoteEntry> entry = EntryAtMouse();
    if (!entry) return HandleResult::Keep;
    // The ghost belongs to the score before the click; the next move works it out afresh.
    Cancel();
    // Nobody should write in a voice that they cannot see.
    if (!View().Voices().VoiceFlag(entry->voice)) View().ShowVoice(entry->voice, true);
    // A rest comes back as a Note too and gets selected, but there is nothing to play and no fret
    // to type.
    if (Note* note = EnterNote(View(), *entry)) {
        View().GetSelection().SelectSingleNote(*note, false);
        if (rest_) return HandleResult::Keep;
        View().Sound().PreviewEvent(*note->event);
        if (note->event->GetStaffType() == StaffType::Tablature) View().Notices().ShowHint(Hint::FretNumber);
    }
    return HandleResult::Keep;
}

void NoteTool::Paint(GdiPlusCanvas& canvas) const {
    if (!ghost_) return;
    // From here on the origin is the centre of the head and the unit is the staff size.
    const Painter painter =
        Painter(canvas, View().GetViewport().Matrix(), GhostColour).At(ghost_->head).Scaled(GetScore().staffSize);
    if (rest_) {
        // The origin of a rest lies half a staff above its position.
        painter.At({0, -0.5f}).Fill(RestGlyph(code_, ghost_->staffPosition));
    } else if (ghost_->staffType == StaffType::Tablature) {
        painter.CentredText(L"0", GetScore().tablatureFont, DigitBox);
    } else if (ghost_->staffType == StaffType::Numbered) {
        painter.CentredText(L"1", GetScore().numberedNotationFont, DigitBox);
    } else {
        PaintLedgerLines(painter, ghost_->staffPosition, ghost_->topLinePosition);
        PaintNote(painter, code_, ghost_->staffPosition >= MiddleLinePosition);
    }
}

void NoteTool::ShowGhost(std::optional<Ghost> ghost) {
    // Most moves within one position near an event leave the ghost equal, and then nothing is
    // repainted. Otherwise both the old and the new place must be, or the old ghost would stay on
    // the screen.
    if (ghost == ghost_) return;
    InvalidateGhost();
    ghost_ = ghost;
    InvalidateGhost();
}

void NoteTool::InvalidateGhost() const {
    if (ghost_) View().InvalidatePageRect(Moved(Scaled(GhostReach, GetScore().staffSize), ghost_->head));
}

}  // namespace varnelo
