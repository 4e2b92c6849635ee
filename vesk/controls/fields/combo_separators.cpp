#include "vesk/controls/combo_separators.h"

#include <vector>

#include "../control_state.h"
#include "vesk/core/unique_handle.h"
#include "vesk/graphics/gdi_objects.h"

namespace vesk {
namespace {

constexpr size_t MostSeparators = 10;
constexpr int ExtraItemHeight = 3;
constexpr int LineInset = 2;

HWND ListOf(HWND combo) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    return GetComboBoxInfo(combo, &info) ? info.hwndList : nullptr;
}

/// A 1-pixel line inside the item, 2 pixels above its foot and 2 pixels in from either side.
RECT LineUnder(const RECT& item) {
    return {item.left + LineInset, item.bottom - LineInset, item.right - LineInset, item.bottom - LineInset + 1};
}

/// Belongs to the combo box: the separated entries and the drop-down list's background, a white bitmap with the lines
/// drawn where the entries are now, so that they scroll with them.
struct Separators {
    static constexpr wchar_t Property[] = L"Separator";

    explicit Separators(HWND control) : combo(control) {}

    LRESULT OnMessage(const SubclassMessage& message) {
        const LRESULT result = message.Forward();
        if (message.id == WM_CTLCOLORLISTBOX && !indices.empty() &&
            reinterpret_cast<HWND>(message.lParam) == ListOf(combo)) {
            if (HBRUSH brush = MakeBackground(reinterpret_cast<HWND>(message.lParam))) {
                SetBkMode(reinterpret_cast<HDC>(message.wParam), TRANSPARENT);
                return reinterpret_cast<LRESULT>(brush);
            }
        }
        return result;
    }

    HBRUSH MakeBackground(HWND list) {
        RECT client{};
        GetClientRect(list, &client);
        if (client.right <= 0 || client.bottom <= 0) return nullptr;
        const ClientDC screen(list);
        UniqueBitmap bitmap(CreateCompatibleBitmap(screen.get(), client.right, client.bottom));
        UniqueDC memory(CreateCompatibleDC(screen.get()));
        if (!bitmap || !memory) return nullptr;
        const HGDIOBJ old = SelectObject(memory.get(), bitmap.get());
        FillRect(memory.get(), &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        for (const int index : indices) {
            RECT item{};
            if (SendMessageW(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item)) == LB_ERR) continue;
            const RECT line = LineUnder(item);
            FillRect(memory.get(), &line, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
        SelectObject(memory.get(), old);
        UniqueBrush pattern(CreatePatternBrush(bitmap.get()));
        if (!pattern) return nullptr;
        // The list may still hold the brush it was given last; the one before that goes.
        previousBrush = std::move(brush);
        brush = std::move(pattern);
        return brush.get();
    }

    HWND combo;
    std::vector<int> indices;
    UniqueBrush brush;
    UniqueBrush previousBrush;
};

/// Belongs to the drop-down list: an entry's own background covers the lines of the list's background, so they are
/// drawn again over the entries after the list paints.
struct SeparatorLines {
    static constexpr wchar_t Property[] = L"SeparatorLines";

    explicit SeparatorLines(HWND control) : list(control) {}

    LRESULT OnMessage(const SubclassMessage& message) const {
        const LRESULT result = message.Forward();
        switch (message.id) {
            // A list also draws its entries outside WM_PAINT, whenever the selection moves.
            case WM_PAINT:
            case WM_MOUSEMOVE:
            case WM_LBUTTONDOWN:
            case WM_KEYDOWN:
            case WM_CHAR:
            case LB_SETCURSEL:
                DrawLines();
        }
        return result;
    }

    void DrawLines() const {
        const Separators* separators = FindControlState<Separators>(combo);
        if (!separators || !list.IsVisible()) return;
        const ClientDC dc(list);
        for (const int index : separators->indices) {
            RECT item{};
            if (list.Send(LB_GETITEMRECT, index, &item) == LB_ERR) continue;
            const RECT line = LineUnder(item);
            FillRect(dc.get(), &line, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
    }

    NativeWindow list;
    HWND combo = nullptr;
};

void GrowItems(const ComboBox& combo, int pixels) {
    combo.Send(CB_SETITEMHEIGHT, 0, combo.Send(CB_GETITEMHEIGHT, 0) + pixels);
}

}  // namespace

void AddComboSeparator(const ComboBox& combo, int index) {
    Separators* separators = EnsureControlState<Separators>(combo);
    if (!separators || separators->indices.size() == MostSeparators) return;
    if (SeparatorLines* lines = EnsureControlState<SeparatorLines>(ListOf(combo))) lines->combo = combo;
    if (separators->indices.empty()) GrowItems(combo, ExtraItemHeight);
    separators->indices.push_back(index);
}

void AddComboSeparatorAtEnd(const ComboBox& combo) {
    constexpr size_t Underscores = 21;
    if (combo.IsExtended()) {
        combo.AddString(WideString(Underscores, L'_'));
    } else {
        AddComboSeparator(combo, combo.Count() - 1);
    }
}

void RemoveComboSeparators(const ComboBox& combo) {
    Separators* separators = FindControlState<Separators>(combo);
    if (!separators || separators->indices.empty()) return;
    separators->indices.clear();
    separators->brush.reset();
    separators->previousBrush.reset();
    GrowItems(combo, -ExtraItemHeight);
}

}  // namespace vesk
