/*
 * Edits the standard lyric style and the styles of the chorus and the verses. The dialog changes
 * its own copy of the styles, and EditLyricsStyle compares that copy with the one taken before to
 * build a compound action from the differences. Within the dialog slot_ tells which style the
 * panel shows, Store writes the panel back to it, and ShowSelection fills the panel from it. An
 * edit therefore has to be stored before slot_ moves.
 */
#include "editor/dialogs/objects/form_dialog.h"
#include "editor/dialogs/objects/text/font_panel.h"
#include "editor/dialogs/objects/text/styled_text.h"
#include "editor/dialogs/objects/text/text_dialogs.h"
#include "editor/undo/actions.h"
#include "editor/undo/editor_host.h"
#include "vesk/core/format.h"

namespace varnelo {
namespace {

/// A verse or the chorus. One that uses the standard style holds a copy of it, taken when the box was ticked or the
/// standard style last changed.
struct LyricsSlot {
    TextLook look;
    bool usesStandard = true;

    // The flag counts too: a verse with its own style that looks just like the standard one is not
    // equal to a verse that uses the standard.
    bool operator==(const LyricsSlot&) const = default;
};

struct LyricsStyles {
    explicit LyricsStyles(const Score& score) : standard{score.textStyles.fallbackFont, score.textStyles.defaultColor} {
        for (int slot = 0; slot <= MaxVerse; ++slot) {
            // The index is also the score's own slot number, so the same number serves here and in
            // NewSetVerseStyleAction.
            slots[slot] = {TextLook{score.GetTextStyle(slot), score.GetTextColor(slot)}, !score.HasTextStyle(slot)};
        }
    }

    TextLook standard;
    /// The chorus, then the verses.
    std::array<LyricsSlot, MaxVerse + 1> slots;
};

class LyricsStyleDialog final : public FormDialog {
public:
    explicit LyricsStyleDialog(LyricsStyles initial)
        : FormDialog({.caption = L"Tekststijl", .helpTopic = L"lyricsstyle", .lineId = LineId}),
          styles(std::move(initial)) {}
    // The window goes while panel_ still exists, as members are destroyed before the base class.
    ~LyricsStyleDialog() override { DestroyHwnd(); }

    LyricsStyles styles;

private:
    enum Control { SelectorId = 23001, VerseLabelId, VerseId, UseStandardId, LineId };
    enum Tab { StandardTab, VerseTab, ChorusTab };

    void Build() override {
        CreateChildControl(SelectorId, WC_TABCONTROLW, {}, WS_VISIBLE | WS_TABSTOP);
        Tabs(SelectorId).AddTabs({L"Standaard", L"Vers", L"Koor"});
        LayoutBox& top = AddWideRow().AddColumnBox();
        top.AddControlWith(SelectorId, 0, ButtonRowHeight(), Stretch, 0);

        CreateLabel(VerseLabelId, L"Vers:");
        const ComboBox verses = CreateComboBox(VerseId);
        for (int verse = 1; verse <= MaxVerse; ++verse) verses.AddString(Format(L"Vers %d", verse));
        verses.SetSel(0);
        CreateCheckBox(UseStandardId, L"Standaardstijl gebruiken");
        // Each row is taken out, with its gap, where it is hidden: the panel follows the last control shown, and the
        // room is left under it.
        verseRow_ = &top.AddColumnBox();
        verseRow_->AddRowGap().AddBox().AddLabel(VerseLabelId).AddColumnGap().AddComboBox(VerseId, 0, Indifferent);
        standardRow_ = &top.AddColumnBox();
        standardRow_->AddRowGap().AddBox().AddCheckBox(UseStandardId);

        panel_.CreateIn(*this);
        panel_.AddTo(top.AddRowGap());
        top.AddStretchRow();
        panel_.onFontChanged = panel_.onColorChanged = [this] { Store(); };

        OnNotify(SelectorId, TCN_SELCHANGE, [this] { Switch(); });
        OnComboSelect(VerseId, [this] { Switch(); });
        OnClick(UseStandardId, [this] { OnUseStandard(); });
        ShowSelection();
    }

