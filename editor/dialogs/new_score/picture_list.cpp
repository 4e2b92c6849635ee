/*
 * Makes an icon list that draws its own frame around the selected picture, after the control has
 * painted itself.
 */
#include "editor/dialogs/new_score/picture_list.h"

namespace varnelo {
namespace {

void FrameSelection(const ListView& list, HDC dc) {
    // The message reads from left which rectangle is wanted, and then overwrites all four fields.
    RECT rect{.left = LVIR_BOUNDS, .top = 0, .right = 0, .bottom = 0};
    const int row = list.FirstSelected();
    if (row == NoSelection || !list.Send(LVM_GETITEMRECT, row, &rect)) return;
    for (int pixel = 0; pixel < list.ScaleForDpi(2); ++pixel) {
        FrameRect(dc, &rect, GetSysColorBrush(COLOR_HIGHLIGHT));
        InflateRect(&rect, -1, -1);
    }
}

}  // namespace

ListView CreatePictureList(Window& dialog, ItemId id) {
    const ListView list = dialog.CreateListView(id, LVS_ICON | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_AUTOARRANGE);
    list.AddListStyle(LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    SetExplorerTheme(list);
    // Both the old frame and the new one need painting.
    dialog.OnListSelect(id, [list] { list.InvalidateAll(); });
    dialog.OnNotify<NMCUSTOMDRAW>(id, NM_CUSTOMDRAW, [&dialog, list](NMCUSTOMDRAW& draw) {
        if (draw.dwDrawStage == CDDS_POSTPAINT) FrameSelection(list, draw.hdc);
        // Windows sends the stage after painting only when the answer to the first stage asks for
        // it.
        return dialog.Reply(draw.dwDrawStage == CDDS_PREPAINT ? CDRF_NOTIFYPOSTPAINT : CDRF_DODEFAULT);
    });
    return list;
}

void ArrangePictureList(const ListView& list, SIZE cell) {
    ListView_SetIconSpacing(list, cell.cx, cell.cy);
    list.Send(LVM_ARRANGE, LVA_DEFAULT);
}

}  // namespace varnelo
