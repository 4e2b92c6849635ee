#pragma once

#include <functional>

#include "editor/dialogs/objects/form_dialog.h"
#include "editor/dialogs/objects/text/font_panel.h"
#include "editor/dialogs/objects/text/styled_text.h"

namespace varnelo {

struct TextEditOptions {
    WideString caption = L"Bewerk Tekst";
    std::wstring_view helpTopic = L"textedit";
    /// Shown in grey while there is no text.
    WideString placeholder = {};
    /// Buttons and keys for the flat, natural and sharp signs.
    bool musicSymbols = true;
    /// Hears of every change while the dialog is open.
    std::function<void(const StyledText&)> preview = {};
};

/// Edits one text with its font and colour.
class TextEditDialog final : public FormDialog, private KeyHandler {
public:
    TextEditDialog(StyledText initial, TextEditOptions options);
    ~TextEditDialog() override { DestroyHwnd(); }

    /// Nothing when it is cancelled.
    std::optional<StyledText> Run(HWND owner);

private:
    void Build() override;
    void AddSymbolRow();
    bool OnOK() override;
    bool OnKeyDown(KeyCode key) override;
    void InsertSymbol(const wchar_t* sign);
    StyledText Read() const;

    StyledText value_;
    TextEditOptions textOptions_;
    FontPanel fontPanel_{FontPanel::Arrangement::Compact};
};

}  // namespace varnelo
