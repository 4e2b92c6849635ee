/*
 * Lets the user edit the cells of a list view through a control laid over one cell at a time. A
 * click leads through BeginEdit, which creates, places and then listens to the editor; FinishEdit
 * commits its text and CancelEdit drops it, and both end in CloseEditor. The subclassed list
 * reports commands, scrolling and painting, while the subclassed editor reports keys and loss of
 * focus. Since handlers and focus changes can re-enter this code, listening_ marks when such
 * events count. A drop-down in the list's header uses the same path, with HeaderRow as its row and
 * no commit.
 */
#include "vesk/window/lists/list_cell_editor.h"

#include <algorithm>
#include <numeric>

#include "vesk/core/system_info.h"

namespace vesk {
namespace {

constexpr ItemId EditorId = 91;
/// An editor's frame lies around the text of its cell.
constexpr int FrameWidth = 2;
constexpr int ListHeight = 120;

bool IsCombo(CellEditorKind kind) {
    return kind == CellEditorKind::DropDownList || kind == CellEditorKind::EditableCombo;
}

bool OpensEditor(CellEditorKind kind) {
    return kind != CellEditorKind::None && kind != CellEditorKind::Custom;
}

/// The columns from left to right.
std::vector<int> VisualOrder(const ListView& list) {
    // The order starts as 0, 1, 2 and so on, which remains if the list does not fill in its own.
    std::vector<int> order(std::max(list.ColumnCount(), 0));
    std::iota(order.begin(), order.end(), 0);
    list.Send(LVM_GETCOLUMNORDERARRAY, order.size(), order.data());
    return order;
}

int WidestNumber(const NativeWindow& edit, const SpinRange& range) {
    const auto widthOf = [&](int number) {
        WideString text = std::to_wstring(number);
        // Makes the width depend on the number of digits and not on which they are: a range from
        // -5 to 100 is measured as "-8" and "888". Both ends are needed, because the minus sign
        // can make the minimum the wider one.
        std::ranges::replace_if(text, iswdigit, L'8');
        return edit.MeasureText(text);
    };
    return std::max(widthOf(range.minimum), widthOf(range.maximum));
}

WideString HeaderText(const NativeWindow& header, int column) {
    // The zeroed buffer yields an empty text if the header supplies none.
    wchar_t text[MAX_PATH] = {};
    HDITEMW item = {.mask = HDI_TEXT, .pszText = text, .cchTextMax = MAX_PATH};
    header.Send(HDM_GETITEMW, column, &item);
    return text;
}

}  // namespace

void ListCellEditor::AttachListEditors(Window& window, ItemId listId, std::map<int, CellEditorKind> columns,
                                       ListEditOptions options) {
    // Comes before list_ is replaced, because closing may give the focus back to the old list.
    CloseEditor();
    list_ = window.List(listId);
    // Keeps the list from painting over the editor, which is its child.
    list_.ChangeStyle(0, WS_CLIPCHILDREN);
    columns_ = std::move(columns);
    listSubclass_.Attach(list_, [this](const SubclassMessage& message) { return ListProc(message); });
    handlers_.Clear();
    handlers_ += window.OnNotify(listId, options.onDoubleClick ? NM_DBLCLK : NM_CLICK, [this] { OnListClick(); });
    if (!options.headerDropDowns) return;
    handlers_ += window.OnNotify<NMLISTVIEW>(listId, LVN_COLUMNCLICK, [this](NMLISTVIEW& click) {
        OpenHeaderDropDown(click.iSubItem);
        return NotHandled;
    });
}

// FinishEdit closes the editor on true and keeps it open on false.
bool ListCellEditor::CommitCell(ListCell cell, const WideString& text, CommitReason) {
    list_.SetItemText(cell.row, cell.column, text);
    return true;
}

int ListCellEditor::ComboDropWidth(ListCell, ComboBox combo) {
    return combo.WidestEntry() + GetSystemMetrics(SM_CXVSCROLL) + combo.DialogUnitWidth();
}

CellEditorKind ListCellEditor::KindOf(int column) const {
    const auto found = columns_.find(column);
    // A column without an entry has no editor.
    return found != columns_.end() ? found->second : CellEditorKind::None;
}

void ListCellEditor::OnListClick() {
    // While the open editor refuses to finish, the click does nothing more.
    if (!FinishEdit()) return;
    // Uses the position that belongs to the click message, since the mouse may have moved on by
    // now.
    LVHITTESTINFO hit = {list_.FromScreen(PointFromParam(GetMessagePos()))};
    list_.Send(LVM_SUBITEMHITTEST, 0, &hit);
    ListCell cell = {hit.iItem, std::max(hit.iSubItem, 0)};
    // Asked before a row is added, so a click in a column that may not be edited leaves no empty
    // row behind.
    if (!CanEdit(cell.column)) return;
    if (cell.row < 0 || cell.row >= list_.GetCount()) {
        const bool belowRows = hit.pt.y >= list_.CellRect(list_.GetCount() - 1, 0).Bottom();
        const std::optional<int> row = belowRows ? AppendRow() : std::nullopt;
        if (!row) return;
        cell.row = *row;
    }
    if (KindOf(cell.column) == CellEditorKind::Custom) return OnCustomCell(cell);
    BeginEdit(cell);
}

std::optional<int> ListCellEditor::AppendRow() {
    // Only a list with grid lines grows by a click below its rows or by a move past the last one.
    if (!(list_.ListStyle() & LVS_EX_GRIDLINES)) return std::nullopt;
    const int row = list_.InsertItem({});
    OnRowAppended(row);
    return row;
}

// Starts from cell_, which keeps its value after the editor is closed. Columns are taken in the
// order shown, and those without an editor, Custom ones included, are skipped.
void ListCellEditor::MoveToNextCell(bool backwards) {
    std::vector<int> order = VisualOrder(list_);
    // One search then serves both directions: with columns shown as 2, 0, 1, a move from column 0
    // leads to 1, and in the reversed order 1, 0, 2 it leads to 2.
    if (backwards) std::ranges::reverse(order);
    const auto editable = [this](int column) { return OpensEditor(KindOf(column)) && CanEdit(column); };

    const auto current = std::ranges::find(order, cell_.column);
    // If the column is not in the order, current is already the end and must not be advanced.
    const auto inThisRow = current == order.end() ? current : std::find_if(current + 1, order.end(), editable);
    if (inThisRow != order.end()) return BeginEdit({cell_.row, *inThisRow});

    const auto inNextRow = std::ranges::find_if(order, editable);
    const int row = cell_.row + (backwards ? -1 : 1);
    // The order of the tests matters: a row is appended only once an editable column is known and
    // the move goes past the last row. Going back from row 0 gives -1 and stops.
    if (inNextRow == order.end() || row < 0 || (row >= list_.GetCount() && !AppendRow())) return;
    BeginEdit({row, *inNextRow});
}

void ListCellEditor::BeginEdit(ListCell cell) {
    const CellEditorKind kind = KindOf(cell.column);
    if (!OpensEditor(kind) || cell.row < 0 || cell.row >= list_.GetCount() || !CanEdit(cell.column)) return;
    // Discards an open editor without committing it, so callers run FinishEdit first.
    CloseEditor();
    // May scroll the list, so it has to come before the cell's rectangle is read in PlaceEditor.
    list_.EnsureVisible(cell.row);
    cell_ = cell;
    CreateEditor(kind);
    PlaceEditor();
    // Comes last, so that changes made while the editor is filled do not count as the user's.
    StartListening();
}

void ListCellEditor::CreateEditor(CellEditorKind kind) {
    kind_ = kind;
    // Forgets the last rectangle; otherwise a new editor over the same cell would not be moved
    // into place.
    placedOver_ = {};
    const DialogItems parent(list_);
    const WideString text = list_.GetItemText(cell_.row, cell_.column);
    if (kind == CellEditorKind::Number) return CreateNumberEditor();
    if (IsCombo(kind)) {
        editor_.Reset(kind == CellEditorKind::DropDownList ? parent.CreateComboBox(EditorId)
                                                           : parent.CreateComboBoxEx(EditorId));
        return FillAndSelect(ComboBox(editor_), text);
    }
    const EditBox edit = parent.CreateEdit(EditorId, text);
    editor_.Reset(edit);
    edit.LimitText(MAX_PATH);
    InitEdit(cell_, edit);
    // Follows InitEdit, so the selection covers whatever text that leaves.
    edit.SelectAll();
}

// The editor consists of two windows here: arrows_ holds the up-down control and editor_ its edit
// box. The first value comes from GetSpinRange and not from the text of the cell.
void ListCellEditor::CreateNumberEditor() {
    constexpr int Padding = 10;
    const SpinRange range = GetSpinRange(cell_);
    const UpDown arrows = DialogItems(list_).CreateUpDown(EditorId, range.minimum, range.maximum, range.value);
    arrows.Setup(range.minimum, range.maximum, range.step);
    // In a cell the arrows speed up sooner than in a form: tenfold after a second, a hundredfold after five. Wine
    // speeds up by itself, but a click still moves by the cell's own step.
    const auto step = static_cast<UINT>(range.step);
    // With a step of 5, the arrows move by 5, then 50, then 500.
    const UDACCEL speeds[] = {{0, step}, {1, 10 * step}, {5, 100 * step}};
    arrows.Send(UDM_SETACCEL, IsRunningUnderWine() ? 1 : std::size(speeds), &speeds[0]);
    arrows_.Reset(arrows);
    editor_.Reset(arrows.Buddy());
    arrows.Buddy().SelectAll();
    // The width of a scroll bar makes room for the arrows.
    numberWidth_ = WidestNumber(editor_, range) + list_.ScaleForDpi(Padding) + GetSystemMetrics(SM_CXVSCROLL);
}

void ListCellEditor::FillAndSelect(ComboBox combo, const WideString& text) {
    FillCombo(cell_, combo);
    // Set after filling, because the width is measured from the entries.
    combo.Send(CB_SETDROPPEDWIDTH, ComboDropWidth(cell_, combo));
    if (kind_ == CellEditorKind::DropDownList) return combo.SelectString(text);
    combo.SetText(text);
}

// Runs on every WM_PAINT of the list as well, so the editor follows its cell when that moves. The
// header's drop-down is placed where it is opened.
void ListCellEditor::PlaceEditor() {
    if (!editor_.Exists() || cell_.row == ListCell::HeaderRow) return;
    const ItemRect cell = list_.CellRect(cell_.row, cell_.column);
    // Without this, moving the editor could cause another paint, which would move it again.
    if (std::exchange(placedOver_, cell) == cell) return;
    const ItemRect rect = cell.Inset(0, -FrameWidth).Moved(FrameWidth, 0);
    if (kind_ == CellEditorKind::Number) {
        // Twelve units of the dialog's text, whatever the height of the rows.
        constexpr int NumberEditorUnits = 12;
        const int height = list_.Parent().DluToPixelsY(NumberEditorUnits) + FrameWidth;
        return UpDown(arrows_).PlacePair({rect.x, rect.y, numberWidth_, height});
    }
    // The height given to a combo box includes its drop-down list.
    editor_.Move({rect.x, rect.y, rect.width, IsCombo(kind_) ? list_.ScaleForDpi(ListHeight) : rect.height});
}

void ListCellEditor::OpenHeaderDropDown(int column) {
    const DialogItems header(list_.Header());
    RECT bounds = {};
    header.Send(HDM_GETITEMRECT, column, &bounds);
    // The rectangle stays empty if the header does not fill it in; an edit in progress is then
    // left alone.
    if (IsRectEmpty(&bounds) || !FinishEdit()) return;

    cell_ = {ListCell::HeaderRow, column};
    kind_ = CellEditorKind::DropDownList;
    // The combo box is a child of the header, so its commands arrive there and are handed to
    // ListProc.
    headerSubclass_.Attach(header, [this](const SubclassMessage& message) {
        return message.id == WM_COMMAND ? ListProc(message) : message.Forward();
    });
    const ComboBox combo = header.CreateComboBox(EditorId);
    editor_.Reset(combo);
    FillAndSelect(combo, HeaderText(header, column));
    combo.Move({bounds.left, bounds.top, bounds.right - bounds.left, list_.ScaleForDpi(ListHeight)});
    StartListening();
    combo.Send(CB_SHOWDROPDOWN, TRUE);
}

void ListCellEditor::StartListening() {
    // An extended combo box wraps an inner edit box, and it is this one that gets the keys and the
    // focus.
    const HWND typedIn = kind_ == CellEditorKind::EditableCombo
                             ? reinterpret_cast<HWND>(editor_.Send(CBEM_GETEDITCONTROL))
                             : editor_.Handle();
    for (const HWND part : {typedIn, arrows_.Handle()}) {
        SubclassControl(part, [this](const SubclassMessage& message) { return EditorProc(message); });
    }
    SetFocus(typedIn);
    // Set after SetFocus, so messages caused by the focus change are not taken for editing.
    listening_ = true;
}

bool ListCellEditor::IsPartOfEditor(HWND window) const {
    return editor_.Contains(window) || arrows_.Contains(window);
}

void ListCellEditor::CloseEditor() {
    // Must come first: moving the focus below sends WM_KILLFOCUS to the editor, which would
    // otherwise try to commit again.
    listening_ = false;
    refusedText_.reset();
    pickTimer_.Stop();
    // The focus goes to the list only if the editor has it, so a window that the user has moved to
    // keeps it.
    if (IsPartOfEditor(GetFocus())) SetFocus(list_);
    arrows_.Reset();
    editor_.Reset();
}

WideString ListCellEditor::EditorText() const {
    return kind_ == CellEditorKind::DropDownList ? ComboBox(editor_).SelectedText() : editor_.GetText();
}

// Returns true if no editor is open or the text was accepted, and false if it was refused or a
// commit is already running.
bool ListCellEditor::FinishEdit(CommitReason reason) {
    if (!editor_.Exists()) return true;
    if (!listening_) return false;
    // A handler that shows a message box takes the focus, which must not count as leaving.
    listening_ = false;
    // The handlers called below may close this editor or open another. The handle tells whether it
    // is still the same one; if not, the state now belongs to the new editor and is left as it is.
    const HWND committing = editor_;
    // A choice still waiting for the timer is reported before the commit. For the header this
    // closes the drop-down, so the handle differs afterwards.
    if (pickTimer_.IsRunning()) ReportPick();
    const bool accepted =
        editor_.Handle() != committing || cell_.row == ListCell::HeaderRow || CommitCell(cell_, EditorText(), reason);
    if (editor_.Handle() != committing) return accepted;
    listening_ = true;
    // Remembered so that leaving the editor with the same refused text does not ask again; Enter,
    // Tab or a click still do.
    refusedText_ = EditorText();
    if (accepted) CloseEditor();
    return accepted;
}

void ListCellEditor::CancelEdit() {
    if (!editor_.Exists()) return;
    // Closing also stops the timer, so a choice not yet reported is dropped.
    CloseEditor();
    OnEditCancelled(cell_);
}

LRESULT ListCellEditor::ListProc(const SubclassMessage& message) {
    const auto sender = reinterpret_cast<HWND>(message.lParam);
    switch (message.id) {
        case WM_COMMAND:
            // Commands from menus carry no sender and go on to the list.
            if (!sender || sender != editor_.Handle()) break;
            if (listening_) OnEditorCommand(HIWORD(message.wParam));
            return 0;
        case WM_VSCROLL:
            // The arrows report to the list by WM_VSCROLL, which must not end the edit. The list's
            // own scroll bar sends no handle, and without the first test that would match an
            // arrows_ that holds no window.
            if (sender && sender == arrows_.Handle()) return 0;
            [[fallthrough]];
        case WM_HSCROLL:
        case WM_MOUSEWHEEL:
        case WM_SIZE:
            FinishEdit();
            break;
        case WM_PAINT:
            PlaceEditor();
            break;
        case WM_DESTROY:
            // Keeps the loss of focus during destruction from committing to a list that is going
            // away.
            listening_ = false;
            break;
    }
    return message.Forward();
}

void ListCellEditor::OnEditorCommand(UINT notification) {
    if (!IsCombo(kind_)) {
        if (notification != EN_CHANGE) return;
        OnEditChanged(cell_, EditorText());
        // Each number typed is handed on at once, so the field keeps nothing to take back.
        if (kind_ == CellEditorKind::Number) editor_.Send(EM_EMPTYUNDOBUFFER);
    } else if (notification == CBN_SELCHANGE) {
        // The box is still busy with the choice, and the handler may close it.
        pickTimer_.StartOnce({}, [this] { ReportPick(); });
    }
}

void ListCellEditor::ReportPick() {
    // FinishEdit also calls this directly, and the timer must not report the same choice twice.
    pickTimer_.Stop();
    const ComboBox combo(editor_);
    if (!combo.Exists()) return;
    const int index = combo.GetSel();
    const WideString text = combo.SelectedText();
    // Index and text are read before this, since closing destroys the combo box. A cell's editor
    // stays open after a choice and commits later.
    if (cell_.row == ListCell::HeaderRow) CloseEditor();
    OnComboPicked(cell_, index, text);
}

LRESULT ListCellEditor::EditorProc(const SubclassMessage& message) {
    // Claims Tab, Enter and Escape, which a dialog would otherwise use for itself.
    if (message.id == WM_GETDLGCODE) return message.Forward() | DLGC_WANTALLKEYS;
    if (message.id == WM_KEYDOWN && OnEditorKey(static_cast<UINT>(message.wParam))) return 0;
    // An edit box beeps at these.
    if (message.id == WM_CHAR && (message.wParam == VK_TAB || message.wParam == VK_RETURN)) return 0;
    // The control handles the loss of focus before FinishEdit, which may destroy it.
    const LRESULT result = message.Forward();
    // A move of the focus between the parts of the editor is not leaving it.
    const bool left = message.id == WM_KILLFOCUS && !IsPartOfEditor(reinterpret_cast<HWND>(message.wParam));
    if (left && refusedText_ != EditorText()) FinishEdit();
    return result;
}

bool ListCellEditor::OnEditorKey(UINT virtualKey) {
    switch (virtualKey) {
        case VK_TAB: {
            // Read before the commit, because a handler may show a message box and Shift may be
            // released by then.
            const bool backwards = ReadModifierKeys() & ShiftKey;
            if (FinishEdit(CommitReason::Tab) && cell_.row != ListCell::HeaderRow) MoveToNextCell(backwards);
            return true;
        }
        case VK_RETURN:
            FinishEdit(CommitReason::Enter);
            return true;
        case VK_ESCAPE:
            CancelEdit();
            return true;
        default:
            return false;
    }
}

}  // namespace vesk
