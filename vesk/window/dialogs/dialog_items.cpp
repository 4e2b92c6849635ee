/*
 * Creates a dialog's child controls, changes them by id and places its row of standard buttons.
 * The creating methods go through CreateChild, which makes a control without a useful size and
 * gives it the parent's font; a later layout step positions it. Methods that move a control end in
 * SetDlgItemPos, which knows the special case of combo boxes. LayoutDialogButtons and
 * MeasureDialogButtons share the button list, the widths and the gaps, so a change to one must be
 * matched in the other.
 */
#include "vesk/window/dialog_items.h"

#include <algorithm>

#include "vesk/core/system_info.h"

namespace vesk {
namespace {

constexpr DWORD TabStop = WS_VISIBLE | WS_TABSTOP;
constexpr DWORD ComboStyle = TabStop | WS_VSCROLL | CBS_AUTOHSCROLL;

/// From right to left.
constexpr int StandardButtons[] = {IDHELP, IDCANCEL, IDOK};

void RegisterCommonControls() {
    static const INITCOMMONCONTROLSEX Classes = {
        sizeof Classes, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_USEREX_CLASSES | ICC_LINK_CLASS};
    // The static makes the registration run once, on the first control created.
    [[maybe_unused]] static const bool registered = InitCommonControlsEx(&Classes);
}

NativeWindow CreateChild(const NativeWindow& parent, ItemId id, const wchar_t* className, const WideString& text,
                         DWORD style, DWORD extendedStyle, int height) {
    RegisterCommonControls();
    // For a child window the menu argument of CreateWindowExW carries the control's id.
    const auto idAsMenu = reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));
    const NativeWindow control = CreateWindowExW(extendedStyle, className, text.c_str(), style | WS_CHILD, 0, 0, 0,
                                                 height, parent, idAsMenu, GetModuleHandleW(nullptr), nullptr);
    // A new control starts with the system font, so the parent's font must be set before text is
    // measured for layout.
    control.SetFont(parent.Font());
    return control;
}

/// Help keeps the normal width; OK and Cancel widen once for a text that does not fit.
int StandardButtonWidth(const DialogItems& dialog, ItemId id) {
    const int normal = dialog.DluToPixelsX(dlu::ButtonWidth);
    return id == IDHELP || dialog.MeasureDlgItemTextWidth(id) <= normal ? normal
                                                                        : dialog.DluToPixelsX(dlu::WideButtonWidth);
}

}  // namespace

NativeWindow DialogItems::CreateChildControl(ItemId id, const wchar_t* className, const WideString& text, DWORD style,
                                             DWORD extendedStyle) const {
    return CreateChild(*this, id, className, text, style, extendedStyle, 0);
}

NativeWindow DialogItems::CreateLabel(ItemId id, const WideString& text, DWORD style) const {
    return CreateChildControl(id, WC_STATICW, text, WS_VISIBLE | WS_GROUP | style);
}

NativeWindow DialogItems::CreateButton(ItemId id, const WideString& text, DWORD style) const {
    return CreateChildControl(id, WC_BUTTONW, text, TabStop | WS_GROUP | style);
}

NativeWindow DialogItems::CreateShieldButton(ItemId id, const WideString& text, DWORD style) const {
    const NativeWindow button = CreateButton(id, text, style);
    button.Send(BCM_SETSHIELD, 0, TRUE);
    return button;
}

NativeWindow DialogItems::CreateCheckBox(ItemId id, const WideString& text, bool checked, DWORD style) const {
    const NativeWindow box = CreateButton(id, text, BS_AUTOCHECKBOX | style);
    CheckDlgItem(id, checked);
    return box;
}

// Unlike CreateButton this sets no WS_GROUP, so successive radio buttons share a group and
// checking one clears the others. The caller passes WS_GROUP for the first button when a new group
// must begin, and WS_TABSTOP where it is wanted.
NativeWindow DialogItems::CreateRadioButton(ItemId id, const WideString& text, DWORD style) const {
    return CreateChildControl(id, WC_BUTTONW, text, WS_VISIBLE | BS_AUTORADIOBUTTON | style);
}

NativeWindow DialogItems::CreateGroupBox(ItemId id, const WideString& text) const {
    // Wine draws the caption in a box as wide as its letters' advances, which cuts off the tail of a last letter that
    // reaches beyond its advance; a space after it gives the letter room.
    const WideString caption = IsRunningUnderWine() && !text.empty() && text.back() != L' ' ? text + L' ' : text;
    // Transparent, or a dialog that clips its children would never paint inside the frame.
    return CreateChildControl(id, WC_BUTTONW, caption, WS_VISIBLE | WS_GROUP | BS_GROUPBOX, WS_EX_TRANSPARENT);
}

