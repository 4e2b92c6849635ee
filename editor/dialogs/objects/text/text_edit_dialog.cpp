/*
 * Lets the user edit one text together with its font and colour, optionally with buttons and
 * shortcuts that insert accidentals. While the dialog is open the current state lives in the
 * controls, and Read gathers it for previews and for the final answer. `value_` keeps the initial
 * text until OnOK replaces it.
 */
#include "editor/dialogs/objects/text/text_edit_dialog.h"

#include "vesk/controls/edit_behaviour.h"
#include "vesk/core/format.h"

namespace varnelo {
namespace {

enum Control { TextId = 21001, LineId = 21010, SymbolsLabelId = 21020, FlatId, NaturalId, SharpId };

/// In dialog units.
constexpr int TextHeight = 12;

struct MusicSymbol {
    Control id;
    const wchar_t* sign;
    const wchar_t* name;
    KeyCode key;
    const wchar_t* tooltip;
};

// One row supplies a button, its tooltip and its shortcut. The tooltip spells the shortcut out, so
// it has to change along with `key`.
constexpr MusicSymbol MusicSymbols[] = {
    {FlatId, L"\u266D", L"Mol", CtrlKey | ShiftKey | 'F', L"Voeg muzieksymbool Mol in (Ctrl+Shift+F)"},
    {NaturalId, L"\u266E", L"Herstellingst.", CtrlKey | ShiftKey | 'N',
     L"Voeg muzieksymbool Herstellingsteken in (Ctrl+Shift+N)"},
    {SharpId, L"\u266F", L"Kruis", CtrlKey | ShiftKey | 'S', L"Voeg muzieksymbool Kruis in (Ctrl+Shift+S)"}};

}  // namespace

// The base class is initialised before the members, so the caption and help topic are taken from
// `options` before it is moved into `textOptions_`.
TextEditDialog::TextEditDialog(StyledText initial, TextEditOptions options)
    : FormDialog({.caption = options.caption,
                  .helpTopic = options.helpTopic,
                  .okText = L"Instellen",
                  .minimumWidth = 320,
                  .lineId = LineId}),
      value_(std::move(initial)),
      textOptions_(std::move(options)) {}

std::optional<StyledText> TextEditDialog::Run(HWND owner) {
    return RunModelessAsModal(owner) ? std::optional(value_) : std::nullopt;
}

void TextEditDialog::Build() {
    CreateEdit(TextId, value_.text);
    if (!textOptions_.placeholder.empty()) SetEditCueBanner(Item(TextId), textOptions_.placeholder);
    AddWideRow().AddControlWith(TextId, 0, DluToPixelsY(TextHeight), Stretch, 0);

    fontPanel_.CreateIn(*this);
    fontPanel_.SetFont(value_.look.font);
    fontPanel_.SetColor(value_.look.color);
    fontPanel_.AddTo(AddWideRow());
    if (textOptions_.musicSymbols) AddSymbolRow();
    FocusDlgItem(TextId);

    // Hooked up after the controls have their starting values, so filling them in calls no
    // preview.
    if (!textOptions_.preview) return;
    const auto preview = [this] { textOptions_.preview(Read()); };
    OnControl(TextId, EN_CHANGE, preview);
    fontPanel_.onFontChanged = preview;
    fontPanel_.onColorChanged = preview;
}

void TextEditDialog::AddSymbolRow() {
    CreateLabel(SymbolsLabelId, L"Muzieksymbolen:");
    LayoutBox& row = AddWideRow().AddLabel(SymbolsLabelId);
    for (const MusicSymbol& symbol : MusicSymbols) {
        CreateButton(symbol.id, Format(L"%s (%s)", symbol.name, symbol.sign));
        AddTooltip(symbol.id, symbol.tooltip);
        // The reference outlives the loop because it points into the constant table, not at a
        // local copy.
        OnClick(symbol.id, [this, &symbol] { InsertSymbol(symbol.sign); });
        row.AddColumnGap().AddButton(symbol.id);
    }
    // Registered along with the buttons: without `musicSymbols` the shortcuts are off too.
    SetKeyHandler(this);
}

bool TextEditDialog::OnKeyDown(KeyCode key) {
    const auto symbol = std::ranges::find(MusicSymbols, key, &MusicSymbol::key);
    if (symbol == std::end(MusicSymbols)) return false;
    InsertSymbol(symbol->sign);
    return true;
}

void TextEditDialog::InsertSymbol(const wchar_t* sign) {
    // Replaces the selection, or inserts at the caret when nothing is selected. TRUE lets the edit
    // control undo it. The change also raises EN_CHANGE, so the preview follows.
    Edit(TextId).Send(EM_REPLACESEL, TRUE, sign);
    // Not through the dialog manager, which would select the whole text.
    SetFocus(Item(TextId));
    // A clicked push button becomes the default one. This hands that role back to OK, so that
    // Enter confirms the dialog instead of inserting the sign again.
    Send(DM_SETDEFID, IDOK);
}

StyledText TextEditDialog::Read() const {
    return {GetDlgItemString(TextId), {fontPanel_.GetFont(), fontPanel_.GetColor()}};
}

bool TextEditDialog::OnOK() {
    // A refused size keeps the dialog open and leaves `value_` as it was.
    if (!fontPanel_.ValidateSize()) return false;
    value_ = Read();
    return true;
}

}  // namespace varnelo
