#pragma once

#include "vesk/window/window.h"

namespace vesk {

/// Sorts a report list by the column whose header is clicked; a second click reverses the order.
class SortableList {
public:
    virtual ~SortableList() = default;

    void Attach(Window& window, ItemId listId);
    void SortBy(int column, bool ascending);
    /// For after rows were added.
    void Sort();
    bool IsAscending() const { return ascending_; }

protected:
    struct Row {
        /// In the sort column.
        WideString text;
        LPARAM param;
    };

    virtual void BeforeSort() {}
    virtual void AfterSort() {}
    /// The ascending order: negative when `first` comes first. This one puts "2" before "10".
    virtual int Compare(const Row& first, const Row& second) const;

private:
    static int CALLBACK ComparePlaces(LPARAM first, LPARAM second, LPARAM) noexcept;
    void MarkHeader() const;

    ListView list_{nullptr};
    int column_ = 0;
    bool ascending_ = true;
    ScopedHandlers handlers_;
};

}  // namespace vesk
