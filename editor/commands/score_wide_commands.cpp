/*
 * Builds the table of commands that act on the score as a whole or on its staves. A row ties a
 * command, or a run of them, to a function that does the work, with optional functions that refuse
 * it or give its check mark. Those get a CommandQuery, the work a CommandCall. Page arrangement,
 * repeat settings and hidden staves change through an action given to Execute; the other rows hand
 * over to a dialog or an editing function.
 */
#include "editor/commands/chord_display.h"
#include "editor/commands/command_row.h"
#include "editor/commands/command_targets.h"
#include "editor/commands/distance_commands.h"
#include "editor/dialogs/objects/colour_dialogs.h"
#include "editor/dialogs/objects/pitch/pitch_dialogs.h"
#include "editor/dialogs/objects/text/text_dialogs.h"
#include "editor/dialogs/options/program_settings.h"
#include "editor/dialogs/staves/tuning_commands.h"
#include "score/model/traversal.h"

// The settings and texts of the score as a whole, and of its staves.

namespace varnelo {
namespace {

/// A run of commands that choose among the values of a setting.
template <auto setting, auto newAction, const auto& run>
constexpr CommandRow SettingRow() {
    // Check mark and action translate the command through the same run, so the ticked item is the
    // one whose value the score holds now. The lambdas capture nothing, which lets them serve as
    // plain functions in a constexpr row.
    return {.first = run.first,
            .last = run.last,
            .checked = [](const CommandQuery& query) { return query.score.*setting == query.In(run); },
            .run = [](const CommandCall& call) { call.Execute(newAction(call.score, call.In(run))); }};
}

// The heading is a template argument because a row's function takes nothing but the call.
template <HeadingKind kind>
void EditScoreText(const CommandCall& call) {
    EditHeadingText(call.view, kind);
}

void SetChordDisplayStyle(const CommandCall& call) {
    const ChordDisplay display = call.In(ChordDisplayCommands);
    // Stored even if the score has no chord symbols. The row's check mark reads this setting back,
    // so it shows the last choice made here and not how existing symbols look.
    setting::NewChordDisplay.Write(static_cast<int>(display));
    // Gathered first, so that SetChordDisplay gets the symbols of the whole score in one call. The
    // pointers lead into the staff measures and hold only while no symbol is added or removed.
    std::vector<ChordSymbol*> symbols;
    ForEachStaffMeasure(call.score, [&](const StaffMeasure& staffMeasure) {
        for (ChordSymbol& symbol : staffMeasure.chordSymbols) symbols.push_back(&symbol);
    });
    SetChordDisplay(call.view, symbols, display);
}

// One staff of either type anywhere in the score is enough. The selection is not looked at,
// although the command itself transposes the selected range if there is one.
Refusal RefuseTranspose(const CommandQuery& query) {
    return RefuseUnless(query.score.HasStandardStaff() || query.score.HasTablatureStaff(), Refusal::NoPitchedStaff);
}

void HideEmptyStavesCommand(const CommandCall& call) {
    // The index counts from the row's first command: 0 is HideEmptyStaves and hides, 1 is
    // ShowEmptyStaves and shows.
    const bool hide = CommandAt(Command::HideEmptyStaves, call.index) == Command::HideEmptyStaves;
    // The systems run from 0 up to and including the last, so 0 to 3 in a score of four.
    call.Execute(NewHideEmptyStaffAction(call.score, 0, call.score.SystemCount() - 1, hide));
}

Refusal RefuseTuning(const CommandQuery& query) {
    const Staff* staff = TargetStaff(query.score, query.selection);
    return RefuseUnless(staff && staff->type == StaffType::Tablature, Refusal::NoTablatureStaff);
}

// Depends on RefuseTuning in the same row: TargetStaff may answer null, and the staff is
// dereferenced here without another test.
void EditStaffTuning(const CommandCall& call) {
    EditTuning(call.Owner(), call.view, *TargetStaff(call.score, call.selection));
}

// The repeats of clefs, keys and times have two rows on one field, so a choice from either row
// replaces that of the other.
constexpr CommandRow Rows[] = {
    SettingRow<&Score::pageArrangement, NewSetPageArrangementAction, PageArrangementCommands>(),
    SettingRow<&Score::partLabelRepeat, NewSetVoiceLabelRepeatAction, LabelRepeatCommands>(),
    SettingRow<&Score::fullPartLabelRepeat, NewSetFullVoiceLabelRepeatAction, FullLabelRepeatCommands>(),
    SettingRow<&Score::clefRepeat, NewSetClefRepeatAction, ClefRepeatCommands>(),
    SettingRow<&Score::clefRepeat, NewSetClefRepeatAction, NoClefsCommand>(),
    SettingRow<&Score::keyRepeat, NewSetKeySignatureRepeatAction, KeyRepeatCommands>(),
    SettingRow<&Score::keyRepeat, NewSetKeySignatureRepeatAction, NoKeysCommand>(),
    SettingRow<&Score::timeRepeat, NewSetTimeSignatureRepeatAction, TimeRepeatCommands>(),
    SettingRow<&Score::timeRepeat, NewSetTimeSignatureRepeatAction, NoTimesCommand>(),

    {.first = Command::SetTitle, .run = EditScoreText<HeadingKind::Title>},
    {.first = Command::SetComposer, .run = EditScoreText<HeadingKind::Right>},
    {.first = Command::SetLyricist, .run = EditScoreText<HeadingKind::Left>},
    {.first = Command::SetRights, .run = EditScoreText<HeadingKind::Footer>},
    {.first = Command::LyricStyle, .run = [](const CommandCall& call) { EditLyricsStyle(call.view); }},
    {.first = Command::ChordNameStyle, .run = [](const CommandCall& call) { EditDefaultChordNameStyle(call.view); }},
    {.first = Command::VoiceColours, .run = [](const CommandCall& call) { EditVoiceColours(call.view); }},
    {.first = ChordDisplayCommands.first,
     .last = ChordDisplayCommands.last,
     .checked =
         [](const CommandQuery& query) {
             return setting::NewChordDisplay.Read() == static_cast<int>(query.In(ChordDisplayCommands));
         },
     .run = SetChordDisplayStyle},

    {.first = Command::Transpose,
     .refusal = RefuseTranspose,
     .run =
         [](const CommandCall& call) { AskAndTranspose(call.view, SelectedRangeOrAll(call.score, call.selection)); }},
    {.first = Command::SystemSpacing, .run = [](const CommandCall& call) { OpenSystemSpacingDialog(call.view); }},
    {.first = Command::HideEmptyStaves,
     .last = Command::ShowEmptyStaves,
     .refusal = [](const CommandQuery& query) { return RefuseUnless(query.score.StaffCount() > 1); },
     .run = HideEmptyStavesCommand},
    {.first = Command::Tuning, .refusal = RefuseTuning, .run = EditStaffTuning},
};

}  // namespace

std::span<const CommandRow> ScoreWideCommandRows() {
    return Rows;
}

}  // namespace varnelo
