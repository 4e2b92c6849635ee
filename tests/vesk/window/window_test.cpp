/*
 * Runs windows, dialogs, menus, tips, the clipboard and painted controls for real and checks what
 * a user or another program would notice. The usual pattern is to make a gui::TestWindow, send
 * messages or simulated input, let the queue run empty where work is posted, and compare recorded
 * commands, log strings, rectangles or captured pixels. Frame combines a banner, a time display
 * and a status bar for the tests of their shared layout. The tip helpers find tips by window class
 * among all windows of the thread, so a tip that an earlier step left visible would be found too.
 */
#include <gtest/gtest.h>

#include <oleacc.h>
#include <functional>

#include "pictures/controls.h"
#include "pictures/suite.h"
#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/core/com.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/diagnostics.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/process.h"
#include "vesk/core/system_info.h"
#include "vesk/graphics/bitmaps.h"
#include "vesk/image/image_loading.h"
#include "vesk/window/accessibility.h"
#include "vesk/window/clipboard.h"
#include "vesk/window/command_poster.h"
#include "vesk/window/hotspot_image.h"
#include "vesk/window/menu.h"
#include "vesk/window/message_loop.h"
#include "vesk/window/mouse_listener.h"
#include "vesk/window/resource_image_control.h"
#include "vesk/window/status_bar.h"
#include "vesk/window/subclass.h"
#include "vesk/window/time_display.h"
#include "vesk/window/tip_banner.h"
#include "vesk/window/tooltips.h"
#include "vesk/window/window_placement.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;

// Serves for commands and control ids alike. The router test spells out Open as 100 in its
// expected log, so the first value cannot change on its own.
enum Id { Open = 100, Save, Recent, First, Second };

TEST(MessageHandlers, RunInOrderUntilOneHandlesAndSurviveChanges) {
    auto list = std::make_unique<MessageHandlerList>();
    std::string calls;
    const auto add = [&](char name, LRESULT result) {
        return list->Add(WM_USER, [&calls, name, result](WPARAM, LPARAM) {
            calls += name;
            return result;
        });
    };
    // An answer that is neither Handled nor NotHandled becomes the result but lets later handlers
    // run: the first dispatch logs ab and returns 42. Handled stops the round, so the second
    // dispatch logs b and does not reach c. The third logs the c, which makes abbc.
    HandlerToken brush = add('a', 42);
    HandlerToken stopper = add('b', Handled);
    // The token is dropped at once, yet the handler runs in the third dispatch: letting go of a
    // token does not remove its handler, Remove does.
    add('c', NotHandled);
    EXPECT_EQ(list->Dispatch(WM_USER, 0, 0), 42);
    brush.Remove();
    EXPECT_EQ(list->Dispatch(WM_USER, 0, 0), Handled);
    stopper.Remove();
    // This handler destroys the list in the middle of a dispatch. The dispatch has to end there
    // without touching the list again, so d, which was added after it, does not run.
    list->Add(WM_USER, [&](WPARAM, LPARAM) {
        list.reset();
        return NotHandled;
    });
    add('d', NotHandled);
    EXPECT_EQ(list->Dispatch(WM_USER, 0, 0), NotHandled);
    EXPECT_EQ(calls, "abbc");
}

TEST(Window, CentredOnTheScreenItKeepsTenPixelsFromEachEdge) {
    RECT screen = {};
    GetWindowRect(GetDesktopWindow(), &screen);
    const int screenWidth = screen.right - screen.left;
    gui::TestWindow window;
    // As a popup the window is placed in screen coordinates; a child would be placed relative to
    // its parent.
    window.ChangeStyle(WS_CHILD, WS_POPUP);
    for (const int width : {300, screenWidth, screenWidth + 100}) {
        window.Move({0, 0, width, 200});
        window.CentreOnScreen();
        const ItemRect placed = window.ScreenRect();
        // On a screen 1920 wide that starts at 0, a width of 300 gives x = 810, while 1920 and
        // 2020 are both cut to 1900 and start at 10.
        EXPECT_EQ(placed.width, std::min(width, screenWidth - 20)) << width;
        EXPECT_EQ(placed.x, std::max(screen.left + (screenWidth - width) / 2, screen.left + 10)) << width;
        EXPECT_NEAR(placed.Centre().y, (screen.top + screen.bottom) / 2, 1) << width;
    }
}

/// What the router does with the commands and help requests that every window gets.
TEST(Window, RoutesHelpCommandsAndRefusedOkAndLetsHandlersTakeMessagesFirst) {
    // The overrides add a letter each, so one string shows both which of them ran and in what
    // order.
    struct Routed : gui::TestWindow {
        void OnHelp() override { log += 'h'; }
        bool OnOK() override {
            log += 'o';
            return false;
        }
        void UpdateControls() override { log += 'u'; }
        // EN_CHANGE is 0x300, hence the c100.768 expected below for an edit's notification.
        void OnCommand(int id, int notification) override { log += Format("c%d.%d", id, notification); }
        std::string log;
    } window;
    // Help arrives as a command or as WM_HELP. Either way it ends in OnHelp alone, with no
    // OnCommand and no UpdateControls after it.
    HELPINFO key = {sizeof key, HELPINFO_WINDOW};
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[&] { window.SendCommand(IDHELP); }, "h"},
        {[&] { window.Send(WM_HELP, 0, &key); }, "h"},
        {[&] { window.Send(WM_COMMAND, MAKEWPARAM(Open, EN_CHANGE)); }, "c100.768u"},
        // Enter with an OK that refuses: the window stays and its controls are refreshed.
        {[&] { window.SendCommand(IDOK); }, "ou"},
    };
    for (const auto& [send, expected] : cases) {
        window.log.clear();
        send();
        EXPECT_EQ(window.log, expected);
        EXPECT_TRUE(window.Exists());
    }

    // A handler that answers 2 lets the later ones run, and the router stays out.
    window.log.clear();
    window.OnMessage(WM_COMMAND, [&](WPARAM, LPARAM) {
        window.log += '1';
        return LRESULT{2};
    });
    window.OnMessage(WM_COMMAND, [&](WPARAM, LPARAM) {
        window.log += '2';
        return NotHandled;
    });
    // Had the router run as well, the log would also hold an entry for command 101 and a u.
    window.SendCommand(Save);
    EXPECT_EQ(window.log, "12");

    // A crash report names the message being handled; a nested one leaves 0 behind.
    UINT during = 0;
    UINT afterNested = 1;
    window.OnMessage(WM_USER + 5, [&](WPARAM, LPARAM) {
        during = CurrentDialogMessage();
        window.Send(WM_NULL);
        afterNested = CurrentDialogMessage();
        return Handled;
    });
    window.Send(WM_USER + 5);
    EXPECT_EQ(during, WM_USER + 5u);
    EXPECT_EQ(afterNested, 0u);
    EXPECT_EQ(CurrentDialogMessage(), 0u);

    // A top-level window leaves its colours to the system.
    const ClientDC dc(window.Handle());
    // WindowProc is called directly to see the class's own answer; after a NotHandled, a sent
    // message would go on to the system's default.
    EXPECT_EQ(window.WindowProc(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.get()), 0), NotHandled);
    // The flags decide: a request to print the client area is taken, one for the non-client area
    // alone is left to the system.
    EXPECT_EQ(window.WindowProc(WM_PRINTCLIENT, 0, PRF_CLIENT), Handled);
    EXPECT_EQ(window.WindowProc(WM_PRINTCLIENT, 0, PRF_NONCLIENT), NotHandled);
}

TEST(Window, HandlersHearItsDestructionFirstAndOneThatTakesItKeepsOnDestroyOut) {
    struct Destroyed : gui::TestWindow {
        void OnDestroy() override { log += 'd'; }
        std::string log;
    };
    // NotHandled is 0 and lets OnDestroy follow the handler, which logs hd; 2 takes the message,
    // which logs h. A window can be destroyed once, so both rounds make their own.
    for (const LRESULT answer : {NotHandled, LRESULT{2}}) {
        Destroyed window;
        window.OnMessage(WM_DESTROY, [&window, answer](WPARAM, LPARAM) {
            window.log += 'h';
            return answer;
        });
        // Copied beforehand, because the object forgets its handle on destruction and IsWindow
        // still needs one.
        const HWND handle = window.Handle();
        DestroyWindow(handle);
        EXPECT_EQ(window.log, answer ? "h" : "hd");
        // Either way the object has let go of the window.
        EXPECT_FALSE(window.Exists());
        EXPECT_FALSE(IsWindow(handle));
    }
}

