#include "vesk/controls/share_icon_row.h"

#include "pictures/controls.h"

namespace vesk {
namespace {

constexpr ShareIcon Icons[] = {{share_command::LinkedIn, L"Varnelo Delen op LinkedIn", picture::ShareLinkedIn,
                                picture::ShareLinkedInHot, picture::ShareMenuLinkedIn},
                               {share_command::Twitter, L"Varnelo Delen op Twitter", picture::ShareTwitter,
                                picture::ShareTwitterHot, picture::ShareMenuTwitter},
                               {share_command::Facebook, L"Varnelo Delen op Facebook", picture::ShareFacebook,
                                picture::ShareFacebookHot, picture::ShareMenuFacebook},
                               {share_command::Like, L"Like Orvik Software op Facebook", picture::ShareLike,
                                picture::ShareLikeHot, picture::ShareMenuLike}};

constexpr MenuRecord MenuItemOf(int command) {
    for (const ShareIcon& icon : Icons) {
        if (icon.command == command) return {icon.command, icon.text.data(), icon.menuPicture};
    }
    return MenuSeparator;
}

// clang-format off
constexpr MenuRecord ShareMenuTable[] = {
    BeginSubmenu(L"Deelopties"),
    MenuItemOf(share_command::Like),
    MenuSeparator,
    MenuItemOf(share_command::Facebook),
    MenuItemOf(share_command::Twitter),
    MenuItemOf(share_command::LinkedIn),
    MenuSeparator,
    {share_command::Hide, L"Verberg deeliconen"},
    {share_command::Show, L"Toon deeliconen"},
    EndSubmenu,
};
// clang-format on

}  // namespace

std::span<const ShareIcon> ShareIcons() {
    return Icons;
}

int ShareRowWidth(int iconSize, int gap) {
    return static_cast<int>(std::size(Icons)) * (iconSize + gap);
}

RECT ShareIconRect(const RECT& row, int index, int gap) {
    const int size = row.bottom - row.top;
    const int right = row.right - index * (size + gap);
    return {right - size, row.top, right, row.bottom};
}

PopupMenu BuildShareMenu(bool rowShown) {
    PopupMenu menu;
    menu.AppendTable(ShareMenuTable);
    const HMENU options = GetSubMenu(menu.Handle(), 0);
    EnableMenuItems(options, {share_command::Hide}, rowShown);
    EnableMenuItems(options, {share_command::Show}, !rowShown);
    return menu;
}

}  // namespace vesk
