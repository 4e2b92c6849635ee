#include "vesk/controls/scroll_bar_item.h"

#include <algorithm>

namespace vesk {
namespace {

int RequestedPosition(const SCROLLINFO& bar, int code) {
    const int line = std::max(static_cast<int>(bar.nPage) / 4, 1);
    const int page = std::max(static_cast<int>(bar.nPage), GetSystemMetrics(SM_CXHTHUMB));
    switch (code) {
        case SB_LINEUP:
            return bar.nPos - line;
        case SB_LINEDOWN:
            return bar.nPos + line;
        case SB_PAGEUP:
            return bar.nPos - page;
        case SB_PAGEDOWN:
            return bar.nPos + page;
        case SB_THUMBTRACK:
            return bar.nTrackPos;
        case SB_TOP:
            return bar.nMin;
        case SB_BOTTOM:
            return bar.nMax;
        default:
            return bar.nPos;
    }
}

}  // namespace

HandlerToken DriveScrollBar(Window& dialog, ItemId id, CommandId trackingCommand, CommandId finalCommand) {
    const NativeWindow bar = dialog.Item(id);
    return dialog.OnMessage(bar.Style() & SBS_VERT ? WM_VSCROLL : WM_HSCROLL, [=](WPARAM request, LPARAM from) {
        const int code = LOWORD(request);
        if (reinterpret_cast<HWND>(from) != bar.Handle()) return NotHandled;
        // Every scroll code sends its command, the end of a scroll too, which keeps the position.
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        GetScrollInfo(bar, SB_CTL, &info);
        SetScrollPos(bar, SB_CTL, RequestedPosition(info, code), TRUE);  // The control clamps it.
        bar.SendCommandToParent(code == SB_THUMBTRACK ? trackingCommand : finalCommand);
        return Handled;
    });
}

}  // namespace vesk