TEST(Window, APopupThatClosesOnDeactivationStaysForItsOwnPartsAndAnActivation) {
    gui::TestWindow window;
    window.CreateEdit(First);
    window.CloseOnDeactivate();
    const HWND inside = window.Item(First).Handle();
    // Focus or activation that goes to a child of the popup must not close it; the program losing
    // its activation does. One window serves all the rows, so the row that closes it has to stay
    // last.
    const std::tuple<UINT, WPARAM, LPARAM, LRESULT, bool> cases[] = {
        {WM_KILLFOCUS, reinterpret_cast<WPARAM>(inside), 0, NotHandled, true},
        {WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(inside), NotHandled, true},
        {WM_ACTIVATE, WA_ACTIVE, 0, NotHandled, true},
        {WM_ACTIVATEAPP, TRUE, 0, Handled, true},
        {WM_ACTIVATEAPP, FALSE, 0, NotHandled, false},
    };
    for (const auto& [message, wParam, lParam, answer, stays] : cases) {
        EXPECT_EQ(window.WindowProc(message, wParam, lParam), answer) << message;
        // The answer does not tell whether the window closes: the last row is NotHandled, like
        // others that stay. The queue runs empty first, so that a posted close has taken effect
        // before the check.
        gui::WaitForIdle();
        EXPECT_EQ(window.Exists(), stays) << message;
    }
}

TEST(Window, MayBeDestroyedByItsOwnHandler) {
    auto window = std::make_unique<gui::TestWindow>();
    const HWND handle = window->Handle();
    // The handler deletes the window while its command is still being dispatched, so nothing after
    // the handler may use the object. The test keeps to the same rule: it sends through a bare
    // handle that was copied beforehand.
    window->OnClick(Open, [&] { window.reset(); });
    NativeWindow(handle).SendCommand(Open);
    EXPECT_FALSE(IsWindow(handle));
}

TEST(Window, LoopRunsDeferredDeletesNewestFirstAfterTheMessage) {
    gui::TestWindow window;
    std::string order;
    window.OnClick(Open, [&] {
        // The handler adds m after it has queued both deletes, so m21 proves that they wait for
        // the message to finish and then run last in, first out. The deleter runs although its
        // pointer is null.
        for (const char name : {'1', '2'}) window.DeferDelete({nullptr, [&order, name](void*) { order += name; }});
        order += 'm';
    });
    Timer timer;
    // Started before the loop, which does not return until the cancel posted here ends it.
    timer.StartOnce(0ms, [&] {
        window.SendCommand(Open);
        window.PostCancel();
    });
    RunDialogLoop(window);
    EXPECT_EQ(order, "m21");
}

TEST(Window, WhatIsStillQueuedAfterTheLoopIsTakenOffUnhandled) {
    gui::TestWindow window;
    int heard = 0;
    ScopedHandlers handlers;
    handlers += window.OnMessage(WM_APP + 3, [&](WPARAM, LPARAM) {
        ++heard;
        return Handled;
    });
    window.Post(WM_APP + 3);
    window.PostCancel();
    // Windows keeps a quit request as a flag and reports it once no posted message is left. Taking
    // off the posted messages alone would therefore leave a WM_QUIT for the next loop.
    PostQuitMessage(0);
    // A window that waits to be painted does not keep it going.
    InvalidateRect(window.Handle(), nullptr, TRUE);
    // Windows makes WM_PAINT anew for as long as part of a window is invalid, so a loop that
    // merely took the message off would never find the queue empty.
    DiscardQueuedMessages();
    EXPECT_EQ(heard, 0);
    EXPECT_TRUE(window.Exists());
    // A later loop, such as that of a question at the end, neither sees them nor a quit request.
    MSG message;
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
}

TEST(Window, MemoryThatCannotBeHadInAHandlerIsReportedAndTheProgramGoesOn) {
    struct Counting : Diagnostics {
        int failures = 0;
        void IncrementUsageCounter(std::wstring_view) override {}
        void RecordFailure(std::wstring_view, std::wstring_view) override {}
        void RecordCallStack(std::wstring_view) override {}
        void ReportAllocationFailure() override { ++failures; }
    } diagnostics;
    // Takes the place of the program's diagnostics until the end of the test. It is declared after
    // the object it refers to, so it is withdrawn before that object goes.
    const ScopedService<Diagnostics> service(diagnostics);
    gui::TestWindow window;
    ScopedHandlers handlers;
    // Three ways in which Windows calls into the program fail once each: a message handler, a
    // subclass procedure and a timer. An exception must not travel through the system's own
    // frames, so it has to be caught at the entry and counted there; a sent message then answers
    // 0.
    handlers += window.OnMessage(WM_APP + 1, [](WPARAM, LPARAM) -> LRESULT { throw std::bad_alloc(); });
    ScopedSubclass subclass;
    subclass.Attach(window, [](const SubclassMessage& message) -> LRESULT {
        // A length that no string can have fails inside reserve itself and must be counted like
        // the plain bad_alloc.
        if (message.id == WM_APP + 2) WideString().reserve(SIZE_MAX / 2);
        return message.Forward();
    });
    Timer timer;
    timer.StartOnce(1ms, [] { throw std::bad_alloc(); });
    EXPECT_EQ(window.Send(WM_APP + 1), 0);
    EXPECT_EQ(window.Send(WM_APP + 2), 0);
    // At most 1000 rounds, so that a timer that never fires ends in a wrong count and not in a
    // hang.
    for (int wait = 0; timer.IsRunning() && wait < 1000; ++wait) {
        Sleep(1);
        gui::WaitForIdle();
    }
    EXPECT_EQ(diagnostics.failures, 3);
    EXPECT_TRUE(window.Exists());
}

TEST(Window, DisablingTheFocusedItemMovesTheFocusBack) {
    gui::TestWindow window;
    for (const Id id : {First, Second}) window.CreateButton(id, L"Knop").Move({0, 30 * (id - First), 80, 25});
    gui::Click(window.Item(Second));
    // Windows does not choose another control when the focused one is disabled, and further keys
    // would then be lost on the dialog. Second is the last item, so the focus goes to First before
    // it.
    window.EnableDlgItem(Second, false);
    gui::WaitForIdle();
    EXPECT_TRUE(window.Item(First).HasFocus());
    EXPECT_FALSE(window.Item(Second).IsEnabled());
}

// Drawing held back for a while is given back; a hidden window is not shown by it.
TEST(Window, ARedrawPauseHoldsAShownWindowAndLeavesAHiddenOneHidden) {
    gui::TestWindow window;
    window.Show(true);
    {
        // WM_SETREDRAW clears WS_VISIBLE when it turns drawing off and sets it when it turns
        // drawing on. That is why a shown window counts as invisible during the pause, and why a
        // pause on a hidden window would show it at the end; on such a window the pause stays
        // inactive.
        const RedrawPause pause(window);
        EXPECT_TRUE(pause.IsPaused());
        EXPECT_FALSE(window.IsVisible()) << "drawing is off";
    }
    EXPECT_TRUE(window.IsVisible());
    window.Show(false);
    {
        const RedrawPause pause(window);
        EXPECT_FALSE(pause.IsPaused());
    }
    EXPECT_FALSE(window.IsVisible());
}

TEST(Window, PostingGivesUpWhenTheWindowIsGone) {
    // The temporary window dies at the end of this statement and leaves a handle to nothing.
    const NativeWindow gone = gui::TestWindow().Handle();
    EXPECT_FALSE(gone.Post(WM_USER));
}

// A full queue takes nothing for a while; what it refused goes later, and in the order it was given.
TEST(Window, CommandsThatAQueueRefusesArePostedAgainInTheirOrder) {
    // Two refusals keep posted empty after both calls below. Save may not overtake Open while that
    // waits, so waiting commands have to leave from the front of the line.
    int refusals = 2;
    std::vector<int> posted;
    CommandPoster poster([&](CommandId command) {
        if (refusals > 0) {
            --refusals;
            return false;
        }
        posted.push_back(command);
        return true;
    });
    poster.Post(Open);
    poster.Post(Save);
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(gui::WaitUntil([&] { return !poster.IsPending(); }));
    EXPECT_EQ(posted, (std::vector<int>{Open, Save}));
    poster.Post(Recent);
    EXPECT_EQ(posted.back(), Recent) << "with room in the queue a command goes at once";

    gui::TestWindow window;
    CommandPoster toWindow(window.Handle());
    toWindow.Post(First);
    gui::WaitForIdle();
    EXPECT_EQ(window.commands, std::vector<int>{First});
    const HWND gone = gui::TestWindow().Handle();
    CommandPoster toNobody(gone);
    toNobody.Post(Second);
    // A window that no longer exists will not take the command later either, so the poster drops
    // it instead of trying for ever.
    EXPECT_FALSE(toNobody.IsPending());
}

