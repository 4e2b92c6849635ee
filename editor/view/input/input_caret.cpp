/*
 * Keeps the place where step input writes, as numbers for bar, staff, voice and event plus a
 * height on the staff, and draws it as a blinking line with a translucent head. Moves change the
 * numbers or the height and end in MoveTo, which calls Refresh and restarts the blinking. Refresh
 * brings the numbers back within the score and works out both rectangles, so it has to run after a
 * change of the score or voice and before anything relies on the address. The bar number may be
 * one past the last bar; GetStaffMeasure then gives the last bar, and code that reads its events
 * must tell the two cases apart.
 */
#include "editor/view/input/input_caret.h"

#include "editor/undo/edits/pitches.h"
#include "editor/view/handles/staff_points.h"
#include "editor/view/score_editor_view.h"
#include "score/engrave/objects/notes/note_head_object.h"

namespace varnelo {
namespace {

constexpr std::chrono::milliseconds BlinkPeriod{500};
// In staff units.
constexpr float LineOverhang = 0.375f;
constexpr float LineWidth = 0.05f;
constexpr float HeadHeight = 0.25f;
constexpr uint8_t HeadAlpha = 110;

EventAddress After(const Chord& chord) {
    EventAddress address = AddressOf(chord);
    // May be one past the last event, which stands for the end of the bar.
    ++address.event;
    return address;
}

EventAddress StartAddress(const ScoreEditorView& view) {
    const Score& score = view.GetScore();
    const Selection& selection = view.GetSelection();
    if (const std::vector<Note*> notes = selection.CollectSelectedNotes(); !notes.empty()) {
        // For a grace note this is the chord that it belongs to, as the caret counts main events
        // only.
        return After(*notes.back()->event->MainEvent());
    }
    const int firstStaff = score.FirstVisiblePartStaff();
    const int voice = view.CurrentVoice();
    if (const std::optional<BarRange>& bars = selection.Bars()) {
        const int staff = bars->staff == BarRange::AllStaves ? firstStaff : bars->staff;
        // The rest of an empty bar gives way to what is written in front of it.
        return {bars->first, staff, voice, score.GetVoiceAt(bars->first, staff, voice)->IsLoneWholeRest() ? 0 : AtEnd};
    }
    const int lastBar = score.MeasureCount() - 1;
    const Chord* last = score.GetVoiceAt(lastBar, firstStaff, voice)->LastEvent();
    // The voice may be empty in the last bar, so the search goes back through the earlier ones; if
    // it has no event at all, the caret starts at the first bar.
    if (!last) last = score.LastEventBefore(lastBar, firstStaff, voice);
    return last ? After(*last) : EventAddress{0, firstStaff, voice, 0};
}

}  // namespace

EventAddress AddressOf(const Chord& chord) {
    return {chord.MeasureIndex(), chord.StaffIndex(), chord.VoiceIndex(), chord.voice->IndexOf(chord)};
}

InputCaret::InputCaret(ScoreEditorView& view) : view_(view), address_(StartAddress(view)) {
    // Refresh takes the voice from the view, so the view must change to the voice of the selected
    // note first, or the caret would leave it.
    if (address_.voice != view.CurrentVoice()) view.SelectVoice(address_.voice);
    Refresh();
    // Needs the address that Refresh has put in range. MoveTo then works out the rectangles again
    // for the new height.
    if (const Chord* before = EventBefore()) TakeHeightOf(*before->LastNote());
    MoveTo(address_);
}

InputCaret::~InputCaret() {
    Invalidate();
}

StaffMeasure& InputCaret::GetStaffMeasure() const {
    const Score& score = view_.GetScore();
    // For the bar that is not there yet, the last bar stands in with its staff, clef and key.
    return *score.GetStaffMeasureAt(std::min(address_.measure, score.MeasureCount() - 1), address_.staff);
}

const Staff& InputCaret::GetStaff() const {
    return *GetStaffMeasure().staff;
}

int InputCaret::Pitch() const {
    const StaffMeasure& staffMeasure = GetStaffMeasure();
    const Staff& staff = GetStaff();
    if (staff.type == StaffType::Tablature) return staff.PitchAtPosition(staffPosition_, 0);
    if (staff.type == StaffType::Percussion) return DefaultDrumAt(staff, staffPosition_).value_or(-1);
    // The height gives a step by the clef, the key adds its accidental, and an octave sign shifts
    // the result: 60 under a shift of one octave up becomes 72. The clamp holds it within the MIDI
    // range.
    const int step = ClampStep(StepOfStaffPosition(staffPosition_, staffMeasure.EffectiveClef()));
    const int pitch = KeySignature(staffMeasure.key).Apply({step, Accidental::None});
    return std::clamp(pitch + SemitonesPerOctave * staffMeasure.OctaveShiftAt(XPosition()), 0, PitchCount - 1);
}

Chord* InputCaret::EventBefore() const {
    const Voice& voice = GetStaffMeasure().voices[address_.voice];
    // Past the last bar, address_.event is no index into this voice, so all of its events lie
    // before the caret: with four events the result is event 3. At the start of a bar the search
    // goes on into earlier bars, and null means that nothing comes before.
    const int index = address_.measure == voice.owner->MeasureIndex() ? address_.event : voice.EventCount();
    if (index > 0) return voice.EventAt(index - 1);
    return view_.GetScore().LastEventBefore(voice.owner->MeasureIndex(), address_.staff, address_.voice);
}

void InputCaret::MoveTo(EventAddress address) {
    address_ = address;
    // Lit at once, so that the caret can be seen while it is being moved.
    lit_ = true;
    Refresh();
    blink_.StartRepeating(BlinkPeriod, [this] {
        lit_ = !lit_;
        Invalidate();
    });
    // After Refresh, which has set the rectangles for the new place.
    view_.ScrollIntoView(line_.Union(head_));
}

void InputCaret::MoveByEvent(bool forward) {
    const Score& score = view_.GetScore();
    const Voice& voice = GetStaffMeasure().voices[address_.voice];
    EventAddress to = address_;
    if (forward) {
        // The bar is tested first because past the last bar this voice belongs to another bar.
        // Stepping over the last event of a full bar gives its event count, which Refresh turns
        // into the start of the next bar.
        if (to.measure < score.MeasureCount() && to.event < voice.EventCount()) {
            ++to.event;
        } else if (to.measure + 1 < score.MeasureCount()) {
            to = {to.measure + 1, to.staff, to.voice, 0};
        }
    } else if (to.event > 0) {
        --to.event;
    } else if (to.measure > 0) {
        // The end of a full bar is the start of the next one, so the caret goes in front of its last event.
        const Voice& previous = *score.GetVoiceAt(--to.measure, to.staff, to.voice);
        to.event = previous.EventCount() - (previous.IsFull() ? 1 : 0);
    }
    // Also when there is nowhere to go, which relights the caret and scrolls it into view.
    MoveTo(to);
}

void InputCaret::MoveByStep(int steps) {
    // Positions in tablature go in twos, one pair for each line. Refresh limits the result.
    staffPosition_ += GetStaff().type == StaffType::Tablature ? 2 * steps : steps;
    MoveTo(address_);
}

void InputCaret::TakeHeightOf(const Note& note) {
    // A rest has no pitch to take a height from, so the caret keeps the one that it has.
    if (note.IsRest()) return;
    const StaffType type = GetStaff().type;
    if (type == StaffType::Tablature) {
        staffPosition_ = std::max(note.string, 0);
    } else if (type == StaffType::Percussion) {
        staffPosition_ = note.staffPosition;
    } else {
        staffPosition_ = StaffPositionOfStep(note.step, GetStaffMeasure().EffectiveClef());
    }
}

void InputCaret::Refresh() {
    const Score& score = view_.GetScore();
    // Staff and voice come before the first GetStaffMeasure, which looks up by them.
    address_.staff = std::min(address_.staff, score.StaffCount() - 1);
    address_.voice = view_.Voices().currentVoice;
    const Voice& voice = GetStaffMeasure().voices[address_.voice];
    if (address_.measure >= score.MeasureCount() || address_.event >= voice.EventCount()) {
        // After a full bar of four events, event 4 becomes event 0 of the next bar, which may be
        // the one not there yet. If the last bar is no longer full, a caret beyond it comes back
        // to its end. An empty voice keeps the caret in its bar.
        const bool movesOn = !voice.IsEmpty() && voice.IsFull();
        address_.measure = voice.owner->MeasureIndex() + (movesOn ? 1 : 0);
        address_.event = movesOn ? 0 : voice.EventCount();
    }

    // Looked up again, as the caret may just have moved to another bar.
    const StaffMeasure& staffMeasure = GetStaffMeasure();
    const Staff& staff = GetStaff();
    // Halving and doubling again puts it on a line: on six lines, 7 becomes 6 and 14 is held at
    // 10. The max keeps the bounds in order for a staff without lines.
    staffPosition_ = staff.type == StaffType::Tablature
                         ? std::clamp(staffPosition_ / 2, 0, std::max(staff.lines - 1, 0)) * 2
                         : std::clamp(staffPosition_, LowestStaffPosition, HighestStaffPosition);
    const auto inScene = [&](const RectF& rect) {
        return Moved(Scaled(rect, score.staffSize), StaffToScene(staffMeasure, {XPosition(), 0}));
    };
    // The old area is invalidated before the rectangles change and the new one after, or the old
    // caret would stay on the screen.
    Invalidate();
    line_ = inScene({-LineWidth / 2, -LineOverhang, LineWidth / 2, staff.HeightFactor() + LineOverhang});
    head_ =
        inScene(RectF{}.Inflated(NoteheadWidth / 2, HeadHeight / 2).OffsetCopy(0, staff.LineOffset(staffPosition_)));
    Invalidate();
}

float InputCaret::XPosition() const {
    const StaffMeasure& staffMeasure = GetStaffMeasure();
    const float width = NoteAreaWidth(staffMeasure);
    if (address_.measure != staffMeasure.MeasureIndex()) return width + MeasureMargin;
    const Voice& voice = staffMeasure.voices[address_.voice];
    const Chord* before = voice.EventAt(address_.event - 1);
    // Relies on EventAt giving null outside the voice, as at index -1. Between events at 2 and 4
    // the caret stands at 3; in front of a first event at 4 it stands at 2.
    if (const Chord* next = voice.EventAt(address_.event)) return before ? (before->x + next->x) / 2 : next->x / 2;
    return before ? std::min(before->x + DefaultSpacing(before->durationCode), width) : MeasureMargin;
}

void InputCaret::Paint(GdiPlusCanvas& canvas) const {
    const Painter painter(canvas, view_.GetViewport().Matrix(), VoiceHighlightColour(address_.voice));
    // The head is drawn in both phases of the blinking, so the pitch can always be read; only the
    // line blinks.
    painter.Coloured(painter.Colour().WithAlpha(HeadAlpha)).Fill(head_);
    if (lit_) painter.Fill(line_);
}

void InputCaret::Invalidate() const {
    // Both rectangles are empty until the first Refresh, and there is nothing to redraw.
    if (!line_.IsEmpty()) view_.InvalidatePageRect(line_.Union(head_), 2);
}

}  // namespace varnelo
