#include "editor/dialogs/staves/drum_kit_commands.h"
#include "editor/dialogs/staves/staff_panel.h"
#include "editor/dialogs/staves/tuning_commands.h"
#include "editor/undo/actions/staff_actions.h"
#include "pictures/setup.h"
#include "vesk/controls/buttons.h"
#include "vesk/controls/combo_separators.h"
#include "vesk/window/dialog.h"
#include "vesk/window/menu.h"

namespace varnelo {
namespace {

// The tunings take the place of the drum kits, and share their label and button.
enum Control { LabelId = 10021, KitId, EditId, MenuCommand = 10071, TuningId = 10091 };

void Empty(const ComboBox& list) {
    RemoveComboSeparators(list);
    list.Clear();
}

}  // namespace

void StaffPresetRow::Create(FormRows& form) {
    LayoutBox& cell = form.Row(KitId, L"Snaarafstemming:", LabelId);
    window_.CreateComboBox(KitId);
    window_.CreateComboBox(TuningId, CBS_DROPDOWN);
    window_.AddTooltip(
        TuningId,
        L"Selecteer het aantal en de afstemmingsgegevens van snaren of bewerk door op de volgende knop te klikken");
    // One of the two is included at a time.
    cell.AddComboBox(KitId, 20).AddComboBox(TuningId, 20).AddColumnGap();
    AddPictureButton(window_, cell, EditId, picture::EditStaffPreset, {});
    cell.Last().sizing.minWidth = window_.DluToPixelsX(30);
    MakeDropButton(window_, EditId, MenuCommand);
    window_.Layout().FindById(TuningId)->SetIncluded(false);

    window_.OnComboSelect(KitId, [this] { ChooseKit(); });
    window_.OnComboSelect(TuningId, [this] { ChooseTuning(); });
    window_.OnClick(EditId, [this] { Edit(); });
    window_.OnClick(MenuCommand, [this] { ShowMenu(); });
}

void StaffPresetRow::Show(const PartsTreeEntry& selection) {
    const bool tunings = selection.IsStaffOfType(StaffType::Tablature);
    const bool kits = selection.IsStaffOfType(StaffType::Percussion);
    if (auto& list = *window_.Layout().FindById(TuningId); list.IsIncluded() != tunings) {
        list.SetIncluded(tunings);
        window_.Layout().FindById(KitId)->SetIncluded(!tunings);
        window_.UpdateLayout();
    }
    window_.SetDlgItemString(LabelId, tunings ? L"Snaarafstemming:" : L"Drumkitkaart:");
    window_.AddTooltip(
        EditId, tunings ? L"Bewerk tabulatuurafstemming" : L"Bewerk drumkitkaart van de geselecteerde notenbalk");
    window_.EnableDlgItems({LabelId, KitId, EditId}, tunings || kits);
    if (tunings) return ShowTunings(*selection.staff);
    ShowKits(kits ? selection.staff : nullptr);
}

void StaffPresetRow::ShowKits(const Staff* staff) const {
    const ComboBox list = window_.Combo(KitId);
    Empty(list);
    if (!staff) return;
    const OwnedList<DrumKit>& custom = owner_.Editor().GetScore().customDrumKits;
    list.AddString(DefaultDrumKit().name, DrumKit::StandardId);
    if (!custom.empty()) AddComboSeparatorAtEnd(list);
    for (const DrumKit& kit : custom) list.AddString(kit.name, kit.id);
    // A kit the score does not hold leaves the list without a choice.
    list.SelectData(staff->drumKitId);
}

void StaffPresetRow::ShowTunings(const Staff& staff) const {
    const ComboBox list = window_.Combo(TuningId);
    const std::span<const TuningPreset> own = TuningPresets::Instance().User();
    Empty(list);
    for (const TuningPreset& preset : TuningPresets::BuiltIn()) list.AddString(preset.name);
    if (!own.empty()) AddComboSeparatorAtEnd(list);
    for (const TuningPreset& preset : own) list.AddString(preset.name);

    if (const TuningPreset* preset = FindStaffPreset(staff)) {
        list.SelectString(preset->name);
    } else if (staff.tuning) {
        list.SetText(staff.tuning->NamesText());
    }
}

void StaffPresetRow::ChooseKit() {
    Staff* staff = owner_.Selection().staff;
    const ComboBox list = window_.Combo(KitId);
    if (!staff || list.GetSel() == NoSelection) return;
    owner_.ApplyAction(
        NewSetDrumKitMapAction(owner_.Editor().GetScore(), *staff, static_cast<int>(list.SelectedData())));
}

void StaffPresetRow::ChooseTuning() {
    Staff* staff = owner_.Selection().staff;
    const TuningPreset* preset = TuningPresets::Instance().FindByName(window_.Combo(TuningId).SelectedText());
    if (!staff || !preset) return;
    owner_.ApplyAction(NewSetStaffPropertiesAction(owner_.Editor().GetScore(), *staff, preset->name, preset->tuning));
}

void StaffPresetRow::Edit() {
    Staff* staff = owner_.Selection().staff;
    if (!staff) return;
    {
        const ModalOverModeless modal(owner_.Editor().Frame().OwnerWindow(), window_.Handle());
        (ShowsTunings() ? EditTuning : EditDrumKitMap)(window_, owner_.Editor(), *staff);
    }
    owner_.Refresh();
}

void StaffPresetRow::ShowMenu() {
    Staff* staff = owner_.Selection().staff;
    const bool tunings = ShowsTunings();
    // The kit commands work on the kit chosen in the list.
    if (!staff || (!tunings && window_.Combo(KitId).GetSel() == NoSelection)) return;
    ScoreEditor& editor = owner_.Editor();
    const TuningPreset* preset = FindStaffPreset(*staff);
    const bool usersOwn = tunings ? preset && !preset->isBuiltIn : !DrumKit::IsBuiltInId(staff->GetDrumKit().id);

    // The names are asked with the main window held still, for the staff to stay while they are.
    const auto asking = [&](auto command) {
        return [&, command] {
            const ModalOverModeless modal(editor.Frame().OwnerWindow(), window_.Handle());
            command(window_, editor, *staff);
        };
    };
    PopupMenu menu;
    menu.AppendAction(L"Duplicaat...", asking(tunings ? DuplicateTuning : DuplicateDrumKitMap));
    if (usersOwn) {
        menu.AppendAction(L"Hernoem...", asking(tunings ? RenameTuning : RenameDrumKitMap));
        menu.AppendAction(L"Verwijder", [&] { (tunings ? DeleteTuning : DeleteDrumKitMap)(editor, *staff); });
    }
    menu.TrackAtCursor(window_.Handle());
    owner_.Refresh();
}

}  // namespace varnelo