TEST(Window, CentresTheWindowAroundAnItemOnItsOwner) {
    gui::TestWindow owner(600, 400);
    owner.Move({50, 40, 600, 400});
    // With an owner 600 wide at x, a width of 200 is centred at x + 300 - 100 = x + 200. A width
    // of 900 does not fit, so it starts at x + 10 and keeps its size. Vertically both are centred,
    // at y + 200 - 50.
    for (const SIZE size : {SIZE{200, 100}, SIZE{900, 100}}) {
        Dialog holder;
        ASSERT_TRUE(holder.CreateModelessDialog(owner.Handle()));
        holder.Move({0, 0, size.cx, size.cy});
        // The function is given the label but moves the label's parent, holder, over the window
        // that owns holder.
        CentreParentOnGrandparent(holder.CreateLabel(First, L"Naam:"));
        const ItemRect outer = owner.ScreenRect();
        const ItemRect placed = holder.ScreenRect();
        EXPECT_EQ(placed.x, size.cx > outer.width ? outer.x + 10 : outer.x + outer.width / 2 - size.cx / 2);
        EXPECT_EQ(placed.y, outer.y + outer.height / 2 - size.cy / 2);
        EXPECT_EQ(placed.width, size.cx);
        holder.DestroyHwnd();
    }
}

TEST(CommonControls, KeepLongTextsWhole) {
    gui::TestWindow window;
    // Long enough to be cut by a fixed buffer of a few hundred characters, on the way in or on the
    // way back.
    const WideString text(700, L'x');
    for (const ComboBox combo : {window.CreateComboBox(First), window.CreateComboBoxEx(Second)}) {
        combo.AddString(L"kort", 7);
        combo.AddString(text, 8);
        EXPECT_EQ(combo.SelectData(8), 1);
        EXPECT_EQ(combo.SelectedText(), text);
        // An unknown text falls back to the first entry: the selection goes from index 1, which
        // holds 8, to index 0, which holds 7.
        combo.SelectString(L"onbekend");
        EXPECT_EQ(combo.SelectedData(), 7);
        // An entry goes in before the one at its index, or at the end; one that reads as CB_ERR holds 0.
        EXPECT_EQ(combo.InsertString(1, L"midden", CB_ERR), 1);
        // Index 99 is past the end, so the entry lands after kort, midden and the long text, at 3.
        EXPECT_EQ(combo.InsertString(99, L"laatste", 9), 3);
        EXPECT_EQ(combo.GetItemText(1), L"midden");
        EXPECT_EQ(combo.FindData(0), 1);
        EXPECT_EQ(combo.FindData(9), 3);
        EXPECT_EQ(combo.FindData(5), NoSelection);
    }
    const TreeView tree = window.CreateTreeView(Open);
    EXPECT_EQ(tree.GetItemText(tree.InsertItem({text})), text);
    const ListView list = window.CreateListView(Save);
    list.AppendColumns({{L"Naam", 80}, {L"Waarde", 80}});
    list.AppendRow({L"kort", text});
    EXPECT_EQ(list.GetItemText(0, 1), text);
}

TEST(Window, AScrollHandlerWithACodeTakesOnlyThatMoveAndKeepsItFromTheOthers) {
    gui::TestWindow window;
    const NativeWindow slider = window.CreateTrackbar(First, TBS_HORZ);
    std::string calls;
    window.OnScroll(
        First, [&] { calls += 'e'; }, TB_ENDTRACK);
    window.OnScroll(First, [&] { calls += 'a'; });
    // TB_THUMBTRACK and TB_LINEDOWN reach the general handler, a. TB_ENDTRACK reaches the handler
    // with that code, e, and stops there, although the general one would match it too.
    for (const int code : {TB_THUMBTRACK, TB_ENDTRACK, TB_LINEDOWN}) window.Send(WM_HSCROLL, code, slider.Handle());
    EXPECT_EQ(calls, "aea");
}

WideString ItemText(HMENU menu, int position) {
    // Holds up to 99 characters; a longer text comes back cut. Items are read by position because
    // a submenu's title has no ordinary command id.
    wchar_t text[100] = {};
    GetMenuStringW(menu, position, text, std::size(text), MF_BYPOSITION);
    return text;
}

TEST(Menu, IsBuiltFromATableWithShortcuts) {
    // A negative id stands for its absolute value.
    constexpr MenuRecord Table[] = {BeginSubmenu(L"Bestand"), {Open, L"Open"}, MenuSeparator,
                                    {-Save, L"Bewaar"},       EndSubmenu,      {Recent, L"Recent"}};
    constexpr Shortcut Keys[] = {{CtrlKey | ShiftKey | 'S', Save}};
    PopupMenu menu(Keys);
    menu.AppendTable(Table);
    // The top level has two entries, the submenu and Recent. Inside the submenu the separator
    // takes position 1, so Bewaar is found at 2.
    ASSERT_EQ(menu.Count(), 2);
    const HMENU file = GetSubMenu(menu.Handle(), 0);
    EXPECT_EQ(ItemText(file, 0), L"Open");
    EXPECT_EQ(ItemText(file, 2), L"Bewaar\tCtrl+Shift+S");
    EXPECT_EQ(GetMenuItemID(file, 2), static_cast<UINT>(Save));
    // When Ctrl is itself the key, its modifier is set as well; naming both would give Ctrl twice.
    EXPECT_EQ(FormatKeyName(CtrlKey | VK_CONTROL), FormatKeyName(VK_CONTROL));
    // The left arrow and the keypad's 4 share a scan code and differ in the extended bit, so a
    // name looked up without that bit would be the same for both.
    EXPECT_NE(FormatKeyName(VK_LEFT), FormatKeyName(VK_NUMPAD4));
    // The driver's own name, or "Pause" where it has none.
    EXPECT_FALSE(FormatKeyName(VK_PAUSE).empty());
    const WideString longText(300, L'a');
    // With a shortcut the whole text is held to 259 characters, which here leaves no room for the
    // key's name. Open has no shortcut in the table, so its text passes through uncut.
    EXPECT_EQ(MenuItemText(longText, Save, Keys), WideString(259, L'a'));
    EXPECT_EQ(MenuItemText(longText, Open, Keys), longText);

    // Pictures only where the system draws them beside the texts.
    for (const bool wine : {true, false}) {
        // Presents another system to the code for the rest of this round and is undone at its end.
        const ScopedOsVersion system(OsVersion{.major = 10, .build = 19045, .wine = wine});
        constexpr MenuRecord Pictured[] = {{Open, L"Open", picture::CaptionOpen}, {0, L"Geen"}};
        PopupMenu pictured;
        pictured.AppendTable(Pictured);
        MENUITEMINFOW item{.cbSize = sizeof item, .fMask = MIIM_BITMAP | MIIM_ID};
        GetMenuItemInfoW(pictured.Handle(), 0, TRUE, &item);
        EXPECT_EQ(item.hbmpItem != nullptr, !wine);
        MENUINFO style{.cbSize = sizeof style, .fMask = MIM_STYLE};
        GetMenuInfo(pictured.Handle(), &style);
        EXPECT_EQ((style.dwStyle & MNS_CHECKORBMP) != 0, !wine) << "pictures share the column of check marks";
        GetMenuItemInfoW(pictured.Handle(), 1, TRUE, &item);
        EXPECT_EQ(item.wID, 0u) << "an item with id 0 and a text is a command";
        EXPECT_EQ(ItemText(pictured.Handle(), 1), L"Geen");
    }

    // Release hands the new menu over to the item. The submenu it displaces is destroyed, as the
    // second call shows: the handle read in between is no menu afterwards. Recent can still be
    // found by its id once it has become a submenu.
    ASSERT_TRUE(ReplaceSubmenu(menu.Handle(), Recent, PopupMenu().Release()));
    const HMENU replaced = GetSubMenu(menu.Handle(), 1);
    ASSERT_TRUE(ReplaceSubmenu(menu.Handle(), Recent, PopupMenu().Release()));
    EXPECT_FALSE(IsMenu(replaced));
    // Assigning an empty menu destroys the old one together with its submenus, so a handle taken
    // from inside it must not be used afterwards.
    menu = PopupMenu();
    EXPECT_FALSE(IsMenu(file));
}