EditBox DialogItems::CreateEdit(ItemId id, const WideString& text, DWORD style) const {
    return EditBox(CreateChildControl(id, WC_EDITW, text, TabStop | style, WS_EX_CLIENTEDGE));
}

ComboBox DialogItems::CreateComboBox(ItemId id, DWORD style) const {
    return ComboBox(CreateChildControl(id, WC_COMBOBOXW, {}, ComboStyle | style));
}

ComboBox DialogItems::CreateComboBoxEx(ItemId id, DWORD style) const {
    // An extended box takes the height of its list from its creation.
    const int listHeight = ScaleForDpi(150);
    const ComboBox combo(
        CreateChild(*this, id, WC_COMBOBOXEXW, {}, ComboStyle | WS_CLIPCHILDREN | style, 0, listHeight));
    combo.Send(CB_SETEXTENDEDUI, TRUE);
    return combo;
}

ListView DialogItems::CreateListView(ItemId id, DWORD style) const {
    return ListView(CreateChildControl(id, WC_LISTVIEWW, {}, TabStop | style, WS_EX_CLIENTEDGE));
}

TreeView DialogItems::CreateTreeView(ItemId id, DWORD style) const {
    return TreeView(CreateChildControl(id, WC_TREEVIEWW, {}, TabStop | style, WS_EX_CLIENTEDGE));
}

// Uses two ids: with id 100 the arrows are 100 and the edit box is 101, so id + 1 must be free.
// Only the arrows are returned; the edit box is reached by its id.
UpDown DialogItems::CreateUpDown(ItemId id, int minimum, int maximum, int value) const {
    constexpr DWORD ArrowsStyle = WS_VISIBLE | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS | UDS_HOTTRACK;
    CreateEdit(id + 1);
    const UpDown arrows(CreateChildControl(id, UPDOWN_CLASSW, {}, ArrowsStyle));
    // The range comes before the position, since a position outside the current range is moved to
    // its nearest end.
    arrows.Setup(minimum, maximum);
    arrows.SetPos(value);
    return arrows;
}

bool DialogItems::SetStaticBitmap(const wchar_t* resourceName, ItemId id, HINSTANCE module) const {
    const NativeWindow item = Item(id);
    if (!item.Exists()) return false;
    auto* loaded = static_cast<HBITMAP>(LoadImageW(module ? module : GetModuleHandleW(nullptr), resourceName,
                                                   IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS | LR_LOADTRANSPARENT));
    if (!loaded) return false;
    // The static hands back its previous bitmap, which replaced deletes on return. On the first
    // call there may be none.
    const UniqueBitmap replaced(reinterpret_cast<HBITMAP>(item.Send(STM_SETIMAGE, IMAGE_BITMAP, loaded)));
    // A static that draws with alpha keeps a copy of its own.
    if (reinterpret_cast<HBITMAP>(item.Send(STM_GETIMAGE, IMAGE_BITMAP)) != loaded) DeleteObject(loaded);
    return true;
}

Trackbar DialogItems::CreateTrackbar(ItemId id, DWORD style) const {
    const Trackbar trackbar(CreateChildControl(id, TRACKBAR_CLASSW, {}, TabStop | style));
    if (IsRunningUnderWine()) trackbar.Send(TBM_SETTHUMBLENGTH, ScaleForDpi(20));
    // The dialog's own background shows around the channel.
    SetClassLongPtrW(trackbar, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(GetStockObject(NULL_BRUSH)));
    return trackbar;
}

// Creates OK, Cancel and Help in the order of their places from left to right, so that the Tab key
// follows what the user sees. BS_DEFPUSHBUTTON makes Enter press OK.
void DialogItems::AddCancelHelpButtons(const WideString& defaultText) const {
    CreateButton(IDOK, defaultText, BS_DEFPUSHBUTTON);
    CreateButton(IDCANCEL, L"Annuleer", BS_CENTER);
    CreateButton(IDHELP, L"Help", BS_CENTER);
}

void DialogItems::CheckDlgItem(ItemId id, bool checked) const {
    Item(id).Send(BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED);
}

void DialogItems::EnableDlgItems(std::initializer_list<ItemId> ids, bool enable) const {
    for (const ItemId id : ids) EnableDlgItem(id, enable);
}

// Both ends are included; nothing happens when first is greater than last.
void DialogItems::EnableDlgItemRange(ItemId first, ItemId last, bool enable) const {
    for (int id = first; id <= last; ++id) EnableDlgItem(id, enable);
}

void DialogItems::ShowDlgItems(std::initializer_list<ItemId> ids, bool show) const {
    for (const ItemId id : ids) ShowDlgItem(id, show);
}

void DialogItems::ShowDlgItemRange(ItemId first, ItemId last, bool show) const {
    for (int id = first; id <= last; ++id) ShowDlgItem(id, show);
}

