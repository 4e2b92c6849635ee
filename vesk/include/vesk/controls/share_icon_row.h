#pragma once

#include <windows.h>

#include <span>
#include <string_view>

#include "vesk/graphics/picture_id.h"
#include "vesk/window/menu.h"

namespace vesk {

/// The toolbar handles Hide and Show itself when its owner passes them on; the others are the owner's.
namespace share_command {
inline constexpr int Hide = 9301;
inline constexpr int Show = 9302;
inline constexpr int Facebook = 9310;
inline constexpr int Twitter = 9311;
inline constexpr int LinkedIn = 9316;
inline constexpr int Like = 9320;
}  // namespace share_command

struct ShareIcon {
    int command;
    std::wstring_view text;
    Picture picture;
    Picture hotPicture;
    /// Beside the item of the row's context menu.
    Picture menuPicture;
};

/// From right to left.
std::span<const ShareIcon> ShareIcons();
int ShareRowWidth(int iconSize, int gap);
/// The row is as high as an icon.
RECT ShareIconRect(const RECT& row, int index, int gap);
/// The row's context menu: a menu whose one submenu, "Deelopties", holds the row's commands. Showing the row is
/// greyed while it is shown, hiding it while it is not.
PopupMenu BuildShareMenu(bool rowShown);

}  // namespace vesk
