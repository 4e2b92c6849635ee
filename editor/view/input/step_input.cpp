/*
 * Turns keys played on a MIDI keyboard, and a few computer keys, into chords and rests at a caret.
 * Press gathers keys until Release sees the last one go up; then Repitch gives the pitches to a
 * single selected note's event, or WriteChord settles the length and hands them to Write. Both
 * ways of writing go through EnterStep, after which the caret moves to the place it returned. The
 * writing methods count on caret_ being set, so StartMidiStepInputCaret comes first, and it can
 * still leave the caret empty.
 */
#include "editor/view/input/step_input.h"

#include "editor/dialogs/options/program_settings.h"
#include "editor/undo/actions/note_actions.h"
#include "editor/undo/actions/rhythm_actions.h"
#include "editor/view/score_editor_view.h"
#include "vesk/core/features.h"

namespace varnelo {
namespace {

constexpr double MillisecondsPerMinute = 60000;
/// No held key gives more than this, and a longer silence is a break rather than a rest.
constexpr int LongestTicks = 4 * WholeTicks;

int TimeToTicks(int32_t time) {
    return RoundFloat(MidiTicksToTicks(StepInput::TimeUnitsPerQuarter, static_cast<float>(time)));
}

/// The upper staff of the part, when that is a grand staff; else -1.
int GrandStaffTop(const Staff& staff) {
    // Only a part of exactly two standard staves without linked ones counts. The -1 for any other
    // part makes Write keep all the pitches on the caret's staff.
    const std::vector<Staff*>& staves = staff.part->staves;
    const auto isPlain = [](const Staff* each) {
        return each->type == StaffType::Standard && !each->HasLinkedStaves();
    };
    return staves.size() == 2 && std::ranges::all_of(staves, isPlain) ? staves.front()->index : -1;
}

/// The ticks of the events in front of an address.
int TickOf(const Score& score, const EventAddress& address) {
    const Voice* voice = score.GetVoiceAt(address.measure, address.staff, address.voice);
    if (!voice) return 0;
    // The sum stays a float until the end, so that rounding errors do not pile up event by event.
    float ticks = 0;
    for (const Chord& chord : voice->events.Slice(0, address.event)) ticks += chord.Ticks();
    return RoundFloat(ticks);
}

/// The place at the same moment on another staff, whose voice is first filled up to there with rests.
EventAddress CatchUp(ScoreEditor& editor, const EventAddress& leader, int staff) {
    const Score& score = editor.GetScore();
    const int tick = TickOf(score, leader);
    EventAddress at{leader.measure, staff, leader.voice, 0};
    const Voice* voice = score.GetVoiceAt(at.measure, staff, at.voice);
    if (voice && voice->IsLoneWholeRest()) voice = nullptr;  // It gives way to what is written in front of it.
    while (voice && at.event < voice->EventCount() && TickOf(score, at) < tick) ++at.event;
    // With the leader halfway through a 4/4 measure and one quarter in the other voice, a quarter
    // is missing and becomes a rest. An event that lasts beyond the moment is stepped over, which
    // makes this negative, and the place behind it is returned.
    const int missing = tick - TickOf(score, at);
    return missing >= ShortestTicks ? EnterStep(editor, at, {}, missing).next : at;
}

}  // namespace

void StepInput::OnMidiNote(const MidiEvent& event, uint32_t milliseconds) {
    if (view_.IsTypingText()) return;
    if (event.IsNoteOn()) {
        Press(event, milliseconds);
    } else if (event.IsNoteOff()) {
        Release(event);
    }
}

// Without a last onset the next key sets no tempo, and without a last end no rest goes in front of
// the next chord. The caret stays.
void StepInput::ResetMidiStepInput() {
    chord_ = {};
    lastOnsetMilliseconds_.reset();
    lastEnd_.reset();
}

void StepInput::StartMidiStepInputCaret() {
    const Score& score = view_.GetScore();
    // An existing caret keeps its place. An empty score gets none, so a caller must look at caret_
    // afterwards.
    if (caret_ || score.MeasureCount() == 0 || score.StaffCount() == 0) return;
    caret_.emplace(view_);
    // A selected note would be given a new pitch by the next key.
    view_.ClearSelection();
}

void StepInput::Refresh() {
    if (caret_) caret_->Refresh();
}

void StepInput::Press(const MidiEvent& event, uint32_t milliseconds) {
    if (chord_.held.empty()) {
        // Only the first key of a chord sets the tempo: onsets 500 ms apart give 60000 / 500 =
        // 120. Equal times would divide by zero and are skipped, as is a clock that has wrapped
        // round.
        if (lastOnsetMilliseconds_ && milliseconds > *lastOnsetMilliseconds_) {
            // The host may reset this input, so the new chord is begun only afterwards.
            view_.Sound().FollowInputTempo(MillisecondsPerMinute / (milliseconds - *lastOnsetMilliseconds_));
        }
        lastOnsetMilliseconds_ = milliseconds;
        chord_ = {.start = event.time};
    }
    // A key that is let go early leaves `held` but stays in `pitches`, so it still belongs to the
    // chord.
    chord_.held.insert(event.ClampedKey());
    chord_.pitches.insert(event.ClampedKey());
}

void StepInput::Release(const MidiEvent& event) {
    // A release whose press was not recorded, for instance one from before a reset, erases nothing
    // and is ignored.
    if (chord_.held.erase(event.ClampedKey()) == 0 || !chord_.held.empty()) return;
    // The set gives the pitches in ascending order, which the binary search in WriteSplit needs.
    const std::vector<int> pitches(chord_.pitches.begin(), chord_.pitches.end());
    view_.EndActiveTool();
    if (!Repitch(pitches)) WriteChord(pitches, chord_.start, event.time);
}

bool StepInput::Repitch(const std::vector<int>& pitches) {
    const Note* selected = view_.GetSelection().SingleNote();
    if (!selected || !IsFeatureOn(Feature::Midirepitch)) return false;
    Event& event = *selected->event;
    // Taken before the action, which may put another chord in the place of this event.
    const EventAddress address = AddressOf(*event.MainEvent());
    const ActionGroup group(view_, L"MIDI-invoer re-pitch geselecteerd");
    view_.ExecuteAction(NewRepitchEventAction(view_.GetScore(), event, pitches));
    // A rest may have made way for a new chord.
    if (const Event* changed = event.IsInScore() ? &event : view_.GetScore().FindEvent(address)) {
        view_.GetSelection().SelectSingleNote(*changed->LastNote(), false);
        view_.Sound().PreviewEvent(*changed);
    }
    return true;
}

void StepInput::WriteChord(const std::vector<int>& pitches, int32_t start, int32_t end) {
    StartMidiStepInputCaret();
    if (!caret_) return;
    const int quantum = DurationToTicks(ReadMidiInputQuantization());
    const Tool tool = view_.CurrentTool();
    // A note tool fixes the length; otherwise the time the keys were down does. With a quantum of
    // a sixteenth, 1000 units are a little over a quarter (960) and come out as a quarter.
    const int ticks = IsNoteTool(tool)
                          ? DurationToTicks(ToolDuration(tool))
                          : RoundToMultipleAtLeastStep(std::clamp(TimeToTicks(end - start), 0, LongestTicks), quantum);
    const int gap = lastEnd_ && view_.Sound().IsMetronomeRunning() ? TimeToTicks(start - *lastEnd_) : 0;
    // The end follows the written length, not the release. A quarter started at 0 ends at 960 even
    // if it was held until 1000, so a next chord at 1920 leaves a gap of exactly one quarter.
    lastEnd_ = start + RoundFloat(TicksToMidiTicks(TimeUnitsPerQuarter, static_cast<float>(ticks)));

    const ActionGroup group(view_, L"Voer Noot in");
    // A gap under half a quantum is taken as loose playing and dropped; so is a negative one, from
    // a chord that began before the written end.
    if (gap >= quantum / 2 && gap <= LongestTicks) Write({}, RoundToMultipleAtLeastStep(gap, quantum));
    Write(pitches, ticks);
}

void StepInput::Write(const std::vector<int>& pitches, int ticks) {
    const int upperStaff = setting::MidiInputSplit.Read() ? GrandStaffTop(caret_->GetStaff()) : -1;
    return upperStaff < 0 ? WriteAtCaret(pitches, ticks) : WriteSplit(pitches, ticks, upperStaff);
}

void StepInput::WriteAtCaret(const std::vector<int>& pitches, int ticks) {
    const StepResult result = EnterStep(view_, caret_->Address(), pitches, ticks);
    // When nothing could be entered the caret stays where it is.
    if (!result.chord) return;
    caret_->TakeHeightOf(*result.chord->LastNote());
    caret_->MoveTo(result.next);
    if (!pitches.empty()) view_.Sound().PreviewEvent(*result.chord);
}

void StepInput::WriteSplit(const std::vector<int>& pitches, int ticks, int upperStaff) {
    const EventAddress at = caret_->Address();
    const bool caretIsUpper = at.staff == upperStaff;
    // The split pitch itself goes to the upper staff: split at 60, the pitches 48, 60 and 64
    // become 48 below and 60, 64 above. A staff that gets no pitches is given a rest, which keeps
    // the two in step.
    const auto split = std::ranges::lower_bound(pitches, setting::MidiInputSplitPitch.Read());
    std::vector<int> own(split, pitches.end());
    std::vector<int> other(pitches.begin(), split);
    if (!caretIsUpper) own.swap(other);

    const EventAddress otherAt = CatchUp(view_, at, caretIsUpper ? upperStaff + 1 : upperStaff);
    const Chord* otherChord = EnterStep(view_, otherAt, other, ticks).chord;
    // WriteAtCaret sounds the caret's own staff, so the other one is sounded only when it has all
    // the notes.
    if (otherChord && own.empty() && !other.empty()) view_.Sound().PreviewEvent(*otherChord);
    caret_->MoveTo(at);
    WriteAtCaret(own, ticks);
}

bool StepInput::OnKeyDown(KeyCode key) {
    const bool isArrow = key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN;
    if (!caret_) {
        // The arrow that brings up the caret does not move it as well.
        if (!isArrow || !IsDurationTool(view_.CurrentTool()) || view_.GetSelection().ObjectCount() > 0) return false;
        StartMidiStepInputCaret();
    } else if (key == VK_LEFT || key == VK_RIGHT) {
        caret_->MoveByEvent(key == VK_RIGHT);
    } else if (isArrow) {
        MoveCaretUp(key == VK_UP ? 1 : -1);
    } else if (key == VK_RETURN && IsDurationTool(view_.CurrentTool())) {
        EnterToolValue();
    } else if (key == VK_BACK) {
        DeleteBeforeCaret();
    } else {
        return false;
    }
    return true;
}

void StepInput::MoveCaretUp(int steps) {
    caret_->MoveByStep(steps);
    if (caret_->Pitch() >= 0) view_.Sound().PreviewCaretPitch(caret_->GetStaff(), caret_->Pitch());
}

void StepInput::EnterToolValue() {
    const Tool tool = view_.CurrentTool();
    const int ticks = DurationToTicks(ToolDuration(tool));
    if (IsRestTool(tool)) {
        WriteAtCaret({}, ticks);
    } else if (caret_->Pitch() >= 0) {
        WriteAtCaret({caret_->Pitch()}, ticks);
    }
}

void StepInput::DeleteBeforeCaret() {
    Chord* chord = caret_->EventBefore();
    if (!chord) return;
    // Read while the chord is still in the score. The caret goes back to this place, so the next
    // entry lands where the deleted one stood.
    const EventAddress at = AddressOf(*chord);
    view_.ExecuteAction(NewDeleteEventAction(view_.GetScore(), *chord, view_.GetEntryOptions()));
    caret_->MoveTo(at);
}

}  // namespace varnelo
