/*
 * Exercises text editing on three levels: undo records applied to plain strings, the splitting of
 * text into runs, and whole fields driven by simulated keys, mouse and clipboard. The first two
 * need no window. The field tests share a fixture that puts an element host in a test window; a
 * test adds fields to it, gives one the focus, sends input and reads back text, caret, lines or
 * selection. Input goes to the element with the focus, so the focus comes before any typing. Undo
 * steps depend on the time between edits, which is why some tests sleep.
 */
#include <gtest/gtest.h>

#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/controls/dialog_button.h"
#include "vesk/controls/line_edit.h"
#include "vesk/controls/text_area.h"
#include "vesk/window/clipboard.h"
#include "vesk/window/elements/element_host.h"
#include "vesk/window/elements/keyboard_focus.h"
#include "vesk/window/elements/labels.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;

// One character outside the basic plane. With the 16-bit wchar_t of Windows it takes two units,
// D83D and DE00, so an edit or caret step that counts single units would end up inside it.
constexpr wchar_t Smile[] = L"\U0001F600";

// The records change the string they were given in place and report the caret through the sink.
// Text, caret and sink are declared before the history so that they outlive the records it holds.
TEST(TextEditRecords, UndoAndRedoRestoreTextAndCaret) {
    WideString text = L"abc";
    size_t caret = 0;
    const CaretSink sink = [&](size_t position) { caret = position; };
    TextUndoHistory history;
    // Making a record changes nothing yet; its Redo performs the edit. Each call opens a group of
    // its own, so one Undo takes back exactly one of these edits.
    const auto add = [&](std::unique_ptr<TextUndoRecord> record) {
        record->Redo();
        history.StartGroup().Add(std::move(record));
    };
    add(std::make_unique<InsertTextRecord>(text, 3, L"de", sink));
    EXPECT_EQ(text, L"abcde");
    EXPECT_EQ(caret, 5u);
    // The length of 10 runs past the end. From position 3 of "abcde" only two units are left;
    // those two go, and those two come back on undo.
    add(std::make_unique<DeleteTextRecord>(text, 3, 10, sink));
    EXPECT_EQ(text, L"abc");
    // Current is the newest step that has not been undone: first the deletion, after one Undo the
    // insertion, and null once nothing is left to undo.
    EXPECT_EQ(history.Current()->Name(), L"Verwijder tekst");
    history.Undo();
    EXPECT_EQ(text, L"abcde");
    EXPECT_EQ(caret, 5u);
    EXPECT_EQ(history.Current()->Name(), L"Voeg tekst in");
    history.Undo();
    EXPECT_EQ(text, L"abc");
    EXPECT_EQ(history.Current(), nullptr);
    history.Redo();
    EXPECT_EQ(text, L"abcde");
    EXPECT_EQ(caret, 5u);
    // A new edit after undoing drops what was undone.
    history.Undo();
    add(std::make_unique<InsertTextRecord>(text, 0, L"x", sink));
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(text, L"xabc");

    // A step is undone newest record first.
    WideString grouped = L"hallo";
    TextUndoGroup group;
    // These records get no caret sink, so it is optional. Redo goes from "hallo" over "hallo
    // wereld" to "allo wereld". Undone in the same order instead of backwards, taking the 7
    // inserted units from position 5 of "allo wereld" would leave the blank, and the result would
    // be "hallo " with a blank too many.
    group.Add(std::make_unique<InsertTextRecord>(grouped, 5, L" wereld"));
    group.Add(std::make_unique<DeleteTextRecord>(grouped, 0, 1));
    group.Redo();
    EXPECT_EQ(grouped, L"allo wereld");
    group.Undo();
    EXPECT_EQ(grouped, L"hallo");
    // A group of several records goes by the name of its first one, here the insertion.
    EXPECT_EQ(group.Name(), L"Voeg tekst in");
}

