/*
 * Runs a system toolbar inside an owner window: fills it from a table of button records, fits it
 * to the window's width and paints its background. Create builds the control and its image lists
 * and hooks the owner's messages; more buttons can be appended after that, and Layout then sizes,
 * hides and shows them. Fit hides what has no room and keeps its width in the button's lParam, by
 * which ShowMoreMenu and CrowdedOutCommands tell a crowded-out button from one hidden otherwise.
 * Most methods address buttons by index, so items_ must hold one entry per toolbar button, in the
 * same order.
 */
#include "vesk/controls/window_toolbar.h"

#include <ranges>

#include "../control_drawing.h"
#include "pictures/controls.h"
#include "vesk/core/system_info.h"
#include "vesk/graphics/bitmaps.h"
#include "vesk/graphics/picture.h"
#include "vesk/window/menu.h"
#include "vesk/window/tooltips.h"

namespace vesk {
namespace {

// Pixels at 96 dpi: the pictures, and the buttons before the first layout sizes them.
constexpr int ImageWidth = 22;
constexpr int ImageHeight = 24;
constexpr int HorizontalPadding = 0;
constexpr int VerticalPadding = 2;
constexpr int ButtonHeight = 30;  // Dialog units.
// Dialog units as well: AddMoreButton and Fit both convert it with DluToPixelsX.
constexpr int MoreWidth = 12;
constexpr float BottomShade = 0.87f;
constexpr COLORREF FlatBackground = RGB(251, 251, 251);
// The stretched placeholder that pushes what follows to the right; it never sends a command.
constexpr int SpacerCommand = toolbar_command::Divider;

/// The system toolbar's style for a button: its own bits mean what the flags of a button record mean.
BYTE SystemButtonStyle(const ToolbarButton& button) {
    using enum ToolbarButtonStyle;
    // A line becomes a bare separator, whatever other flags its record carries.
    if (button.IsLine()) return BTNS_SEP;
    BYTE style = BTNS_BUTTON;
    // Radio counts only together with Checkable. BTNS_CHECKGROUP lets a pressed button release its
    // neighbour in the group, while BTNS_CHECK toggles each button by itself.
    if (button.Has(Checkable)) style |= button.Has(Radio) ? BTNS_CHECKGROUP : BTNS_CHECK;
    if (button.Has(Split)) style |= BTNS_DROPDOWN;
    if (button.Has(DropDown)) style |= BTNS_WHOLEDROPDOWN;
    return style;
}

/// A square picture centred on an image that is taller than wide, as the buttons' pictures are.
UniqueIcon ButtonImage(Picture picture, SIZE size, PictureLook look) {
    // The shorter edge sets the square: for an image of 22 by 24, side is 22, left 0 and top 1, so
    // one row stays empty above and one below.
    const int side = std::min(size.cx, size.cy);
    const RasterImage& source = PictureImage(picture, side, side, look);
    RasterImage image(PixelFormat::Bgra32, size.cx, size.cy);
    if (!source.IsValid() || !image.IsValid()) return {};
    // The loop writes only the square, so the margin around it gets its content from this call.
    image.Erase();
    const int left = (size.cx - side) / 2;
    const int top = (size.cy - side) / 2;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) image.SetPixel(left + x, top + y, source.Pixel(x, y));
    }
    return RasterImageToIcon(image);
}

