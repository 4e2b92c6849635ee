#include "vesk/controls/list_columns.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <vector>

#include "../control_state.h"

namespace vesk {
namespace {

struct ListColumns {
    static constexpr wchar_t Property[] = L"ListColumns";

    explicit ListColumns(HWND control) : list(control) {}

    LRESULT OnMessage(const SubclassMessage& message) {
        if (message.id == WM_NOTIFY && ResizesHiddenColumn(*reinterpret_cast<const NMHDR*>(message.lParam)))
            return TRUE;
        const LRESULT result = message.Forward();
        // A scroll bar that comes or goes changes the room without a WM_SIZE.
        const bool resized = message.id == WM_SIZE || message.id == WM_WINDOWPOSCHANGED;
        if (resized && list.ClientRect().width != fittedWidth) Fit();
        return result;
    }

    bool ResizesHiddenColumn(const NMHDR& header) const {
        const bool resizes = header.code == HDN_BEGINTRACKA || header.code == HDN_BEGINTRACKW ||
                             header.code == HDN_DIVIDERDBLCLICKA || header.code == HDN_DIVIDERDBLCLICKW;
        return resizes && hiddenWidths.contains(reinterpret_cast<const NMHEADERW&>(header).iItem);
    }

    int UnitsOf(int column) const {
        constexpr int Padding = 2;
        return hiddenWidths.contains(column) || table[column].width == 0 ? 0 : table[column].width + Padding;
    }

    void Fit() {
        fittedWidth = list.ClientRect().width;
        const int unit = list.DialogUnitWidth();
        int spare = fittedWidth;
        int stretchUnits = 0;
        for (int column = 0; column < std::ssize(table); ++column) {
            spare -= UnitsOf(column) * unit;
            if (table[column].stretch) stretchUnits += UnitsOf(column);
        }
        for (int column = 0; column < std::ssize(table); ++column) {
            if (hiddenWidths.contains(column)) continue;
            int width = UnitsOf(column) * unit;
            if (table[column].stretch && stretchUnits > 0) {
                const int share = std::max(spare, 0) * UnitsOf(column) / stretchUnits;
                spare -= share;
                stretchUnits -= UnitsOf(column);
                width += share - 1;
            }
            list.Send(LVM_SETCOLUMNWIDTH, column, width);
        }
    }

    void SetVisible(int column, bool visible) {
        if (visible != hiddenWidths.contains(column)) return;
        if (visible) {
            list.Send(LVM_SETCOLUMNWIDTH, column, hiddenWidths.extract(column).mapped());
        } else {
            hiddenWidths[column] = static_cast<int>(list.Send(LVM_GETCOLUMNWIDTH, column));
            list.Send(LVM_SETCOLUMNWIDTH, column, 0);
        }
        // Hidden columns go first, where their dividers are out of the way of the others.
        std::vector<int> order(list.ColumnCount());
        std::iota(order.begin(), order.end(), 0);
        std::ranges::stable_partition(order, [this](int index) { return hiddenWidths.contains(index); });
        list.Send(LVM_SETCOLUMNORDERARRAY, order.size(), order.data());
        list.InvalidateAll();
    }

    ListView list;
    std::vector<ListColumn> table;
    std::map<int, int> hiddenWidths;
    /// Of the client area.
    int fittedWidth = 0;
};

}  // namespace

void ListViewAddColumns(const ListView& list, std::span<const ListColumn> columns) {
    ListColumns* state = EnsureControlState<ListColumns>(list);
    if (!state) return;
    for (const ListColumn& column : columns) {
        LVCOLUMNW record{};
        record.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH;
        record.fmt = column.format;
        record.pszText = const_cast<wchar_t*>(column.title);
        list.Send(LVM_INSERTCOLUMNW, state->table.size(), &record);
        state->table.push_back(column);
    }
    list.AddListStyle(LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    state->Fit();
}

void ListViewFitColumns(const ListView& list) {
    if (ListColumns* state = FindControlState<ListColumns>(list)) state->Fit();
}

void SetListColumnVisible(const ListView& list, int column, bool visible) {
    if (ListColumns* state = EnsureControlState<ListColumns>(list)) state->SetVisible(column, visible);
}

}  // namespace vesk
