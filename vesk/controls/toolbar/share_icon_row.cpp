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

}  // namespace vesk
