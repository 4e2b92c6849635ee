// The ready-made message handlers of Window.

#include <windows.h>

#include <shellapi.h>

#include "vesk/window/window.h"

namespace vesk {
namespace {

using UniqueDrop = UniqueHandle<HDROP, DragFinish>;

StringList DroppedPaths(UniqueDrop drop) {
    constexpr UINT CountFiles = 0xFFFFFFFF;
    StringList paths(DragQueryFileW(drop.get(), CountFiles, nullptr, 0));
    for (UINT index = 0; index < paths.size(); ++index) {
        const UINT length = DragQueryFileW(drop.get(), index, nullptr, 0);
        paths[index].resize(length);
        DragQueryFileW(drop.get(), index, paths[index].data(), length + 1);
    }
    return paths;
}

}  // namespace

bool Window::IsNotification(LPARAM lParam, ItemId id, UINT code) {
    const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
    return header.code == code && static_cast<int>(header.idFrom) == id;
}

HandlerToken Window::OnClick(CommandId id, std::function<void()> action) {
    return OnMessage(WM_COMMAND, [id, action = std::move(action)](WPARAM wParam, LPARAM) {
        if (wParam == MAKEWPARAM(id, BN_CLICKED)) action();
        return NotHandled;
    });
}

HandlerToken Window::OnControl(ItemId id, UINT notification, std::function<void()> action) {
    return OnMessage(WM_COMMAND, [this, id, notification, action = std::move(action)](WPARAM wParam, LPARAM) {
        if (wParam == MAKEWPARAM(id, notification) && !initialising_) action();
        return NotHandled;
    });
}

HandlerToken Window::OnNotify(ItemId id, UINT code, std::function<void()> action) {
    return OnNotify<NMHDR>(id, code, [this, action = std::move(action)](NMHDR&) {
        RunThenUpdate(action);
        return NotHandled;
    });
}

HandlerToken Window::OnComboSelect(ItemId id, std::function<void()> action) {
    return OnControl(id, CBN_SELCHANGE, [this, id, action = std::move(action)] {
        // An editable box announces the choice before it shows it.
        const ComboBox combo = Combo(id);
        if (combo.GetText() != combo.SelectedText()) combo.SetSel(combo.GetSel());
        action();
    });
}

HandlerToken Window::OnTreeLabelEdit(ItemId id, std::function<void(HTREEITEM, const WideString&)> action) {
    return OnNotify<NMTVDISPINFOW>(id, TVN_ENDLABELEDITW, [action = std::move(action)](NMTVDISPINFOW& edit) {
        const TVITEMW& item = edit.item;
        if ((item.mask & TVIF_TEXT) && item.hItem && item.pszText) action(item.hItem, item.pszText);
        return Handled;
    });
}

HandlerToken Window::OnListSelect(ItemId id, std::function<void()> action) {
    return OnNotify<NMLISTVIEW>(id, LVN_ITEMCHANGED, [this, action = std::move(action)](NMLISTVIEW& change) {
        if ((change.uOldState ^ change.uNewState) & LVIS_SELECTED) RunThenUpdate(action);
        return NotHandled;
    });
}

HandlerToken Window::OnScroll(ItemId id, std::function<void()> action, std::optional<int> scrollCode) {
    const NativeWindow item = Item(id);
    const bool isUpDown = item.HasClass(UPDOWN_CLASSW);
    const bool isTrackbar = item.HasClass(TRACKBAR_CLASSW);
    const bool vertical = isUpDown ? !(item.Style() & UDS_HORZ) : (item.Style() & (isTrackbar ? TBS_VERT : SBS_VERT));
    return OnMessage(vertical ? WM_VSCROLL : WM_HSCROLL,
                     [this, item, scrollCode, action = std::move(action)](WPARAM request, LPARAM from) {
                         if (reinterpret_cast<HWND>(from) != item.Handle()) return NotHandled;
                         if (scrollCode && LOWORD(request) != *scrollCode) return NotHandled;
                         RunThenUpdate(action);
                         return scrollCode ? Handled : NotHandled;
                     });
}

HandlerToken Window::OnDropFiles(std::function<void(const StringList&)> action) {
    DragAcceptFiles(Handle(), TRUE);
    return OnMessage(WM_DROPFILES, [action = std::move(action)](WPARAM drop, LPARAM) {
        action(DroppedPaths(UniqueDrop(reinterpret_cast<HDROP>(drop))));
        return Handled;
    });
}

void Window::CloseOnDeactivate() {
    const auto closeUnlessInside = [this](HWND other) {
        if (!Contains(other)) PostCancel();
        return NotHandled;
    };
    OnMessage(WM_KILLFOCUS, [=](WPARAM next, LPARAM) { return closeUnlessInside(reinterpret_cast<HWND>(next)); });
    OnMessage(WM_ACTIVATE, [=, this](WPARAM state, LPARAM other) {
        if (LOWORD(state) == WA_INACTIVE) return closeUnlessInside(reinterpret_cast<HWND>(other));
        // The owner's caption keeps its active look.
        Parent().Send(WM_NCACTIVATE, TRUE);
        return NotHandled;
    });
    OnMessage(WM_ACTIVATEAPP, [=](WPARAM active, LPARAM) { return active ? Handled : closeUnlessInside(nullptr); });
}

}  // namespace vesk