// The system's record of a key can be stale: xdotool, for one, lets the keypad's 3 go as Page Down after switching
// Num Lock, and the next press of the 3 then comes flagged as a repeat.
TEST(KeyHandler, TakesAKeyForRepeatedOnlyWhenItWentDownHere) {
    struct Strokes final : KeyHandler {
        bool OnKeyDown(KeyCode key) override { return seen.emplace_back("down", VirtualKey(key)), true; }
        bool OnKeyRepeat(KeyCode key) override { return seen.emplace_back("repeat", VirtualKey(key)), true; }
        std::vector<std::pair<std::string, UINT>> seen;
    } strokes;
    // In the lParam of a key message the low word is the repeat count, here 1, and bits 16 to 23
    // hold the scan code, here 0x51. The KF flags are meant for the high word, hence the shifts by
    // 16 below.
    constexpr LPARAM KeypadThree = 0x510001;
    constexpr LPARAM Repeat = LPARAM{KF_REPEAT} << 16;
    constexpr LPARAM Release = LPARAM{KF_REPEAT | KF_UP} << 16;
    const auto key = [&](UINT message, WPARAM virtualKey, LPARAM flags) {
        strokes.FilterKeyMessage({.message = message, .wParam = virtualKey, .lParam = KeypadThree | flags});
    };
    // The first press carries the repeat flag although no press was seen here, so it counts as
    // down; the second is a true repeat. The release arrives as Page Down but with the scan code
    // of the 3, and it must still end the press. The flagged press after it is therefore a down
    // again, as is the last one, which follows an ordinary release.
    key(WM_KEYDOWN, VK_NUMPAD3, Repeat);
    key(WM_KEYDOWN, VK_NUMPAD3, Repeat);
    key(WM_KEYUP, VK_NEXT, Release);
    key(WM_KEYDOWN, VK_NUMPAD3, Repeat);
    key(WM_KEYUP, VK_NUMPAD3, Release);
    key(WM_KEYDOWN, VK_NUMPAD3, 0);
    using Seen = std::vector<std::pair<std::string, UINT>>;
    EXPECT_EQ(strokes.seen,
              (Seen{{"down", VK_NUMPAD3}, {"repeat", VK_NUMPAD3}, {"down", VK_NUMPAD3}, {"down", VK_NUMPAD3}}));
}

TEST(Menu, DeliversCommandsAndRunsActions) {
    gui::TestWindow window;
    int actions = 0;
    PopupMenu menu;
    // Position 0 is a command that goes to the window, position 1 runs its own function, and
    // dismissing the menu does neither. Three rounds therefore leave one command and one action.
    menu.AppendItem(Open, L"Open").AppendAction(L"Doe", [&] { ++actions; });
    for (const std::optional<int> choice : {std::optional(0), std::optional(1), std::optional<int>()}) {
        // The user's choice is set up first, because tracking a menu does not return until the
        // menu has closed.
        gui::ExpectMenu user([&](HMENU) { return choice; });
        menu.TrackAtClientPoint(window, {20, 20});
        gui::WaitForIdle();
    }
    EXPECT_EQ(window.commands, std::vector<int>{Open});
    EXPECT_EQ(actions, 1);
}

TEST(Clipboard, RoundTripsAndReportsFailure) {
    constexpr wchar_t FormatName[] = L"VarneloTestData";
    gui::TestWindow window;
    // The zero inside the block shows that its length is kept and that it is not read as text with
    // a terminator.
    const ByteBuffer blob = {1, 0, 2, 255};
    {
        // One window at a time can have the clipboard open. The braces close it here before the
        // calls below open it again.
        Clipboard clipboard(window);
        ASSERT_TRUE(clipboard.Empty() && clipboard.SetBytes(FormatName, blob) && clipboard.SetText(L"één"));
    }
    // An empty block is refused without touching what is there: the next line still finds the
    // earlier one.
    EXPECT_FALSE(SetClipboardBytes(window, FormatName, {}));
    EXPECT_EQ(GetClipboardBytes(window, FormatName), blob);
    EXPECT_EQ(Clipboard(window).GetText(), L"één");

    gui::TestWindow other;
    {
        const Clipboard held(other);
        EXPECT_FALSE(SetClipboardText(window, L"x"));
    }
    // Setting a text this way replaces the whole contents, so the block goes with it.
    ASSERT_TRUE(SetClipboardText(window, L"x"));
    EXPECT_FALSE(ClipboardHasFormat(FormatName));
}

