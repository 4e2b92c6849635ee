#pragma once

#include <span>

#include "vesk/window/common_controls.h"

namespace vesk {

struct ListColumn {
    const wchar_t* title;
    int width;  // In characters.
    int format = LVCFMT_LEFT;
    /// Shares the spare room with the other stretching columns, in proportion to their widths.
    bool stretch = false;
};

/// Adds the columns with full-row selection, and fits them now and whenever the list changes its width.
void ListViewAddColumns(const ListView& list, std::span<const ListColumn> columns);
/// Gives the visible columns the widths of their table.
void ListViewFitColumns(const ListView& list);
/// A hidden column cannot be dragged open, and gets its width back when it is shown.
void SetListColumnVisible(const ListView& list, int column, bool visible);

}  // namespace vesk
