#pragma once

#include <windows.h>
#include <commctrl.h>

#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include "vesk/core/unique_handle.h"
#include "vesk/window/native_window.h"

// Typed views of the system's controls. A dialog gets them from Combo(id), List(id), Tree(id), Spin(id) and so on.

namespace vesk {

/// The index of "no entry" in combo boxes, lists and tabs.
inline constexpr int NoSelection = -1;

using UniqueImageList = UniqueHandle<HIMAGELIST, ImageList_Destroy>;

class EditBox : public NativeWindow {
public:
    explicit EditBox(HWND handle) : NativeWindow(handle) {}

    void SetCaret(int position) const;
    void SelectAll() const { Send(EM_SETSEL, 0, -1); }
    void LimitText(int length) const { Send(EM_LIMITTEXT, length); }
};

/// A plain or an extended combo box.
class ComboBox : public NativeWindow {
public:
    explicit ComboBox(HWND handle) : NativeWindow(handle) {}

    bool IsExtended() const;
    void Clear() const { Send(CB_RESETCONTENT); }
    int Count() const { return static_cast<int>(Send(CB_GETCOUNT)); }
    /// Returns the index of the new entry.
    int AddString(const WideString& text, LPARAM data = 0) const;
    /// Before the entry at `index`; an index past the end appends. Returns the index of the new entry.
    int InsertString(int index, const WideString& text, LPARAM data = 0) const;
    /// Replaces the entries by a range of texts.
    template <typename Texts = std::initializer_list<const wchar_t*>>
    void Fill(const Texts& texts, int selection = NoSelection) const {
        Clear();
        for (const auto& text : texts) AddString(WideString(text));
        SetSel(selection);
    }

    WideString GetItemText(int index) const;
    /// 0 for an index that is not in the list.
    LPARAM GetItemData(int index) const;
    int FindString(const WideString& text) const;
    /// The first entry with this value, or NoSelection. An entry whose value reads as CB_ERR counts as holding 0.
    int FindData(LPARAM data) const;

    int GetSel() const { return static_cast<int>(Send(CB_GETCURSEL)); }
    WideString SelectedText() const { return GetItemText(GetSel()); }
    LPARAM SelectedData() const { return GetItemData(GetSel()); }
    void SetSel(int index) const { Send(CB_SETCURSEL, index); }
    /// Selects the first entry when none has this text.
    void SelectString(const WideString& text) const;
    /// Returns the index, or NoSelection with the selection left as it was.
    int SelectData(LPARAM data) const;

    /// Places the box so that, closed, it has exactly this height.
    void SetPos(const ItemRect& rect) const;
    int WidestEntry() const;
};

class ListView : public NativeWindow {
public:
    struct Column {
        const wchar_t* title;
        int width;
    };

    explicit ListView(HWND handle) : NativeWindow(handle) {}

    /// Appends columns; their widths are in pixels.
    void AppendColumns(std::initializer_list<Column> columns) const;
    int ColumnCount() const;
    NativeWindow Header() const;
    DWORD ListStyle() const { return static_cast<DWORD>(Send(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
    /// Adds LVS_EX_ flags.
    void AddListStyle(DWORD style) const { Send(LVM_SETEXTENDEDLISTVIEWSTYLE, style, style); }

    int GetCount() const { return static_cast<int>(Send(LVM_GETITEMCOUNT)); }
    void Clear() const { Send(LVM_DELETEALLITEMS); }
    /// Appends a row and returns its index.
    int InsertItem(const WideString& text, int image = I_IMAGENONE, LPARAM param = 0) const;
    /// Appends a row with a text for each column. Without a parameter the row carries the index it was given.
    int AppendRow(const StringList& cells, std::optional<LPARAM> param = {}) const;
    /// The same before the row at `index`; an index past the end appends. Returns the row's index.
    int InsertRow(int index, const StringList& cells, LPARAM param = 0) const;
    void DeleteItem(int row) const { Send(LVM_DELETEITEM, row); }
    WideString GetItemText(int row, int column = 0) const;
    void SetItemText(int row, int column, const WideString& text) const;
    LPARAM GetItemParam(int row) const;
    void SetItemParam(int row, LPARAM param) const;
    /// The cell in the list's client coordinates.
    ItemRect CellRect(int row, int column) const;

    int FirstSelected() const;
    std::vector<int> SelectedRows() const;
    /// Makes this the only selected row and scrolls to it; NoSelection selects nothing.
    void SelectOnly(int row) const;
    void SelectAll() const;
    void EnsureVisible(int row) const { Send(LVM_ENSUREVISIBLE, row, FALSE); }

private:
    int InsertAt(int index, const WideString& text, int image, LPARAM param) const;
};

class TreeView : public NativeWindow {
public:
    enum class Check : UINT { None = 0, Unchecked = 1, Checked = 2 };

    struct NewItem {
        WideString text;
        LPARAM param = 0;
        HTREEITEM parent = TVI_ROOT;
        HTREEITEM after = TVI_LAST;
        int image = 0;
        int selectedImage = image;
    };

    explicit TreeView(HWND handle) : NativeWindow(handle) {}

    /// Also scrolls the new item into view.
    HTREEITEM InsertItem(const NewItem& item) const;
    void Clear() const { Send(TVM_DELETEITEM, 0, TVI_ROOT); }
    WideString GetItemText(HTREEITEM item) const;
    void SetItemText(HTREEITEM item, const WideString& text) const;
    LPARAM GetItemParam(HTREEITEM item) const;
    Check GetCheck(HTREEITEM item) const;
    void SetCheck(HTREEITEM item, Check check) const;
    HTREEITEM Selection() const;
    void Select(HTREEITEM item) const { Send(TVM_SELECTITEM, TVGN_CARET, item); }
    HTREEITEM HitTestScreen(POINT screenPoint) const;
};

/// The arrows of a number field. By convention the edit box beside them has the next id.
class UpDown : public NativeWindow {
public:
    explicit UpDown(HWND handle) : NativeWindow(handle) {}

    /// Binds the edit box and sets the range; holding an arrow speeds up to 10 and 100 steps.
    void Setup(int minimum, int maximum, int step = 1) const;
    int GetPos() const { return static_cast<int>(Send(UDM_GETPOS32)); }
    void SetPos(int position) const { Send(UDM_SETPOS32, 0, position); }
    EditBox Buddy() const;
    void EnablePair(bool enable) const;
    /// Shares the rectangle between the edit box and, at its right, the arrows.
    void PlacePair(const ItemRect& rect) const;
};

class Trackbar : public NativeWindow {
public:
    explicit Trackbar(HWND handle) : NativeWindow(handle) {}

    void SetRange(int minimum, int maximum) const;
    int GetPos() const { return static_cast<int>(Send(TBM_GETPOS)); }
    void SetPos(int position) const { Send(TBM_SETPOS, TRUE, position); }
};

class TabControl : public NativeWindow {
public:
    explicit TabControl(HWND handle) : NativeWindow(handle) {}

    void AddTabs(const StringList& titles) const;
    int GetSel() const { return static_cast<int>(Send(TCM_GETCURSEL)); }
    void SetSel(int index) const { Send(TCM_SETCURSEL, index); }
    /// The area under the tabs, in the parent's client coordinates.
    ItemRect PageRect() const;
};

/// Gives a list or a tree the look of the file explorer, where the system has one.
void SetExplorerTheme(HWND control);

/// Decimal digits after an optional minus sign. A lone minus passes: it is a number being typed.
bool IsIntegerText(std::wstring_view text);

}  // namespace vesk
