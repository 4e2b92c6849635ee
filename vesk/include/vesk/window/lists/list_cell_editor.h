#pragma once

#include <map>
#include <optional>

#include "vesk/window/owned_window.h"
#include "vesk/window/timer.h"
#include "vesk/window/window.h"

namespace vesk {

enum class CellEditorKind {
    None = 0,
    DropDownList = 1,
    EditableCombo = 2,
    Text = 3,
    Number = 4,
    /// No editor opens; a click goes to OnCustomCell.
    Custom = 5
};

struct ListCell {
    static constexpr int HeaderRow = -1;

    int row = 0;
    int column = 0;

    friend bool operator==(const ListCell&, const ListCell&) = default;
};

/// `Leave` is a click elsewhere, or the list being scrolled or resized.
enum class CommitReason { Tab, Enter, Leave };

struct SpinRange {
    int minimum = 0;
    int maximum = 100;
    int step = 1;
    int value = 0;
};

struct ListEditOptions {
    bool onDoubleClick = false;
    /// A click on a column header opens a drop-down list over it, for row ListCell::HeaderRow.
    bool headerDropDowns = false;
};

/// Lets the user edit a report list in place. Tab walks from cell to cell; in a list with grid lines, Tab past the last
/// cell or a click below it appends a row. A dialog derives from this and overrides what its columns need.
class ListCellEditor {
public:
    virtual ~ListCellEditor() { CloseEditor(); }

    /// Columns that are not listed cannot be edited.
    void AttachListEditors(Window& window, ItemId listId, std::map<int, CellEditorKind> columns,
                           ListEditOptions options = {});
    void BeginEdit(ListCell cell);
    /// Hands over the value of an open editor and closes it. False when the value was refused.
    bool FinishEdit(CommitReason reason = CommitReason::Leave);
    void CancelEdit();
    /// The control that takes the typing; it does not exist while no cell is being edited.
    NativeWindow OpenEditor() const { return editor_.Handle(); }

protected:
    virtual bool CanEdit(int /*column*/) { return true; }
    /// Called once for each edit that is not cancelled. Returns false to keep the editor open. This one puts the text
    /// in the cell.
    virtual bool CommitCell(ListCell cell, const WideString& text, CommitReason reason);
    virtual void OnEditCancelled(ListCell) {}
    virtual void OnRowAppended(int /*row*/) {}
    virtual void OnCustomCell(ListCell) {}

    virtual void FillCombo(ListCell, ComboBox) {}
    virtual int ComboDropWidth(ListCell cell, ComboBox combo);
    virtual void OnComboPicked(ListCell, int /*index*/, const WideString& /*text*/) {}
    virtual void InitEdit(ListCell, EditBox) {}
    virtual SpinRange GetSpinRange(ListCell) { return {}; }
    /// The user changed the text of a text or number editor.
    virtual void OnEditChanged(ListCell, const WideString& /*text*/) {}

private:
    CellEditorKind KindOf(int column) const;
    void OnListClick();
    std::optional<int> AppendRow();
    void MoveToNextCell(bool backwards);
    void OpenHeaderDropDown(int column);

    void CreateEditor(CellEditorKind kind);
    void CreateNumberEditor();
    void FillAndSelect(ComboBox combo, const WideString& text);
    void PlaceEditor();
    void StartListening();
    void CloseEditor();
    bool IsPartOfEditor(HWND window) const;
    WideString EditorText() const;

    LRESULT ListProc(const SubclassMessage& message);
    LRESULT EditorProc(const SubclassMessage& message);
    bool OnEditorKey(UINT virtualKey);
    void OnEditorCommand(UINT notification);
    void ReportPick();

    ListView list_{nullptr};
    std::map<int, CellEditorKind> columns_;
    ScopedHandlers handlers_;
    ScopedSubclass listSubclass_;
    ScopedSubclass headerSubclass_;

    ListCell cell_;
    CellEditorKind kind_ = CellEditorKind::None;
    ItemRect placedOver_;
    int numberWidth_ = 0;
    /// Clear while the editor is being set up, is handing over its value or is closing: the focus moves in all three.
    bool listening_ = false;
    /// Losing the focus does not offer this again; the refusal itself may be what moves the focus.
    std::optional<WideString> refusedText_;
    Timer pickTimer_;
    OwnedWindow editor_;
    OwnedWindow arrows_;
};

}  // namespace vesk
