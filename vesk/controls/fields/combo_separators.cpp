#include "vesk/controls/combo_separators.h"

#include <vector>

#include "../control_state.h"
#include "vesk/graphics/gdi_objects.h"

namespace vesk {
namespace {

constexpr size_t MostSeparators = 10;
constexpr int ExtraItemHeight = 3;
constexpr int LineInset = 2;

/// Belongs to the drop-down list.
struct Separators {
    static constexpr wchar_t Property[] = L"Separator";

    explicit Separators(HWND control) : list(control) {}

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
        if (!list.IsVisible()) return;
        const ClientDC dc(list);
        for (const int index : indices) {
            RECT item{};
            if (list.Send(LB_GETITEMRECT, index, &item) == LB_ERR) continue;
            const RECT line{item.left + LineInset, item.bottom - LineInset, item.right - LineInset,
                            item.bottom - LineInset + 1};
            FillRect(dc.get(), &line, GetSysColorBrush(COLOR_WINDOWTEXT));
        }
    }

    NativeWindow list;
    std::vector<int> indices;
};

HWND ListOf(const ComboBox& combo) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    return GetComboBoxInfo(combo, &info) ? info.hwndList : nullptr;
}

void GrowItems(const ComboBox& combo, int pixels) {
    combo.Send(CB_SETITEMHEIGHT, 0, combo.Send(CB_GETITEMHEIGHT, 0) + pixels);
}

}  // namespace

void AddComboSeparator(const ComboBox& combo, int index) {
    Separators* separators = EnsureControlState<Separators>(ListOf(combo));
    if (!separators || separators->indices.size() == MostSeparators) return;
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
    Separators* separators = FindControlState<Separators>(ListOf(combo));
    if (!separators || separators->indices.empty()) return;
    separators->indices.clear();
    GrowItems(combo, -ExtraItemHeight);
}

}  // namespace vesk
