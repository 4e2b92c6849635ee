#pragma once

#include <span>

#include "vesk/graphics/picture_id.h"
#include "vesk/window/window.h"

// Images for the items of lists and trees. The control owns its image list.

namespace vesk {

class RasterImage;

/// An item's image number is an index into `pictures`.
void ListViewSetSmallIcons(const ListView& list, std::span<const Picture> pictures);
void TreeViewSetIcons(const TreeView& tree, std::span<const Picture> pictures);

/// Appends an item with a large image and answers its row. The first image sets the size to which the others are
/// scaled; they go to a 24-bit masked list unless the list was given one of its own below.
int ListViewAddImage(const ListView& list, const WideString& text, const RasterImage& image, LPARAM param = 0);
/// Makes the list's large images 32-bit, masked, of this size. Call it before the first image is added.
void ListViewUseFullColourImages(const ListView& list, SIZE size);
void ListViewReplaceImage(const ListView& list, int row, const RasterImage& image);

/// Posts the command after a click on the check mark of a tree item, when the mark has changed.
HandlerToken OnTreeCheckClick(Window& dialog, ItemId tree, CommandId command);

}  // namespace vesk
