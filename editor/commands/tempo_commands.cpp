/*
 * Changes the tempo of a range of bars, through a dialog, a note value or a preset. Except for
 * ShowTempoDialog, the commands first settle the range in AskTempoRange and do nothing if that
 * comes back empty. Note values and presets then pass a small change function to ChangeAllTempos,
 * while the other two open the tempo dialog.
 */
#include "editor/commands/command_row.h"
#include "editor/commands/command_targets.h"
#include "editor/commands/tempo_presets.h"
#include "editor/dialogs/objects/bars/bar_dialogs.h"
#include "vesk/controls/message_box.h"
#include "vesk/core/features.h"

namespace varnelo {
namespace {

/// The selected bars or all, or only the first of those if the user prefers; nothing when the user gives up.
std::optional<ScoreRange> AskTempoRange(const CommandCall& call) {
    ScoreRange range = SelectedRangeOrAll(call.score, call.selection);
    // Without a tempo mark in the range there is no question and the answer counts as IDNO. For
    // four bars from measure 4, that gives measure 4 alone, as does the second button; the first
    // button keeps all four.
    const int answer =
        call.score.HasTempoMarkWithin(range.firstMeasure, range.measureCount)
            ? AskYesNoCancel(call.Owner(),
                             L"Er zijn meerdere tempo's in de selectie/partituur. Wilt u ze allemaal wijzigen?",
                             L"Meerdere Tempo's", L"Wijzig alles", L"Wijzig alleen eerste maat")
            : IDNO;
    if (answer == IDCANCEL) return std::nullopt;
    if (answer == IDNO) range.measureCount = 1;
    return range;
}

void AskAndChangeTempos(const CommandCall& call, const std::function<void(TempoMark&)>& change) {
    if (const auto range = AskTempoRange(call)) {
        ChangeAllTempos(call.view, *call.score.GetMeasure(range->firstMeasure), range->measureCount, change);
    }
}

// Asks no question. Without selected bars, a default BarRange decides where the dialog starts.
void ShowTempoDialog(const CommandCall& call) {
    const BarRange bars = call.selection.Bars().value_or(BarRange());
    EditTempoMark(call.view, *call.score.GetMeasure(bars.first), bars.count);
}

void EditTempoOfRange(const CommandCall& call) {
    if (const auto range = AskTempoRange(call)) {
        EditTempoMark(call.view, *call.score.GetMeasure(range->firstMeasure), range->measureCount);
    }
}

// Sets the beat and leaves the bpm alone. With one dot a quarter note counts for one and a half.
template <const CommandCodeRun<DurationCode>& run, int dots>
void SetTempoNoteValue(const CommandCall& call) {
    AskAndChangeTempos(call, [&](TempoMark& mark) { mark.tempo.beat = DurationToTicks(call.In(run), dots); });
}

void SetTempoPreset(const CommandCall& call) {
    AskAndChangeTempos(call, [&](TempoMark& mark) {
        // The index counts from FirstTempoPreset and goes straight into the array, so commands and
        // presets must keep the same order and number. Index 3 gives 90 and "Andante". The beat
        // stays as it was.
        mark.tempo.bpm = TempoPresets[call.index].bpm;
        mark.tempoText = TempoPresets[call.index].name;
        // With the feature off, the mark keeps the visibility it had.
        if (IsFeatureOn(Feature::ShowTempoMarkByDefault)) mark.showTempoMark = true;
    });
}

constexpr CommandRow Rows[] = {
    {.first = Command::TempoDialog, .run = ShowTempoDialog},
    {.first = Command::TempoOfRange, .run = EditTempoOfRange},
    {.first = TempoNoteCommands.first, .last = TempoNoteCommands.last, .run = SetTempoNoteValue<TempoNoteCommands, 0>},
    {.first = DottedTempoNoteCommands.first,
     .last = DottedTempoNoteCommands.last,
     .run = SetTempoNoteValue<DottedTempoNoteCommands, 1>},
    {.first = Command::FirstTempoPreset, .last = Command::LastTempoPreset, .run = SetTempoPreset},
};

}  // namespace

std::span<const CommandRow> TempoCommandRows() {
    return Rows;
}

}  // namespace varnelo