TEST(TextEditRecords, RunsSplitAtBlanksBreaksAndTabsButNeverInsideACharacter) {
    struct Case {
        std::wstring_view text;
        // A run is written as its start, its length, whether it is a line break and whether it is
        // a tab.
        std::vector<TextRun> runs;
    };
    // "\r\n" is one break of length 2, while "\n\r" makes two of length 1. In the last case x, the
    // pair and y give 1 + 2 + 1 = 4 units in one run, and the two blanks after it share a run at
    // position 4.
    const Case cases[] = {
        {L"", {}},
        {L"a b", {{0, 1}, {1, 1}, {2, 1}}},
        {L"a\r\nb", {{0, 1}, {1, 2, true}, {3, 1}}},
        {L"\n\r", {{0, 1, true}, {1, 1, true}}},
        {L"a\tb", {{0, 1}, {1, 1, false, true}, {2, 1}}},
        {L"x\U0001F600y  z", {{0, 4}, {4, 2}, {6, 1}}},
    };
    for (const Case& each : cases) EXPECT_EQ(SplitTextRuns(each.text), each.runs) << WideToUtf8(each.text);
    // Both steps cross the whole pair, from 2 back to 0 and from 0 on to 2. Position 1 would lie
    // inside the character.
    EXPECT_EQ(PreviousCharacter(Smile, 2), 0u);
    EXPECT_EQ(NextCharacter(Smile, 0), 2u);
}

// Every test gets a fresh window with an empty host of 400 by 300 pixels. The bounds that tests
// give their fields are coordinates within that host.
class TextFieldTest : public testing::Test {
protected:
    TextFieldTest() {
        host.Create(window, 50);
        host.SetBounds({0, 0, 400, 300});
    }

    // The host makes the element and keeps it; the reference holds until the host removes the
    // element. Arguments after the bounds go to the element's constructor.
    template <typename Element, typename... Arguments>
    Element& Put(ItemId id, const RectF& bounds, Arguments&&... arguments) {
        Element& element = host.Add<Element>(id, std::forward<Arguments>(arguments)...);
        element.SetBounds(bounds);
        return element;
    }
    // Turns an offset within an element into whole pixels of the host, the coordinates in which
    // the tests click on the host's control.
    POINT At(const PaintedElement& element, PointF offset) {
        const PointF point = element.OriginInHost() + offset;
        return {RoundFloat(point.x), RoundFloat(point.y)};
    }
    // The window has to be active before keys can reach the element. Waiting for idle lets the
    // messages of both changes be handled before the test types.
    void Focus(PaintedElement& element) {
        gui::Activate(host.Control());
        element.SetFocus();
        gui::WaitForIdle();
    }
    // Goes the way a user does, through the system clipboard and Ctrl+V, so it replaces what the
    // clipboard held and needs a focused field. A failing ASSERT leaves only this helper; the
    // calling test goes on.
    static void Paste(std::wstring_view text) {
        ASSERT_TRUE(SetClipboardText(nullptr, WideString(text)));
        gui::PressKey(CtrlKey | 'V');
    }

    // Declared before the host, and therefore destroyed after it.
    gui::TestWindow window;
    PaintedElementHost host;
};

