/*
 * Sorts a list view by the text of one column and shows the direction as an arrow in the header. A
 * click on a column header picks the column and direction, then Sort reorders the rows and
 * MarkHeader updates the arrows. Each row's own item value survives the sort.
 */
#include "vesk/window/lists/sortable_list.h"

#include <shlwapi.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace vesk {

void SortableList::Attach(Window& window, ItemId listId) {
    list_ = window.List(listId);
    handlers_.Clear();
    handlers_ += window.OnNotify<NMLISTVIEW>(listId, LVN_COLUMNCLICK, [this](NMLISTVIEW& click) {
        // A click on the current column reverses the direction; a click on another keeps it.
        SortBy(click.iSubItem, click.iSubItem == column_ ? !ascending_ : ascending_);
        return NotHandled;
    });
}

void SortableList::SortBy(int column, bool ascending) {
    column_ = column;
    ascending_ = ascending;
    Sort();
}

void SortableList::Sort() {
    BeforeSort();
    const int count = list_.GetCount();
    std::vector<Row> rows;
    for (int row = 0; row < count; ++row) rows.push_back({list_.GetItemText(row, column_), list_.GetItemParam(row)});
    // Rows that compare equal keep their order, whichever way the list is sorted.
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::ranges::stable_sort(order, [&](int first, int second) {
        const int comparison = Compare(rows[first], rows[second]);
        return ascending_ ? comparison < 0 : comparison > 0;
    });
    // While the list sorts, each row's value is its place in the new order.
    for (int place = 0; place < count; ++place) list_.SetItemParam(order[place], place);
    list_.Send(LVM_SORTITEMS, 0, &ComparePlaces);
    // Row now equals place, so order[row] is the old row whose value returns here, before
    // AfterSort can read it.
    for (int row = 0; row < count; ++row) list_.SetItemParam(row, rows[order[row]].param);
    AfterSort();
    MarkHeader();
}

int SortableList::Compare(const Row& first, const Row& second) const {
    // Digits compare as numbers, so "file2" comes before "file10".
    return StrCmpLogicalW(first.text.c_str(), second.text.c_str());
}

int CALLBACK SortableList::ComparePlaces(LPARAM first, LPARAM second, LPARAM) noexcept {
    return first < second ? -1 : first > second ? 1 : 0;
}

void SortableList::MarkHeader() const {
    const NativeWindow header = list_.Header();
    const bool showsArrow = !(list_.Style() & LVS_NOSORTHEADER);
    for (int column = 0; column < list_.ColumnCount(); ++column) {
        HDITEMW item = {HDI_FORMAT};
        header.Send(HDM_GETITEMW, column, &item);
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (showsArrow && column == column_) item.fmt |= ascending_ ? HDF_SORTUP : HDF_SORTDOWN;
        header.Send(HDM_SETITEMW, column, &item);
    }
}

}  // namespace vesk
