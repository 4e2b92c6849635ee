/*
 * Draws the buttons of the palettes, follows the mouse on them and arranges them in rows. A button
 * calls onClick when the mouse is released over it but does not check itself; the owner does that
 * through PaletteGrid::Check. Create has to run before the grid is measured or laid out, because
 * it sets the pixel sizes. Height and LayOut share ColumnCount, so the height that is reserved
 * fits the rows that are placed.
 */
#include "editor/view/palettes/palette_button.h"

#include "vesk/graphics/picture.h"
#include "vesk/window/tooltips.h"
#include "vesk/window/window.h"

namespace varnelo {
namespace {

constexpr COLORREF Face = RGB(0xF7, 0xF7, 0xF7);
constexpr COLORREF HotFace = RGB(0xE5, 0xF1, 0xFB);
constexpr COLORREF CheckedFace = RGB(0xC4, 0xDE, 0xF6);
constexpr COLORREF Edge = RGB(0xC8, 0xC8, 0xC8);
constexpr COLORREF CheckedEdge = RGB(0x1E, 0x78, 0xD2);
/// In dialog units.
constexpr int ButtonUnits = 18;
constexpr int PictureUnits = 14;

}  // namespace

void PaletteButton::SetChecked(bool checked) {
    // Check calls this for each button in a grid, so an unchanged one is not repainted.
    if (checked == checked_) return;
    checked_ = checked;
    InvalidateAll();
}

void PaletteButton::SetEmphasised(bool emphasised) {
    if (emphasised == emphasised_) return;
    emphasised_ = emphasised;
    InvalidateAll();
}

void PaletteButton::Draw(DeviceContext& dc) {
    const RECT all = {0, 0, Width(), Height()};
    // A button that is held down rises again while the mouse is outside it, which shows that
    // letting go there does nothing.
    const bool sunk = checked_ || (pressed_ && IsMouseInside());
    dc.FillRect(sunk ? CheckedFace : IsMouseInside() ? HotFace : Face, all);
    dc.FrameRectWithGdiBrush(SolidBrush(checked_ ? CheckedEdge : Edge), 0, 0, Width(), Height());
    if (item_.picture != Picture::None) {
        // The picture keeps the ratio 14 to 18: on a button of 36 pixels it is 28 wide, with 4
        // left on either side.
        const int side = std::min(Width(), Height()) * PictureUnits / ButtonUnits;
        DrawPicture(dc.Dc(), item_.picture, (Width() - side) / 2, (Height() - side) / 2, side, side);
    } else {
        const HFONT font = emphasised_ ? boldFont_.get() : static_cast<HFONT>(GetCurrentObject(dc.Dc(), OBJ_FONT));
        const SelectedObject selected(dc.Dc(), font);
        dc.DrawLineOfTextCentred(item_.caption, 1, 1, Width() - 2, Height() - 2);
    }
}

void PaletteButton::OnLButtonDown(POINT) {
    pressed_ = true;
    // With the capture the release arrives here even when the mouse has left the button; otherwise
    // pressed_ would stay set.
    SetCapture(Handle());
    InvalidateAll();
}

void PaletteButton::OnLButtonUp(POINT point) {
    // Worked out before ReleaseCapture, which can bring on OnCaptureLost and clear pressed_.
    const bool click = pressed_ && point.x >= 0 && point.y >= 0 && point.x < Width() && point.y < Height();
    pressed_ = false;
    if (GetCapture() == Handle()) ReleaseCapture();
    InvalidateAll();
    // The callback comes last, when the press is over and the capture has been given back.
    if (click && onClick) onClick(item_);
}

void PaletteButton::OnCaptureLost() {
    pressed_ = false;
    InvalidateAll();
}

void PaletteGrid::Create(Window& owner, std::span<const PaletteItem> items, Shortcuts shortcuts, ItemId firstId,
                         std::function<void(const PaletteItem&)> onClick) {
    size_ = owner.DluToPixelsY(ButtonUnits);
    gap_ = owner.DluToPixelsX(1);
    for (const PaletteItem& item : items) {
        auto& button = buttons_.emplace_back(std::make_unique<PaletteButton>(item));
        // Ids follow the order of the items: from 1000 on, the third button gets 1002.
        const ItemId id = firstId + static_cast<int>(buttons_.size()) - 1;
        button->Create(owner, id);
        button->onClick = onClick;
        // The shortcut is the command's: the button's own id is only its place in the grid.
        owner.AddTooltip(id, KeyedTooltipText(item.tooltip, item.command, shortcuts));
    }
}

int PaletteGrid::ColumnCount(int width) const {
    if (columns_ > 0) return columns_;
    // A width of 200 with buttons of 30 and gaps of 2 gives 198 / 32 = 6 columns. At least one is
    // kept, as the callers divide by this.
    return std::max(1, (width - gap_) / (size_ + gap_));
}

int PaletteGrid::Height(int width) const {
    if (buttons_.empty()) return 0;
    const int columns = ColumnCount(width);
    // Rounds up, so a last row that is not full counts: 15 buttons in 4 columns make 18 / 4 = 4
    // rows.
    const int rows = (static_cast<int>(buttons_.size()) + columns - 1) / columns;
    return rows * (size_ + gap_) + gap_;
}

void PaletteGrid::LayOut(const ItemRect& area) const {
    const int columns = ColumnCount(area.width);
    // Columns share out what is left over, so that the rows end at the right edge.
    const int width = std::max(size_, (area.width - gap_) / columns - gap_);
    for (int index = 0; index < std::ssize(buttons_); ++index) {
        const int column = index % columns;
        const int row = index / columns;
        // Only a fixed number of columns stretches the buttons: 4 columns in 200 pixels with gaps
        // of 2 are 198 / 4 - 2 = 47 wide. Otherwise they stay square.
        buttons_[index]->Move({area.x + gap_ + column * (width + gap_), area.y + gap_ + row * (size_ + gap_),
                               columns_ > 0 ? width : size_, size_});
    }
}

void PaletteGrid::Check(int command) const {
    // A command that no button has releases them all.
    for (const auto& button : buttons_) button->SetChecked(button->Item().command == command);
}

}  // namespace varnelo
