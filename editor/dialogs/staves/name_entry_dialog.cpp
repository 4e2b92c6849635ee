/*
 * Asks for a name in a small modal dialog, once or until the name is acceptable. AskUniqueName
 * loops around RunNameEntryDialog and leaves the test for a conflict to the caller's function,
 * which answers with the text to show, or an empty one for a free name. Whichever way the user
 * gives up, the answer is none.
 */
#include "editor/dialogs/staves/name_entry_dialog.h"

#include "editor/dialogs/form_rows.h"
#include "vesk/controls/edit_behaviour.h"
#include "vesk/controls/message_box.h"
#include "vesk/window/dialog.h"

namespace varnelo {
namespace {

class NameEntryDialog final : public Dialog {
public:
    NameEntryDialog(const WideString& caption, const WideString& prompt, const WideString& name)
        : caption_(Bounded(caption)), prompt_(Bounded(prompt)), name_(Bounded(name)) {}

    const WideString& Name() const { return name_; }

private:
    enum Control { PromptId = 101, NameId, SeparatorId };

    static constexpr int MaxLength = 52;
    /// In dialog units.
    static constexpr SIZE ClientSize{320, 65};
    /// Rows closer than the layout's own, so that the dialog keeps its height.
    static constexpr FormSpacing Spacing{.rowGap = 2};
    static constexpr wchar_t Request[] = L"Voer een geldige naam in";

    /// Each text is a short one; a longer one given in keeps its beginning.
    static WideString Bounded(const WideString& text) { return text.substr(0, MaxShortTextLength); }

    void OnInit() override {
        SetText(caption_.empty() ? WideString(L"Invoernaam") : caption_);
        FormRows form(*this, 0, Spacing);
        CreateLabel(PromptId, prompt_.empty() ? WideString(L"Voer de naam in:") : prompt_);
        form.WideRow().AddText(PromptId);
        // The limit holds for what is typed from then on; a longer name set beforehand is not cut
        // by it.
        CreateEdit(NameId, name_).LimitText(MaxLength);
        SetEditCueBanner(Item(NameId), Request);
        form.WideRow().AddEdit(NameId, 20);
        form.Separator(SeparatorId);
        CreateButton(IDOK, L"OK", BS_DEFPUSHBUTTON);
        CreateButton(IDCANCEL, L"Annuleer");
        FitToLayout(DluToPixelsX(ClientSize.cx));
        // The height is fixed whatever the layout asks for. Changing it after the fit makes the
        // earlier arrangement and centring out of date, so both are done again.
        if (const ItemRect client = ClientRect(); client.height != DluToPixelsY(ClientSize.cy)) {
            ResizeClientArea(client.width, DluToPixelsY(ClientSize.cy));
            UpdateLayout();
            CentreOnParent();
        }
        FocusDlgItem(NameId);
    }

    // An empty name shows the request in a balloon and returns false, so the dialog stays open.
    // RunNameEntryDialog therefore never hands on an empty name after OK.
    bool OnOK() override {
        name_ = Bounded(GetDlgItemString(NameId));
        if (name_.empty()) ShowBalloonTip(NameId, Request, {}, TTI_WARNING);
        return !name_.empty();
    }

    WideString caption_;
    WideString prompt_;
    WideString name_;
};

}  // namespace

std::optional<WideString> RunNameEntryDialog(HWND owner, const WideString& caption, const WideString& prompt,
                                             const WideString& name) {
    NameEntryDialog dialog(caption, prompt, name);
    return dialog.DoModal(owner) ? std::optional(dialog.Name()) : std::nullopt;
}

std::optional<WideString> AskUniqueName(HWND owner, const UniqueNameQuestion& question, const WideString& presentName) {
    // Starts with a value even for an empty present name, because the loop's condition
    // dereferences it at once.
    std::optional<WideString> name = presentName;
    // The last name typed is read for the new dialog before the answer replaces it, so each new
    // attempt starts from the rejected name. Cancelling leaves none and ends the loop.
    while ((name = RunNameEntryDialog(owner, question.caption, question.prompt, *name))) {
        // Has to come before the conflict test: when renaming, the present name is already in use
        // by the very thing being renamed and would be reported as a duplicate.
        if (*name == presentName) {
            ShowInfoMessage(owner,
                            L"De naam kan niet worden gewijzigd, omdat u dezelfde naam hebt gegeven als hiervoor.",
                            question.unchangedCaption);
            break;
        }
        const WideString conflict = question.describeConflict(*name);
        if (conflict.empty()) return name;
        // Only the first choice goes round again; the other one gives up just as cancelling the
        // name dialog does.
        if (!AskTwoChoices(owner, conflict, question.conflictCaption, L"Probeer een Andere Naam", L"Annuleer")) break;
    }
    return std::nullopt;
}

}  // namespace varnelo
