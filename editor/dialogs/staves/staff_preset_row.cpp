/*
 * Offers drum kits or string tunings in one row, depending on the type of the selected staff.
 * Create puts both sets of controls in the same cell and connects them; Show decides which set
 * takes part in the layout and fills its list afresh. The handlers look up the selected staff when
 * they run, so they follow the selection without being connected again. A choice from a list
 * becomes an action here, while editing, renaming, duplicating and deleting go to the drum kit and
 * tuning commands. After a change the owner refreshes, which brings the lists up to date.
 */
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

// The tunings take the place of the drum kits.
enum Control {
    // Values without a number count on from the one above: KitId is 10022, RenameKitCommand 10072.
    // A new value in the middle of a run shifts those after it, and must not reach the next run.
    KitLabelId = 10021,
    KitId,
    KitEditId,
    KitMenuCommand = 10071,
    RenameKitCommand,
    DuplicateKitCommand,
    DeleteKitCommand,
    TuningLabelId = 10090,
    TuningId,
    TuningEditId,
    TuningMenuCommand = 10094,
    RenameTuningCommand,
    DuplicateTuningCommand,
    DeleteTuningCommand,
};

// Both lists are filled again and again, so a separator from the last filling has to go along with
// the entries.
void Empty(const ComboBox& list) {
    RemoveComboSeparators(list);
    list.Clear();
}

}  // namespace

void StaffPresetRow::Create(FormRows& form) {
    LayoutBox& cell = form.SwitchingRow({{KitLabelId, L"Drumkitkaart:"}, {TuningLabelId, L"Snaarafstemming:"}});
    window_.CreateComboBox(KitId);
    window_.CreateComboBox(TuningId, CBS_DROPDOWN);
    window_.AddTooltip(
        TuningId,
        L"Selecteer het aantal en de afstemmingsgegevens van snaren of bewerk door op de volgende knop te klikken");
    cell.AddComboBox(KitId, 20).AddComboBox(TuningId, 20).AddColumnGap();
    for (const auto& [button, tooltip, menu] :
         {std::tuple{KitEditId, L"Bewerk drumkitkaart van de geselecteerde notenbalk", KitMenuCommand},
          std::tuple{TuningEditId, L"Bewerk tabulatuurafstemming", TuningMenuCommand}}) {
        AddPictureButton(window_, cell, button, picture::EditStaffPreset, tooltip);
        // Last is the button just added, so nothing may be added to the cell in between.
        cell.Last().sizing.minWidth = window_.DluToPixelsX(30);
        window_.Item(button).ChangeStyle(0, DropArrowStyle);
        MakeDropButton(window_, button, menu);
        window_.OnClick(button, [this] { Edit(); });
        window_.OnClick(menu, [this] { ShowMenu(); });
    }
    // The row starts out with the kits. Show reads this state to see whether it has to switch.
    for (const ItemId id : {TuningLabelId, TuningId, TuningEditId}) window_.Layout().FindById(id)->SetIncluded(false);

    window_.OnComboSelect(KitId, [this] { ChooseKit(); });
    window_.OnComboSelect(TuningId, [this] { ChooseTuning(); });
    // Wraps a command that asks for a name. The inner block lets go of the main window before the
    // refresh.
    const auto asking = [this](auto command) {
        return [this, command] {
            Staff* staff = owner_.Selection().staff;
            if (!staff) return;
            {
                // The names are asked with the main window held still, for the staff to stay while they are.
                const ModalOverModeless modal(owner_.Editor().Frame().OwnerWindow(), window_.Handle());
                command(window_, owner_.Editor(), *staff);
            }
            owner_.Refresh();
        };
    };
    // Deleting asks for no name, so these commands get no window and the main window is not held.
    const auto deleting = [this](auto command) {
        return [this, command] {
            if (Staff* staff = owner_.Selection().staff) command(owner_.Editor(), *staff);
            owner_.Refresh();
        };
    };
    window_.OnClick(RenameKitCommand, asking(RenameDrumKitMap));
    window_.OnClick(DuplicateKitCommand, asking(DuplicateDrumKitMap));
    window_.OnClick(DeleteKitCommand, deleting(DeleteDrumKitMap));
    window_.OnClick(RenameTuningCommand, asking(RenameTuning));
    window_.OnClick(DuplicateTuningCommand, asking(DuplicateTuning));
    window_.OnClick(DeleteTuningCommand, deleting(DeleteTuning));
}

