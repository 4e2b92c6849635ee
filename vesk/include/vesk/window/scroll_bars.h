#pragma once

#include <windows.h>

// The scroll bars in a window's own frame; `bar` is SB_HORZ or SB_VERT.

namespace vesk {

/// A bar that is not needed is hidden, or with `keepShown` disabled.
inline void SetScrollBarRange(HWND window, int bar, int content, int page, bool keepShown = false) {
    SCROLLINFO info = {sizeof info, SIF_RANGE | SIF_PAGE, 0, content - 1, static_cast<UINT>(page)};
    if (keepShown) info.fMask |= SIF_DISABLENOSCROLL;
    SetScrollInfo(window, bar, &info, TRUE);
}

inline SCROLLINFO ReadScrollBar(HWND window, int bar) {
    SCROLLINFO info = {sizeof info, SIF_ALL};
    GetScrollInfo(window, bar, &info);
    return info;
}

/// The position that an SB_ request asks for, not yet clamped.
inline int ScrollTarget(HWND window, int bar, int code, int line, int page) {
    const SCROLLINFO info = ReadScrollBar(window, bar);
    switch (code) {
        case SB_LINEUP:
            return info.nPos - line;
        case SB_LINEDOWN:
            return info.nPos + line;
        case SB_PAGEUP:
            return info.nPos - page;
        case SB_PAGEDOWN:
            return info.nPos + page;
        case SB_TOP:
            return info.nMin;
        case SB_BOTTOM:
            return info.nMax;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            return info.nTrackPos;
        default:
            return info.nPos;
    }
}

}  // namespace vesk
