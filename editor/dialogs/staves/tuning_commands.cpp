#include "editor/dialogs/staves/tuning_commands.h"

#include "editor/dialogs/staves/tuning_dialog.h"
#include "editor/undo/actions/staff_actions.h"
#include "vesk/controls/message_box.h"
#include "vesk/core/product.h"

namespace varnelo {
namespace {

/// A copy, because a change of the presets moves them.
std::optional<WideString> UserPresetName(const Staff& staff) {
    const TuningPreset* preset = FindStaffPreset(staff);
    return preset && !preset->isBuiltIn ? std::optional(preset->name) : std::nullopt;
}

void ReportUnsavedPreset(HWND owner) {
    ShowErrorMessage(owner, L"De afstemmingspreset kon niet worden opgeslagen.", ProductName);
}

}  // namespace

const TuningPreset* FindStaffPreset(const Staff& staff) {
    return staff.tuning ? TuningPresets::Instance().FindByTuning(staff.tuningName, *staff.tuning) : nullptr;
}

void EditTuning(HWND owner, ScoreEditor& editor, Staff& staff) {
    if (!staff.tuning) return;
    const std::optional<WideString> userPreset = UserPresetName(staff);
    const std::optional<TuningChoice> choice = RunTuningDialog(owner, *staff.tuning, userPreset.has_value());
    if (!choice) return;

    TuningPresets& presets = TuningPresets::Instance();
    WideString name = staff.tuningName;
    if (!choice->newPresetName.empty()) {
        // A preset that could not be kept gives the staff no name: it would name a preset that is not there.
        if (presets.FindOrAdd(choice->newPresetName, choice->tuning).preset) {
            name = choice->newPresetName;
        } else {
            ReportUnsavedPreset(owner);
        }
    } else if (choice->applyToPreset && userPreset && !presets.UpdateUserPreset(*userPreset, choice->tuning)) {
        ReportUnsavedPreset(owner);
    }
    editor.ResetForDialog();
    editor.ExecuteAction(NewSetStaffPropertiesAction(editor.GetScore(), staff, name, choice->tuning));
}

void DuplicateTuning(HWND owner, ScoreEditor& editor, Staff& staff) {
    if (!staff.tuning) return;
    const std::optional<WideString> name = PromptTuningPresetName(owner);
    // A name already in use adds no preset, and so gives the staff nothing.
    if (!name || TuningPresets::Instance().FindByName(*name)) return;
    editor.ResetForDialog();
    const ActionGroup group(editor, L"Dubbele Tablatuurafstemming");
    editor.ExecuteAction(NewAddTablatureTuningAction(editor.GetScore(), *name, *staff.tuning));
    if (!TuningPresets::Instance().FindByName(*name)) return ReportUnsavedPreset(owner);
    editor.ExecuteAction(NewSetStaffPropertiesAction(editor.GetScore(), staff, *name, *staff.tuning));
}

void RenameTuning(HWND owner, ScoreEditor& editor, Staff& staff) {
    const std::optional<WideString> present = UserPresetName(staff);
    if (!present) return;
    if (const auto name = PromptTuningPresetName(owner, *present)) {
        editor.ResetForDialog();
        editor.ExecuteAction(NewRenameTablatureTuningAction(editor.GetScore(), *present, *name));
    }
}

void DeleteTuning(ScoreEditor& editor, Staff& staff) {
    if (const auto name = UserPresetName(staff)) {
        editor.ResetForDialog();
        editor.ExecuteAction(NewDeleteTablatureTuningAction(editor.GetScore(), *name));
    }
}

}  // namespace varnelo
