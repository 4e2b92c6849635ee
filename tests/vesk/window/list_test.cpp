/*
 * Drives a list view with simulated clicks and keys and checks inserting, selecting, cell editing,
 * sorting and row dragging. The fixture is itself the cell editor: it fills the combos, and its
 * overrides record picks and commits, which the tests compare with what was typed. Editing is off
 * until a test attaches the editors, so the other tests see a plain list.
 */
#include <gtest/gtest.h>

#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/window/lists/list_cell_editor.h"
#include "vesk/window/lists/list_row_drag.h"
#include "vesk/window/lists/sortable_list.h"

namespace vesk {
namespace {

constexpr ItemId ListId = 100;
enum Column { Name, Fixed, Clef, Voice, Capo };

class ListTest : public testing::Test, protected ListCellEditor {
protected:
    ListTest() {
        list.Move(window.ClientRect());
        list.AddListStyle(LVS_EX_FULLROWSELECT);
        list.AppendColumns({{L"Naam", 110}, {L"Vast", 60}, {L"Sleutel", 110}, {L"Stem", 110}, {L"Capo", 80}});
        for (const wchar_t* name : {L"Viool 10", L"Viool 2", L"Alt"}) list.AppendRow({name, L"-", L"G", L"Een", L"0"});
    }

    void EnableEditing(ListEditOptions options = {}) {
        using enum CellEditorKind;
        // Fixed is left out, so it has no editor: Tab passes from Name to Clef, and a click there
        // just ends an edit.
        AttachListEditors(window, ListId, {{Name, Text}, {Clef, DropDownList}, {Voice, EditableCombo}, {Capo, Number}},
                          options);
    }
    void ClickCell(int row, int column) { gui::Click(list, list.CellRect(row, column).Centre()); }

    void FillCombo(ListCell, ComboBox combo) override { combo.Fill({L"G", L"F"}); }
    void OnComboPicked(ListCell, int, const WideString& text) override { picks.push_back(text); }
    bool CommitCell(ListCell cell, const WideString& text, CommitReason reason) override {
        commits.push_back(text);
        // Refusing this text opens a modal box that takes the focus from the editor, which must
        // not start a second commit. The reply is arranged first, because DoModal does not return
        // until the box closes.
        if (text != L"fout") return ListCellEditor::CommitCell(cell, text, reason);
        gui::ExpectDialog user([](DialogItems) {});
        Dialog().DoModal(window, {20, 5});
        return false;
    }

