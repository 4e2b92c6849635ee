/*
 * Turns keys and wheel turns into changes of the selected notes: pitch, fret or which note is
 * selected. OnKeyDown and OnWheel return whether they took the input, which can be true although
 * nothing changed. Pitch changes from both go through ShiftPitches, which runs the action and then
 * plays the result. Typed digits and wheel turns leave state behind for the next call: the first
 * digit with its note and time, the remainder of a notch, and the mouse position.
 */
#include "editor/view/input/selection_keys.h"

#include "editor/view/score_editor_view.h"
#include "editor/vocabulary/command.h"
#include "vesk/core/features.h"

namespace varnelo {
namespace {

/// A second digit extends the first when it follows within this time.
constexpr DWORD DigitMilliseconds = 1000;

/// Grace notes count, in the order in which they are played.
Event* NeighbourOnStaff(const Event& event, bool forward) {
    const GraceEvent* grace = event.AsGrace();
    const Chord& chord = *event.MainEvent();
    if (!forward) {
        // Depth counts away from the chord. From a chord with graces at depths 0 and 1, going back
        // visits 0, then 1, then the chord before; going forward visits them the other way round.
        GraceEvent* earlier = chord.GraceAt(grace ? grace->GraceDepth() + 1 : 0);
        return earlier ? static_cast<Event*>(earlier) : chord.PreviousOnStaff();
    }
    if (grace) return grace->HangsOn();
    Chord* next = chord.NextOnStaff();
    return next && !next->graces.empty() ? static_cast<Event*>(next->graces.Last()) : next;
}

}  // namespace

bool SelectionKeys::OnKeyDown(KeyCode key) {
    if (key == VK_UP || key == VK_DOWN) return MovePitches(key == VK_UP ? 1 : -1);
    if (key == VK_LEFT || key == VK_RIGHT) return SelectNeighbour(key == VK_RIGHT);
    if (key >= '0' && key <= '9') return TypeFret(static_cast<int>(key - '0'));
    // The modifiers are part of the key value, so the plain comparisons above match only without
    // them.
    if ((key == (AltKey | 'V') || key == (ShiftKey | 'V')) && IsFeatureOn(Feature::Pasteshortcut)) {
        view_.Frame().RunCommand(Command::Paste);
        return true;
    }
    return false;
}

bool SelectionKeys::OnWheel(int delta) {
    Note* note = view_.GetSelection().SingleNote();
    const KeyCode modifiers = ReadModifierKeys();
    const bool setsFret = modifiers == ShiftKey && SelectedFret();
    // IsMouseOver compares with the point of the previous wheel turn, so wheelPoint_ may be set
    // only after this test.
    if (!setsFret && (!note || modifiers != 0 || !IsMouseOver(*note))) return false;
    wheelPoint_ = view_.Mouse();
    wheelRemainder_ += delta;
    // Small turns add up: 80 and 80 make 160, which is one notch of 120 with 40 left over. The
    // division rounds towards zero, so a turn down keeps its negative remainder.
    const int notches = wheelRemainder_ / WHEEL_DELTA;
    wheelRemainder_ %= WHEEL_DELTA;
    if (notches == 0) return true;
    ShiftPitches({note}, notches, PitchUnit::Step);
    // The action may have taken the note out of the score.
    if (note->IsInScore()) view_.GetSelection().SelectSingleNote(*note, true);
    return true;
}

bool SelectionKeys::IsMouseOver(const Note& note) const {
    // A change of pitch can move the head away from a mouse that has stayed still, and the next
    // turn should still reach the same note.
    if (view_.GetSelection().IsTransient() && wheelPoint_ == view_.Mouse()) return true;
    const LayoutObject* head = FindObject(*view_.SceneRoot(), note.headLayout);
    return head && head->SceneRect().Contains(view_.Mouse());
}

bool SelectionKeys::MovePitches(int direction) {
    const std::vector<Note*> notes = view_.GetSelection().TargetNotes();
    if (notes.empty()) return false;
    const bool bySemitone = IsFeatureOn(Feature::Keypitchchange);
    if (bySemitone) view_.Notices().ShowHint(Hint::UpDownKeys);
    ShiftPitches(notes, direction, bySemitone ? PitchUnit::Semitone : PitchUnit::Step);
    return true;
}

void SelectionKeys::ShiftPitches(const std::vector<Note*>& notes, int amount, PitchUnit unit) {
    if (!view_.ExecuteAction(NewShiftPitchesAction(view_.GetScore(), notes, amount, unit))) return;
    // Needs at least one note, which both callers make sure of.
    const Note& first = *notes.front();
    if (first.IsInScore() && !first.IsRest()) view_.Sound().PreviewEvent(*first.event);
}

bool SelectionKeys::SelectNeighbour(bool forward) {
    const std::vector<Note*> notes = view_.GetSelection().CollectSelectedNotes();
    if (notes.empty()) return false;
    // Goes on from the outer end of the selection on the side of the move.
    if (const Event* neighbour = NeighbourOnStaff(*(forward ? notes.back() : notes.front())->event, forward)) {
        view_.GetSelection().SelectSingleNote(*neighbour->LastNote(), false);
        if (const ElementObject* head = view_.GetSelection().SingleObject()) view_.ScrollIntoView(head->SceneRect());
    }
    // Also at the end of the music, where the selection stays as it is.
    return true;
}

Note* SelectionKeys::SelectedFret() const {
    Note* note = view_.GetSelection().SingleNote();
    return note && !note->IsRest() && note->event->GetStaffType() == StaffType::Tablature ? note : nullptr;
}

bool SelectionKeys::TypeFret(int digit) {
    Note* note = SelectedFret();
    if (!note) return false;
    const DWORD now = GetTickCount();
    // Each digit is stored as a possible first one while the one before it is taken out.
    const std::optional<TypedDigit> first = std::exchange(firstDigit_, TypedDigit{note, digit, now});
    int fret = digit;
    // With 24 frets, 1 and then 2 give fret 12, and the reset makes a third digit start afresh. 2
    // and then 7 would be 27, so 7 counts alone and may itself be extended. The unsigned
    // difference stays right when the tick count wraps round to zero.
    if (first && first->note == note && now - first->time <= DigitMilliseconds &&
        first->digit * 10 + digit <= note->event->GetStaff()->FretCount()) {
        fret = first->digit * 10 + digit;
        firstDigit_.reset();
    }
    if (view_.ExecuteAction(NewSetFretAction(view_.GetScore(), *note, fret))) view_.Sound().PreviewEvent(*note->event);
    return true;
}

}  // namespace varnelo
