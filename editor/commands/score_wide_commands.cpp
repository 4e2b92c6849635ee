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
template <auto setting, auto newAction>
constexpr CommandRow SettingRow(Command first, Command last, int firstValue = 0) {
    using Value = std::remove_cvref_t<decltype(std::declval<Score>().*setting)>;
    return {.first = first,
            .last = last,
            .firstIndex = firstValue,
            .checked = [](const CommandQuery& query) { return query.score.*setting == query.As<Value>(); },
            .run = [](const CommandCall& call) { call.Execute(newAction(call.score, call.As<Value>())); }};
}

template <HeadingKind kind>
void EditScoreText(const CommandCall& call) {
    EditHeadingText(call.view, kind);
}

void SetChordDisplayStyle(const CommandCall& call) {
    setting::NewChordDisplay.Write(call.index);
    std::vector<ChordSymbol*> symbols;
    ForEachStaffMeasure(call.score, [&](const StaffMeasure& staffMeasure) {
        for (ChordSymbol& symbol : staffMeasure.chordSymbols) symbols.push_back(&symbol);
    });
    SetChordDisplay(call.view, symbols, call.As<ChordDisplay>());
}

Refusal RefuseTranspose(const CommandQuery& query) {
    return RefuseUnless(query.score.HasStandardStaff() || query.score.HasTablatureStaff(), Refusal::NoPitchedStaff);
}

void HideEmptyStavesCommand(const CommandCall& call) {
    const bool hide = CommandAt(Command::HideEmptyStaves, call.index) == Command::HideEmptyStaves;
    call.Execute(NewHideEmptyStaffAction(call.score, 0, call.score.systemCount - 1, hide));
}

Refusal RefuseTuning(const CommandQuery& query) {
    const Staff* staff = TargetStaff(query.score, query.selection);
    return RefuseUnless(staff && staff->type == StaffType::Tablature, Refusal::NoTablatureStaff);
}

void EditStaffTuning(const CommandCall& call) {
    EditTuning(call.Owner(), call.view, *TargetStaff(call.score, call.selection));
}

constexpr int Hidden = static_cast<int>(RepeatMode::Hidden);

constexpr CommandRow Rows[] = {
    SettingRow<&Score::pageArrangement, NewSetPageArrangementAction>(Command::PagesHorizontal, Command::PagesVertical),
    SettingRow<&Score::partLabelRepeat, NewSetVoiceLabelRepeatAction>(Command::LabelsOnFirstSystem,
                                                                      Command::LabelsOnEverySystem),
    SettingRow<&Score::fullPartLabelRepeat, NewSetFullVoiceLabelRepeatAction>(Command::FullLabelsOnFirstSystem,
                                                                              Command::FullLabelsOnEverySystem),
    SettingRow<&Score::clefRepeat, NewSetClefRepeatAction>(Command::ClefsOnFirstSystem, Command::ClefsOnEverySystem),
    SettingRow<&Score::clefRepeat, NewSetClefRepeatAction>(Command::NoClefs, Command::NoClefs, Hidden),
    SettingRow<&Score::keyRepeat, NewSetKeySignatureRepeatAction>(Command::KeysOnFirstSystem,
                                                                  Command::KeysOnEverySystem),
    SettingRow<&Score::keyRepeat, NewSetKeySignatureRepeatAction>(Command::NoKeys, Command::NoKeys, Hidden),
    SettingRow<&Score::timeRepeat, NewSetTimeSignatureRepeatAction>(Command::TimesOnFirstSystem,
                                                                    Command::TimesOnEverySystem),
    SettingRow<&Score::timeRepeat, NewSetTimeSignatureRepeatAction>(Command::NoTimes, Command::NoTimes, Hidden),

    {.first = Command::SetTitle, .run = EditScoreText<HeadingKind::Title>},
    {.first = Command::SetComposer, .run = EditScoreText<HeadingKind::Right>},
    {.first = Command::SetLyricist, .run = EditScoreText<HeadingKind::Left>},
    {.first = Command::SetRights, .run = EditScoreText<HeadingKind::Footer>},
    {.first = Command::LyricStyle, .run = [](const CommandCall& call) { EditLyricsStyle(call.view); }},
    {.first = Command::ChordNameStyle, .run = [](const CommandCall& call) { EditDefaultChordNameStyle(call.view); }},
    {.first = Command::VoiceColours, .run = [](const CommandCall& call) { EditVoiceColours(call.view); }},
    {.first = Command::ChordsShowName,
     .last = Command::ChordsShowBoth,
     .firstIndex = static_cast<int>(ChordDisplay::Name),
     .checked = [](const CommandQuery& query) { return setting::NewChordDisplay.Read() == query.index; },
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