TEST(Clipboard, CarriesBlobsAndTextToAnotherProgramAndBack) {
    constexpr wchar_t FormatName[] = L"VarneloTestData";
    gui::TestWindow window;
    // Every byte value, and a block that is not a whole number of characters.
    ByteBuffer blob(257);
    // The cast wraps at 256, so the last of the 257 bytes is 0 again.
    for (size_t index = 0; index < blob.size(); ++index) blob[index] = static_cast<uint8_t>(index);
    {
        // This object has to be gone before the other program starts, which could not open the
        // clipboard while it is held here.
        Clipboard clipboard(window);
        ASSERT_TRUE(clipboard.Empty() && clipboard.SetBytes(FormatName, blob) && clipboard.SetText(L"Für Elise €"));
    }
    const auto peer =
        SpawnWithPipes(Format(L"\"%s\" %s", JoinPath(ExecutableFolder(), L"clipboard_peer.exe"), FormatName), 0, 0);
    ASSERT_TRUE(peer && peer->WaitForExit(20'000));
    ASSERT_EQ(peer->ExitCode(), 0u);

    // The other program is expected to answer with the bytes reversed and the text extended, so
    // data that merely stayed on the clipboard cannot pass for an answer.
    std::ranges::reverse(blob);
    EXPECT_EQ(GetClipboardBytes(window, FormatName), blob);
    EXPECT_EQ(Clipboard(window).GetText(), L"Für Elise € terug");
}

TEST(NonClientMouseTracker, ReportsTheTitleBarFromTheWindowCornerAndEachEntryOnce) {
    struct Tracker : NonClientMouseTracker {
        std::vector<std::string> events;
        void OnNcButtonDown(int hit, POINT point) override { Add("down", hit, point); }
        void OnNcButtonUp(int hit, POINT point) override { Add("up", hit, point); }
        void OnNcMouseMove(int hit, POINT point) override { Add("move", hit, point); }
        void OnNcMouseEnter() override { events.push_back("enter"); }
        void OnNcMouseLeave() override { events.push_back("leave"); }
        void Add(const char* what, int hit, POINT point) {
            events.push_back(Format("%s %d %d,%d", what, hit, point.x, point.y));
        }
    } tracker;
    gui::TestWindow window;
    window.ChangeStyle(0, WS_CAPTION | WS_SYSMENU);
    tracker.Attach(window);
    const ItemRect frame = window.ScreenRect();
    // The messages carry screen coordinates, while the tracker reports points from the window's
    // corner: x is 60 there, wherever the window stands.
    const POINT caption{frame.x + 60, frame.y + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2};
    const LPARAM at = MAKELPARAM(caption.x, caption.y);
    // As a strip of buttons answers, so that the press starts no drag.
    const int hit = HTMENU;
    // Into the caption, a press there, out into the client area and back.
    for (const UINT message : {WM_NCMOUSEMOVE, WM_NCMOUSEMOVE, WM_NCLBUTTONDOWN, WM_NCLBUTTONUP, WM_NCMOUSELEAVE,
                               WM_NCMOUSELEAVE, WM_NCMOUSEMOVE}) {
        EXPECT_EQ(window.Send(message, hit, at), 0) << message;
    }
    const std::string relative = Format(" %d %d,%d", hit, caption.x - frame.x, caption.y - frame.y);
    // Seven messages make eight events: the first move and the move after the leave add an enter
    // each, and the second leave in a row is dropped.
    EXPECT_EQ(tracker.events,
              (std::vector<std::string>{"enter", "move" + relative, "move" + relative, "down" + relative,
                                        "up" + relative, "leave", "enter", "move" + relative}));
}

TEST(Accessibility, AnswersTheCaptionAsTheName) {
    // Declared first, so that COM is still there when the interface pointers of the test are
    // released.
    const ComScope com;
    gui::TestWindow window;
    TimeDisplay display;
    display.Create(window, First);
    AccessibilityProxy proxy;
    const auto procedure = reinterpret_cast<HANDLE>(GetWindowLongPtrW(display, GWLP_WNDPROC));
    proxy.Attach(display);
    // The window names its procedure from before and its proxy.
    EXPECT_EQ(GetPropW(display, L"AccWndProc"), procedure);
    EXPECT_NE(GetPropW(display, L"AccPtr"), nullptr);
    const auto nameOf = [&] {
        ComPtr<IAccessible> object;
        // This is the way a screen reader goes: the call sends WM_GETOBJECT to the window, which
        // the proxy can answer or leave to the system.
        EXPECT_EQ(AccessibleObjectFromWindow(display, OBJID_CLIENT, IID_PPV_ARGS(object.put())), S_OK);
        VARIANT self = {};
        self.vt = VT_I4;
        UniqueHandle<BSTR, SysFreeString> name;
        VARIANT role = {};
        if (object) {
            // The result is not checked, since an object may have no name. The string then stays
            // null and reads as empty below.
            static_cast<void>(object->get_accName(self, name.put()));
            EXPECT_EQ(object->get_accRole(self, &role), S_OK);
        }
        EXPECT_EQ(role.lVal, ROLE_SYSTEM_CLIENT);
        return WideString(name.get() ? name.get() : L"");
    };
    // Without a caption the window's own name stands.
    SetWindowTextW(display, L"Tijd");
    EXPECT_EQ(nameOf(), L"Tijd");

    // An empty name does not clear the one set before it, and attaching again to the same window
    // keeps that name too.
    proxy.SetName(L"Speeltijd");
    proxy.SetName(L"");
    proxy.Attach(display);
    EXPECT_EQ(nameOf(), L"Speeltijd");

    // One object for the attachment, however often a reader asks.
    const auto objectOf = [&] {
        ComPtr<IAccessible> object;
        static_cast<void>(AccessibleObjectFromWindow(display, OBJID_CLIENT, IID_PPV_ARGS(object.put())));
        return object;
    };
    // Both references are held until the comparison is done, so equal addresses cannot come from
    // one object that was freed and another put in its place.
    EXPECT_EQ(objectOf().get(), objectOf().get());
    proxy.Detach();
    EXPECT_EQ(GetPropW(display, L"AccWndProc"), nullptr);
    EXPECT_EQ(GetPropW(display, L"AccPtr"), nullptr);
    SetWindowTextW(display, L"Tijd");
    EXPECT_EQ(nameOf(), L"Tijd");
}

/// The one tip window of this thread that can be seen, or null.
HWND VisibleTip() {
    HWND found = nullptr;
    // A callback for Windows cannot capture, so it writes through its parameter. It returns TRUE
    // to go on to the end; with two visible tips the last one found would be returned.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND tip, LPARAM parameter) {
            wchar_t className[64] = {};
            GetClassNameW(tip, className, std::ssize(className));
            if (std::wstring_view(className) == TOOLTIPS_CLASSW && IsWindowVisible(tip))
                *reinterpret_cast<HWND*>(parameter) = tip;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

/// The screen rectangle of the one tip of this thread that can be seen, or nothing.
std::optional<RECT> VisibleTipRect() {
    const HWND tip = VisibleTip();
    if (!tip) return std::nullopt;
    RECT rect = {};
    GetWindowRect(tip, &rect);
    return rect;
}

struct Frame : gui::TestWindow {
    // The three parts are made before UpdateLayout, because LayoutAt places all of them. The -1
    // lets the last part of the status bar run to its right edge.
    Frame() : TestWindow(700, 160) {
        banner.Create(*this);
        time.Create(*this, First);
        time.SetTime(L"1:07", L"3:20");
        status.Create(*this);
        status.SetParts({200, 400, -1});
        status.SetText(0, L"Gereed");
        status.CreateProgress();
        UpdateLayout();
    }
    // Reads from the inside out: the status bar takes its strip from the area and returns the
    // rest, the banner does the same with that, and the time display fills what remains. The
    // banner tests rely on this order, since the display's y equals the banner's height and falls
    // to 0 when the banner closes.
    void LayoutAt(const ItemRect& area) override { time.Move(banner.Layout(status.Layout(area))); }

    TipBanner banner;
    TimeDisplay time{{.bottom = RGB(220, 230, 245)}};
    StatusBarPanel status;
};

TEST(StatusBarPanel, AShownTipFollowsItsControlWhenTheBarChangesSize) {
    Frame frame;
    frame.status.AddTooltip(L"Bezig met opslaan");
    const NativeWindow progress = frame.status.ProgressBar();
    gui::MoveMouse(progress, POINT{5, 3});
    std::optional<RECT> shown;
    // A tip comes up after a delay, so the test looks every 50 ms for about 3 seconds at most.
    for (int wait = 0; wait < 60 && !shown; ++wait) {
        Sleep(50);
        gui::WaitForIdle();
        shown = VisibleTipRect();
    }
    ASSERT_TRUE(shown) << "the tip did not come up";
    // From here the test moves the parts and the frame but not the mouse, so the tip has to follow
    // the control to its new place.
    frame.status.SetParts({300, 500, -1});
    frame.Move({0, 0, 800, 200});
    frame.UpdateLayout();
    gui::WaitForIdle();
    const ItemRect control = progress.ScreenRect();
    shown = VisibleTipRect();
    ASSERT_TRUE(shown);
    // The tip's corner belongs 20 pixels in from the control's left edge and halfway down its
    // height.
    EXPECT_EQ(shown->left, control.x + 20);
    EXPECT_EQ(shown->top, control.y + control.height / 2);
}

TEST(StatusBarPanel, HostsAPaintedControlInAPartAndInTheTabOrder) {
    Frame frame;
    TimeDisplay clock;
    frame.status.HostPaintedControl(2, clock);
    frame.UpdateLayout();
    EXPECT_EQ(clock.Id(), 6013);
    EXPECT_EQ(clock.Parent().Handle(), frame.status.Bar().Handle());
    EXPECT_TRUE(clock.HasClass(PaintedControlClass));
    EXPECT_EQ(GetWindowLongW(clock, GWL_STYLE) & (WS_CHILD | WS_VISIBLE | WS_TABSTOP),
              WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    // Tab navigation in a dialog enters a child's own children if that child has this style.
    // Without it the clock's WS_TABSTOP would have no effect, as the clock is a child of the bar
    // and not of the frame.
    EXPECT_TRUE(GetWindowLongW(frame.status.Bar(), GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
    RECT part = {};
    // SB_GETRECT answers in the bar's client coordinates. The clock's rectangle is relative to the
    // same bar, so the two can be compared directly.
    ASSERT_TRUE(frame.status.Bar().Send(SB_GETRECT, 2, &part));
    const ItemRect placed = clock.RectInParent();
    EXPECT_TRUE(placed.x >= part.left && placed.Right() <= part.right && placed.width > 0);
}

TEST(TipBanner, ClosesOnlyThroughItsButtonsAndItsCross) {
    Frame frame;
    frame.status.SetProgress(0.4);
    frame.banner.ShowTipBanner(L"De partituur is opgeslagen.", {{L"Open Map", Open}, {L"Nee", Save, false}});
    EXPECT_EQ(frame.time.RectInParent().y, frame.banner.Height());
    gui::Screenshot(frame, L"frame");
    // The buttons come first, in the order they were given, and the cross comes last, which is why
    // the tests find it with back().
    const std::vector<ItemRect> regions = frame.banner.Regions();
    // Both buttons can be pressed, and neither looks as if it could not.
    const RasterImage picture = gui::Capture(frame.banner);
    for (const ItemRect& button : {regions[0], regions[1]}) {
        // A pixel counts by its strongest channel, so a saturated colour does not pass for dark.
        // The 2 pixels left off at each side keep the button's edge out of the search.
        int darkest = 255;
        for (int y = button.y + 2; y < button.Bottom() - 2; ++y) {
            for (int x = button.x + 2; x < button.Right() - 2; ++x) {
                const Color pixel = picture.Pixel(x, y);
                darkest = std::min(darkest, int{std::max({pixel.red, pixel.green, pixel.blue})});
            }
        }
        EXPECT_LT(darkest, 64) << "the text of the button at " << button.x;
    }

    // Neither a click beside the buttons nor a press on one button that is released over the other
    // may close the banner.
    gui::Click(frame.banner, POINT{5, 10});
    gui::Drag(frame.banner, regions[0].Centre(), regions[1].Centre());
    EXPECT_TRUE(frame.banner.IsShown());
    gui::Click(frame.banner, regions[1].Centre());
    EXPECT_EQ(frame.time.RectInParent().y, 0);

    frame.banner.ShowTipBanner(L"Tip");
    // Shown again, it takes the new text, cut to 259 characters, and keeps its place.
    const int below = frame.time.RectInParent().y;
    frame.banner.ShowTipBanner(WideString(300, L'x'));
    EXPECT_EQ(frame.banner.Message().size(), 259u);
    EXPECT_EQ(frame.time.RectInParent().y, below);
    gui::Click(frame.banner, frame.banner.Regions().back().Centre());
    EXPECT_FALSE(frame.banner.IsVisible());
    // The button sent its command; the cross closed the banner without adding one.
    EXPECT_EQ(frame.commands, std::vector<int>{Save});
}

TEST(TipBanner, WrapsOnlyAMessageThatDoesNotFitAndDrawsItsCrossInTheCloseBox) {
    Frame frame;
    // The rows of the banner's first region (left of the cross) that hold the black of the message.
    const auto inkedRows = [&] {
        const RasterImage picture = gui::Capture(frame.banner);
        const int right = frame.banner.Regions().back().x;
        int first = picture.Height();
        int last = -1;
        for (int y = 0; y < picture.Height(); ++y) {
            for (int x = 0; x < right; ++x) {
                const Color pixel = picture.Pixel(x, y);
                if (std::max({pixel.red, pixel.green, pixel.blue}) < 64) {
                    first = std::min(first, y);
                    last = y;
                }
            }
        }
        return last - first + 1;
    };
    // Measured with a width of 1000 pixels, where the short text has no need to wrap, so this is
    // the height of one line.
    const int lineHeight = frame.banner.MeasureTextHeight(L"Tip", 1000);
    frame.banner.ShowTipBanner(L"Tip");
    EXPECT_LE(inkedRows(), lineHeight);

    WideString longMessage;
    for (int word = 0; word < 40; ++word) longMessage += L"woord ";
    // Forty words do not fit on one line of a frame 700 wide beside a button. The ink must then
    // cover more than one line and still stay within the banner's height.
    frame.banner.ShowTipBanner(longMessage, {{L"Open Map", Open}});
    EXPECT_GT(inkedRows(), lineHeight);
    EXPECT_LT(inkedRows(), frame.banner.Height());

    // Without buttons the only strokes in the frame colour of a primary button are those of the cross.
    frame.banner.ShowTipBanner(L"Tip");
    const ItemRect close = frame.banner.Regions().back();
    const RasterImage picture = gui::Capture(frame.banner);
    int strokePixels = 0;
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            const Color pixel = picture.Pixel(x, y);
            if (pixel.red == 155 && pixel.green == 138 && pixel.blue == 50) {
                EXPECT_TRUE(close.Contains({x, y})) << x << ", " << y;
                ++strokePixels;
            }
        }
    }
    // A minimum is needed as well, because a banner without a cross would also have no stroke
    // outside the close box.
    EXPECT_GE(strokePixels, 30);
}

/// Before Windows 7 a bar's ground is the strip stretched over its height, from the window colour down to the face
/// colour, whatever the area's place; from Windows 7 on it is the window colour.
TEST(StatusBar, TheGroundIsTheStripStretchedToTheHeightBeforeWindows7) {
    // A COLORREF keeps red in its lowest byte, the surface's pixels keep blue there: RGB(1, 2, 3)
    // is 0x030201 and becomes 0x010203.
    const auto rgb = [](COLORREF colour) {
        return uint32_t{GetRValue(colour)} << 16 | uint32_t{GetGValue(colour)} << 8 | GetBValue(colour);
    };
    const uint32_t window = rgb(GetSysColor(COLOR_WINDOW));
    const uint32_t face = rgb(GetSysColor(COLOR_BTNFACE));
    for (const bool seven : {false, true}) {
        // Version 6.1 is Windows 7 and 6.0 the one before it.
        const ScopedOsVersion system(seven ? OsVersion{.major = 6, .minor = 1} : OsVersion{.major = 6, .minor = 0});
        // A new surface is all zero, so a pixel above the painted area shows whether the painting
        // kept to its rectangle.
        const DibSection surface = CreateDibSection(3, 90);
        const UniqueDC dc(CreateCompatibleDC(nullptr));
        const SelectedObject selected(dc.get(), surface.bitmap.get());
        FillStatusBarBackground(dc.get(), {0, 10, 3, 80});
        // Reads the middle one of the three columns. The mask drops the fourth byte, which is no
        // part of the colour. The area covers rows 10 to 89, so rows 10 and 79 lie inside it and
        // row 5 above it.
        const auto at = [&](int y) { return surface.pixels[y * 3 + 1] & 0xFFFFFF; };
        EXPECT_EQ(at(10), window) << seven;
        EXPECT_EQ(at(79), seven ? window : face) << seven;
        EXPECT_EQ(at(5), 0u) << "outside the area";
    }
}

TEST(StatusBar, HidesItsProgressWhenAllButDone) {
    Frame frame;
    // The limit lies between 0.98 and 0.995. Going back below it brings the bar into view again,
    // and neither step changes the text of part 0.
    frame.status.SetProgress(0.995);
    EXPECT_FALSE(frame.status.ProgressBar().IsVisible());
    frame.status.SetProgress(0.98);
    EXPECT_TRUE(frame.status.ProgressBar().IsVisible());
    EXPECT_EQ(frame.status.GetText(0), L"Gereed");
}

TEST(StatusBar, PadsItsTextsToOneLengthAndKeepsTheirAlignment) {
    Frame frame;
    const auto held = [&](int part) {
        // The low word of the answer is the length, the high word the way the text is drawn.
        // SB_GETTEXTW also writes a terminator, which lands on the string's own.
        WideString text(LOWORD(frame.status.Bar().Send(SB_GETTEXTLENGTHW, part)), L'\0');
        frame.status.Bar().Send(SB_GETTEXTW, part, text.data());
        return text;
    };
    // The total is 259: Gereed is 6 + 253 spaces, the tab with Verbonden 10 + 249. In a status bar
    // a tab centres what follows it, so there the spaces go before the tab and leave the centred
    // text as it is.
    const std::pair<WideString, WideString> cases[] = {
        {L"Gereed", L"Gereed" + WideString(253, L' ')},
        {L"\tVerbonden", WideString(249, L' ') + L"\tVerbonden"},
        {WideString(300, L'x'), WideString(259, L'x')},
    };
    for (const auto& [text, shown] : cases) {
        frame.status.SetText(1, text);
        EXPECT_EQ(held(1), shown);
        // GetText gives the caller's own text back, cut at 259 but without the padding.
        EXPECT_EQ(frame.status.GetText(1), text.substr(0, 259));
    }
}

TEST(StatusBar, AsksItsFrameOnceForAnotherLayoutWhileTheProgressPartIsMissing) {
    Frame frame;
    int asked = 0;
    ScopedHandlers handlers;
    handlers += frame.OnMessage(RelayoutMessage, [&](WPARAM, LPARAM) {
        ++asked;
        return Handled;
    });
    // With a single part there is no place for the progress bar. Three layouts in this state ask
    // once. A new request is due after the part has been there in between, which brings the count
    // to 2.
    frame.status.SetParts({200});
    for (int round = 0; round < 3; ++round) frame.UpdateLayout();
    gui::WaitForIdle();
    EXPECT_EQ(asked, 1);
    frame.status.SetParts({200, 400, -1});
    frame.UpdateLayout();
    frame.status.SetParts({200});
    frame.UpdateLayout();
    gui::WaitForIdle();
    EXPECT_EQ(asked, 2);
}

TEST(PaintedControl, LeaksNothingOverManyWindowsAndPaints) {
    const auto exercise = [](int rounds) {
        for (int round = 0; round < rounds; ++round) {
            // The frame dies at the end of the round, so the handles counted after the loop do not
            // include those of a living window.
            Frame frame;
            frame.banner.ShowTipBanner(L"Tip", {{L"Ja", Open}});
            for (int paint = 0; paint < 20; ++paint) {
                RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            }
        }
        return gui::CountHandles();
    };
    // Two rounds come first, so that what is made once and then kept is already in the count.
    // After that, one GDI object lost in each of the 10 rounds would reach the limit of 10 more
    // and fail. The user objects must match exactly.
    const gui::HandleCounts before = exercise(2);
    // A count of zero would mean that counting does not work here, and the comparison below would
    // then prove nothing.
    ASSERT_GT(before.gdiObjects, 0);
    const gui::HandleCounts after = exercise(10);
    EXPECT_LT(after.gdiObjects, before.gdiObjects + 10);
    EXPECT_EQ(after.userObjects, before.userObjects);
}

TEST(ResourceImageControl, DrawsItsPictureAtItsSizeOverTheBackgroundAndNothingWithoutOne) {
    // A stored picture at its own size, with clear and opaque parts.
    const wchar_t* const resource = MAKEINTRESOURCEW(static_cast<int>(picture::SuiteMakerLogo));
    const RasterImage picture = LoadImageFromResource(resource);
    ASSERT_TRUE(picture.IsValid());
    gui::TestWindow window;
    ResourceImageControl control(resource);
    ResourceImageControl missing(L"NOSUCHPICTURE");
    control.Create(window, First);
    missing.Create(window, Second);
    const int width = picture.Width();
    const int height = picture.Height();
    missing.Move({0, 0, width, height});

    const RasterImage empty = gui::Capture(missing);
    // The control without a picture also supplies the background colour with which the clear
    // pixels of the other one are compared.
    const Color background = empty.Pixel(0, 0);
    int differing = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) differing += empty.Pixel(x, y) != background;
    }
    EXPECT_EQ(differing, 0);

    // Where the picture is opaque it shows as it is; where it is clear, the background does.
    for (const int scale : {1, 2, 1}) {
        // The size doubles and then goes back, so a picture still held from the larger size would
        // show up in the last round.
        control.Move({0, 0, width * scale, height * scale});
        const RasterImage shown = scale == 1 ? picture : ResampleWithAlpha(picture, width * scale, height * scale);
        const RasterImage drawn = gui::Capture(control);
        int opaque = 0;
        differing = 0;
        for (int y = 0; y < shown.Height(); ++y) {
            for (int x = 0; x < shown.Width(); ++x) {
                const Color wanted = shown.Pixel(x, y);
                // A partly transparent pixel is a blend of picture and background, and its exact
                // value is not compared.
                if (wanted.alpha != 0 && wanted.alpha != Color::Opaque) continue;
                opaque += wanted.IsOpaque();
                differing += drawn.Pixel(x, y) != (wanted.IsOpaque() ? wanted : background);
            }
        }
        // Makes sure that enough opaque pixels were compared for the zero on the next line to mean
        // something.
        EXPECT_GT(opaque, 100) << scale;
        EXPECT_EQ(differing, 0) << scale;
    }
}

/// The tips of this thread that can be seen.
int VisibleTips() {
    // Counts where VisibleTip returns a single window, so two tips at once are noticed.
    int count = 0;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND tip, LPARAM parameter) {
            wchar_t className[64] = {};
            GetClassNameW(tip, className, std::ssize(className));
            *reinterpret_cast<int*>(parameter) +=
                std::wstring_view(className) == TOOLTIPS_CLASSW && IsWindowVisible(tip);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
}

TEST(HotspotImage, PostsTheCommandsOfTheSpotUnderThePointerAndShowsItsTip) {
    gui::TestWindow window;
    HotspotImage image(picture::Suite);
    image.Create(window, First);
    image.Move({0, 0, 200, 100});
    // The first command of a spot goes out on a click, the second when the pointer enters it. The
    // second spot has no tip text, so no tip is expected there.
    image.SetHotspots({{{0, 0, 50, 50}, Open, Save, L"Openen"}, {{50, 0, 50, 50}, Second, Recent}});
    // Entering a spot posts its command and moving about inside it posts nothing: x = 49 still
    // belongs to the first spot and x = 50 to the second. Coming back counts as entering again. At
    // y = 60 there is no spot, so nothing is posted and the tip goes.
    const std::tuple<POINT, std::vector<int>, int> steps[] = {
        {{10, 10}, {Save}, 1},   {{20, 20}, {}, 1},     {{49, 10}, {}, 1},
        {{50, 10}, {Recent}, 0}, {{10, 10}, {Save}, 1}, {{10, 60}, {}, 0},
    };
    for (const auto& [point, posted, tips] : steps) {
        window.commands.clear();
        gui::MoveMouse(image, point);
        gui::WaitForIdle();
        EXPECT_EQ(window.commands, posted) << point.x << ',' << point.y;
        EXPECT_EQ(VisibleTips(), tips) << point.x << ',' << point.y;
    }
    gui::MoveMouse(image, {10, 10});
    window.commands.clear();
    gui::Click(image, POINT{10, 10});
    gui::WaitForIdle();
    EXPECT_EQ(window.commands, std::vector<int>{Open});
    EXPECT_EQ(VisibleTips(), 0);
}

/// The end of the thread's message loop takes its balloons away, as a user action does.
TEST(Balloon, GoesWhenTheThreadsLoopEnds) {
    gui::TestWindow window;
    Balloon balloon;
    balloon.Show(window, {L"Een naam is nodig."});
    ASSERT_TRUE(balloon.IsShown());
    MSG message{};
    // WM_QUIT belongs to no window and is not dispatched below, so the balloon has to go without a
    // window procedure being called for that message.
    PostQuitMessage(0);
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) && message.message != WM_QUIT) DispatchMessageW(&message);
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
    EXPECT_FALSE(balloon.IsShown());
}

