/*
 * Edits which passes a volta counts for and whether its end is open, for a new volta as well as an
 * existing one. The pass set is shown twice, as check boxes and as a text list, and each view
 * updates the other: a click rewrites the list, and a change of the list is parsed and sets the
 * boxes. OnOK parses the list once more, so the text decides. The two functions at the end run the
 * same dialog and differ in the action they build from its answer.
 */
#include "editor/dialogs/objects/bars/bar_dialogs.h"
#include "editor/dialogs/objects/form_dialog.h"
#include "editor/undo/actions.h"
#include "editor/undo/editor_host.h"
#include "vesk/controls/message_box.h"
#include "vesk/core/format.h"

namespace varnelo {
namespace {

class VoltaDialog final : public FormDialog {
public:
    explicit VoltaDialog(const MeasureSpan& volta)
        : FormDialog({.caption = L"Volta Haak Bewerking",
                      .helpTopic = L"voltabracketedit",
                      .minimumWidth = 240,
                      .minimumHeight = 105}),
          passes(volta.passes),
          openEnd(volta.openEnd) {}

    VoltaPasses passes;
    bool openEnd;

private:
    // The check boxes use PassIdBase + 1 to PassIdBase + 8, which is 103 to 110 and ends just
    // below ListId. A ninth box would collide with the list.
    enum Control { GroupId = 101, PassIdBase, ListId = 111, ListLabelId, OpenEndId = 114, ClosedEndId };

    // Higher passes can be entered through the text list alone.
    static constexpr int PassesWithBox = 8;

    void Build() override {
        CreateGroupBox(GroupId, L"Variatienummer");
        LayoutBox& group = AddWideRow().AddGroup(GroupId);
        LayoutBox& boxes = group.AddBox();
        for (int pass = 1; pass <= PassesWithBox; ++pass) {
            CreateCheckBox(PassIdBase + pass, std::to_wstring(pass));
            boxes.AddCheckBox(PassIdBase + pass).AddColumnGap();
            OnClick(PassIdBase + pass, [this, pass] { TogglePass(pass); });
        }
        LayoutBox& custom = group.AddRowGap().AddBox().AddLabel(NewLabel(L"Aangepast:", ListLabelId)).AddColumnGap();
        CreateEdit(ListId, FormatPassList(passes, false));
        custom.AddEdit(ListId, 0);
        OnControl(ListId, EN_CHANGE, [this] { ReadList(); });

        CreateRadioButton(OpenEndId, L"Open einde", WS_GROUP | WS_TABSTOP);
        CreateRadioButton(ClosedEndId, L"Gesloten einde");
        CheckDlgItem(openEnd ? OpenEndId : ClosedEndId, true);
        AddWideRow().AddCheckBox(OpenEndId).AddHorizontalSpace(ColumnsToPixels(3)).AddCheckBox(ClosedEndId);
        ShowPasses();
    }

    void ShowPasses() {
        for (int pass = 1; pass <= PassesWithBox; ++pass) CheckDlgItem(PassIdBase + pass, passes.Contains(pass));
    }

    // Changes one pass and leaves the others, so a listed pass without a box, such as 12, survives
    // a click on box 3.
    void TogglePass(int pass) {
        passes.SetPass(pass, IsDlgItemChecked(PassIdBase + pass));
        SetDlgItemString(ListId, FormatPassList(passes, false));
    }

    // The passes and the boxes change only when the whole text parses. Otherwise they stay at the
    // last list that did, and the focus returns to the text.
    bool ReadList() {
        const auto listed = ParsePassList(GetDlgItemString(ListId));
        if (!listed) {
            ShowErrorMessage(
                *this,
                Format(L"Herhalingslijst moet 1 of 1, 3-5, 8, die uit de getallen tussen 1 (inclusief) en %d "
                       L"(inclusief) bestaat zijn. Als het variatienummer leeg is of slechts een enkele nul, "
                       L"wordt de volta verwijderd.",
                       VoltaPasses::MaxPass),
                L"Ongeldige herhalingslijst");
            SetFocus(Item(ListId));
            return false;
        }
        passes = *listed;
        ShowPasses();
        return true;
    }

    bool OnOK() override {
        openEnd = IsDlgItemChecked(OpenEndId);
        return ReadList();
    }
};

}  // namespace

bool AskAndCreateVolta(ScoreEditor& editor, int first, int last) {
    VoltaDialog dialog(MeasureSpan(VoltaPasses{1}, false));
    // An empty pass set counts as cancelling here, while VoltaCommand hands it on to its action.
    if (!dialog.DoModal(editor.Frame().OwnerWindow()) || dialog.passes.IsEmpty()) return false;
    return editor.ExecuteAction(NewCreateVoltaAction(editor.GetScore(), first, last, dialog.passes, dialog.openEnd));
}

bool VoltaCommand(ScoreEditor& editor, MeasureSpan& volta) {
    VoltaDialog dialog(volta);
    if (!dialog.DoModal(editor.Frame().OwnerWindow())) return false;
    return editor.ExecuteAction(NewSetRepeatSignValuesAction(editor.GetScore(), volta, dialog.passes, dialog.openEnd));
}

}  // namespace varnelo