void DialogItems::FocusDlgItem(ItemId id) const {
    // WM_NEXTDLGCTL lets the dialog manager move the default button mark along with the focus,
    // which SetFocus would not. TRUE says that the first parameter is a window handle. Being
    // posted, it takes effect after the current message.
    if (const HWND item = Item(id)) Post(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(item), TRUE);
}

void DialogItems::SetDlgItemPos(ItemId id, const ItemRect& rect) const {
    constexpr int LeastListHeight = 96;
    const NativeWindow item = Item(id);
    // There the height of a combo box is that of its open list.
    const bool needsList = (!IsVistaOrLater() || IsRunningUnderWine()) && item.HasClass(WC_COMBOBOXW);
    // On those systems a combo box 21 pixels high would get no room for its list, so it is given
    // 96; elsewhere it keeps 21.
    item.Move({rect.x, rect.y, rect.width, needsList ? std::max(rect.height, LeastListHeight) : rect.height});
}

void DialogItems::MoveDlgItem(ItemId id, POINT topLeft) const {
    const ItemRect rect = GetDlgItemRect(id);
    // Goes through SetDlgItemPos so that a combo box keeps room for its list here as well.
    SetDlgItemPos(id, {topLeft.x, topLeft.y, rect.width, rect.height});
}

void DialogItems::SetDlgItemHeight(ItemId id, int height) const {
    const ItemRect rect = GetDlgItemRect(id);
    SetDlgItemPos(id, {rect.x, rect.y, rect.width, height});
}

int DialogItems::GetScrollPage(ItemId id) const {
    SCROLLINFO info{.cbSize = sizeof info, .fMask = SIF_PAGE};
    const HWND bar = Item(id);
    // SB_CTL because the item is itself a scroll bar. A missing item or a failed query gives 0.
    return bar && GetScrollInfo(bar, SB_CTL, &info) ? static_cast<int>(info.nPage) : 0;
}

int DialogItems::MeasureDlgItemTextWidth(ItemId id) const {
    return Item(id).MeasureText(GetDlgItemString(id));
}

int DialogItems::MeasureDlgItemTextHeight(ItemId id, int wrapWidth) const {
    return Item(id).MeasureTextHeight(GetDlgItemString(id), wrapWidth);
}

int DialogItems::MeasureCheckBoxWidth(ItemId id) const {
    constexpr int MarkUnits = 13;
    return MeasureDlgItemTextWidth(id) + DluToPixelsX(MarkUnits);
}

int DialogItems::MeasureButtonWidth(ItemId id) const {
    constexpr int PaddingUnits = 20;
    // The text width is in pixels already; only the padding is converted. If four horizontal units
    // make 8 pixels, a text of 100 pixels gives a button of 140.
    return MeasureDlgItemTextWidth(id) + DluToPixelsX(PaddingUnits);
}

// Places the buttons along the bottom and returns what is left for the content. In an area of 300
// by 200 with margins of 10, a row height of 23, widths of 75 and gaps of 6, the row starts at y =
// 167 with Help at x = 215, Cancel at 134 and OK at 53. The remaining height is 180 - 33 = 147,
// which ends one margin above the row.
ItemRect DialogItems::LayoutDialogButtons(const ItemRect& area, ItemId extra) const {
    const int marginY = DluToPixelsY(dlu::Margin);
    ItemRect inside = area.Inset(DluToPixelsX(dlu::Margin), marginY);
    const int height = ButtonRowHeight();
    const int top = inside.Bottom() - height;

    int right = inside.Right();
    for (const int id : StandardButtons) {
        // An absent button takes no room, so the next one moves to the right.
        if (!Item(id).Exists()) continue;
        const int width = StandardButtonWidth(*this, id);
        SetDlgItemPos(id, {right - width, top, width, height});
        right -= width + DluToPixelsX(dlu::Gap);
    }
    if (extra != NoItem) SetDlgItemPos(extra, {inside.x, top, MeasureButtonWidth(extra), height});

    // An unchanged right edge means that no standard button was found; without an extra button
    // either, the content keeps the full height inside the margins.
    if (right != inside.Right() || extra != NoItem) inside.height -= height + marginY;
    return inside;
}

int DialogItems::MeasureDialogButtons(ItemId extra) const {
    const int gap = DluToPixelsX(dlu::Gap);
    int width = extra != NoItem ? MeasureButtonWidth(extra) + gap : 0;
    for (const int id : StandardButtons) {
        if (Item(id).Exists()) width += StandardButtonWidth(*this, id) + gap;
    }
    // Takes off the gap counted after the last button. OK and Cancel of 75 with gaps of 6 and
    // margins of 10 need 162 - 6 + 20 = 176. Without buttons the sum is -6, raised to 0, and only
    // the margins remain.
    return std::max(width - gap, 0) + 2 * DluToPixelsX(dlu::Margin);
}

}  // namespace vesk
