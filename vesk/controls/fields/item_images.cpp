#include "vesk/controls/item_images.h"

#include "../control_state.h"
#include "vesk/graphics/bitmaps.h"
#include "vesk/graphics/picture.h"

namespace vesk {
namespace {

struct ImageLists {
    static constexpr wchar_t Property[] = L"ImageLists";

    explicit ImageLists(HWND) {}
    LRESULT OnMessage(const SubclassMessage& message) const { return message.Forward(); }

    UniqueImageList smallImages;
    UniqueImageList largeImages;
};

UniqueImageList NewImageList(int width, int height, UINT depth = ILC_COLOR32) {
    return UniqueImageList(ImageList_Create(width, height, depth | ILC_MASK, 0, 1));
}

void SetSmallImages(const NativeWindow& control, UINT message, int kind, std::span<const Picture> pictures) {
    ImageLists* lists = EnsureControlState<ImageLists>(control);
    if (!lists) return;
    const int size = GetSystemMetrics(SM_CXSMICON);
    UniqueImageList images = NewImageList(size, size);
    for (const Picture picture : pictures) ImageList_AddIcon(images.get(), PictureIcon(picture, size, size));
    control.Send(message, kind, images.get());
    lists->smallImages = std::move(images);
}

void SetLargeImages(const ListView& list, ImageLists& lists, SIZE size, UINT depth) {
    lists.largeImages = NewImageList(size.cx, size.cy, depth);
    list.ChangeStyle(0, LVS_SHAREIMAGELISTS);
    list.Send(LVM_SETIMAGELIST, LVSIL_NORMAL, lists.largeImages.get());
}

}  // namespace

void ListViewSetSmallIcons(const ListView& list, std::span<const Picture> pictures) {
    list.ChangeStyle(0, LVS_SHAREIMAGELISTS);
    SetSmallImages(list, LVM_SETIMAGELIST, LVSIL_SMALL, pictures);
}

void TreeViewSetIcons(const TreeView& tree, std::span<const Picture> pictures) {
    SetSmallImages(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, pictures);
}

int ListViewAddImage(const ListView& list, const WideString& text, const RasterImage& image, LPARAM param) {
    ImageLists* lists = EnsureControlState<ImageLists>(list);
    if (!lists) return NoSelection;
    if (!lists->largeImages) SetLargeImages(list, *lists, {image.Width(), image.Height()}, ILC_COLOR24);
    return list.InsertItem(text, ImageList_AddIcon(lists->largeImages.get(), RasterImageToIcon(image).get()), param);
}

void ListViewUseFullColourImages(const ListView& list, SIZE size) {
    if (ImageLists* lists = EnsureControlState<ImageLists>(list)) SetLargeImages(list, *lists, size, ILC_COLOR32);
}

void ListViewReplaceImage(const ListView& list, int row, const RasterImage& image) {
    const ImageLists* lists = FindControlState<ImageLists>(list);
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    if (!lists || !list.Send(LVM_GETITEMW, 0, &item) || item.iImage < 0) return;
    ImageList_ReplaceIcon(lists->largeImages.get(), item.iImage, RasterImageToIcon(image).get());
    list.Send(LVM_REDRAWITEMS, row, row);
}

HandlerToken OnTreeCheckClick(Window& dialog, ItemId tree, CommandId command) {
    return dialog.OnNotify<NMHDR>(tree, NM_CLICK, [&dialog, tree, command](NMHDR&) {
        TVHITTESTINFO hit{};
        hit.pt = dialog.Item(tree).FromScreen(PointFromParam(GetMessagePos()));
        dialog.Item(tree).Send(TVM_HITTEST, 0, &hit);
        if (hit.flags & TVHT_ONITEMSTATEICON) dialog.PostCommand(command);
        return NotHandled;
    });
}

}  // namespace vesk