TEST_F(TextFieldTest, LineEditTakesAltGrCharactersWholeSurrogatePairsAndPastedText) {
    auto& edit = Put<LineEdit>(1001, {10, 10, 300, 34});
    Focus(edit);
    gui::Type(L"jan");
    // Windows reports AltGr as Ctrl and Alt together, so a character that comes with both held is
    // text.
    gui::TypeHolding(CtrlKey | AltKey, L"@");
    // Ctrl alone makes control characters, or letters that the keys under it did not mean.
    gui::TypeHolding(CtrlKey, L"x");
    gui::Type(Smile);
    EXPECT_EQ(edit.Text(), WideString(L"jan@") + Smile);
    // One press goes from position 6 to 4, across both units of the pair. The Backspace further
    // down likewise removes both, leaving "jan@".
    gui::PressKey(VK_LEFT);
    EXPECT_EQ(edit.Caret(), 4u);
    gui::PressKey(VK_END);
    gui::PressKey(VK_BACK);
    EXPECT_EQ(edit.Text(), L"jan@");
    Paste(L"voorbeeld.be");
    EXPECT_EQ(edit.Text(), L"jan@voorbeeld.be");
    // Selects all 16 characters back to the start, so that the paste has to replace them rather
    // than add to them.
    gui::PressKey(ShiftKey | VK_HOME);
    Paste(L"jan@muziek.nl");
    EXPECT_EQ(edit.Text(), L"jan@muziek.nl");

    // Read-only stops typing, deleting and pasting, but the caret still moves. The clipboard still
    // holds the last address, so a paste that got through would show in the text.
    edit.SetReadOnly(true);
    gui::Type(L"z");
    gui::PressKey(VK_BACK);
    gui::PressKey(CtrlKey | 'V');
    EXPECT_EQ(edit.Text(), L"jan@muziek.nl");
    gui::PressKey(VK_HOME);
    EXPECT_EQ(edit.Caret(), 0u);
}

TEST_F(TextFieldTest, LineEditScrollsToKeepTheCaretInView) {
    auto& edit = Put<LineEdit>(1001, {10, 10, 120, 34});
    edit.SetText(L"een veel te lange onderwerpregel voor dit smalle veld");
    Focus(edit);
    // A new text leaves the caret at its end. This one is far wider than the 110 pixels of the
    // field, so the text must have been scrolled for the caret to lie within these limits.
    EXPECT_LE(edit.CaretRect().right, 120.0f);
    EXPECT_GE(edit.CaretRect().left, 0.0f);
    gui::PressKey(VK_HOME);
    EXPECT_EQ(edit.Caret(), 0u);
    EXPECT_LE(edit.CaretRect().left, 30.0f);
    // Setting the same text again leaves the caret alone.
    edit.SetText(edit.Text());
    EXPECT_EQ(edit.Caret(), 0u);

    // A text given before the field's width shows from its start once the field is laid out.
    auto& early = host.Add<LineEdit>(1002);
    early.SetText(L"C:\\Partituren\\lied.vnl");
    early.SetBounds({10, 40, 300, 64});
    // The caret is at the end of the text. Finding it more than 60 pixels in shows that the text
    // was not scrolled out of view while the field had no width yet.
    EXPECT_GT(early.CaretRect().left, 60.0f);
    EXPECT_LE(early.CaretRect().right, 290.0f);
}

TEST_F(TextFieldTest, TextAreaTakesAltGrSurrogatesAndPastesAndUndoTakesThemBack) {
    auto& area = Put<TextArea>(1100, {10, 10, 390, 200});
    Focus(area);
    gui::Type(L"Hallo");
    // Edits in quick succession join into one undo step. The pause closes the step, so the word,
    // the "@", the pair and the paste each get their own, and each Ctrl+Z below takes back one of
    // them.
    Sleep(400);
    gui::TypeHolding(CtrlKey | AltKey, L"@");
    Sleep(400);
    gui::Type(Smile);
    Sleep(400);
    Paste(L" en\ntot ziens");
    EXPECT_EQ(area.Text(), WideString(L"Hallo@") + Smile + L" en\ntot ziens");
    EXPECT_EQ(area.Lines().size(), 2u);

    gui::PressKey(CtrlKey | 'Z');
    EXPECT_EQ(area.Text(), WideString(L"Hallo@") + Smile);
    gui::PressKey(CtrlKey | 'Z');
    EXPECT_EQ(area.Text(), L"Hallo@");
    gui::PressKey(CtrlKey | 'Z');
    EXPECT_EQ(area.Text(), L"Hallo");
    // Two redos bring back the "@" and the pair but not the paste. The caret follows to 6 + 2 = 8,
    // the end of the text.
    gui::PressKey(CtrlKey | 'Y');
    gui::PressKey(CtrlKey | 'Y');
    EXPECT_EQ(area.Text(), WideString(L"Hallo@") + Smile);
    EXPECT_EQ(area.Caret(), area.Text().size());

    // Backspace and Left treat the pair as the one character it is.
    gui::PressKey(VK_LEFT);
    EXPECT_EQ(area.Caret(), 6u);
    gui::PressKey(VK_END);
    gui::PressKey(VK_BACK);
    EXPECT_EQ(area.Text(), L"Hallo@");
    // In a text area Return and Tab are text like any other; Return adds a single "\n".
    gui::PressKey(VK_RETURN);
    gui::PressKey(VK_TAB);
    EXPECT_EQ(area.Text(), L"Hallo@\n\t");
}

