/*
 * Runs a child dialog whose content can be larger than its window and is scrolled by bars or
 * wheel. A resize or a new content size first sets the bar ranges and then pulls the scroll offset
 * back into range. Layout works on the client area shifted by that offset, and the minimum size it
 * needs becomes the content size in turn. A bar that comes or goes changes the client area in the
 * middle of this, so settingBars_ blocks re-entry and UpdateLayout may lay out twice.
 */
#include "vesk/window/modeless_dialog.h"

#include <algorithm>

#include "vesk/core/scope.h"
#include "vesk/window/scroll_bars.h"

namespace vesk {
namespace {

/// The client area as it would be without any scroll bar.
SIZE SizeWithoutBars(const NativeWindow& window) {
    // Windows takes the style bit away when it hides a bar, so the bits tell which bars take room
    // now: a 283-pixel client beside a 17-pixel vertical bar counts as 300.
    const ItemRect client = window.ClientRect();
    return {client.width + ((window.Style() & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0),
            client.height + ((window.Style() & WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0)};
}

int ClampOffset(int offset, int content, int page) {
    // The inner max keeps the upper bound from falling below the lower, which std::clamp forbids:
    // content of 500 in a page of 200 allows 0 to 300, content of 150 only 0.
    return std::clamp(offset, 0, std::max(content - page, 0));
}

int WheelScrollLines() {
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    // The setting "one screen at a time" is the largest number.
    constexpr UINT MostLines = 100;
    return static_cast<int>(std::min(lines, MostLines));
}

}  // namespace

bool ModelessDialog::Create(HWND parent) {
    DialogShape shape = {WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP | DS_CONTROL,
                         WS_EX_CONTROLPARENT};
    if (options_.scrollHorizontally) shape.style |= WS_HSCROLL;
    if (options_.scrollVertically) shape.style |= WS_VSCROLL;
    if (options_.edge) shape.extendedStyle |= WS_EX_STATICEDGE;
    return CreateFromTemplate(parent, DialogTemplate(shape));
}

bool ModelessDialog::CreateFromResource(HWND parent, int resourceId) {
    const auto resource = DialogTemplate::FromResource(resourceId);
    if (!resource || !CreateFromTemplate(parent, *resource)) return false;
    SetContentSize(SizeWithoutBars(*this));
    Show(true);
    return true;
}

// Reckons from the size without bars, so the answer does not depend on which bars show now. One
// bar's room can force the other: with 17-pixel bars, a 310 by 190 window and content of 300 by
// 200, the height needs the vertical bar, which leaves 293 of width, so the horizontal one comes
// too and the page is 293 by 173.
SIZE ModelessDialog::PageSize() const {
    const SIZE whole = SizeWithoutBars(*this);
    const SIZE reduced = {whole.cx - GetSystemMetrics(SM_CXVSCROLL), whole.cy - GetSystemMetrics(SM_CYHSCROLL)};
    const auto needsHorizontal = [&](int width) {
        return options_.scrollHorizontally && (options_.keepHorizontalBar || content_.cx > width);
    };
    const int height = needsHorizontal(whole.cx) ? reduced.cy : whole.cy;
    const bool vertical = options_.scrollVertically && (options_.keepVerticalBar || content_.cy > height);
    const int width = vertical ? reduced.cx : whole.cx;
    return {std::max(width, 0), std::max(needsHorizontal(width) ? reduced.cy : whole.cy, 0L)};
}

void ModelessDialog::SetBarRanges() {
    // A bar that comes or goes resizes the client area on the spot.
    const ScopedValue busy(settingBars_, true);
    const SIZE page = PageSize();
    if (options_.scrollHorizontally)
        SetScrollBarRange(*this, SB_HORZ, content_.cx, page.cx, options_.keepHorizontalBar);
    if (options_.scrollVertically) SetScrollBarRange(*this, SB_VERT, content_.cy, page.cy, options_.keepVerticalBar);
}

void ModelessDialog::SetContentSize(SIZE size) {
    const ItemRect before = ClientRect();
    content_ = size;
    SetBarRanges();
    ScrollTo(offset_);
    // Where there is a layout, this call may come out of LayoutAt itself, and laying out again
    // here would recurse; UpdateLayout makes the second pass instead.
    if (ClientRect() != before && Layout().IsEmpty()) UpdateLayout();
}

void ModelessDialog::ScrollTo(POINT offset) {
    const ItemRect client = ClientRect();
    offset.x = options_.scrollHorizontally ? ClampOffset(offset.x, content_.cx, client.width) : 0;
    offset.y = options_.scrollVertically ? ClampOffset(offset.y, content_.cy, client.height) : 0;
    if (offset.x == offset_.x && offset.y == offset_.y) return;

    if (options_.scrollHorizontally) SetScrollPos(*this, SB_HORZ, offset.x, TRUE);
    if (options_.scrollVertically) SetScrollPos(*this, SB_VERT, offset.y, TRUE);
    const POINT previous = std::exchange(offset_, offset);
    // The shift is the old offset minus the new: going from 0 to 30 moves the picture and the
    // child windows by -30.
    ScrollWindowEx(*this, previous.x - offset.x, previous.y - offset.y, nullptr, nullptr, nullptr, nullptr,
                   SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
}

void ModelessDialog::UpdateScrollBars() {
    SetBarRanges();
    ScrollTo(offset_);
    UpdateLayout();
}

void ModelessDialog::UpdateLayout() {
    const auto layOut = [this] { LayoutAt(ClientRect().Moved(-offset_.x, -offset_.y)); };
    const ItemRect before = ClientRect();
    layOut();
    if (ClientRect() != before) layOut();
}

void ModelessDialog::LayoutAt(const ItemRect& area) {
    if (Layout().IsEmpty()) return;
    const ItemRect client = ClientRect();
    Dialog::LayoutAt(area);
    // What the area leaves of the client area is a margin, which scrolls along.
    const LayoutSizing& needed = Layout().sizing;
    // With a client width of 200, an area of 180 and a minimum of 250, the content becomes 270
    // wide.
    SetContentSize({needed.minWidth + client.width - area.width, needed.minHeight + client.height - area.height});
}

void ModelessDialog::EnableChildren(bool enable) {
    for (HWND child = GetWindow(*this, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        NativeWindow(child).Enable(enable);
    }
}

void ModelessDialog::OnHelp() {
    PostCommandToParent(IDHELP);
}

void ModelessDialog::OnHScroll(int code) {
    ScrollTo({ScrollTarget(*this, SB_HORZ, code, DialogUnitWidth(), ClientRect().width), offset_.y});
}

void ModelessDialog::OnVScroll(int code) {
    ScrollTo({offset_.x, ScrollTarget(*this, SB_VERT, code, TextRowHeight(), ClientRect().height)});
}

void ModelessDialog::OnWheel(int delta) {
    constexpr int PixelsPerLine = 10;
    // Fine wheels send parts of a notch, which add up: three deltas of 40 make one notch of 120,
    // and at 3 lines that lowers the offset by 30 pixels. A turn the other way drops what was
    // gathered.
    if ((delta < 0) != (wheelRemainder_ < 0)) wheelRemainder_ = 0;
    wheelRemainder_ += delta;
    const int notches = wheelRemainder_ / WHEEL_DELTA;
    if (notches == 0) return;
    wheelRemainder_ = 0;
    ScrollTo({offset_.x, offset_.y - notches * PixelsPerLine * WheelScrollLines()});
}

LRESULT ModelessDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A scroll control, unlike the window's own bar, passes its handle in lParam.
    const bool fromOwnBar = lParam == 0;
    if (message == WM_HSCROLL && fromOwnBar) {
        OnHScroll(LOWORD(wParam));
        return Handled;
    }
    if (message == WM_VSCROLL && fromOwnBar) {
        OnVScroll(LOWORD(wParam));
        return Handled;
    }
    // A multi-line edit box asks its parent to close when Escape is pressed.
    if (message == WM_CLOSE) return Handled;
    if (message == WM_MOUSEWHEEL) OnWheel(GET_WHEEL_DELTA_WPARAM(wParam));
    if (message == WM_SIZE && !settingBars_) UpdateScrollBars();
    return Dialog::WindowProc(message, wParam, lParam);
}

}  // namespace vesk
