#include "vesk/window/common_controls.h"

#include <algorithm>

#include "vesk/core/system_info.h"
#include "vesk/window/theme.h"

namespace vesk {
namespace {

/// Reads a text from a control that cannot tell its length. `read` fills the buffer it is given.
template <typename Read>
WideString ReadGrowing(Read read) {
    for (int capacity = MAX_PATH;; capacity *= 2) {
        WideString text(capacity, L'\0');
        read(text.data(), capacity);
        text.resize(wcsnlen(text.c_str(), capacity));
        if (std::ssize(text) < capacity - 1) return text;
    }
}

/// The controls take texts through pointers that are not const.
wchar_t* TextPointer(const WideString& text) {
    return const_cast<wchar_t*>(text.c_str());
}

constexpr int StateImageShift = 12;

}  // namespace

void EditBox::SetCaret(int position) const {
    Send(EM_SETSEL, position, position);
    Send(EM_SCROLLCARET);
}

bool ComboBox::IsExtended() const {
    return HasClass(WC_COMBOBOXEXW);
}

int ComboBox::AddString(const WideString& text, LPARAM data) const {
    if (IsExtended()) return InsertString(-1, text, data);
    const int index = static_cast<int>(Send(CB_ADDSTRING, 0, text.c_str()));
    if (index >= 0) Send(CB_SETITEMDATA, index, data);
    return index;
}

int ComboBox::InsertString(int index, const WideString& text, LPARAM data) const {
    constexpr int AtTheEnd = -1;
    const int at = index < 0 || index >= Count() ? AtTheEnd : index;
    if (IsExtended()) {
        COMBOBOXEXITEMW item = {.mask = CBEIF_TEXT | CBEIF_LPARAM, .iItem = at, .pszText = TextPointer(text)};
        item.lParam = data;
        return static_cast<int>(Send(CBEM_INSERTITEMW, 0, &item));
    }
    const int inserted = static_cast<int>(Send(CB_INSERTSTRING, at, text.c_str()));
    if (inserted >= 0) Send(CB_SETITEMDATA, inserted, data);
    return inserted;
}

WideString ComboBox::GetItemText(int index) const {
    if (index < 0 || index >= Count()) return {};
    if (IsExtended()) {
        return ReadGrowing([&](wchar_t* buffer, int capacity) {
            COMBOBOXEXITEMW item = {.mask = CBEIF_TEXT, .iItem = index, .pszText = buffer, .cchTextMax = capacity};
            Send(CBEM_GETITEMW, 0, &item);
        });
    }
    WideString text(std::max<LRESULT>(Send(CB_GETLBTEXTLEN, index), 0), L'\0');
    Send(CB_GETLBTEXT, index, text.data());
    return text.c_str();
}

LPARAM ComboBox::GetItemData(int index) const {
    return index >= 0 && index < Count() ? Send(CB_GETITEMDATA, index) : 0;
}

int ComboBox::FindString(const WideString& text) const {
    return Exists() ? static_cast<int>(Send(CB_FINDSTRINGEXACT, -1, text.c_str())) : NoSelection;
}

void ComboBox::SelectString(const WideString& text) const {
    SetSel(std::max(FindString(text), 0));
}

int ComboBox::FindData(LPARAM data) const {
    for (int index = 0, count = Count(); index < count; ++index) {
        const LRESULT held = GetItemData(index);
        if ((held == CB_ERR ? 0 : held) == data) return index;
    }
    return NoSelection;
}

int ComboBox::SelectData(LPARAM data) const {
    const int index = FindData(data);
    if (index != NoSelection) SetSel(index);
    return index;
}

void ComboBox::SetPos(const ItemRect& rect) const {
    // Before Vista, and under Wine, the height given to a combo box is that of its open list, which needs room; the
    // closed box follows its selection field.
    constexpr int LeastListHeight = 96;
    constexpr int SelectionField = -1;
    const bool heightHoldsList = !IsVistaOrLater() || IsRunningUnderWine();
    Move({rect.x, rect.y, rect.width, heightHoldsList ? std::max(rect.height, LeastListHeight) : rect.height});
    if (IsExtended() || !IsVistaOrLater() || ScreenRect().height == rect.height) return;
    // How much the frame adds to the field only shows by trying.
    Send(CB_SETITEMHEIGHT, SelectionField, rect.height);
    const int frame = ScreenRect().height - rect.height;
    Send(CB_SETITEMHEIGHT, SelectionField, rect.height - frame);
}

int ComboBox::WidestEntry() const {
    int width = 0;
    for (int index = 0, count = Count(); index < count; ++index) {
        width = std::max(width, MeasureText(GetItemText(index)));
    }
    return width;
}

void ListView::AppendColumns(std::initializer_list<Column> columns) const {
    for (const Column& column : columns) {
        LVCOLUMNW record = {
            .mask = LVCF_TEXT | LVCF_WIDTH, .cx = column.width, .pszText = const_cast<wchar_t*>(column.title)};
        Send(LVM_INSERTCOLUMNW, ColumnCount(), &record);
    }
}

int ListView::ColumnCount() const {
    return static_cast<int>(Header().Send(HDM_GETITEMCOUNT));
}

NativeWindow ListView::Header() const {
    return reinterpret_cast<HWND>(Send(LVM_GETHEADER));
}

int ListView::InsertItem(const WideString& text, int image, LPARAM param) const {
    return InsertAt(GetCount(), text, image, param);
}

int ListView::InsertAt(int index, const WideString& text, int image, LPARAM param) const {
    LVITEMW item = {.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_STATE,
                    .iItem = std::clamp(index, 0, GetCount()),
                    .pszText = TextPointer(text),
                    .iImage = image,
                    .lParam = param};
    if (Send(LVM_ISGROUPVIEWENABLED)) {
        item.mask |= LVIF_GROUPID;
        item.iGroupId = I_GROUPIDCALLBACK;
    }
    return static_cast<int>(Send(LVM_INSERTITEMW, 0, &item));
}

int ListView::AppendRow(const StringList& cells, std::optional<LPARAM> param) const {
    const int row = GetCount();
    return InsertRow(row, cells, param.value_or(row));
}

int ListView::InsertRow(int index, const StringList& cells, LPARAM param) const {
    const int row = InsertAt(index, cells.empty() ? WideString() : cells.front(), I_IMAGENONE, param);
    for (int column = 1; column < std::ssize(cells); ++column) SetItemText(row, column, cells[column]);
    return row;
}

WideString ListView::GetItemText(int row, int column) const {
    return ReadGrowing([&](wchar_t* buffer, int capacity) {
        LVITEMW item = {.iSubItem = column, .pszText = buffer, .cchTextMax = capacity};
        Send(LVM_GETITEMTEXTW, row, &item);
    });
}

void ListView::SetItemText(int row, int column, const WideString& text) const {
    LVITEMW item = {.iSubItem = column, .pszText = TextPointer(text)};
    Send(LVM_SETITEMTEXTW, row, &item);
}

LPARAM ListView::GetItemParam(int row) const {
    LVITEMW item = {.mask = LVIF_PARAM, .iItem = row};
    return Send(LVM_GETITEMW, 0, &item) ? item.lParam : 0;
}

void ListView::SetItemParam(int row, LPARAM param) const {
    LVITEMW item = {.mask = LVIF_PARAM, .iItem = row, .lParam = param};
    Send(LVM_SETITEMW, 0, &item);
}

ItemRect ListView::CellRect(int row, int column) const {
    // The bounds of the first column are those of the whole row.
    RECT rect = {column == 0 ? LVIR_LABEL : LVIR_BOUNDS, column};
    return Send(LVM_GETSUBITEMRECT, row, &rect) ? ItemRect::From(rect) : ItemRect();
}

int ListView::FirstSelected() const {
    return Exists() ? static_cast<int>(Send(LVM_GETNEXTITEM, -1, LVNI_SELECTED)) : NoSelection;
}

std::vector<int> ListView::SelectedRows() const {
    std::vector<int> rows;
    for (int row = FirstSelected(); row >= 0; row = static_cast<int>(Send(LVM_GETNEXTITEM, row, LVNI_SELECTED))) {
        rows.push_back(row);
    }
    return rows;
}

void ListView::SelectOnly(int row) const {
    LVITEMW state = {.stateMask = LVIS_SELECTED | LVIS_FOCUSED};
    for (const int other : SelectedRows()) {
        if (other != row) Send(LVM_SETITEMSTATE, other, &state);
    }
    if (row < 0) return;
    state.state = state.stateMask;
    Send(LVM_SETITEMSTATE, row, &state);
    EnsureVisible(row);
}

void ListView::SelectAll() const {
    LVITEMW state = {.state = LVIS_SELECTED, .stateMask = LVIS_SELECTED};
    Send(LVM_SETITEMSTATE, static_cast<WPARAM>(-1), &state);
}

HTREEITEM TreeView::InsertItem(const NewItem& item) const {
    TVINSERTSTRUCTW record = {item.parent, item.after};
    record.item = {.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM,
                   .pszText = TextPointer(item.text),
                   .iImage = item.image,
                   .iSelectedImage = item.selectedImage,
                   .lParam = item.param};
    const auto inserted = reinterpret_cast<HTREEITEM>(Send(TVM_INSERTITEMW, 0, &record));
    if (inserted) Send(TVM_ENSUREVISIBLE, 0, inserted);
    return inserted;
}

WideString TreeView::GetItemText(HTREEITEM item) const {
    return ReadGrowing([&](wchar_t* buffer, int capacity) {
        TVITEMW record = {.mask = TVIF_TEXT, .hItem = item, .pszText = buffer, .cchTextMax = capacity};
        Send(TVM_GETITEMW, 0, &record);
    });
}

void TreeView::SetItemText(HTREEITEM item, const WideString& text) const {
    TVITEMW record = {.mask = TVIF_TEXT, .hItem = item, .pszText = TextPointer(text)};
    Send(TVM_SETITEMW, 0, &record);
}

LPARAM TreeView::GetItemParam(HTREEITEM item) const {
    TVITEMW record = {.mask = TVIF_PARAM, .hItem = item};
    return item && Send(TVM_GETITEMW, 0, &record) ? record.lParam : 0;
}

TreeView::Check TreeView::GetCheck(HTREEITEM item) const {
    const LRESULT state = Send(TVM_GETITEMSTATE, item, TVIS_STATEIMAGEMASK) & TVIS_STATEIMAGEMASK;
    return static_cast<Check>(state >> StateImageShift);
}

void TreeView::SetCheck(HTREEITEM item, Check check) const {
    TVITEMW record = {TVIF_STATE, item, static_cast<UINT>(check) << StateImageShift, TVIS_STATEIMAGEMASK};
    Send(TVM_SETITEMW, 0, &record);
}

HTREEITEM TreeView::Selection() const {
    return reinterpret_cast<HTREEITEM>(Send(TVM_GETNEXTITEM, TVGN_CARET));
}

HTREEITEM TreeView::HitTestScreen(POINT screenPoint) const {
    TVHITTESTINFO hit = {FromScreen(screenPoint), TVHT_ONITEM};
    return reinterpret_cast<HTREEITEM>(Send(TVM_HITTEST, 0, &hit));
}

void UpDown::Setup(int minimum, int maximum, int step) const {
    if (!Buddy().Exists()) Send(UDM_SETBUDDY, GetDlgItem(Parent(), GetDlgCtrlID(Handle()) + 1));
    Send(UDM_SETRANGE32, minimum, maximum);
    // Wine keeps the arrows' own speeds; the steps of one callers use there need nothing set.
    if (IsRunningUnderWine()) return;
    const auto increment = static_cast<UINT>(step);
    const UDACCEL speeds[] = {{0, increment}, {3, 10 * increment}, {5, 100 * increment}};
    Send(UDM_SETACCEL, std::size(speeds), &speeds[0]);
}

EditBox UpDown::Buddy() const {
    return EditBox(reinterpret_cast<HWND>(Send(UDM_GETBUDDY)));
}

void UpDown::EnablePair(bool enable) const {
    Buddy().Enable(enable);
    Enable(enable);
}

void UpDown::PlacePair(const ItemRect& rect) const {
    const int arrows = GetSystemMetrics(SM_CXVSCROLL);
    Buddy().Move({rect.x, rect.y, rect.width - arrows, rect.height});
    Move({rect.Right() - arrows, rect.y, arrows, rect.height});
}

void Trackbar::SetRange(int minimum, int maximum) const {
    Send(TBM_SETRANGEMIN, FALSE, minimum);
    Send(TBM_SETRANGEMAX, TRUE, maximum);
}

void TabControl::AddTabs(const StringList& titles) const {
    for (const WideString& title : titles) {
        TCITEMW item = {.mask = TCIF_TEXT, .pszText = TextPointer(title)};
        Send(TCM_INSERTITEMW, Send(TCM_GETITEMCOUNT), &item);
    }
}

ItemRect TabControl::PageRect() const {
    RECT rect = RectInParent().ToRect();
    Send(TCM_ADJUSTRECT, FALSE, &rect);
    return ItemRect::From(rect);
}

void SetExplorerTheme(HWND control) {
    const auto setTheme = ThemeApi::Get().SetWindowTheme;
    if (setTheme && IsVistaOrLater()) setTheme(control, L"explorer", nullptr);
}

bool IsIntegerText(std::wstring_view text) {
    return !text.empty() && text.find_first_not_of(L"0123456789", text.starts_with(L'-') ? 1 : 0) == text.npos;
}

}  // namespace vesk