TEST_F(TextFieldTest, QuickEditsAreOneStepAndAPasteOverASelectionIsUndoneWhole) {
    auto& area = Put<TextArea>(1100, {10, 10, 390, 200});
    Focus(area);
    gui::Type(L"abc");
    // The three letters came without a pause and form one step, so a single undo empties the
    // field.
    gui::PressKey(CtrlKey | 'Z');
    EXPECT_EQ(area.Text(), L"");
    area.SetText(L"oud woord");
    gui::PressKey(VK_END);
    // Selects "woord". Pasting over it both deletes and inserts, yet one Ctrl+Z must bring back
    // the old word.
    gui::PressKey(CtrlKey | ShiftKey | VK_LEFT);
    Sleep(400);
    Paste(L"nieuw");
    EXPECT_EQ(area.Text(), L"oud nieuw");
    gui::PressKey(CtrlKey | 'Z');
    EXPECT_EQ(area.Text(), L"oud woord");
    // SetText left no step of its own behind, so once the paste is undone there is nothing more to
    // undo.
    EXPECT_FALSE(area.CanUndo());
}

TEST_F(TextFieldTest, TextAreaWrapsAndLaysOutItsText) {
    auto& area = Put<TextArea>(1100, {10, 10, 200, 200});
    area.SetText(L"a");
    ASSERT_EQ(area.Lines().size(), 1u);
    // The width is unchanged; new runs must still give new lines.
    area.SetText(L"a\nb\r\nc");
    ASSERT_EQ(area.Lines().size(), 3u);
    // Counted in units: a is 0, the first break 1, b 2, and "\r\n" takes 3 and 4, so c starts the
    // third line at 5.
    EXPECT_EQ(area.Lines()[2].start, 5u);

    // A word wider than the field is broken, but never inside a character.
    WideString word;
    // Forty pairs make 80 units without a blank to wrap at. Every character begins at an even
    // position, so a line starting at an odd one would have split a pair.
    for (int i = 0; i < 40; ++i) word += Smile;
    area.SetText(word);
    ASSERT_GT(area.Lines().size(), 1u);
    for (const TextArea::Line& line : area.Lines()) {
        EXPECT_EQ(line.start % 2, 0u);
        EXPECT_LE(line.bounds.right, 200.0f);
    }

    // Tabs go to stops a fixed width apart from the margin.
    area.SetText(L"a\tb");
    // The reference shows the lines as they are now, and the next SetText lays them out anew, so
    // the first stop is measured before that.
    const auto& segments = area.Lines()[0].segments;
    ASSERT_EQ(segments.size(), 3u);
    const float firstStop = segments[1].rect.right - segments[0].rect.left;
    area.SetText(L"aaaaaaaa\tb");
    const auto& longer = area.Lines()[0].segments;
    const float laterStop = longer[1].rect.right - longer[0].rect.left;
    EXPECT_GT(laterStop, longer[0].rect.Width());
    // std::remainder gives the signed distance to the nearest multiple. With stops at 40, a tab
    // ending at 79.8 gives -0.2 and passes, where fmod would give 39.8.
    EXPECT_NEAR(std::remainder(laterStop, firstStop), 0.0f, 0.5f);

    // An empty text has one line, and a caret as high as a letter.
    area.SetText(L"");
    EXPECT_EQ(area.Lines().size(), 1u);
    EXPECT_GT(area.CaretRect().Height(), 5.0f);
}

