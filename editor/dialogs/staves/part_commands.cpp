/*
 * Checks whether a change to parts or staves can be made, builds the matching action and hands it
 * to the score editor. A command whose condition fails returns before it builds an action, so it
 * leaves no undo step. Execute resets the editor for a dialog first; commands that must keep the
 * selection call ExecuteAction themselves. Changes in the number of staves end with RefreshSetupAt
 * where the score setup may have to offer something else.
 */
#include "editor/dialogs/staves/part_commands.h"

#include "editor/undo/actions/page_actions.h"
#include "editor/undo/actions/staff_actions.h"
#include "editor/undo/page_room.h"
#include "vesk/controls/message_box.h"

namespace varnelo {
namespace {

// False also when the user opens the score setup: the command is dropped then, and has to be given
// again once the page is larger.
bool CheckPageRoom(HWND owner, ScoreEditor& editor) {
    if (RoomForAnotherStaff(editor.GetScore())) return true;
    if (AskYesNoWarning(
            owner,
            L"Onvoldoende ruimte op de pagina om een ander partituurstem erin te passen. Vergroot de paginagrootte.",
            L"Onvoldoende paginaruimte", L"Pagina-instellingen", L"Annuleer")) {
        editor.Windows().ShowScoreSetup();
    }
    return false;
}

void Execute(ScoreEditor& editor, Action action) {
    editor.ResetForDialog();
    editor.ExecuteAction(std::move(action));
}

/// The score setup offers the distance between staves only to a score that has more than one.
void RefreshSetupAt(ScoreEditor& editor, int staffCount) {
    // The count is read after the action. With staffCount 2, going from 1 staff to 2 refreshes the
    // setup and going from 2 to 3 does not; deleting passes 1 for the way back.
    if (editor.GetScore().StaffCount() == staffCount) editor.Windows().RefreshScoreSetup();
}

}  // namespace

void AddVoice(HWND owner, ScoreEditor& editor, StaffType type) {
    if (!CheckPageRoom(owner, editor)) return;
    Execute(editor, NewAddVoiceAction(editor.GetScore(), type));
    RefreshSetupAt(editor, 2);
}

void AddStaff(HWND owner, ScoreEditor& editor, const PartsTreeEntry& selection, StaffType type) {
    if (!selection.part || !CheckPageRoom(owner, editor)) return;
    // The index the new staff gets: 1 below a selected staff at 0, or 3 for a selected part that
    // has three staves.
    const int position = selection.staff ? selection.Position() + 1 : selection.part->StaffCount();
    Execute(editor, NewInsertStaffAction(editor.GetScore(), *selection.part, position, type));
    RefreshSetupAt(editor, 2);
}

void AddLinkedStaff(HWND owner, ScoreEditor& editor, const PartsTreeEntry& selection, StaffType type) {
    if (!selection.staff || !CheckPageRoom(owner, editor)) return;
    // The selection stays: only the tool that is working on the score ends.
    editor.EndActiveTool();
    editor.ExecuteAction(NewInsertLinkedStaffAction(editor.GetScore(), *selection.staff, type));
}

void MoveVoiceOrStaff(ScoreEditor& editor, const PartsTreeEntry& selection, int offset) {
    const int target = selection.Position() + offset;
    // With nothing selected, position and count are both 0, so every offset ends here and the part
    // below is not null.
    if (target < 0 || target >= selection.SiblingCount()) return;
    Score& score = editor.GetScore();
    Execute(editor, selection.staff ? NewMoveStaffAction(score, *selection.staff, offset)
                                    : NewMoveVoiceAction(score, *selection.part, offset));
}

void DeleteVoiceOrStaff(ScoreEditor& editor, const PartsTreeEntry& selection) {
    if (selection.SiblingCount() < 2) return;
    Score& score = editor.GetScore();
    Execute(editor, selection.staff ? NewDeleteStaffAction(score, *selection.staff)
                                    : NewDeleteVoiceAction(score, *selection.part));
    RefreshSetupAt(editor, 1);
}

bool SetVoiceName(std::wstring_view text, ScoreEditor& editor, ScorePart& part) {
    // Without a backslash rfind gives the largest size_t, which the minimum turns into the length
    // of the text. "Viool\Vl" becomes "Viool" and "Vl"; "Viool" alone gets an empty short name.
    const size_t backslash = std::min(text.rfind(L'\\'), text.size());
    const std::wstring_view name = Trim(text.substr(0, backslash));
    // The minimum keeps the start within the text, as substr throws for a start beyond the end.
    const std::wstring_view shortName = Trim(text.substr(std::min(backslash + 1, text.size())));
    return editor.ExecuteAction(
        NewSetVoiceNameAction(editor.GetScore(), part, WideString(name), WideString(shortName)));
}

void RenameVoiceOrStaff(ScoreEditor& editor, const PartsTreeEntry& selection, const WideString& text) {
    if (!selection.part) return;
    // A part's name leaves the score's selection as it is.
    if (!selection.staff) {
        SetVoiceName(text, editor, *selection.part);
        return;
    }
    // A staff has no short name, so its text is taken whole, backslashes included.
    Execute(editor, NewSetStaffNameAction(editor.GetScore(), *selection.staff, text));
}

bool SetSoundPlugin(ScoreEditor& editor, const std::vector<Staff*>& staves, const StaffPlayback& playback) {
    editor.Sound().StopPlayback();
    return editor.ExecuteAction(NewSetSoundPluginAction(editor.GetScore(), staves, playback));
}

void ToggleVoiceShown(ScoreEditor& editor, ScorePart& part) {
    Score& score = editor.GetScore();
    // Only hiding is refused; a hidden part can be shown whatever the count.
    if (part.visible && score.VisiblePartCount() <= 1) return;
    editor.ClearSelection();
    const ActionGroup group(editor, L"Toon stem");
    // Or a system could be left without any staff.
    editor.ExecuteAction(NewHideEmptyStaffAction(score, 0, score.SystemCount(), false));
    editor.ExecuteAction(NewShowVoiceAction(score, part, !part.visible));
}

}  // namespace varnelo