    void UpdateControls() override {
        const int tab = Tabs(SelectorId).GetSel();
        // The layout is redone only when a row comes or goes. From verse to chorus, the verse row
        // leaves and the check box row stays.
        if (verseRow_->IsIncluded() != (tab == VerseTab) || standardRow_->IsIncluded() != (tab != StandardTab)) {
            verseRow_->SetIncluded(tab == VerseTab);
            standardRow_->SetIncluded(tab != StandardTab);
            UpdateLayout();
        }
        ShowDlgItems({VerseLabelId, VerseId}, tab == VerseTab);
        ShowDlgItem(UseStandardId, tab != StandardTab);
    }

    bool OnOK() override {
        if (!panel_.ValidateSize()) return false;
        // A size typed just before OK may still be waiting for the panel's timer and so not have
        // been reported. This picks it up from the field.
        Store();
        return true;
    }

    const TextLook& Selected() const { return slot_ ? slot_->look : styles.standard; }

    void ShowSelection() {
        CheckDlgItem(UseStandardId, slot_ && slot_->usesStandard);
        panel_.SetFont(Selected().font);
        panel_.SetColor(Selected().color);
    }

    void Store() {
        const TextLook look{panel_.GetFont(), panel_.GetColor()};
        // Switch and OnOK store even when nothing was edited. Without this test, merely visiting a
        // verse would cut it loose from the standard style. It works because the panel returns an
        // untouched font exactly as it was set.
        if (look == Selected()) return;
        // Editing a verse or the chorus gives it a style of its own, and the box is unticked to
        // match.
        if (slot_) {
            *slot_ = {look, false};
            CheckDlgItem(UseStandardId, false);
            return;
        }
        styles.standard = look;
        for (LyricsSlot& each : styles.slots) {
            // Slots that use the standard style hold a copy, which has to follow here or they
            // would show the old look when selected.
            if (each.usesStandard) each.look = look;
        }
    }

    void Switch() {
        // Has to come before slot_ changes, or the panel's content would be written to the newly
        // selected style.
        Store();
        const int tab = Tabs(SelectorId).GetSel();
        // Slot 0 is the chorus, so the first entry of the verse list, at position 0, is slot 1.
        // The pointer stays valid because the slots are a fixed array in the dialog.
        slot_ = tab == StandardTab ? nullptr : &styles.slots[tab == VerseTab ? Combo(VerseId).GetSel() + 1 : 0];
        ShowSelection();
    }

    void OnUseStandard() {
        if (!slot_) return;
        slot_->usesStandard = IsDlgItemChecked(UseStandardId);
        // Unticking keeps the copied look, so a style of its own starts out the same as the
        // standard one. Ticking replaces the own look with the standard.
        if (!slot_->usesStandard) return;
        slot_->look = styles.standard;
        ShowSelection();
    }

    FontPanel panel_;
    // Both row pointers are set in Build and point into the dialog's layout. UpdateControls uses
    // them unchecked, so it must not run earlier.
    LayoutBox* verseRow_ = nullptr;
    LayoutBox* standardRow_ = nullptr;
    /// Null while the standard style is selected.
    LyricsSlot* slot_ = nullptr;
};

}  // namespace

bool EditLyricsStyle(ScoreEditor& editor) {
    Score& score = editor.GetScore();
    const LyricsStyles before(score);
    // The dialog takes a copy, so `before` stays as it was for the comparison below.
    LyricsStyleDialog dialog(before);
    if (!dialog.DoModal(editor.Frame().OwnerWindow())) return false;

    const LyricsStyles& after = dialog.styles;
    auto changes = std::make_unique<CompoundAction>(L"Stel Tekststijl in");
    if (after.standard != before.standard) {
        changes->Add(NewSetDefaultLyricStyleAction(score, after.standard.font, after.standard.color));
    }
    for (int slot = 0; slot <= MaxVerse; ++slot) {
        const LyricsSlot& edited = after.slots[slot];
        // A slot that uses the standard style differs as well when the standard changed, since its
        // copy followed. It then gets an action with an empty style.
        if (edited == before.slots[slot]) continue;
        // One that uses the standard style keeps no style of its own.
        const auto style =
            edited.usesStandard ? TextStyles::Style{} : TextStyles::Style{edited.look.font, edited.look.color};
        changes->Add(NewSetVerseStyleAction(score, slot, style));
    }
    return editor.ExecuteAction(std::move(changes));
}

}  // namespace varnelo
