#include "vesk/window/lists/sortable_list.h"

#include <shlwapi.h>

namespace vesk {

void SortableList::Attach(Window& window, ItemId listId) {
    list_ = window.List(listId);
    handlers_.Clear();
    handlers_ += window.OnNotify<NMLISTVIEW>(listId, LVN_COLUMNCLICK, [this](NMLISTVIEW& click) {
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
    list_.Send(LVM_SORTITEMSEX, this, &CompareRows);
    AfterSort();
    MarkHeader();
}

int SortableList::Compare(const Row& first, const Row& second) const {
    return StrCmpLogicalW(first.text.c_str(), second.text.c_str());
}

int CALLBACK SortableList::CompareRows(LPARAM first, LPARAM second, LPARAM self) noexcept {
    const auto& sorter = *reinterpret_cast<const SortableList*>(self);
    const auto read = [&](LPARAM index) {
        const int row = static_cast<int>(index);
        return Row{sorter.list_.GetItemText(row, sorter.column_), sorter.list_.GetItemParam(row)};
    };
    const int order = sorter.Compare(read(first), read(second));
    return sorter.ascending_ ? order : -order;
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
