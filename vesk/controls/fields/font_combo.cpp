#include "vesk/controls/font_combo.h"

#include <map>

#include "../control_drawing.h"

namespace vesk {
namespace {

/// For each family, whether it is a symbol font.
using FontFamilies = std::map<WideString, bool, LessNoCase>;

FontFamilies InstalledTrueTypeFamilies() {
    const auto collect = [](const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM families) CALLBACK -> int {
        const wchar_t initial = font->lfFaceName[0];
        if ((type & TRUETYPE_FONTTYPE) && initial != L'@' && initial != L'.') {
            // A family is offered once, among the symbol fonts when the first of its character sets listed is the
            // symbol one.
            reinterpret_cast<FontFamilies*>(families)->try_emplace(font->lfFaceName, font->lfCharSet == SYMBOL_CHARSET);
        }
        return TRUE;
    };
    FontFamilies families;
    LOGFONTW everyCharset{};
    everyCharset.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(ClientDC().get(), &everyCharset, collect, reinterpret_cast<LPARAM>(&families), 0);
    return families;
}

void DrawFontComboItem(const DRAWITEMSTRUCT& item) {
    constexpr int SampleGap = 10;
    const ComboBox combo(item.hwndItem);
    const bool selected = item.itemState & ODS_SELECTED;
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    const int ink = item.itemState & ODS_DISABLED ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT;
    const WideString name = combo.GetItemText(static_cast<int>(item.itemID));
    RECT rect = item.rcItem;
    rect.left += combo.DluToPixelsX(1) + 2;
    const auto drawName = [&](HFONT font) {
        const SelectedObject selectedFont(item.hDC, font);
        DrawLabel(item.hDC, name, rect, LeftAlignedLine, GetSysColor(ink));
        rect.left += MeasureTextExtent(font, name).cx + SampleGap;
    };

    if (item.itemState & ODS_COMBOBOXEDIT) {
        drawName(combo.Font());
    } else if (item.itemData != 0) {
        drawName(CreateGdiFont(L"Arial", combo.DluToPixelsY(9)).get());
        drawName(CreateGdiFont(name, HeightOf(rect)).get());
    } else {
        drawName(CreateGdiFont(name, HeightOf(rect) * 4 / 5).get());
    }
}

}  // namespace

void FillFontCombo(Window& dialog, ItemId id) {
    const ComboBox combo = dialog.Combo(id);
    combo.Clear();
    for (const auto& [name, isSymbol] : InstalledTrueTypeFamilies()) combo.AddString(name, isSymbol);
    combo.Send(CB_SETITEMHEIGHT, 0, combo.DluToPixelsY(13));
    dialog.OnMessage(WM_DRAWITEM, [id](WPARAM itemId, LPARAM item) {
        if (static_cast<int>(itemId) != id) return NotHandled;
        DrawFontComboItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(item));
        return Handled;
    });
}

ComboBox CreateFontCombo(Window& dialog, ItemId id, const WideString& face) {
    const ComboBox combo = dialog.CreateComboBox(id, FontComboStyle);
    FillFontCombo(dialog, id);
    combo.SelectString(face);
    return combo;
}

}  // namespace vesk
