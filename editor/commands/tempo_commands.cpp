#include "editor/commands/command_row.h"
#include "editor/commands/command_targets.h"
#include "editor/dialogs/objects/bars/bar_dialogs.h"
#include "vesk/controls/message_box.h"
#include "vesk/core/features.h"
#include "vesk/core/format.h"

namespace varnelo {
namespace {

struct TempoPreset {
    int bpm;
    const wchar_t* name;
    const wchar_t* meaning;
};

constexpr TempoPreset TempoPresets[] = {
    {24, L"Larghissimo", L"heel, heel langzaam"},
    {30, L"Grave", L"erg langzaam"},
    {60, L"Largo", L"algemeen"},
    {90, L"Andante", L"op loop tempo"},
    {120, L"Moderato", L"gematigd"},
    {150, L"Allegro", L"snel, snel en helder"},
    {180, L"Presto", L"heel erg snel"},
    {210, L"Prestissimo", L"nog sneller dan Presto"},
};

/// The selected bars or all, or only the first of those if the user prefers; nothing when the user gives up.
std::optional<ScoreRange> AskTempoRange(const CommandCall& call) {
    ScoreRange range = SelectedRangeOrAll(call.score, call.selection);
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

void ShowTempoDialog(const CommandCall& call) {
    const BarRange bars = call.selection.Bars().value_or(BarRange());
    EditTempoMark(call.view, *call.score.GetMeasure(bars.first), bars.count);
}

void EditTempoOfRange(const CommandCall& call) {
    if (const auto range = AskTempoRange(call)) {
        EditTempoMark(call.view, *call.score.GetMeasure(range->firstMeasure), range->measureCount);
    }
}

template <int dots>
void SetTempoNoteValue(const CommandCall& call) {
    AskAndChangeTempos(call,
                       [&](TempoMark& mark) { mark.tempo.beat = DurationToTicks(call.As<DurationCode>(), dots); });
}

void SetTempoPreset(const CommandCall& call) {
    AskAndChangeTempos(call, [&](TempoMark& mark) {
        mark.tempo.bpm = TempoPresets[call.index].bpm;
        mark.tempoText = TempoPresets[call.index].name;
        if (IsFeatureOn(Feature::N6cj)) mark.showTempoMark = true;
    });
}

void FillTempoPresetMenu(MenuBuilder& menu) {
    for (int index = 0; const TempoPreset& preset : TempoPresets) {
        menu.Add(CommandAt(Command::FirstTempoPreset, index++),
                 Format(L"%s - %s (%d)", preset.name, preset.meaning, preset.bpm));
    }
}

constexpr CommandRow Rows[] = {
    {.first = Command::TempoDialog, .run = ShowTempoDialog},
    {.first = Command::TempoOfRange, .run = EditTempoOfRange},
    {.first = Command::TempoPresetMenu, .fillMenu = FillTempoPresetMenu},
    {.first = Command::FirstTempoNote, .last = Command::LastTempoNote, .run = SetTempoNoteValue<0>},
    {.first = Command::FirstDottedTempoNote, .last = Command::LastDottedTempoNote, .run = SetTempoNoteValue<1>},
    {.first = Command::FirstTempoPreset, .last = Command::LastTempoPreset, .run = SetTempoPreset},
};

}  // namespace

std::span<const CommandRow> TempoCommandRows() {
    return Rows;
}

}  // namespace varnelo
