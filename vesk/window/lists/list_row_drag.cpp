/*
 * Lets the user drag the selected rows of a list view and reports where they are let go.
 * LVN_BEGINDRAG starts a drag: the rows are copied into an image, the parent window captures the
 * mouse and a timer starts for scrolling. The parent's mouse messages then move the image and the
 * insertion mark. A drop and an interruption both end in Cancel, which undoes what Begin set up.
 */
#include "vesk/window/lists/list_row_drag.h"

#include "vesk/graphics/device_context.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;

// The list scrolls one line per period, so at most six or seven lines a second.
constexpr auto AutoScrollPeriod = 150ms;

/// The part of the list below its header.
RECT RowsArea(const ListView& list) {
    RECT area = list.ClientRect().ToRect();
    if (list.Header().IsVisible()) area.top = list.Header().RectInParent().Bottom();
    return area;
}

/// One image the size of the list, transparent but for the selected rows.
UniqueImageList SelectedRowsImage(const ListView& list) {
    // The pixels come from what the list shows on the screen, so the list must be painted up to
    // date before this runs.
    constexpr COLORREF MaskColor = RGB(255, 0, 255);
    const ItemRect client = list.ClientRect();
    const RECT visible = RowsArea(list);
    const ClientDC screen(list);
    const UniqueBitmap bitmap(CreateCompatibleBitmap(screen.get(), client.width, client.height));
    {
        // The inner scope takes the bitmap out of the memory context before ImageList_AddMasked,
        // which needs a bitmap that no context holds.
        const UniqueDC memory(CreateCompatibleDC(screen.get()));
        const SelectedObject selected(memory.get(), bitmap.get());
        DeviceContext(memory.get(), client.ToRect()).FillPaintRect(MaskColor);
        for (const int row : list.SelectedRows()) {
            // LVM_GETITEMRECT reads the kind of rectangle wanted from the left field, then
            // overwrites the structure.
            RECT bounds = {LVIR_SELECTBOUNDS};
            list.Send(LVM_GETITEMRECT, row, &bounds);
            // A row wholly out of sight becomes an empty rectangle here, and its copy draws
            // nothing.
            IntersectRect(&bounds, &bounds, &visible);
            const ItemRect part = ItemRect::From(bounds);
            BitBlt(memory.get(), part.x, part.y, part.width, part.height, screen.get(), part.x, part.y, SRCCOPY);
        }
    }
    UniqueImageList image(ImageList_Create(client.width, client.height, ILC_COLOR24 | ILC_MASK, 1, 0));
    if (image && ImageList_AddMasked(image.get(), bitmap.get(), MaskColor) < 0) image.reset();
    return image;
}

/// Keeps the drag image out of the way while the list repaints.
template <typename Change>
void BehindDragImage(const ListView& list, Change change) {
    ImageList_DragShowNolock(FALSE);
    change();
    // Painting is forced now, since a later WM_PAINT would draw over the image once it shows
    // again.
    UpdateWindow(list);
    ImageList_DragShowNolock(TRUE);
}

}  // namespace

void ListRowDrag::Attach(Window& window, ItemId listId, Handlers handlers, bool showInsertMark) {
    // Comes first because ending a running drag still needs the old window_ and list_.
    Detach();
    window_ = window.Handle();
    list_ = window.List(listId);
    callbacks_ = std::move(handlers);
    showInsertMark_ = showInsertMark;
    const auto whileDragging = [&](UINT message, void (ListRowDrag::*step)()) {
        handlers_ += window.OnMessage(message, [this, step](WPARAM, LPARAM) {
            if (IsDragging()) (this->*step)();
            return NotHandled;
        });
    };
    handlers_ += window.OnNotify(listId, LVN_BEGINDRAG, [this] { Begin(); });
    whileDragging(WM_MOUSEMOVE, &ListRowDrag::Move);
    whileDragging(WM_MOUSEWHEEL, &ListRowDrag::Move);
    whileDragging(WM_LBUTTONUP, &ListRowDrag::Drop);
    whileDragging(WM_CAPTURECHANGED, &ListRowDrag::Cancel);
    whileDragging(WM_DESTROY, &ListRowDrag::Cancel);
}