/// Cell `cell` of the system's large standard toolbar bitmap, centred on an image of the given size.
RasterImage StandardToolbarCell(int cell, int width, int height) {
    constexpr int LargeStandardBitmap = 121;
    constexpr int CellSide = 24;  // Pixels.
    const UniqueBitmap strip(
        static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(L"comctl32.dll"), MAKEINTRESOURCEW(LargeStandardBitmap),
                                        IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    const RasterImage source = strip ? BitmapToRasterImage(strip.get()) : RasterImage();
    RasterImage image(PixelFormat::Bgra32, width, height);
    // The whole cell must lie within the strip: cell 2 needs a strip at least 72 pixels wide. A
    // strip that failed to load ends here too, with an empty image.
    if (!source.IsValid() || !image.IsValid() || cell < 0 || CellSide * (cell + 1) > source.Width()) return {};
    image.Erase();
    const int left = (width - CellSide) / 2;
    const int top = (height - CellSide) / 2;
    // Clips the cell where the image is smaller. For an image 22 wide, left is -1 and x runs from
    // 1 to 22, which lands on columns 0 to 21.
    for (int y = std::max(0, -top); y < std::min(CellSide, height - top); ++y) {
        for (int x = std::max(0, -left); x < std::min(CellSide, width - left); ++x) {
            image.SetPixel(left + x, top + y, source.Pixel(CellSide * cell + x, y));
        }
    }
    return image;
}

// A picture takes precedence over the standard cell. An empty result tells SetDisabledImages to
// leave the normal image in place.
UniqueIcon GreyedButtonImage(const ToolbarImageSource& source, SIZE size) {
    if (source.picture != Picture::None) return ButtonImage(source.picture, size, PictureLook::Greyed);
    const RasterImage cell = StandardToolbarCell(source.standardCell, size.cx, size.cy);
    return cell.IsValid() ? RasterImageToIcon(MakeGreyedImage(cell)) : UniqueIcon();
}

}  // namespace

void PaintWindowToolbarBackground(DeviceContext& context, const RECT& area, bool flat) {
    if (flat) {
        context.FillRect(FlatBackground, area);
        return;
    }
    const COLORREF bottom = FaceShade(BottomShade);
    // The row-by-row fill steps in when the gradient call reports failure, with the same two
    // colours so that the look stays the same.
    if (!context.TryFillGradient(area, GradientDirection::Vertical, RGB(255, 255, 255), bottom)) {
        context.FillGradientRows(area, RGB(255, 255, 255), bottom);
    }
}