    gui::TestWindow window{500, 200};
    ListView list = window.CreateListView(ListId);
    StringList commits;
    StringList picks;
};

TEST_F(ListTest, ARowGoesInBeforeTheOneAtItsIndexOrAtTheEnd) {
    EXPECT_EQ(list.InsertRow(1, {L"Cello", L"x", L"F"}, 7), 1);
    // An index past the end appends, here at 4 after four rows; -1 inserts at the front.
    EXPECT_EQ(list.InsertRow(99, {L"Bas"}, 8), 4);
    EXPECT_EQ(list.InsertRow(-1, {L"Fluit"}), 0);
    const wchar_t* const names[] = {L"Fluit", L"Viool 10", L"Cello", L"Viool 2", L"Alt", L"Bas"};
    for (int row = 0; row < std::ssize(names); ++row) EXPECT_EQ(list.GetItemText(row), names[row]) << row;
    EXPECT_EQ(list.GetItemText(2, Clef), L"F");
    EXPECT_EQ(list.GetItemParam(2), 7);
    EXPECT_EQ(list.GetItemParam(5), 8);
    // Rows appended without a parameter keep the index they were appended at.
    EXPECT_EQ(list.GetItemParam(3), 1);
    EXPECT_EQ(list.GetItemParam(4), 2);
}

TEST_F(ListTest, SelectingAllAndThenOneRowLeavesThatRowAloneSelectedAndFocused) {
    // SelectAll needs a list that allows more than one selected row.
    list.ChangeStyle(LVS_SINGLESEL, 0);
    list.SelectAll();
    EXPECT_EQ(list.SelectedRows(), (std::vector<int>{0, 1, 2}));
    list.SelectOnly(1);
    EXPECT_EQ(list.SelectedRows(), (std::vector<int>{1}));
    EXPECT_EQ(list.Send(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 1);
}

TEST_F(ListTest, TabWalksThroughEveryKindOfEditorWithOneCommitEach) {
    EnableEditing();
    ClickCell(0, Name);
    gui::Type(L"Cello");
    gui::PressKey(VK_TAB);
    gui::PressKey(VK_DOWN);
    gui::Screenshot(window, L"list");
    gui::PressKey(VK_TAB);
    gui::Type(L"Twee");
    gui::PressKey(VK_TAB);
    // Up turns the Capo 0 into 1. The next Tab goes on to Name in row 1, whose unchanged text
    // Return still commits. Typing in the Voice combo is no pick, so picks holds F alone.
    gui::PressKey(VK_UP);
    gui::PressKey(VK_TAB);
    gui::PressKey(VK_RETURN);
    EXPECT_EQ(commits, (StringList{L"Cello", L"F", L"Twee", L"1", L"Viool 2"}));
    EXPECT_EQ(picks, StringList{L"F"});
    EXPECT_FALSE(OpenEditor().Exists());
    EXPECT_TRUE(list.HasFocus());
}

TEST_F(ListTest, EscapeDiscardsAndClickingElsewhereCommits) {
    EnableEditing();
    ClickCell(0, Name);
    gui::Type(L"weg");
    gui::PressKey(VK_ESCAPE);
    // Escape belongs to the editor; had it reached the window as a cancel, the window would be
    // gone.
    ASSERT_TRUE(window.Exists());
    ClickCell(1, Name);
    gui::Type(L"Bas");
    ClickCell(2, Fixed);
    EXPECT_EQ(commits, StringList{L"Bas"});
    EXPECT_EQ(list.GetItemText(1), L"Bas");
}

TEST_F(ListTest, ARefusalWithAMessageIsAskedOnceAndKeepsTheEditor) {
    EnableEditing();
    ClickCell(0, Name);
    gui::Type(L"fout");
    gui::PressKey(VK_RETURN);
    EXPECT_EQ(commits.size(), 1u);
    EXPECT_EQ(OpenEditor().GetText(), L"fout");
    CancelEdit();
}

TEST_F(ListTest, TabAppendsARowOnlyWithGridLines) {
    EnableEditing();
    BeginEdit({0, Name});
    // There is no cell before the first, and without grid lines none after the last, so the count
    // stays 3 both ways.
    gui::PressKey(ShiftKey | VK_TAB);
    BeginEdit({2, Capo});
    gui::PressKey(VK_TAB);
    EXPECT_EQ(list.GetCount(), 3);
    list.AddListStyle(LVS_EX_GRIDLINES);
    BeginEdit({2, Capo});
    gui::PressKey(VK_TAB);
    gui::Type(L"Nieuw");
    gui::PressKey(VK_RETURN);
    EXPECT_EQ(list.GetItemText(3), L"Nieuw");
}

TEST_F(ListTest, AHeaderDropDownReportsItsChoiceAndCloses) {
    EnableEditing({.headerDropDowns = true});
    gui::Click(list.Header(), POINT{20, 5});
    gui::PressKey(VK_DOWN);
    // The drop-down closes some time after the key, so the test waits for it. The choice arrives
    // as a pick without a commit.
    EXPECT_TRUE(gui::WaitUntil([&] { return !OpenEditor().Exists(); }, std::chrono::seconds(3)));
    EXPECT_EQ(picks, StringList{L"F"});
    EXPECT_EQ(commits, StringList());
}

TEST_F(ListTest, HeaderClicksSortInNumberOrderBothWays) {
    SortableList sorter;
    sorter.Attach(window, ListId);
    // The first click sorts downwards, the second upwards. As a number 2 comes before 10, which
    // plain text order would reverse.
    gui::Click(list.Header(), POINT{20, 5});
    EXPECT_EQ(list.GetItemText(0), L"Viool 10");
    gui::Click(list.Header(), POINT{20, 5});
    EXPECT_EQ(list.GetItemText(0) + list.GetItemText(1), L"AltViool 2");

    // Every clef is the same, so the rows stay as they are both ways.
    for (const bool ascending : {true, false}) {
        // A descending order made by reversing the ascending one would turn equal rows round.
        sorter.SortBy(Clef, ascending);
        EXPECT_EQ(list.GetItemText(0) + list.GetItemText(1) + list.GetItemText(2), L"AltViool 2Viool 10");
    }
}

TEST_F(ListTest, DraggingReportsTheRowToInsertBefore) {
    std::vector<int> drops;
    ListRowDrag drag;
    drag.Attach(window, ListId, {[&](int row, POINT) { drops.push_back(row); }});
    // The point at y 150 lies below the last row and reports the row count, 3; one pixel into row
    // 0 reports 0.
    gui::Drag(list, list.CellRect(0, Name).Centre(), {50, 150});
    gui::Drag(list, list.CellRect(2, Name).Centre(), {50, list.CellRect(0, Name).y + 1});
    EXPECT_EQ(drops, (std::vector{3, 0}));
    EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace
}  // namespace vesk
