#pragma once

#include <functional>

#include "vesk/window/timer.h"
#include "vesk/window/window.h"

namespace vesk {

/// Lets the user drag the selected rows of a list. The owner moves them.
class ListRowDrag {
public:
    /// Points are in the window's client coordinates. Only `drop` is required.
    struct Handlers {
        /// Gets the row to insert before: the row count below the last row, NoSelection outside the list.
        std::function<void(int row, POINT point)> drop;
        std::function<void()> started = {};
        std::function<void(POINT point)> moved = {};
    };

    ~ListRowDrag() { Cancel(); }

    void Attach(Window& window, ItemId listId, Handlers handlers, bool showInsertMark = true);
    void Detach();
    /// Ends a drag without dropping.
    void Cancel();
    bool IsDragging() const { return static_cast<bool>(image_); }

private:
    void Begin();
    void Move();
    void Drop();
    void AutoScroll() const;
    int DropRow(POINT listPoint) const;
    void MarkInsertion(int row) const;

    NativeWindow window_;
    ListView list_{nullptr};
    Handlers callbacks_;
    bool showInsertMark_ = true;
    UniqueImageList image_;
    Timer scrollTimer_;
    ScopedHandlers handlers_;
};

}  // namespace vesk