TEST(TrackingTip, StaysOnTheMonitorIsCentredOnRequestAndNeedsAVisibleTool) {
    gui::TestWindow window;
    MONITORINFO monitor = {sizeof monitor};
    GetMonitorInfoW(MonitorFromWindow(window.Handle(), MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT work = monitor.rcWork;
    const int maxWidth = window.ScaleForDpi(300);

    TrackingTip plain;
    // There is no room for the tip 20 pixels from the right edge. It moves left by its greatest
    // width and not by its actual one, so a short text may stand further left than it needs to.
    plain.ShowAt(window.Handle(), {work.right - 20, work.top + 100}, L"Klik om naar onze website te gaan");
    gui::WaitForIdle();
    std::optional<RECT> shown = VisibleTipRect();
    ASSERT_TRUE(shown);
    EXPECT_LE(shown->left, work.right - maxWidth) << "moved left by its widest";
    EXPECT_LE(shown->right, work.right);
    plain.ShowAt(window.Handle(), {work.left + 40, work.top + 100}, L"Klik om naar onze website te gaan");
    gui::WaitForIdle();
    shown = VisibleTipRect();
    ASSERT_TRUE(shown);
    EXPECT_NEAR(shown->left, work.left + 40, 1) << "its top left corner at the point";
    EXPECT_NEAR(shown->top, work.top + 100, 1);
    plain.Hide();

    // Here the middle of the tip goes to the point instead of its corner; the tolerance of 2
    // leaves room for halving odd widths.
    TrackingTip centred({.centred = true});
    const POINT middle = {(work.left + work.right) / 2, work.top + 100};
    centred.ShowAt(window.Handle(), middle, L"Een tip in het midden");
    gui::WaitForIdle();
    shown = VisibleTipRect();
    ASSERT_TRUE(shown);
    EXPECT_NEAR((shown->left + shown->right) / 2, middle.x, 2);
    centred.Hide();

    // A tip for a hidden window would stand over nothing, so ShowAt must leave it out and report
    // it as not shown.
    ShowWindow(window.Handle(), SW_HIDE);
    plain.ShowAt(window.Handle(), middle, L"Niet te zien");
    EXPECT_FALSE(plain.IsShown());
    EXPECT_FALSE(VisibleTipRect());
}

TEST(TrackingTip, TheWebsiteHintStandsBelowThePointUnderTheCaptionToolbar) {
    constexpr int Logo = 128;
    gui::TestWindow window;
    window.CreateLabel(Logo, L"Logo").Move({10, 10, 80, 40});
    window.SetCaptionToolbarHeight(20);
    TrackingTip tip;
    ShowWebsiteTip(window.Handle(), {30, 40}, tip);
    gui::WaitForIdle();
    EXPECT_EQ(tip.Text(), L"Klik om naar onze website te gaan");
    const std::optional<RECT> shown = VisibleTipRect();
    ASSERT_TRUE(shown);
    // The point is taken to lie below the caption toolbar, which is 20 high: 40 + 20 = 60.
    const POINT expected = window.ToScreen({30, 60});
    EXPECT_NEAR(shown->left, expected.x, 1);
    EXPECT_NEAR(shown->top, expected.y, 1);
}

TEST(TrackingTip, EachKindOfTipHasItsWindowStylesAndToolFlags) {
    // The bits a tip's kind decides; the system may add others of its own.
    constexpr DWORD StyleBits = WS_POPUP | WS_SYSMENU | 0x1FF;
    constexpr DWORD ExtendedBits = WS_EX_TRANSPARENT;  // Every tip is made topmost when it shows.
    struct Case {
        const char* kind;
        std::function<void(HWND, POINT)> show;
        DWORD style;
        DWORD extendedStyle;
        UINT toolFlags;
    };
    gui::TestWindow window;
    Balloon balloon;
    TrackingTip plain;
    TrackingTip centred({.centred = true});
    TrackingTip pointer({.shape = TipShape::Balloon});
    TrackingTip bold({.shape = TipShape::Balloon, .boldFontHeight = 16});
    TextTip text;
    MenuTips menu;
    // The menu tip is looked up by its command, so the text has to be set before the last case
    // selects 4001.
    menu.Set(CommandId(4001), L"C:\\Partituren\\Lied.vnl");
    // Centring shows in the tool flags alone, as a difference of 2: 0x10A1 and 0x10A3, 0x10A0 and
    // 0x10A2. The bold font likewise changes just the flags, from 0x1021 to 0x1121.
    const Case cases[] = {
        {"balloon", [&](HWND target, POINT) { balloon.Show(target, {.text = L"Vul een naam in"}); }, 0x800000C2, 0,
         0x1021},
        {"tracking tip", [&](HWND target, POINT at) { pointer.ShowAt(target, at, L"Een hint"); }, 0x800000C2, 0,
         0x1021},
        {"bold tracking tip", [&](HWND target, POINT at) { bold.ShowAt(target, at, L"Een vette hint"); }, 0x800000C2, 0,
         0x1121},
        {"plain tip", [&](HWND target, POINT at) { plain.ShowAt(target, at, L"Klik hier"); }, 0x80000082,
         WS_EX_TRANSPARENT, 0x10A1},
        {"text tip, centred", [&](HWND target, POINT at) { centred.ShowAt(target, at, L"In het midden"); }, 0x80000082,
         WS_EX_TRANSPARENT, 0x10A3},
        {"text tip at a point",
         [&](HWND target, POINT) {
             text.ShowAt(target, {60, 60}, L"Tempo");
         },
         0x800000C2, 0, 0x10A0},
        {"text tip at a point, centred",
         [&](HWND target, POINT) {
             text.ShowAt(target, {60, 60}, L"Tempo", true);
         },
         0x800000C2, 0, 0x10A2},
        {"menu tip", [&](HWND target, POINT) { menu.OnMenuSelect(target, MAKEWPARAM(4001, MF_MOUSESELECT)); },
         0x80000003, 0, 0xA3},
    };
    const ItemRect frame = window.ScreenRect();
    for (const Case& c : cases) {
        c.show(window.Handle(), {frame.x + 60, frame.y + 60});
        gui::WaitForIdle();
        const HWND tip = VisibleTip();
        ASSERT_TRUE(tip) << c.kind;
        EXPECT_EQ(DWORD(GetWindowLongW(tip, GWL_STYLE)) & StyleBits, c.style) << c.kind;
        EXPECT_EQ(DWORD(GetWindowLongW(tip, GWL_EXSTYLE)) & ExtendedBits, c.extendedStyle) << c.kind;
        // The common controls check cbSize. The V2 size leaves out the final reserved field and is
        // also accepted where the full structure is refused.
        TOOLINFOW tool = {.cbSize = TTTOOLINFOW_V2_SIZE};
        ASSERT_TRUE(SendMessageW(tip, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&tool))) << c.kind;
        EXPECT_EQ(tool.uFlags, c.toolFlags) << c.kind;
        // VisibleTip is meant for a single visible tip, so all of them are hidden before the next
        // case, whichever one was shown.
        balloon.Hide();
        text.Hide();
        for (TrackingTip* shown : {&plain, &centred, &pointer, &bold}) shown->Hide();
        // Flags of 0xFFFF without a menu handle are the way Windows tells that a menu has closed,
        // which takes the menu tip away.
        menu.OnMenuSelect(window.Handle(), MAKEWPARAM(0, 0xFFFF));
    }
}

TEST(Tooltips, AKeyedTipNamesTheItemsShortcutAndIsOnlyUpdatedOnceThereAreTips) {
    const auto tipWindows = [] {
        std::vector<HWND> found;
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND tip, LPARAM parameter) {
                wchar_t className[64] = {};
                GetClassNameW(tip, className, std::ssize(className));
                if (std::wstring_view(className) == TOOLTIPS_CLASSW)
                    reinterpret_cast<std::vector<HWND>*>(parameter)->push_back(tip);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    };
    const auto textOf = [](HWND tip, HWND control) {
        // Starts out empty, so a control without a tool reads as an empty text; the last check of
        // the test relies on this.
        wchar_t text[80] = {};
        // A tool is found by the pair of its parent window and its id, and for these tips the id
        // is the control's own handle.
        TOOLINFOW tool = {.cbSize = TTTOOLINFOW_V2_SIZE,
                          .hwnd = GetParent(control),
                          .uId = reinterpret_cast<UINT_PTR>(control),
                          .lpszText = text};
        SendMessageW(tip, TTM_GETTEXTW, std::size(text), reinterpret_cast<LPARAM>(&tool));
        return WideString(text);
    };
    // Tips that already exist on this thread are counted too, so the test compares with this
    // number and not with zero.
    const size_t before = tipWindows().size();
    gui::TestWindow window;
    window.CreateButton(First, L"Opslaan");
    window.CreateButton(Second, L"Sluit");
    const Shortcut shortcuts[] = {{CtrlKey | 'S', First}};
    window.UpdateKeyedTooltip(shortcuts, First, L"Opslaan");
    EXPECT_EQ(tipWindows().size(), before) << "no tips yet, so nothing to update";

    window.AddKeyedTooltip(shortcuts, First, L"Opslaan");
    window.AddKeyedTooltip(shortcuts, Second, L"Sluit");
    const std::vector<HWND> tips = tipWindows();
    // Two controls were given a tip, yet one tip window was added: they share it.
    ASSERT_EQ(tips.size(), before + 1);
    const HWND tip = tips.back();
    // First has a shortcut in the table and gets its name in brackets; Second has none and keeps
    // the bare text.
    EXPECT_EQ(textOf(tip, window.Item(First)), L"Opslaan (" + FormatKeyName(CtrlKey | 'S') + L")");
    EXPECT_EQ(textOf(tip, window.Item(Second)), L"Sluit");
    window.UpdateKeyedTooltip(shortcuts, First, L"Bewaar");
    EXPECT_EQ(textOf(tip, window.Item(First)), L"Bewaar (" + FormatKeyName(CtrlKey | 'S') + L")");
    // An update replaces a text; it gives no tool to a control that has none.
    window.CreateButton(Recent, L"Help");
    window.UpdateKeyedTooltip(shortcuts, Recent, L"Help");
    EXPECT_EQ(textOf(tip, window.Item(Recent)), L"");
}

// MeasureContent returns a field, so a test can change the length of the content at any time. The
// scroll range follows when UpdateScrollBars is called.
struct Ruler : ScrollablePaintedControl {
    SIZE MeasureContent(DeviceContext&) override { return {0, length}; }
    void Draw(DeviceContext& dc) override { dc.FillPaintRect(RGB(255, 255, 255)); }
    bool OnKeyDown(KeyCode key) override {
        lastKey = key;
        return true;
    }

    int length = 1000;
    KeyCode lastKey = 0;
};

TEST(PaintedControl, ScrollsWithinItsContentAndGetsKeysWithModifiers) {
    gui::TestWindow window;
    Ruler ruler;
    ruler.Create(window, First, WS_VISIBLE | WS_VSCROLL);
    ruler.Move({0, 0, 100, 200});
    // One notch moves 10 pixels. The furthest offset is 1000 - 200 = 800, so 5000 is cut back to
    // that. Content of 50 fits in the height of 200, so the offset then returns to 0.
    gui::TurnWheel(ruler, -1);
    EXPECT_EQ(ruler.ScrollOffset().y, 10);
    ruler.SetScrollY(5000);
    EXPECT_EQ(ruler.ScrollOffset().y, 800);
    ruler.length = 50;
    ruler.UpdateScrollBars();
    EXPECT_EQ(ruler.ScrollOffset().y, 0);

    SetFocus(ruler);
    gui::PressKey(CtrlKey | ShiftKey | 'A');
    // The letter A is 0x41, so the two modifiers make up the remaining 0x60000, above the bits of
    // the key itself.
    EXPECT_EQ(ruler.lastKey, 0x60041u);
}

TEST(MenuTips, ASecondTipForACommandReplacesTheFirstAndALongOneKeeps259Characters) {
    MenuTips tips;
    tips.Set(CommandId(9050), L"C:\\Partituren\\Oud.vnl");
    tips.Set(CommandId(9050), WideString(300, L'x'));
    // The second text wins and is cut from 300 characters; a command that was given no tip reads
    // as empty.
    EXPECT_EQ(tips.Text(CommandId(9050)), WideString(259, L'x'));
    EXPECT_EQ(tips.Text(CommandId(9051)), L"");
}

}  // namespace
}  // namespace vesk
