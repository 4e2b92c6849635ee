/*
 * Transposes a range of the score to a key or by a number of semitones. AskAndTranspose first
 * works out how far the notes can move and opens the dialog only when there is some room. The
 * dialog leaves its answer in public fields, of which `key` decides the action that is built: set
 * means by key, empty means by interval.
 */
#include "editor/dialogs/objects/form_dialog.h"
#include "editor/dialogs/objects/pitch/pitch_dialogs.h"
#include "editor/undo/editor_host.h"
#include "editor/vocabulary/display_names.h"
#include "score/model/editing/transposition.h"
#include "vesk/controls/message_box.h"
#include "vesk/controls/slider_number_box.h"
#include "vesk/core/format.h"

namespace varnelo {
namespace {

class TransposeDialog final : public FormDialog {
public:
    explicit TransposeDialog(TranspositionRoom room)
        : FormDialog({L"Transponeer", L"transpose", L"Transponeren", 220}),
          room_(room),
          semitonesBox_(room.down, room.up) {}
    // Members are destroyed before the base class, so the window has to go here, while
    // semitonesBox_ with its controls still exists.
    ~TransposeDialog() override { DestroyHwnd(); }

    /// Nothing to transpose by interval.
    std::optional<Key> key;
    TransposeDirection direction = TransposeDirection::Nearest;
    // Both the starting state of the check box and the answer.
    bool changeKeys = true;
    int semitones = 0;

private:
    enum Control { ByKeyId = 102, KeyId, DirectionId = 105, ChangeKeysId = 107, ByIntervalId, SemitonesId };

    void Build() override {
        // The two radio buttons are neighbours in the tab order, so that the arrows go from one to the other.
        CreateRadioButton(ByKeyId, L"Per Toon", WS_GROUP | WS_TABSTOP);
        CreateRadioButton(ByIntervalId, L"Per Interval");
        CheckDlgItem(ByKeyId, true);

        AddWideRow().AddCheckBox(ByKeyId);
        StringList keys;
        // The keys are listed in the order of their values, because OnOK casts the list position
        // straight back to a Key. Sorting or filtering this list would select wrong keys.
        for (int code = 0; code < KeyCount; ++code) keys.emplace_back(KeyName(static_cast<Key>(code)));
        AddComboRow(KeyId, L"Toon:", keys, 0);
        // The order has to follow the values of TransposeDirection, to which OnOK casts the
        // position.
        AddComboRow(DirectionId, L"Richting:", {L"Dichtstbijzijnde", L"Omhoog", L"Omlaag"}, 0);
        LayoutBox& row = AddRow({});
        CreateCheckBox(ChangeKeysId, L"Toonsoort transponeren", changeKeys);
        row.AddCheckBox(ChangeKeysId).AddRowGap();

        AddWideRow().AddCheckBox(ByIntervalId);
        AddRow(L"Semitones:").AddControlWith(SemitonesId, DluToPixelsX(140), DluToPixelsY(18), Stretch, 0);
        semitonesBox_.CreateInPlaceOf(*this, SemitonesId);
        // No shift, unless the range holds none: then the shift nearest to none.
        semitonesBox_.SetValue(room_.down >= 1 ? room_.down : room_.up < 0 ? room_.up : 0);
    }

    void UpdateControls() override {
        const bool byKey = IsDlgItemChecked(ByKeyId);
        EnableDlgItems({KeyId, DirectionId, ChangeKeysId}, byKey);
        semitonesBox_.EnableChildren(!byKey);
    }

    bool OnOK() override {
        changeKeys = IsDlgItemChecked(ChangeKeysId);
        if (IsDlgItemChecked(ByKeyId)) {
            key = static_cast<Key>(Combo(KeyId).GetSel());
            direction = static_cast<TransposeDirection>(Combo(DirectionId).GetSel());
            return true;
        }
        // `key` stays empty on this path, which is how the caller knows that an interval was
        // chosen.
        if (!semitonesBox_.IsValid()) {
            return Refuse(SemitonesId, Format(L"Voer waarden in van %d tot %d.", room_.down, room_.up));
        }
        semitones = semitonesBox_.Value();
        return true;
    }

    TranspositionRoom room_;
    SliderNumberBox semitonesBox_;
};

}  // namespace

bool AskAndTranspose(ScoreEditor& editor, const ScoreRange& range) {
    Score& score = editor.GetScore();
    const HWND owner = editor.Frame().OwnerWindow();
    const TranspositionRoom room = TranspositionRange(score, range);
    // Either the range is empty, or the only shift in it is none. A range such as 2 to 9, which
    // leaves out zero, still opens the dialog.
    if (room.up < room.down || (room.up == 0 && room.down == 0)) {
        ShowInfoMessage(owner, L"De huidige partituur kan niet worden getransponeerd", L"Transponeren");
        return false;
    }

    TransposeDialog dialog(room);
    if (!dialog.DoModal(owner)) return false;
    if (dialog.key) {
        return editor.ExecuteAction(
            NewTransposeToKeyAction(score, *dialog.key, dialog.direction, dialog.changeKeys, range));
    }
    // A shift of zero makes no undo step and is reported as no change.
    return dialog.semitones != 0 && editor.ExecuteAction(NewTransposeAction(score, dialog.semitones, range));
}

}  // namespace varnelo
