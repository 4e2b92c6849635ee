/*
 * Asks the user about numbers of bars, for pasting, for a rest of several bars and for inserting,
 * and carries out the last two through the editor. The paste question has a dialog class of its
 * own because it is answered with buttons, while the numeric ones only describe a form to
 * AskNumber. In the functions that take an editor the dialog comes first, and an empty answer
 * makes them return false before any action is created.
 */
#include "editor/dialogs/objects/bars/bar_dialogs.h"
#include "editor/dialogs/objects/form_dialog.h"
#include "editor/undo/actions.h"
#include "editor/undo/editor_host.h"
#include "editor/vocabulary/display_names.h"
#include "vesk/core/format.h"

namespace varnelo {
namespace {

// The plural starts at 2; 0 and 1 share the other word.
const wchar_t* BarsWord(uint32_t count) {
    return count > 1 ? L"Maten" : L"Maatstreep";
}

class PasteStaffOptionsDialog final : public FormDialog {
public:
    // The form's own button row is switched off, since Build places Cancel and Help below the
    // choices itself.
    PasteStaffOptionsDialog(int clipboardBars, int selectedBars)
        : FormDialog({.caption = L"Notenbalk Plakopties",
                      .helpTopic = L"pastestaffoptions",
                      .okText = {},
                      .minimumWidth = 240,
                      .buttonRow = false}),
          clipboard_(clipboardBars),
          selected_(selectedBars) {}

    // Stays empty until the callback of a choice button runs.
    std::optional<PasteStaffChoice> choice;

    /// There is no OK button; should OK come all the same, it ends the dialog with no choice made.
    bool OnOK() override { return true; }

private:
    // Added to the enum's values 1 to 3, this gives the ids 103 to 105, which just fit between
    // QuestionId at 102 and CancelId at 106. A fourth choice would collide with Cancel.
    static constexpr int ChoiceIdBase = 102;
    /// In dialog units.
    static constexpr int ButtonGap = 3;
    enum Control { MessageId = 101, QuestionId, CancelId = 106, HelpId };

    void Build() override {
        // With 8 bars on the clipboard and 3 selected the surplus is 5: the buttons offer to paste
        // only 3, to overwrite 5 after the selection, or to insert all 8.
        const int surplus = clipboard_ - selected_;
        CreateLabel(MessageId, Format(L"U probeert %d maten in %d geselecteerde %s te plakken.", clipboard_, selected_,
                                      BarsWord(static_cast<uint32_t>(selected_))));
        AddWideRow().AddText(MessageId);
        CreateLabel(QuestionId, L"Wat wilt u doen:");
        AddWideRow().AddLabel(QuestionId);
        // Every button in one column, 3 units apart.
        buttons_ = &AddWideRow().AddColumnBox();
        AddChoice(PasteStaffChoice::OnlySelection,
                  Format(L"Plak alleen %d %s", selected_, BarsWord(static_cast<uint32_t>(selected_))));
        AddChoice(PasteStaffChoice::OverwriteFollowing,
                  // The counts are unsigned: were the selection the longer, the word would be the plural.
                  Format(L"Overschrijf %d %s na de selectie", surplus, BarsWord(static_cast<uint32_t>(surplus))));
        AddChoice(PasteStaffChoice::InsertAll, Format(L"Plaats alle %d Maten in de selectie", clipboard_));
        // Under the choices, as wide as they are.
        for (const auto& [id, text] : {std::pair{CancelId, L"Annuleer"}, std::pair{HelpId, L"Help"}}) {
            CreateButton(id, text);
            AddButtonGap().AddButton(id).Weigh(Stretch, Indifferent);
        }
        // The button's id is 106 and not the standard IDCANCEL, so it gets a handler that cancels.
        OnClick(CancelId, [this] { PostCancel(); });
        OnClick(HelpId, [this] { OnHelp(); });
    }

    void AddChoice(PasteStaffChoice offered, const WideString& text) {
        // OnlySelection is added first and needs no gap above it. If another choice came first,
        // the column would begin with an empty strip.
        if (offered != PasteStaffChoice::OnlySelection) AddButtonGap();
        AddChoiceButton(*buttons_, ChoiceIdBase + static_cast<int>(offered), text,
                        [this, offered] { choice = offered; });
    }

    LayoutBox& AddButtonGap() { return buttons_->AddVerticalSpace(DluToPixelsY(ButtonGap)); }

    int clipboard_;
    int selected_;
    // Build must set this before the first AddChoice, which uses it without a test. The dialog
    // does not own the box.
    LayoutBox* buttons_ = nullptr;
};

}  // namespace

// Besides a cancelled dialog, one that ended through OK gives an empty answer, because OnOK leaves
// `choice` as it was.
std::optional<PasteStaffChoice> RunPasteStaffOptionsDialog(HWND owner, int clipboardBars, int selectedBars) {
    PasteStaffOptionsDialog dialog(clipboardBars, selectedBars);
    return dialog.DoModal(owner) ? dialog.choice : std::nullopt;
}

std::optional<int> RunMultiMeasureRestDialog(HWND owner, int bars) {
    constexpr int MostBars = 999;
    const WideString message =
        Format(L"Geef het aantal toe te voegen rusten van meerdere maten op tussen %u en %u", 1, MostBars);
    return AskNumber(owner,
                     {.form = {.caption = WideString(L"Bewerk ") + MultiBarRestName,
                               .helpTopic = L"multimeasureresteditdlg",
                               .lineId = 104},
                      .label = L"Aantal maten:",
                      .minimum = 1,
                      .maximum = MostBars,
                      .outOfRangeMessage = message,
                      .labelId = 103},
                     bars);
}

// A length above 0 tells that the bar is such a rest already. A rest of 5 bars hands 5 to the
// dialog and has its length changed; another bar uses the default of 2 and has a rest inserted.
bool EditMultiMeasureRest(ScoreEditor& editor, Measure& measure) {
    const HWND owner = editor.Frame().OwnerWindow();
    const bool isRest = measure.multiMeasureLength > 0;
    const auto bars =
        isRest ? RunMultiMeasureRestDialog(owner, measure.multiMeasureLength) : RunMultiMeasureRestDialog(owner);
    if (!bars) return false;
    Score& score = editor.GetScore();
    return editor.ExecuteAction(isRest ? NewSetMultiBarRestLengthAction(score, measure, *bars)
                                       : NewInsertMultiBarRestAction(score, measure, *bars));
}

std::optional<int> RunInsertBarsDialog(HWND owner) {
    constexpr int UsualBars = 4;
    constexpr int MostBars = 100;
    const WideString message =
        Format(L"Specificeer het aantal maten dat moet worden ingevoegd van 1 tot %d.", MostBars);
    return AskNumber(owner,
                     {.form = {.caption = L"Voeg Maten in", .minimumWidth = 240, .minimumHeight = 55, .lineId = 105},
                      .label = L"Aantal maten:",
                      .minimum = 1,
                      .maximum = MostBars,
                      .outOfRangeMessage = message,
                      .digitsOnly = true,
                      .labelId = 103},
                     UsualBars);
}

bool InsertBarsCommand(ScoreEditor& editor, Measure& measure, bool after) {
    const auto count = RunInsertBarsDialog(editor.Frame().OwnerWindow());
    // Before the bar with index 4 the new bars start at 4, and after it at 5.
    const int first = after ? measure.index + 1 : measure.index;
    // `count` is tested first, so that after a cancel neither the empty value is read nor an
    // action made.
    return count && editor.ExecuteAction(NewExchangeBarsAction(editor.GetScore(), first, 0, *count, after));
}

}  // namespace varnelo