void WindowToolbar::Create(Window& owner, std::span<const ToolbarButtonRecord> buttons, Shortcuts shortcuts) {
    owner_ = &owner;
    // The new control starts without buttons, so the entries start again at index 0 and the next
    // Layout measures the buttons afresh.
    items_.clear();
    laidOut_ = false;
    shortcuts_.assign(shortcuts.begin(), shortcuts.end());
    // Must precede the buttons, because Add works the shortcut into each tooltip straight away.
    shortcuts_.push_back({VK_F1, IDHELP});
    toolbar_ = owner.CreateChildControl(ControlId, TOOLBARCLASSNAMEW, {},
                                        WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER);
    // The toolbar has to know the size of TBBUTTON before the first button is added.
    toolbar_.Send(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
    const SIZE image{owner.ScaleForDpi(ImageWidth), owner.ScaleForDpi(ImageHeight)};
    toolbar_.Send(TB_SETBITMAPSIZE, 0, MAKELPARAM(image.cx, image.cy));
    toolbar_.Send(TB_SETBUTTONSIZE, 0, MAKELPARAM(image.cx, image.cy));
    toolbar_.Send(TB_SETPADDING, 0, MAKELPARAM(HorizontalPadding, VerticalPadding));
    toolbar_.Send(TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    images_.reset(ImageList_Create(image.cx, image.cy, ILC_COLOR32 | ILC_MASK, 0, 1));
    // While this is empty, Add puts pictures in images_ alone; SetDisabledImages then copies the
    // finished list in one go.
    disabledImages_.reset();
    toolbar_.Send(TB_SETIMAGELIST, 0, images_.get());
    std::vector<ToolbarImageSource> sources;
    for (const ToolbarButtonRecord& button : buttons) {
        Add(button);
        // A line gets an entry too, so that an index into sources is also the button's index in
        // the toolbar.
        sources.push_back({ToolbarButton(button).IsLine() ? Picture::None : button.picture});
    }
    SetDisabledImages(sources);
    backgroundBitmap_.reset();
    const ClientDC screen(toolbar_);
    background_.reset(CreateCompatibleDC(screen.get()));
    HookOwner();
}

void WindowToolbar::HookOwner() {
    // A second Create would otherwise leave the earlier handlers in place beside the new ones.
    handlers_.Clear();
    handlers_ += owner_->OnClick(toolbar_command::More, [this] { ShowMoreMenu(); });
    handlers_ += owner_->OnNotify<NMCUSTOMDRAW>(ControlId, NM_CUSTOMDRAW, [this](NMCUSTOMDRAW& draw) {
        // The background goes in before the toolbar draws; CDRF_DODEFAULT then lets it draw its
        // buttons on top.
        if (draw.dwDrawStage == CDDS_PREPAINT) CopyBackground(draw.hdc);
        return owner_->Reply(CDRF_DODEFAULT);
    });
    handlers_ += owner_->OnNotify<NMTBGETINFOTIPW>(ControlId, TBN_GETINFOTIPW, [this](NMTBGETINFOTIPW& tip) {
        // The notification's iItem is a command id, not an index. An id without an entry leaves
        // the tip's text untouched.
        const auto item = std::ranges::find(items_, tip.iItem, &Item::command);
        if (item != items_.end()) CopyToBuffer({tip.pszText, static_cast<size_t>(tip.cchTextMax)}, item->tooltip);
        return Handled;
    });
    handlers_ += owner_->OnNotify<NMTOOLBARW>(ControlId, TBN_DRAGOUT, [this](NMTOOLBARW& dragged) {
        if (toolbar_.Send(TB_ISBUTTONPRESSED, dragged.iItem)) toolbar_.Send(TB_PRESSBUTTON, dragged.iItem, FALSE);
        return Handled;
    });
    handlers_ += owner_->OnMessage(WM_THEMECHANGED, [this](WPARAM, LPARAM) {
        // Before the first Layout there is nothing to refresh, and that call will measure under
        // the new theme anyway.
        if (laidOut_) Layout(owner_->ClientRect());
        return NotHandled;
    });
}

WideString WindowToolbar::WithShortcut(const WideString& text, CommandId command) const {
    constexpr size_t LongestText = 259;  // Characters, in tooltips and menu items alike.
    const WideString keyed = KeyedTooltipText(text, command, shortcuts_);
    // A text that already ends in its key's name, as the Help button's tooltip does, does not name it twice.
    const bool namesKey = keyed.size() > text.size() && text.ends_with(keyed.substr(text.size()));
    // If the key adds " (F1)" to a text that already ends in " (F1)", the text stays as it is. The
    // size test in namesKey comes first because substr throws when it starts past the end.
    return (namesKey ? text : keyed).substr(0, LongestText);
}

// Appends to items_ and to the toolbar together, which keeps the indexes of the two equal.
void WindowToolbar::Add(const ToolbarButtonRecord& record, bool hidden) {
    const ToolbarButton source(record);
    const Item& item = items_.emplace_back(Item{source.IsLine() ? 0 : source.command, source.label,
                                                WithShortcut(source.tooltip, source.command), source.IsLine()});
    TBBUTTON button{};
    button.idCommand = item.command;
    // For a separator iBitmap is a width, with 0 for the default; for a button it is an image
    // index, and I_IMAGENONE means no picture.
    button.iBitmap = item.isSeparator ? 0 : I_IMAGENONE;
    button.iString = item.label.empty() ? -1 : reinterpret_cast<INT_PTR>(item.label.c_str());
    button.fsStyle = SystemButtonStyle(source);
    button.fsState = (item.isSeparator ? 0 : TBSTATE_ENABLED) | (hidden ? TBSTATE_HIDDEN : 0);
    if (record.picture != Picture::None && !item.isSeparator) {
        const SIZE size{owner_->ScaleForDpi(ImageWidth), owner_->ScaleForDpi(ImageHeight)};
        // The returned index serves the disabled list as well, since a button has one iBitmap for
        // both lists.
        button.iBitmap = ImageList_AddIcon(images_.get(), ButtonImage(record.picture, size, PictureLook::Normal).get());
        // Buttons added after the table keep the disabled pictures in step with their own.
        if (disabledImages_) {
            ImageList_AddIcon(disabledImages_.get(), ButtonImage(record.picture, size, PictureLook::Greyed).get());
        }
    }
    toolbar_.Send(TB_ADDBUTTONSW, 1, &button);
}

void WindowToolbar::SetDisabledImages(std::span<const ToolbarImageSource> sources) {
    constexpr int GreyedButtons = 2;
    // A duplicate keeps the image indexes. Buttons that the loop below does not reach show their
    // normal picture when disabled.
    UniqueImageList disabled(ImageList_Duplicate(images_.get()));
    if (!disabled) return;
    int width = 0;
    int height = 0;
    ImageList_GetIconSize(disabled.get(), &width, &height);
    const SIZE size{width, height};
    int greyed = 0;
    const auto count = std::min(static_cast<size_t>(toolbar_.Send(TB_BUTTONCOUNT)), sources.size());
    for (size_t index = 0; index < count && greyed < GreyedButtons; ++index) {
        TBBUTTON button{};
        toolbar_.Send(TB_GETBUTTON, index, &button);
        // Passes over separators, whose iBitmap is no image index, buttons without a picture,
        // whose index is negative, and buttons that are checked. None of these uses up one of the
        // greyed places.
        if ((button.fsStyle & BTNS_SEP) || button.iBitmap < 0 || (button.fsState & TBSTATE_CHECKED)) continue;
        ++greyed;
        if (const UniqueIcon image = GreyedButtonImage(sources[index], size)) {
            ImageList_ReplaceIcon(disabled.get(), button.iBitmap, image.get());
        }
    }
    // The toolbar gets the new list before the assignment below frees the old one, so it is not
    // left pointing at a destroyed list.
    toolbar_.Send(TB_SETDISABLEDIMAGELIST, 0, disabled.get());
    disabledImages_ = std::move(disabled);  // The list it replaces goes.
}

void WindowToolbar::AddSuiteButton() {
    Add({toolbar_command::Suite, picture::WindowToolbarSuite, L"Suite", L"Open de Orvik Suite"});
}

void WindowToolbar::AddSpacer() {
    Add(ToolbarSeparator);
    // Add is bypassed because it would enable the button. With fsState left at 0 the spacer cannot
    // be clicked; Fit gives it its width.
    items_.push_back(Item{SpacerCommand, {}, {}, false});
    TBBUTTON button{};
    button.idCommand = SpacerCommand;
    button.iBitmap = I_IMAGENONE;
    button.iString = -1;
    button.fsStyle = BTNS_BUTTON;
    toolbar_.Send(TB_ADDBUTTONSW, 1, &button);
}

void WindowToolbar::AddHelpButton() {
    AddSpacer();
    Add({IDHELP, picture::WindowToolbarHelp, L"Help", L"Toon de handleiding (F1)"});
}

void WindowToolbar::AddMoreButton() {
    // Starts hidden until Fit finds too little room. Being checkable, it stays down while its menu
    // is open, until ShowMoreMenu unchecks it.
    Add({toolbar_command::More, picture::ToolbarMore, {}, L"Meer...", ToolbarButtonStyle::Checkable}, true);
    SetButtonState(std::ssize(items_) - 1, true, owner_->DluToPixelsX(MoreWidth));
}

void WindowToolbar::EnableButton(CommandId command, bool enable) const {
    // This message takes the command id, unlike the index-based calls below.
    toolbar_.Send(TB_ENABLEBUTTON, static_cast<int>(command), enable);
}

bool WindowToolbar::IsHidden(int index) const {
    TBBUTTONINFOW info{};
    info.cbSize = sizeof info;
    // Without TBIF_BYINDEX the toolbar would read the index as a command id.
    info.dwMask = TBIF_BYINDEX | TBIF_STATE;
    toolbar_.Send(TB_GETBUTTONINFOW, index, &info);
    return (info.fsState & TBSTATE_HIDDEN) != 0;
}

// The width that Fit recorded when it hid the button; 0 for a button that is shown or that
// something else hid.
int WindowToolbar::HiddenWidth(int index) const {
    TBBUTTONINFOW info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_BYINDEX | TBIF_LPARAM;
    toolbar_.Send(TB_GETBUTTONINFOW, index, &info);
    return static_cast<int>(info.lParam);
}

void WindowToolbar::SetHiddenWidth(int index, int width) const {
    TBBUTTONINFOW info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_BYINDEX | TBIF_LPARAM;
    info.lParam = width;
    toolbar_.Send(TB_SETBUTTONINFOW, index, &info);
}

int WindowToolbar::ShownWidth(int index) const {
    RECT rect{};
    return !IsHidden(index) && toolbar_.Send(TB_GETITEMRECT, index, &rect) ? rect.right - rect.left : 0;
}

bool WindowToolbar::IsOrdinary(int index) const {
    const Item& item = items_[index];
    return !item.isSeparator && item.command != SpacerCommand && item.command != toolbar_command::More;
}

void WindowToolbar::SizeButtons() {
    // Every button takes the width of the widest label, within what the labels need.
    int narrowest = 0;
    int widest = 0;
    for (int index = 0; index < std::ssize(items_); ++index) {
        const int width = IsOrdinary(index) ? ShownWidth(index) : 0;
        if (width == 0) continue;
        // 0 stands for "none measured yet", which is unambiguous as zero widths were skipped.
        // Widths of 40, 62 and 51 give a narrowest of 40 and a widest of 62.
        narrowest = narrowest == 0 ? width : std::min(narrowest, width);
        widest = std::max(widest, width);
    }
    // With no ordinary button on show, the toolbar's current button width serves as both limits.
    if (widest == 0) widest = narrowest = LOWORD(toolbar_.Send(TB_GETBUTTONSIZE));
    const int room = LabelRoomShortfall();
    narrowest += room;
    widest += room;
    toolbar_.Send(TB_SETBUTTONSIZE, 0, MAKELPARAM(widest, owner_->DluToPixelsY(ButtonHeight)));
    toolbar_.Send(TB_SETBUTTONWIDTH, 0, MAKELPARAM(narrowest, widest));
}

int WindowToolbar::LabelRoomShortfall() const {
    // Wine's toolbar draws a label inset by an edge on each side but makes a button only as wide as its label and
    // padding, and caps the padding at one edge; a label that sets the width would lose its last letters.
    if (!IsRunningUnderWine()) return 0;
    const int padding = LOWORD(toolbar_.Send(TB_GETPADDING));
    // With an edge of 2 pixels and a padding of 2, each button needs 3 * 2 - 2 = 4 more; a padding
    // of 6 or more needs nothing.
    return std::max(0, 3 * GetSystemMetrics(SM_CXEDGE) - padding);
}

int WindowToolbar::CountedWidth(int index) const {
    // A shown button counts as wide as it stands; one that the layout hid, as wide as it was then; one that its
    // window hid keeps 0, so the layout leaves it alone.
    const int command = items_[index].command;
    // Fit sizes these two itself from what the others leave, so they must not add to the total.
    if (command == SpacerCommand || command == toolbar_command::More) return 0;
    return IsHidden(index) ? HiddenWidth(index) : ShownWidth(index);
}

void WindowToolbar::SetButtonState(int index, bool hidden, int width) const {
    TBBUTTONINFOW info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_BYINDEX | TBIF_STATE;
    // Reads the state first, so that writing it back changes only the hidden bit and keeps bits
    // such as enabled and checked.
    toolbar_.Send(TB_GETBUTTONINFOW, index, &info);
    info.fsState = hidden ? info.fsState | TBSTATE_HIDDEN : info.fsState & ~TBSTATE_HIDDEN;
    // A width of 0 or less leaves the size alone. Fit relies on this when it hides the spacer with
    // a negative spare width.
    if (width > 0) info.dwMask |= TBIF_SIZE;
    info.cx = static_cast<WORD>(width);
    toolbar_.Send(TB_SETBUTTONINFOW, index, &info);
}

void WindowToolbar::Fit(int available) {
    std::vector<int> counts(items_.size());
    int total = 0;
    // All widths are taken before any button changes, since hiding one alters what CountedWidth
    // reads.
    for (int index = 0; index < std::ssize(items_); ++index) total += counts[index] = CountedWidth(index);
    const int moreWidth = owner_->DluToPixelsX(MoreWidth);
    const bool showsMore = total > available && !IsRunningUnderWine();
    // The More button needs room itself, so the others must fit in what remains beside it.
    if (showsMore) available -= moreWidth;

    // The suite button goes first, then the others from the right.
    for (const bool suitePass : {true, false}) {
        for (int index = std::ssize(items_) - 1; index >= 0; --index) {
            if ((items_[index].command == toolbar_command::Suite) != suitePass || counts[index] == 0) continue;
            // With buttons of 60, 60 and 60, a suite button of 60 and a total of 240, 200
            // available and 20 for More leave 180. The suite button goes, the total becomes 180,
            // and the others stay.
            const bool crowded = total > available;
            if (crowded) total -= counts[index];
            SetButtonState(index, crowded);
            // The stored width lets a later Fit count the button again and bring it back when the
            // window grows; 0 clears the mark on a shown button.
            SetHiddenWidth(index, crowded ? counts[index] : 0);
        }
    }
    for (int index = 0; index < std::ssize(items_); ++index) {
        if (items_[index].command == SpacerCommand) {
            // The spacer takes exactly what is left, and is hidden when that is less than a pixel.
            const int spare = available - total;
            SetButtonState(index, spare < 1, spare);
        } else if (items_[index].command == toolbar_command::More) {
            SetButtonState(index, !showsMore, moreWidth);
        }
    }
}

ItemRect WindowToolbar::Layout(const ItemRect& area) {
    // Measures once after each Create; later calls only fit the buttons to the new width.
    if (!std::exchange(laidOut_, true)) SizeButtons();
    Fit(owner_->ClientRect().width);
    // Comes after Fit, so that the toolbar sizes itself around the final buttons, and before
    // PaintBackground, which reads the resulting client size.
    toolbar_.Send(TB_AUTOSIZE);
    PaintBackground();
    toolbar_.InvalidateAll();
    // Returns what remains below the toolbar: an area from 0 to 600 with the toolbar's bottom at
    // 52 gives y 52 and height 548. An area that already starts lower keeps its top.
    const int bottom = std::max(area.y, toolbar_.RectInParent().Bottom());
    return {area.x, bottom, area.width, std::max(0, area.Bottom() - bottom)};
}

void WindowToolbar::PaintBackground() {
    if (!background_) return;
    const ItemRect client = toolbar_.ClientRect();
    const int height = std::max(0, client.height - 1);
    const ClientDC screen(toolbar_);
    // Made from the control's own context, because a new memory context holds a monochrome bitmap
    // and would yield another. The minimum of 1 covers an empty client area.
    UniqueBitmap bitmap(CreateCompatibleBitmap(screen.get(), std::max(1, client.width), std::max(1, height)));
    if (!bitmap) return;
    // Selecting the new bitmap releases the old one from the context; only then can the assignment
    // below delete it.
    SelectObject(background_.get(), bitmap.get());
    backgroundBitmap_ = std::move(bitmap);
    DeviceContext context(background_.get());
    PaintWindowToolbarBackground(context, {0, 0, client.width, height}, IsWindows8OrLater());
}

void WindowToolbar::CopyBackground(HDC target) const {
    const std::optional<SIZE> size = GetBitmapSize(backgroundBitmap_.get());
    if (size) BitBlt(target, 0, 0, size->cx, size->cy, background_.get(), 0, 0, SRCCOPY);
}

std::vector<int> WindowToolbar::CrowdedOutCommands() const {
    std::vector<int> commands;
    for (int index = 0; index < std::ssize(items_); ++index) {
        // Hidden with a recorded width means crowded out by Fit; a button hidden otherwise has 0
        // and is left out.
        if (!items_[index].isSeparator && IsHidden(index) && HiddenWidth(index) != 0) {
            commands.push_back(items_[index].command);
        }
    }
    return commands;
}

void WindowToolbar::ShowMoreMenu() {
    PopupMenu menu;
    for (int index = 0; index < std::ssize(items_); ++index) {
        const Item& item = items_[index];
        if (!IsHidden(index) || HiddenWidth(index) == 0) continue;
        if (!item.isSeparator) {
            const bool enabled = toolbar_.Send(TB_ISBUTTONENABLED, item.command);
            menu.AppendItem(item.command, WithShortcut(item.label, item.command), {.enabled = enabled});
        } else if (menu.Count() > 0) {
            // Added only after an item, so the menu cannot open with a separator.
            menu.AppendSeparator();
        }
    }
    RECT button{};
    toolbar_.Send(TB_GETRECT, toolbar_command::More, &button);
    POINT corner = toolbar_.ToScreen({button.right, button.bottom});
    corner.y += owner_->CaptionToolbarHeight();
    // Without TPM_RETURNCMD the choice reaches the owner as an ordinary command, as if the button
    // had been clicked. The call returns when the menu closes, so the More button is released
    // after that.
    TrackPopupMenu(menu.Handle(), TPM_RIGHTALIGN, corner.x, corner.y, 0, *owner_, nullptr);
    toolbar_.Send(TB_CHECKBUTTON, toolbar_command::More, FALSE);
}

}  // namespace vesk
