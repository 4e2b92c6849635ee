/*
 * Asks what the notes should do under a new key signature and applies the answer. AskAndChangeKey
 * puts the question only when the range that starts at the measure holds notes, and otherwise goes
 * on with an empty change. In the dialog each choice button, like the Enter key, fills `choice`,
 * which is read once DoModal has succeeded.
 */
#include "editor/dialogs/objects/form_dialog.h"
#include "editor/dialogs/objects/pitch/pitch_dialogs.h"
#include "editor/undo/editor_host.h"
#include "editor/vocabulary/display_names.h"
#include "vesk/core/format.h"

namespace varnelo {
namespace {

class KeyChangeDialog final : public FormDialog {
public:
    KeyChangeDialog(Key newKey, std::optional<Key> oldKey, bool singleStaffEnabled, bool singleStaff)
        : FormDialog({Format(L"Wijzig Toonsoort in '%s'", KeyName(newKey)), L"keychangetranspose", {}}),
          newKey_(newKey),
          oldKey_(oldKey),
          singleStaffEnabled_(singleStaffEnabled),
          singleStaff_(singleStaff) {}

    KeyChangeChoice choice;

    /// The Enter key, without an OK button to show it, ends the question too, moving the notes down to follow the key.
    bool OnOK() override {
        const int down = oldKey_ ? SemitonesBetweenKeys(*oldKey_, newKey_, TransposeDirection::Down) : -1;
        choice = {{.adjustNotes = true, .semitones = down}, IsDlgItemChecked(SingleStaffId)};
        return true;
    }

private:
    enum Control { KeepNotationId = 102, KeepPitchesId, UpId, DownId, SingleStaffId = 107 };

    void Build() override {
        AddChoice(KeepNotationId, L"Notatie niet wijzigen", {});
        AddChoice(KeepPitchesId, L"Pas voortekens aan om de noten te behouden", {.adjustNotes = true});
        AddTransposition(UpId, TransposeDirection::Up, L"Omhoog", 1);
        // The last argument is the shift for when the old key is unknown: one semitone, signed by
        // direction.
        AddTransposition(DownId, TransposeDirection::Down, L"Omlaag", -1);
        AddCheckBoxRow(SingleStaffId, L"Enkele Notenbalk", singleStaff_);
        // A disabled box keeps its tick, so reading it later still gives the value that the caller
        // passed in.
        EnableDlgItem(SingleStaffId, singleStaffEnabled_);
    }

    void AddTransposition(Control id, TransposeDirection direction, std::wstring_view word, int withoutOldKey) {
        constexpr std::wstring_view Purpose = L"om Overeen te komen met de Toonsoortwijziging";
        const int semitones = oldKey_ ? SemitonesBetweenKeys(*oldKey_, newKey_, direction) : withoutOldKey;
        // The text drops the sign because the word already tells the direction. The change below
        // keeps it: a shift of -3 reads as 3 with "Omlaag".
        const WideString text = oldKey_ ? Format(L"Transposeer %d Semitones %s %s", std::abs(semitones), word, Purpose)
                                        : Format(L"Transponeer %s %s", word, Purpose);
        AddChoice(id, text, {.adjustNotes = true, .semitones = semitones});
    }

    void AddChoice(Control id, const WideString& text, KeyChange change) {
        // The check box is read at the click and not when the button is made, so a tick set in
        // between counts. The change itself is fixed per button and captured by value.
        AddChoiceButton(id, text, [this, change] { choice = {change, IsDlgItemChecked(SingleStaffId)}; });
    }

    Key newKey_;
    std::optional<Key> oldKey_;
    bool singleStaffEnabled_;
    bool singleStaff_;
};

}  // namespace

std::optional<KeyChangeChoice> RunKeyChangeDialog(HWND owner, Key newKey, std::optional<Key> oldKey,
                                                  bool singleStaffEnabled, bool singleStaff) {
    KeyChangeDialog dialog(newKey, oldKey, singleStaffEnabled, singleStaff);
    return dialog.DoModal(owner) ? std::optional(dialog.choice) : std::nullopt;
}

bool AskAndChangeKey(ScoreEditor& editor, StaffMeasure& staffMeasure, Key key, bool singleStaff) {
    Score& score = editor.GetScore();
    const bool severalStaves = score.StaffCount() > 1;
    // Stands as the answer when there are no notes to ask about.
    std::optional choice = KeyChangeChoice{.change = {}, .singleStaff = singleStaff};
    if (!score.RangeIsEmpty({.firstMeasure = staffMeasure.MeasureIndex()}, Content::Notes)) {
        // The measure still has its old key here, which the dialog needs to work out the shifts.
        // The action that replaces it runs later.
        choice = RunKeyChangeDialog(editor.Frame().OwnerWindow(), key, staffMeasure.key, severalStaves, singleStaff);
    }
    if (!choice) return false;
    // A score with one staff takes the single-staff action whatever the choice says. With several,
    // the group is used unless the option was ticked.
    return editor.ExecuteAction(severalStaves && !choice->singleStaff
                                    ? NewKeyChangeGroup(score, *staffMeasure.measure, key, choice->change)
                                    : MakeSetKeySignatureAction(score, staffMeasure, key, choice->change));
}

}  // namespace varnelo
