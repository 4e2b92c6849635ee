#pragma once

#include <initializer_list>

#include "vesk/window/common_controls.h"
#include "vesk/window/native_window.h"

namespace vesk {

/// The standard spacing of a dialog, in dialog units.
namespace dlu {
inline constexpr int Margin = 7;
inline constexpr int Gap = 4;
inline constexpr int ButtonWidth = 50;
inline constexpr int WideButtonWidth = 80;
inline constexpr int ButtonHeight = 14;
}  // namespace dlu

/// Creates the child controls of a window and addresses them by id. A missing item is ignored.
class DialogItems : public NativeWindow {
public:
    explicit DialogItems(HWND handle = nullptr) : NativeWindow(handle) {}

    NativeWindow Item(ItemId id) const { return GetDlgItem(Handle(), id); }
    EditBox Edit(ItemId id) const { return EditBox(Item(id)); }
    ComboBox Combo(ItemId id) const { return ComboBox(Item(id)); }
    ListView List(ItemId id) const { return ListView(Item(id)); }
    TreeView Tree(ItemId id) const { return TreeView(Item(id)); }
    UpDown Spin(ItemId id) const { return UpDown(Item(id)); }
    Trackbar Slider(ItemId id) const { return Trackbar(Item(id)); }
    TabControl Tabs(ItemId id) const { return TabControl(Item(id)); }

    // Creating. A new control has no size and the window's font; creation order is tab order. The named kinds are
    // visible, tab stops where that makes sense, and take further styles in `style`.

    /// WS_CHILD is implied, WS_VISIBLE is not.
    NativeWindow CreateChildControl(ItemId id, const wchar_t* className, const WideString& text, DWORD style,
                                    DWORD extendedStyle = 0) const;
    NativeWindow CreateLabel(ItemId id, const WideString& text, DWORD style = SS_LEFT) const;
    NativeWindow CreateButton(ItemId id, const WideString& text, DWORD style = BS_PUSHBUTTON) const;
    NativeWindow CreateShieldButton(ItemId id, const WideString& text, DWORD style = BS_PUSHBUTTON) const;
    NativeWindow CreateCheckBox(ItemId id, const WideString& text, bool checked = false, DWORD style = 0) const;
    /// The first button of a group takes WS_GROUP | WS_TABSTOP.
    NativeWindow CreateRadioButton(ItemId id, const WideString& text, DWORD style = 0) const;
    NativeWindow CreateGroupBox(ItemId id, const WideString& text) const;
    EditBox CreateEdit(ItemId id, const WideString& text = {}, DWORD style = ES_AUTOHSCROLL) const;
    ComboBox CreateComboBox(ItemId id, DWORD style = CBS_DROPDOWNLIST) const;
    ComboBox CreateComboBoxEx(ItemId id, DWORD style = CBS_DROPDOWN) const;
    ListView CreateListView(ItemId id, DWORD style = LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS) const;
    TreeView CreateTreeView(ItemId id, DWORD style = TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS) const;
    /// Creates the arrows with this id and their edit box with the next.
    UpDown CreateUpDown(ItemId id, int minimum, int maximum, int value) const;
    Trackbar CreateTrackbar(ItemId id, DWORD style = TBS_NOTICKS | TBS_FIXEDLENGTH) const;
    /// The default button (IDOK), "Annuleer" and "Help".
    void AddCancelHelpButtons(const WideString& defaultText = L"OK") const;

    // Values

    WideString GetDlgItemString(ItemId id) const { return Item(id).GetText(); }
    /// At most `maximum` characters of the item's text.
    WideString GetDlgItemTextN(size_t maximum, ItemId id) const { return GetDlgItemString(id).substr(0, maximum); }
    void SetDlgItemString(ItemId id, const WideString& text) const { Item(id).SetText(text); }
    /// The page size of a scroll-bar item; 0 without one.
    int GetScrollPage(ItemId id) const;
    /// Shows a bitmap resource of the module (the program's by default) on a static, with the system's 3-D colours and
    /// its background see-through. The bitmap it replaces goes; a missing resource leaves the static as it was.
    bool SetStaticBitmap(const wchar_t* resourceName, ItemId id, HINSTANCE module = nullptr) const;
    bool IsDlgItemChecked(ItemId id) const { return Item(id).Send(BM_GETCHECK) == BST_CHECKED; }
    void CheckDlgItem(ItemId id, bool checked) const;

    // State

    void EnableDlgItem(ItemId id, bool enable) const { Item(id).Enable(enable); }
    void EnableDlgItems(std::initializer_list<ItemId> ids, bool enable) const;
    void EnableDlgItemRange(ItemId first, ItemId last, bool enable) const;
    void ShowDlgItem(ItemId id, bool show) const { Item(id).Show(show); }
    void ShowDlgItems(std::initializer_list<ItemId> ids, bool show) const;
    void ShowDlgItemRange(ItemId first, ItemId last, bool show) const;
    /// Takes effect after the current message, so it also works from OnInit.
    void FocusDlgItem(ItemId id) const;

    // Placing and measuring, in pixels unless the name says otherwise

    ItemRect GetDlgItemRect(ItemId id) const { return Item(id).RectInParent(); }
    /// Leaves a combo box room for its list.
    void SetDlgItemPos(ItemId id, const ItemRect& rect) const;
    void MoveDlgItem(ItemId id, POINT topLeft) const;
    /// Keeps the item's position and width.
    void SetDlgItemHeight(ItemId id, int height) const;
    void MoveDlgItemDlu(ItemId id, const ItemRect& units) const { SetDlgItemPos(id, DluToPixels(units)); }
    int MeasureDlgItemTextWidth(ItemId id) const;
    int MeasureDlgItemTextHeight(ItemId id, int wrapWidth) const;
    /// The text of a check box or radio button together with its mark.
    int MeasureCheckBoxWidth(ItemId id) const;
    /// The text of a push button with room on both sides.
    int MeasureButtonWidth(ItemId id) const;

    /// Puts OK, Cancel and Help, as far as they exist, at the bottom right of the area and `extra` at its bottom left.
    /// Returns what is left above them inside the standard margins.
    ItemRect LayoutDialogButtons(const ItemRect& area, ItemId extra = NoItem) const;
    /// The client width that LayoutDialogButtons needs, margins included.
    int MeasureDialogButtons(ItemId extra = NoItem) const;
};

}  // namespace vesk