TEST_F(TextFieldTest, ASuggestionChosenFromTheListReplacesTheText) {
    auto& field = Put<ComboLineEdit>(1000, {10, 10, 300, 34});
    auto& other = Put<LineEdit>(1001, {10, 200, 300, 224});
    auto& popup = host.Add<PopupList>(NoItem);
    field.SetPopup(popup);
    // No items have been added yet, so the click opens nothing.
    gui::Click(host.Control(), At(field, {20, 12}));
    EXPECT_FALSE(field.IsPopupOpen());

    const WideString items[] = {L"an@voorbeeld.be", L"", L"piet@muziek.nl"};
    field.AddItems(items);
    field.SetText(L"iets");
    gui::Click(host.Control(), At(field, {20, 12}));
    ASSERT_TRUE(field.IsPopupOpen());
    gui::PressKey(VK_ESCAPE);
    EXPECT_FALSE(field.IsPopupOpen());
    EXPECT_EQ(field.Text(), L"iets");

    gui::Click(host.Control(), At(field, {20, 12}));
    gui::Screenshot(host.Control(), L"recipient_list");
    // The middle of the third item: past the first item and the separator, then half an item
    // further. With heights of 20 and 8 that would be 20 + 8 + 10 = 38.
    const float third = popup.ItemHeight() + popup.SeparatorHeight() + popup.ItemHeight() / 2;
    gui::Click(host.Control(), At(popup, {30, third}));
    EXPECT_EQ(field.Text(), L"piet@muziek.nl");
    EXPECT_EQ(field.Caret(), field.Text().size());
    EXPECT_FALSE(field.IsPopupOpen());

    gui::Click(host.Control(), At(field, {20, 12}));
    // A click on the separator is a choice too; the field does not keep the address it had.
    gui::Click(host.Control(), At(popup, {30, popup.ItemHeight() + popup.SeparatorHeight() / 2}));
    EXPECT_EQ(field.Text(), L"");

    gui::Click(host.Control(), At(field, {20, 12}));
    ASSERT_TRUE(field.IsPopupOpen());
    gui::Click(host.Control(), At(other, {20, 12}));
    EXPECT_FALSE(field.IsPopupOpen());
}

TEST_F(TextFieldTest, TabGoesRoundAndArrowsStopAtTheEnds) {
    auto& first = Put<LineEdit>(1, {10, 10, 300, 34});
    auto& panel = Put<ElementContainer>(NoItem, {0, 40, 400, 300});
    auto& body = panel.Add<TextArea>(2);
    body.SetBounds({10, 0, 300, 100});
    auto& hidden = panel.Add<LineEdit>(3);
    // An invisible element is passed over, so it does not occur in the expected order below.
    hidden.SetVisible(false);
    auto& send = AddSendButton(panel, 4);
    send.SetBounds({10, 110, 100, 140});
    auto& cancel = panel.Add<DialogButton>(5, L"Annuleer");
    cancel.SetBounds({110, 110, 200, 140});

    Focus(first);
    const auto focused = [&] { return host.FocusedElement().get(); };
    // The order runs through the elements inside the panel and then round to the first field,
    // which stands outside it.
    const PaintedElement* const order[] = {&body, &send, &cancel, &first};
    for (const PaintedElement* next : order) {
        // The first flag gives the direction, the second tells that an arrow key asks rather than
        // Tab.
        EXPECT_TRUE(MoveKeyboardFocus(host, true, false));
        EXPECT_EQ(focused(), next);
    }
    EXPECT_TRUE(MoveKeyboardFocus(host, false, false));
    EXPECT_EQ(focused(), &cancel);
    // The arrows go between the buttons only, and not past the last.
    EXPECT_FALSE(MoveKeyboardFocus(host, true, true));
    EXPECT_TRUE(MoveKeyboardFocus(host, false, true));
    EXPECT_EQ(focused(), &send);
    EXPECT_TRUE(host.ShowsFocusCues());

    host.SetFocusCues(false);
    first.SetFocus();
    // From a line edit the arrows have nowhere to go, so no target is found.
    EXPECT_EQ(PreviousFocusTarget(first, true), nullptr);
    EXPECT_TRUE(FocusFirstTarget(panel));
    EXPECT_EQ(focused(), &body);
    // A move that finds no target must leave the focus cues off as well.
    EXPECT_FALSE(MoveKeyboardFocus(host, false, true));
    EXPECT_FALSE(host.ShowsFocusCues());
}