void StaffPresetRow::Show(const PartsTreeEntry& selection) {
    const bool tunings = selection.IsStaffOfType(StaffType::Tablature);
    const bool kits = selection.IsStaffOfType(StaffType::Percussion);
    // The tuning list stands for the whole row: its controls are switched together, and the layout
    // is only redone when the kind changes.
    if (window_.Layout().FindById(TuningId)->IsIncluded() != tunings) {
        for (const auto& [kit, tuning] :
             {std::pair{KitLabelId, TuningLabelId}, {KitId, TuningId}, {KitEditId, TuningEditId}}) {
            window_.Layout().FindById(kit)->SetIncluded(!tunings);
            window_.Layout().FindById(tuning)->SetIncluded(tunings);
        }
        window_.UpdateLayout();
    }
    // A standard staff needs neither set: the kits stay in view, but greyed.
    window_.EnableDlgItems({KitLabelId, KitId, KitEditId}, kits);
    // The staff is not null here, as IsStaffOfType is false without one.
    if (tunings) return ShowTunings(*selection.staff);
    // A selected part shows the map of its first staff, greyed, as the rest of the panel shows that staff.
    const Staff* shown = selection.staff ? selection.staff : selection.FirstStaff();
    // Null for a staff that is not percussion, which leaves the list empty.
    ShowKits(shown && shown->type == StaffType::Percussion ? shown : nullptr);
}

void StaffPresetRow::ShowKits(const Staff* staff) const {
    const ComboBox list = window_.Combo(KitId);
    Empty(list);
    if (!staff) return;
    const OwnedList<DrumKit>& custom = owner_.Editor().GetScore().customDrumKits;
    // Each entry carries the id of its kit as data, which ChooseKit reads back; positions would
    // not do, as the separator may take one.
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
    // After the separator, where it is an entry of its own.
    const int firstOwn = list.Count();
    for (const TuningPreset& preset : own) list.AddString(preset.name);

    // By position, as a user's preset may differ from a built-in one by case alone.
    if (const TuningPreset* preset = FindStaffPreset(staff)) {
        // Tells the two lists apart by address: a preset that lies within the user's span is
        // theirs, and its distance from the start is its index. Any other is taken as an index
        // into the built-in ones.
        const bool isOwn = !own.empty() && preset >= own.data() && preset < own.data() + own.size();
        list.SetSel(isOwn ? firstOwn + static_cast<int>(preset - own.data())
                          : static_cast<int>(preset - TuningPresets::BuiltIn().data()));
    } else if (staff.tuning) {
        // A tuning that matches no preset has no entry to select, so its note names are put in the
        // edit field that CBS_DROPDOWN gives this list.
        list.SetText(staff.tuning->NamesText());
    }
}

void StaffPresetRow::ChooseKit() {
    Staff* staff = owner_.Selection().staff;
    const ComboBox list = window_.Combo(KitId);
    // Without a choice there is no kit id to read.
    if (!staff || list.GetSel() == NoSelection) return;
    owner_.ApplyAction(
        NewSetDrumKitMapAction(owner_.Editor().GetScore(), *staff, static_cast<int>(list.SelectedData())));
}

void StaffPresetRow::ChooseTuning() {
    Staff* staff = owner_.Selection().staff;
    const TuningPreset* preset = TuningPresets::Instance().FindByName(window_.Combo(TuningId).SelectedText());
    // A text that names no preset leaves the staff as it was.
    if (!staff || !preset) return;
    // Name and tuning go in one action, so that undo takes both back together.
    owner_.ApplyAction(NewSetStaffPropertiesAction(owner_.Editor().GetScore(), *staff, preset->name, preset->tuning));
}

void StaffPresetRow::Edit() {
    Staff* staff = owner_.Selection().staff;
    if (!staff) return;
    {
        // Holds the main window while the editor is open, so that the staff stays; released at the
        // end of the block, before the refresh.
        const ModalOverModeless modal(owner_.Editor().Frame().OwnerWindow(), window_.Handle());
        (ShowsTunings() ? EditTuning : EditDrumKitMap)(window_, owner_.Editor(), *staff);
    }
    owner_.Refresh();
}

void StaffPresetRow::ShowMenu() {
    Staff* staff = owner_.Selection().staff;
    const bool tunings = ShowsTunings();
    // The kit commands work on the kit chosen in the list.
    if (!staff || (tunings ? !staff->tuning : window_.Combo(KitId).GetSel() == NoSelection)) return;
    const TuningPreset* preset = FindStaffPreset(*staff);
    // A tuning that matches no preset counts as not the user's own: it can be duplicated, but
    // there is no preset to rename or delete. The same holds for built-in presets and kits.
    const bool usersOwn = tunings ? preset && !preset->isBuiltIn : !DrumKit::IsBuiltInId(staff->GetDrumKit().id);
    PopupMenu menu;
    menu.AppendItem(tunings ? DuplicateTuningCommand : DuplicateKitCommand, L"Duplicaat...");
    if (usersOwn) {
        menu.AppendItem(tunings ? RenameTuningCommand : RenameKitCommand, L"Hernoem...");
        menu.AppendItem(tunings ? DeleteTuningCommand : DeleteKitCommand, L"Verwijder");
    }
    // The command chosen comes back to this window, where Create has connected a handler to each
    // of the six.
    menu.TrackAtCursor(window_.Handle());
}

}  // namespace varnelo
