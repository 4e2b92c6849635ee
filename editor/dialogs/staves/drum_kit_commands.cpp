/*
 * Carries out what the user does to a score's drum kit maps: edit, duplicate, rename and delete.
 * Dialogs come first, then ResetForDialog, then the actions, so a cancelled dialog returns before
 * the score is touched. Duplicating a map and editing a built-in one both end in GiveStaffNewKit,
 * which adds a kit under a new id and puts the staff on it.
 */
#include "editor/dialogs/staves/drum_kit_commands.h"

#include "editor/dialogs/staves/drum_kit_dialog.h"
#include "editor/dialogs/staves/name_entry_dialog.h"
#include "editor/undo/actions/staff_actions.h"
#include "vesk/controls/message_box.h"
#include "vesk/core/format.h"
#include "vesk/core/product.h"

namespace varnelo {
namespace {

// An empty answer means that the name is free; AskUniqueName relies on that to end its loop.
WideString DescribeNameConflict(const Score& score, const WideString& name) {
    if (name == DefaultDrumKit().name) {
        return Format(L"De naam '%s' is de naam van een ingebouwde drumkitkaart. Voer een andere naam in?", name);
    }
    if (score.customDrumKits.Find([&](const DrumKit& kit) { return kit.name == name; })) {
        return Format(L"De drumkit mapnaam '%s' bestaat al. Wilt u proberen een andere naam in te voeren?", name);
    }
    return {};
}

void GiveStaffNewKit(HWND owner, ScoreEditor& editor, Staff& staff, const DrumKit& instruments, const WideString& name,
                     std::wstring_view stepName) {
    Score& score = editor.GetScore();
    DrumKit kit;
    kit.CopyFrom(instruments);
    kit.SetName(name);
    // The id is settled before the editor is reset and the group is opened, so a score without a
    // free id gets a message and no undo step.
    kit.id = NextDrumKitId(score);
    if (kit.id == DrumKit::NoId) {
        ShowNoFreeDrumKitId(owner);
        return;
    }

    editor.ResetForDialog();
    // The group lasts to the end of the function and takes in both actions, so that adding the map
    // and moving the staff are undone together.
    const ActionGroup group(editor, stepName);
    editor.ExecuteAction(NewAttachDrumKitMapAction(score, kit));
    // A staff is never moved onto a map that the score does not hold.
    if (score.FindDrumKit(kit.id)) editor.ExecuteAction(NewSetDrumKitMapAction(score, staff, kit.id));
}

}  // namespace

void ShowNoFreeDrumKitId(HWND owner) {
    ShowErrorMessage(owner, L"De partituur heeft geen ruimte voor nog een drumkitkaart.", ProductName);
}

std::optional<WideString> AskDrumKitMapName(HWND owner, const Score& score, const WideString& caption,
                                            const WideString& presentName) {
    return AskUniqueName(
        owner,
        {.caption = caption,
         .prompt = L"De naam helpt u om de drumkitkaart van uw notenbalken te kennen.",
         .unchangedCaption = L"Ongewijzigde Drumkitnaam",
         .conflictCaption = L"Dupliceer Drumkitnaam",
         .describeConflict = [&](const WideString& name) { return DescribeNameConflict(score, name); }},
        presentName);
}

void EditDrumKitMap(HWND owner, ScoreEditor& editor, Staff& staff) {
    const DrumKit& current = staff.GetDrumKit();
    std::optional<DrumKit> edited = RunDrumKitDialog(owner, current);
    if (!edited || edited->Equals(current)) return;
    if (!DrumKit::IsBuiltInId(current.id)) {
        // The dialog's answer has no id; with the present one put back, the update reaches the map
        // that the score already holds.
        edited->id = current.id;
        editor.ResetForDialog();
        editor.ExecuteAction(NewUpdateDrumKitMapAction(editor.GetScore(), *edited));
    } else if (const auto name = AskDrumKitMapName(owner, editor.GetScore())) {
        // Cancelling the name here drops the edits as well, since a built-in kit cannot take them.
        GiveStaffNewKit(owner, editor, staff, *edited, *name, L"Bewerk en pas drumkitkaart toe");
    }
}

void DuplicateDrumKitMap(HWND owner, ScoreEditor& editor, Staff& staff) {
    if (const auto name = AskDrumKitMapName(owner, editor.GetScore(), L"Voer Drumkitkaart in")) {
        GiveStaffNewKit(owner, editor, staff, staff.GetDrumKit(), *name, L"Dupliceer en pas drumkitkaart toe");
    }
}

void RenameDrumKitMap(HWND owner, ScoreEditor& editor, Staff& staff) {
    Score& score = editor.GetScore();
    const DrumKit* kit = score.FindDrumKit(staff.drumKitId);
    if (!kit) return;
    // With the present name passed along, an unchanged name ends in a notice and no action.
    if (const auto name = AskDrumKitMapName(owner, score, L"Hernoem Drumkitkaart", kit->name)) {
        editor.ResetForDialog();
        editor.ExecuteAction(NewRenameDrumKitMapAction(score, staff.drumKitId, *name));
    }
}

void DeleteDrumKitMap(ScoreEditor& editor, Staff& staff) {
    if (!editor.GetScore().FindDrumKit(staff.drumKitId)) return;
    editor.ResetForDialog();
    // Copied first, because the next action gives the staff another id, and reading it afterwards
    // would name the standard kit as the one to remove.
    const int id = staff.drumKitId;
    const ActionGroup group(editor, L"Verwijder Drumkit Map");
    editor.ExecuteAction(NewSetDrumKitMapAction(editor.GetScore(), staff, DrumKit::StandardId));
    // Any other staff that still uses the map goes back to the built-in one with it.
    editor.ExecuteAction(NewDetachDrumKitMapAction(editor.GetScore(), id));
}

}  // namespace varnelo