void ListRowDrag::Detach() {
    Cancel();
    handlers_.Clear();
}

void ListRowDrag::Begin() {
    SetFocus(list_);
    // Taking the focus can change how the selected rows look, so they are repainted before being
    // copied.
    UpdateWindow(list_);
    UniqueImageList image = SelectedRowsImage(list_);
    if (!image) return;
    SetCapture(window_);
    image_ = std::move(image);
    const POINT cursor = GetCursorScreenPos();
    // The image is as large as the client area, so the cursor's place in the list is also its
    // place in the image.
    const POINT grip = list_.FromScreen(cursor);
    ImageList_BeginDrag(image_.get(), 0, grip.x, grip.y);
    ImageList_DragEnter(GetDesktopWindow(), cursor.x, cursor.y);
    scrollTimer_.StartRepeating(AutoScrollPeriod, [this] { AutoScroll(); });
    if (callbacks_.started) callbacks_.started();
}

void ListRowDrag::Move() {
    const POINT cursor = GetCursorScreenPos();
    if (showInsertMark_) BehindDragImage(list_, [&] { MarkInsertion(DropRow(list_.FromScreen(cursor))); });
    ImageList_DragMove(cursor.x, cursor.y);
    if (callbacks_.moved) callbacks_.moved(window_.FromScreen(cursor));
}

void ListRowDrag::AutoScroll() const {
    const int y = GetCursorScreenPos().y;
    const ItemRect rect = list_.ScreenRect();
    if (y >= rect.y && y <= rect.Bottom()) return;
    BehindDragImage(list_, [&] { list_.Send(WM_VSCROLL, y < rect.y ? SB_LINEUP : SB_LINEDOWN); });
}

// For a row from y = 40 to 60, a point at 52 is past the centre at 50 and gives the following row
// when a mark is shown; without one it is above 60 - 4 = 56 and gives this row. Points below the
// last row give the row count.
int ListRowDrag::DropRow(POINT listPoint) const {
    const RECT area = RowsArea(list_);
    if (listPoint.x < area.left || listPoint.x >= area.right || listPoint.y < area.top) return NoSelection;
    // The mark goes to the nearest gap; without one, the row just below the cursor's tip counts.
    constexpr int CursorTip = 4;
    const int count = list_.GetCount();
    for (int row = static_cast<int>(list_.Send(LVM_GETTOPINDEX)); row < count; ++row) {
        const ItemRect cell = list_.CellRect(row, 0);
        if (listPoint.y < (showInsertMark_ ? cell.Centre().y : cell.Bottom() - CursorTip)) return row;
    }
    return count;
}

void ListRowDrag::MarkInsertion(int row) const {
    // In a list of five rows, row 5 is marked as after item 4, and row 3 as before item 3.
    const bool atEnd = row == list_.GetCount();
    LVINSERTMARK mark = {sizeof mark, atEnd ? DWORD{LVIM_AFTER} : 0, atEnd ? row - 1 : row};
    list_.Send(LVM_SETINSERTMARK, 0, &mark);
}

void ListRowDrag::Drop() {
    const POINT cursor = GetCursorScreenPos();
    // The drag is over before the callback runs, so the callback finds the mouse released and the
    // image gone.
    Cancel();
    callbacks_.drop(DropRow(list_.FromScreen(cursor)), window_.FromScreen(cursor));
}

void ListRowDrag::Cancel() {
    if (!IsDragging()) return;
    scrollTimer_.Stop();
    ImageList_DragLeave(GetDesktopWindow());
    ImageList_EndDrag();
    image_.reset();
    MarkInsertion(NoSelection);
    // Comes last, as releasing sends WM_CAPTURECHANGED back to the window. If another window has
    // taken the capture, it keeps it.
    if (GetCapture() == window_.Handle()) ReleaseCapture();
}

}  // namespace vesk