TEST_F(TextFieldTest, AFieldThatGoesWhileItsCaretBlinksLeavesNoTimerBehind) {
    auto* edit = &Put<LineEdit>(1, {10, 10, 300, 34});
    auto& area = Put<TextArea>(2, {10, 50, 300, 200});
    Focus(*edit);
    ASSERT_TRUE(edit->IsCaretShown());
    area.SetFocus();
    gui::WaitForIdle();
    EXPECT_FALSE(edit->IsCaretShown());
    edit->SetFocus();
    host.Remove(*edit);
    // A blink for the removed field would touch freed memory, which the test heap traps.
    std::ignore = gui::WaitUntil([] { return false; }, 1200ms);
    area.SetFocus();
    // The caret of the remaining field has to go out and come back, which shows that its own
    // blinking survived the removal.
    EXPECT_TRUE(gui::WaitUntil([&] { return !area.IsCaretShown(); }, 1200ms));
    EXPECT_TRUE(gui::WaitUntil([&] { return area.IsCaretShown(); }, 1200ms));
}

// The checks concern only the selection of the message body; the other fields are there for the
// screenshot.
TEST_F(TextFieldTest, TheFieldsOfAMessageLookRight) {
    const auto label = [&](ItemId id, const wchar_t* text, const RectF& bounds) {
        auto& added = host.Add<PaintedLabel>(id, text);
        added.SetTextFormat({.vAlign = TextAlign::Centre, .wrap = false});
        added.SetBounds(bounds);
    };
    label(2000, L"Verzend naar:", {10, 10, 100, 34});
    auto& to = Put<ComboLineEdit>(1000, {100, 10, 390, 34});
    to.SetCueText(L"naam@voorbeeld.be");
    label(2001, L"Subject:", {10, 40, 100, 64});
    auto& subject = Put<LineEdit>(1001, {100, 40, 390, 64});
    subject.SetText(L"Varnelo Projectbijlage");
    auto& body = Put<TextArea>(1100, {10, 70, 390, 230});
    body.SetText(
        L"Hallo,\n\nIk heb Sonate.vnl gemaakt en wil het met je delen. Dit is een lange regel die moet "
        L"afbreken.\n\nBedankt.\n\n\n\n\n\nEinde");
    label(2003, L"Bijlage:", {10, 236, 100, 260});
    auto& attachment = Put<LineEdit>(1003, {100, 236, 390, 260});
    attachment.SetText(L"C:\\Partituren\\Sonate.vnl");
    attachment.SetEnabled(false);
    AddSendButton(host, 1).SetBounds({200, 268, 290, 294});
    host.Add<DialogButton>(2, L"Annuleer").SetBounds({300, 268, 390, 294});
    Focus(body);
    body.SetCaret(3);
    // The flag keeps the other end of the selection where the caret was, so 3 to 13 is selected.
    body.SetCaret(13, true);
    const Color focusedSelection = body.SelectionColor();
    subject.SetFocus();
    gui::WaitForIdle();
    // Without the focus the selection stays, in grey.
    const Color grey = body.SelectionColor();
    EXPECT_TRUE(grey.red == grey.green && grey.green == grey.blue && grey != focusedSelection);
    EXPECT_EQ(body.Selection(), std::make_pair(size_t{3}, size_t{13}));
    gui::Screenshot(host.Control(), L"message_fields");
    body.SetFocus();
    EXPECT_EQ(body.SelectionColor(), focusedSelection);
}

}  // namespace
}  // namespace vesk
