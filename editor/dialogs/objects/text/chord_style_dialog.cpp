/*
 * Lets the user choose the font and colour of chord names, either for one symbol or for the
 * score's default and its existing symbols together. Both commands go through AskChordStyle, which
 * converts between the stored sizes, in staff units, and the absolute sizes that the dialog works
 * with.
 */
#include "editor/dialogs/objects/form_dialog.h"
#include "editor/dialogs/objects/text/font_panel.h"
#include "editor/dialogs/objects/text/styled_text.h"
#include "editor/dialogs/objects/text/text_dialogs.h"
#include "editor/undo/actions.h"
#include "editor/undo/editor_host.h"
#include "score/model/traversal.h"

namespace varnelo {
namespace {

class ChordStyleDialog final : public FormDialog {
public:
    explicit ChordStyleDialog(TextLook initial) : FormDialog({L"Tekenstijl van Akkoord"}), look(std::move(initial)) {}
    // Destroys the window while panel_, a child of it, still exists. The base destructor would
    // come too late for that.
    ~ChordStyleDialog() override { DestroyHwnd(); }

    // Holds the starting look, and the answer once OnOK has run.
    TextLook look;

private:
    void Build() override {
        panel_.CreateIn(*this);
        panel_.SetFont(look.font);
        panel_.SetColor(look.color);
        panel_.AddTo(AddWideRow());
    }

    bool OnOK() override {
        // GetFont falls back on the last valid size, so without this check an out-of-range entry
        // would be accepted as the earlier size without a word.
        if (!panel_.ValidateSize()) return false;
        look = {panel_.GetFont(), panel_.GetColor()};
        return true;
    }

    FontPanel panel_;
};

/// Takes and answers a font that is sized in staff units.
std::optional<TextLook> AskChordStyle(const ScoreEditor& editor, const FontSpec& font, Color color) {
    const float staffSize = editor.GetScore().staffSize;
    TextLook shown{font, color};
    shown.font.size *= staffSize;
    ChordStyleDialog dialog(shown);
    if (!dialog.DoModal(editor.Frame().OwnerWindow())) return std::nullopt;

    TextLook chosen = dialog.look;
    // An untouched size goes back as the original value, since multiplying and dividing a float
    // need not return it exactly. With a staff size of 8, a stored 0.5 is shown as 4, and a chosen
    // 6 is stored as 0.75.
    chosen.font.size = chosen.font.size == shown.font.size ? font.size : chosen.font.size / staffSize;
    return chosen;
}

}  // namespace

bool ChordStyleCommand(ScoreEditor& editor, ChordSymbol& symbol) {
    const auto look = AskChordStyle(editor, symbol.font, symbol.color);
    return look && editor.ExecuteAction(NewSetChordNameStyleAction(editor.GetScore(), symbol, look->font, look->color));
}

bool EditDefaultChordNameStyle(ScoreEditor& editor) {
    Score& score = editor.GetScore();
    const auto look = AskChordStyle(editor, score.chordSymbolFont, score.chordSymbolColor);
    if (!look) return false;

    auto all = std::make_unique<CompoundAction>(L"Stel standaard akkoordnaamstijl in");
    all->Add(NewSetDefaultChordNameStyleAction(score, look->font, look->color));
    ForEachStaffMeasure(score, [&](StaffMeasure& staffMeasure) {
        // Symbols carry a font and colour of their own, so changing the default alone would not
        // restyle those already in the score.
        for (ChordSymbol& symbol : staffMeasure.chordSymbols) {
            all->Add(NewSetChordNameStyleAction(score, symbol, look->font, look->color));
        }
    });
    // One step, with the score's default in it, also when nothing takes another look.
    return editor.ExecuteRecordedAction(std::move(all));
}

}  // namespace varnelo
