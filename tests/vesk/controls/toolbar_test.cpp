/*
 * Tests the tabbed toolbar, window toolbar, caption toolbar, tab strip and zoom control, mostly by
 * simulated mouse and messages, comparing the commands their owner window receives with an
 * expected list. The model and layout tests work on plain data, with made-up text widths in place
 * of fonts. The tables at the top feed nearly all toolbars, and ToolbarFrame builds a tabbed
 * toolbar from them in a window that records commands. Where looks or behaviour depend on the
 * system, a ScopedOsVersion is set up before the windows are made. A list of commands has to be
 * emptied before the next action is judged.
 */
#include <gtest/gtest.h>

#include "pictures/controls.h"
#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/controls/caption_toolbar.h"
#include "vesk/controls/tab_strip.h"
#include "vesk/controls/tabbed_toolbar.h"
#include "vesk/controls/window_toolbar.h"
#include "vesk/controls/zoom_control.h"
#include "vesk/core/diagnostics.h"
#include "vesk/core/memory.h"
#include "vesk/core/system_info.h"
#include "vesk/graphics/bitmaps.h"
#include "vesk/window/timer.h"

namespace vesk {
namespace {

using Kind = ToolbarTarget::Kind;
using Style = ToolbarButtonStyle;
using Commands = std::vector<int>;

// Command numbers, counted up from 1000. The enum is unscoped so that its values go straight into
// lists of int.
enum { New = 1000, Open, Save, SaveMenu, Undo, Redo, Snap, Left, Right, Spare, FileTab, EditTab, HelpTab };

constexpr OsVersion Windows10{.major = 10, .build = 19045};

// Tests address these buttons by position: New is 0, Save 2, the hidden Spare 4 between separators
// 3 and 5, Undo 6, Redo 7 and Snap 8. The model appends a Suite button, a divider and the overflow
// button, so the overflow button is always the last. Inserting a record here shifts the numbers
// used below.
constexpr ToolbarButtonRecord FileButtons[] = {
    {New, picture::CaptionNew, L"Nieuw Project", L"Nieuwe Lege Partituur", Style::DropDown},
    {Open, picture::CaptionOpen, L"Open", L"Open Partituur"},
    {Save, picture::CaptionSave, L"Bewaar", L"Bewaar Partituur", Style::Split, SaveMenu},
    ToolbarSeparator,
    {Spare, picture::ShareLike, L"Reserve"},
    ToolbarSeparator,
    {Undo, picture::CaptionUndo, L"Herstel"},
    {Redo, picture::CaptionRedo, L"Opnieuw"},
    {Snap, picture::ShareTwitter, L"Auto Formaat Nieuwe Noten", {}, Style::Checkable},
    ToolbarSeparator};
// Left and Right exclude each other as radio buttons. Snap occurs in both tables, so tests can
// tell whether a call reached one tab's button or the other's.
constexpr ToolbarButtonRecord EditButtons[] = {
    {Left, picture::CaptionUndo, L"Links", {}, Style::Checkable | Style::Radio},
    {Right, picture::CaptionRedo, L"Rechts", {}, Style::Checkable | Style::Radio},
    {Snap, picture::ShareTwitter, L"Auto", {}, Style::Checkable}};
// The model puts the Menu tab in front at index 0, so these three are tabs 1, 2 and 3. The last
// has no buttons of its own.
constexpr ToolbarTabRecord TabTable[] = {
    {FileTab, L"Partituur", FileButtons}, {EditTab, L"Bewerk", EditButtons}, {HelpTab, L"Help", {}}};
// Undo has two keys on purpose: texts that name a shortcut must take the first, Ctrl+Z.
constexpr Shortcut Keys[] = {{CtrlKey | 'Z', Undo}, {AltKey | VK_BACK, Undo}};

// Reads the items by position. The buffer is cleared for each item, so a separator, which has no
// text, comes out as an empty string. A shortcut belongs to the text, after a tab character.
StringList MenuTexts(HMENU menu) {
    StringList texts;
    for (int position = 0; position < GetMenuItemCount(menu); ++position) {
        wchar_t text[100] = {};
        GetMenuStringW(menu, position, text, 100, MF_BYPOSITION);
        texts.push_back(text);
    }
    return texts;
}

class ToolbarFrame : public gui::TestWindow {
public:
    ToolbarFrame() : TestWindow(1000, 300) {
        const MenuRecord table[] = {BeginSubmenu(L"&Bestand"), {Open, L"Open..."}, EndSubmenu,
                                    BeginSubmenu(L"&Help"),    {Spare, L"Over"},   EndSubmenu};
        // The bar gets its submenus before the toolbar is made. Open and Spare double as menu
        // commands here.
        BuildMenuFromTable(bar.get(), table);
        toolbar.Create(*this, TabTable);
        toolbar.SetShortcuts(Keys);
        // Leaves two separators around a hidden button, the case in which only one line may be
        // drawn.
        toolbar.SetButtonHidden(Spare, true);
        Resize(950);
    }

    // The toolbar is not handed the menu bar anywhere else; it reaches it through its owner.
    HMENU GetMenu() const override { return bar.get(); }
    bool FilterMessage(const MSG& message) override { return toolbar.PreTranslateMessage(message); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The system sends this message each time a menu loop begins, so the count tells how many
        // times a menu was opened.
        if (message == WM_ENTERMENULOOP) ++menusOpened;
        return TestWindow::WindowProc(message, wParam, lParam);
    }
    /// A drop-down button's command shows its menu here and returns when that has closed; this stands for the menu.
    void OnCommand(int id, int notification) override {
        TestWindow::OnCommand(id, notification);
        // The callback is taken out before it runs, so it serves one command, even if it sets off
        // another one itself.
        if (const auto once = std::exchange(duringCommand, nullptr)) once();
    }
    // A height of 2000 counts as a large window, in which the toolbar does not offer to fold.
    // Tests of folding call Layout with a height of 300 instead.
    void Resize(int width) { toolbar.Layout({0, 0, width, 2000}); }
    POINT At(Kind kind, int index = 0) const { return toolbar.TargetRect({kind, index}).Centre(); }
    // Returns the commands collected so far and empties the list, so each call starts clean.
    // Commands from actions between two calls would turn up in the next result.
    Commands Click(Kind kind, int index = 0) {
        gui::Click(toolbar, At(kind, index));
        return std::exchange(commands, {});
    }

    // Declared before the toolbar and so destroyed after it.
    UniqueMenu bar{CreateMenu()};
    TabbedToolbar toolbar;
    int menusOpened = 0;
    std::function<void()> duringCommand;
};

TEST(ToolbarModel, RadioButtonsTabsAndSearch) {
    ToolbarModel model;
    model.SetTabs(TabTable);
    // Checking Right takes the check from Left. A checked radio button cannot be unchecked by
    // itself, and Open is not checkable at all; in both cases SetChecked answers false.
    model.SetChecked(Left, true);
    model.SetChecked(Right, true);
    EXPECT_FALSE(model.SetChecked(Right, false));
    EXPECT_FALSE(model.SetChecked(Open, true));
    EXPECT_FALSE(model.FindButton(Left)->checked);
    // No tab is named, so the button on tab 2 is set along with the one on tab 1. Right keeps its
    // check, as Snap is checkable but not a radio button.
    model.SetChecked(Snap, true);
    EXPECT_TRUE(model.FindButton(Snap, 2)->checked && model.FindButton(Right)->checked);

    // Hiding the current tab makes another one current at once: from 3, the last, back to 2.
    model.SetCurrent(3);
    model.SetTabHidden(HelpTab, true);
    EXPECT_EQ(model.CurrentIndex(), 2);
    // Made current while hidden, a tab keeps the role until the row is drawn; the last tab falls back to an earlier.
    EXPECT_TRUE(model.SetCurrent(3));
    EXPECT_TRUE(model.LeaveHiddenTab());
    EXPECT_EQ(model.CurrentIndex(), 2);
    // A hidden button gives no search entry, so the list now begins with Open.
    model.Set(New, &ToolbarButton::hidden, true);
    EXPECT_EQ(model.SearchEntries().front().command, Open);
    EXPECT_EQ(model.SearchEntries().front().category, L"Werkbalk - Partituur");
    Commands searched;
    for (const ToolbarSearchEntry& entry : model.SearchEntries()) {
        if (entry.category == L"Werkbalk - Partituur") searched.push_back(entry.command);
    }
    // The zeros are separators, which have no command. Suite and the divider were appended by the
    // model; the overflow button that follows them is left out of the search.
    EXPECT_EQ(searched, (Commands{Open, Save, 0, Spare, 0, Undo, Redo, Snap, 0, toolbar_command::Suite,
                                  toolbar_command::Divider}));
}

// A setting reaches each tab's first button of a command; a second command reaches all of them.
TEST(ToolbarModel, ASecondCommandReachesEveryButtonOfItsCommand) {
    // Static because the constexpr tab records refer to it, and only an object with static storage
    // has an address that a constant may hold.
    static constexpr ToolbarButtonRecord Twice[] = {{Save, picture::CaptionSave, L"Bewaar", {}, Style::Split},
                                                    {Save, picture::CaptionSave, L"Bewaar ook", {}, Style::Split}};
    constexpr ToolbarTabRecord Tabs[] = {{FileTab, L"Partituur", Twice}, {EditTab, L"Bewerk", Twice}};
    gui::TestWindow owner(1000, 300);
    TabbedToolbar toolbar;
    toolbar.Create(owner, Tabs);
    toolbar.SetButtonSecondCommand(Save, SaveMenu);
    toolbar.SetButtonHidden(Save, true);
    // Tab 0 is the Menu tab, so the two tables are at 1 and 2.
    for (int tab = 1; tab <= 2; ++tab) {
        const ToolbarTab& buttons = toolbar.Model().Tabs()[tab];
        const auto saves = std::ranges::count_if(buttons.buttons, [](const ToolbarButton& button) {
            return button.command == Save && button.secondCommand == SaveMenu;
        });
        EXPECT_EQ(saves, 2);
        EXPECT_TRUE(buttons.buttons[0].hidden);
        EXPECT_FALSE(buttons.buttons[1].hidden);
    }
}

TEST(ToolbarModel, FlagsGiveTheStyleMostTellingFirst) {
    // Seen from the cases, 1 makes a separator, 2 checkable, 4 radio, 8 split and 128 drop-down. A
    // divider's command beats every flag, and the separator bit beats the rest. Radio counts only
    // together with checkable: 4 alone is plain, 6 is both.
    constexpr std::tuple<int, uint8_t, Style> cases[] = {
        {toolbar_command::Divider, 1 | 2 | 128, Style::Divider},
        {New, 1 | 2 | 8, Style::Separator},
        {New, 0, Style::Plain},
        {New, 4, Style::Plain},
        {New, 2, Style::Checkable},
        {New, 6, Style::Checkable | Style::Radio},
        {New, 8 | 128, Style::Split | Style::DropDown},
        {New, 2 | 128, Style::Checkable | Style::DropDown},
    };
    for (const auto& [command, flags, style] : cases) {
        // The flags are an eight-bit type, which a stream would print as a character; the
        // conversion makes it a number.
        EXPECT_EQ(ToolbarButtonStyleFromFlags(command, flags), style) << command << " " << int{flags};
    }
}

TEST(ToolbarModel, CheckingStopsAtAButtonThatCannotBeCheckedAndStaysInItsTab) {
    static constexpr ToolbarButtonRecord plain[] = {
        {Left, picture::CaptionUndo, L"Links"},
        {Right, picture::CaptionRedo, L"Rechts", {}, Style::Checkable | Style::Radio}};
    static constexpr ToolbarButtonRecord radios[] = {
        {Left, picture::CaptionUndo, L"Links", {}, Style::Checkable | Style::Radio},
        {Right, picture::CaptionRedo, L"Rechts", {}, Style::Checkable | Style::Radio},
        {Spare, picture::ShareLike, L"Midden", {}, Style::Checkable | Style::Radio}};
    constexpr ToolbarTabRecord tabs[] = {{FileTab, L"A", plain}, {EditTab, L"B", radios}, {HelpTab, L"C", {}}};
    ToolbarModel model;
    model.SetTabs(tabs);
    // The search meets the plain Left on tab 1 first and stops there, so the checkable Left on tab
    // 2 is not reached.
    EXPECT_FALSE(model.SetChecked(Left, true));
    EXPECT_FALSE(model.FindButton(Left, 2)->checked);

    // Right is checked on both tabs. Checking Spare, which only tab 2 has, then clears Right on
    // that tab and leaves the one on tab 1 alone, because a radio group ends at its tab.
    model.SetChecked(Right, true);
    model.SetChecked(Spare, true);
    EXPECT_TRUE(model.FindButton(Right, 1)->checked);
    EXPECT_FALSE(model.FindButton(Right, 2)->checked);

    // Even a tab without records gets the Suite button, the divider and the overflow button, whose
    // command is 0.
    Commands added;
    for (const ToolbarButton& button : model.Tabs()[3].buttons) added.push_back(button.command);
    EXPECT_EQ(added, (Commands{toolbar_command::Suite, toolbar_command::Divider, 0}));
    // The Menu tab opens the menu and cannot become the current tab.
    EXPECT_FALSE(model.SetCurrent(ToolbarModel::MenuTab));
}

TEST(ToolbarModel, FindsButtonsFromATabOnwardAndKeepsTextsShort) {
    const WideString longLabel(300, L'x');
    const ToolbarButtonRecord buttons[] = {{Snap, picture::ShareLike, longLabel, longLabel}};
    const ToolbarTabRecord tabs[] = {{FileTab, longLabel, buttons}, {EditTab, L"B", EditButtons}};
    ToolbarModel model;
    model.SetTabs(tabs);
    // Labels and tooltips of 300 characters are cut to the longest length allowed, for tabs and
    // buttons alike.
    EXPECT_EQ(model.Tabs()[1].label.size(), LongestToolbarText);
    EXPECT_EQ(model.FindButton(Snap)->label.size(), LongestToolbarText);
    EXPECT_EQ(model.FindButton(Snap)->tooltip.size(), LongestToolbarText);
    EXPECT_EQ(model.Tabs()[ToolbarModel::MenuTab].tooltip, L"Toon volledig menu (" + FormatKeyName(VK_MENU) + L")");

    // Gives the tab and the position of the button found, or -1 for both when there is none.
    const auto place = [&](int tab, int command) {
        const auto found = model.FindButtonFrom(tab, command);
        return found ? std::pair(found->tab, found->button) : std::pair(-1, -1);
    };
    // From tab 0 the first Snap is button 0 of tab 1; from tab 2 it is the third of the edit
    // buttons, at index 2. With two records the tabs run from 0 to 2, so 3 and -1 are out of range
    // and must find nothing.
    EXPECT_EQ(place(0, Snap), std::pair(1, 0));
    EXPECT_EQ(place(2, Snap), std::pair(2, 2));
    EXPECT_EQ(place(3, Snap), std::pair(-1, -1)) << "past the last tab";
    EXPECT_EQ(place(-1, Snap), std::pair(-1, -1));
    EXPECT_EQ(place(0, Open), std::pair(-1, -1));
}

TEST(TabbedToolbar, EachPartSendsItsCommandOnce) {
    ToolbarFrame frame;
    EXPECT_EQ(frame.Click(Kind::Button, 0), Commands{New});
    EXPECT_EQ(frame.Click(Kind::Button, 2), Commands{Save});
    // A split button has two targets: its main part sends the command, its drop part the second
    // command.
    EXPECT_EQ(frame.Click(Kind::DropPart, 2), Commands{SaveMenu});
    EXPECT_EQ(frame.Click(Kind::ShareIcon), Commands{share_command::LinkedIn});
    // A button marked as disabled here still sends its command and takes the check when clicked.
    frame.toolbar.SetButtonDisabled(Snap, true);
    EXPECT_EQ(frame.Click(Kind::Button, 8), Commands{Snap});
    EXPECT_TRUE(frame.toolbar.IsButtonChecked(Snap));
    // A press on one button that is released on another does nothing. Had it sent a command, that
    // would show in the list returned by the next click.
    gui::Drag(frame.toolbar, frame.At(Kind::Button, 1), frame.At(Kind::Button, 6));
    EXPECT_EQ(frame.Click(Kind::Tab, 2), Commands{EditTab});
    // The tab is already current, so a second click sends nothing.
    EXPECT_EQ(frame.Click(Kind::Tab, 2), Commands{});

    // The texts of a button on another tab, for a callout that names it.
    const auto texts = frame.toolbar.GetButtonTexts(Save);
    ASSERT_TRUE(texts);
    EXPECT_EQ(std::tuple(texts->label, texts->tooltip, texts->picture),
              std::tuple(WideString(L"Bewaar"), WideString(L"Bewaar Partituur"), picture::CaptionSave));
    // This is the command of a tab, not of a button, so there are no texts.
    EXPECT_FALSE(frame.toolbar.GetButtonTexts(HelpTab));
}

/// A radio button clicked again stays checked and sends its command; any other checkable button toggles.
TEST(TabbedToolbar, CheckableButtonsSendTheirCommandOnEveryClick) {
    ToolbarFrame frame;
    ASSERT_EQ(frame.Click(Kind::Tab, 2), Commands{EditTab});
    // Looks at tab 2, where the clicks below land; Snap also exists on tab 1.
    const auto checked = [&](int command) { return frame.toolbar.Model().FindButton(command, 2)->checked; };
    const std::tuple<int, int, bool, bool, bool> clicks[] = {
        // Button, its command, and then whether Left, Right and the checkable Snap are checked.
        {0, Left, true, false, false},
        {0, Left, true, false, false},
        {1, Right, false, true, false},
        {2, Snap, false, true, true},
        {2, Snap, false, true, false}};
    for (const auto& [index, command, left, right, snap] : clicks) {
        EXPECT_EQ(frame.Click(Kind::Button, index), Commands{command});
        EXPECT_EQ(std::tuple(checked(Left), checked(Right), checked(Snap)), std::tuple(left, right, snap)) << index;
    }
    // Selecting the Menu tab changes nothing: tab 2 stays current and no command goes out.
    frame.toolbar.SelectTab(ToolbarModel::MenuTab);
    EXPECT_EQ(frame.toolbar.CurrentTab(), 2);
    EXPECT_EQ(frame.commands, Commands{});
}

TEST(TabbedToolbar, TheShareMenuListsItsCommandsWithPicturesFromVistaOnExceptUnderWine) {
    const std::pair<OsVersion, bool> systems[] = {{{.major = 10, .build = 19045, .wine = true}, false},
                                                  {{.major = 10, .build = 19045}, true},
                                                  {{.major = 5, .minor = 1}, false}};
    for (const auto& [version, pictures] : systems) {
        // Set before the frame is made, so that the toolbar is created under this system version,
        // and put back at the end of each round.
        const ScopedOsVersion system(version);
        ToolbarFrame frame;
        // The callback gets the menu that opens. A returned position chooses that item; nullopt
        // closes the menu without a choice.
        const gui::ExpectMenu user([&](HMENU menu) {
            EXPECT_EQ(MenuTexts(menu),
                      (StringList{L"Like Orvik Software op Facebook", L"", L"Varnelo Delen op Facebook",
                                  L"Varnelo Delen op Twitter", L"Varnelo Delen op LinkedIn", L"", L"Verberg deeliconen",
                                  L"Toon deeliconen"}));
            MENUITEMINFOW item{.cbSize = sizeof item, .fMask = MIIM_BITMAP | MIIM_STATE};
            // The size and the mask must be filled in beforehand; the mask asks for the picture
            // and the state only.
            GetMenuItemInfoW(menu, 0, TRUE, &item);
            EXPECT_EQ(item.hbmpItem != nullptr, pictures) << version.major;
            // Item 7 is the last one, which shows the share icons. They are in view already, so it
            // is greyed.
            GetMenuItemInfoW(menu, 7, TRUE, &item);
            EXPECT_TRUE(item.fState & MFS_DISABLED);
            return std::nullopt;
        });
        gui::RightClick(frame.toolbar, frame.At(Kind::ShareIcon));
    }
}

TEST(TabbedToolbar, TheShareMenuIsTheSubmenuDeeloptiesAndGreysWhatTheRowAlreadyIs) {
    for (const bool shown : {true, false}) {
        const PopupMenu menu = BuildShareMenu(shown);
        EXPECT_EQ(MenuTexts(menu.Handle()), StringList{L"Deelopties"});
        // The submenu belongs to the popup menu and goes with it, so the handle holds only as long
        // as the menu lives.
        const HMENU options = GetSubMenu(menu.Handle(), 0);
        ASSERT_EQ(GetMenuItemCount(options), 8);
        const auto greyed = [&](int command) {
            return (GetMenuState(options, command, MF_BYCOMMAND) & MF_GRAYED) != 0;
        };
        // The command for the state the row is already in is greyed: Show while the icons are
        // shown, Hide while they are not.
        EXPECT_EQ(greyed(share_command::Hide), !shown);
        EXPECT_EQ(greyed(share_command::Show), shown);
        // Positions count the separators too. Like is 0, a separator 1, Facebook and Twitter 2 and
        // 3, LinkedIn 4.
        EXPECT_EQ(GetMenuItemID(options, 0), UINT{share_command::Like});
        EXPECT_EQ(GetMenuItemID(options, 4), UINT{share_command::LinkedIn});
    }
}

TEST(TabbedToolbar, TheMenuOpensByTabAndByAltAndLeavesTheBarWhole) {
    ToolbarFrame frame;
    for (const bool byKey : {false, true}) {
        // Set up before the click or key, because that call returns only after the menu has
        // closed. The second round finds both submenus again, so showing the menu once did not
        // take them out of the bar.
        const gui::ExpectMenu user([](HMENU menu) {
            EXPECT_EQ(MenuTexts(menu), (StringList{L"&Bestand", L"&Help"}));
            return std::nullopt;
        });
        byKey ? gui::PressKey(VK_MENU) : gui::Click(frame.toolbar, frame.At(Kind::Tab));
    }
    // Chooses the first item of the help menu, which the frame filled with Spare.
    const gui::ExpectMenu user([](HMENU) { return 0; });
    EXPECT_EQ(frame.Click(Kind::HelpMenu), Commands{Spare});
}

// The click that closes a popup stays queued and comes in as soon as the popup has gone: on the Menu tab it does not
// open the popup again, on a button it presses nothing. A click that comes later acts as ever.
TEST(TabbedToolbar, TheClickThatClosesAPopupOpensAndPressesNothing) {
    ToolbarFrame frame;
    // Posted rather than sent, so the press and release wait in the queue until a message loop
    // fetches them. The point is in the toolbar's client coordinates.
    const auto queueClick = [&](POINT at) {
        PostMessageW(frame.toolbar.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        PostMessageW(frame.toolbar.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    };
    // A popup that opens again is closed at once, and counted.
    Timer closer;
    // Without this a menu that wrongly opened again would keep the test waiting for someone to
    // close it.
    closer.StartRepeating(std::chrono::milliseconds(20), [&] {
        if (frame.menusOpened > 1) EndMenu();
    });
    {
        const gui::ExpectMenu user([&](HMENU) {
            queueClick(frame.At(Kind::Tab));
            return std::nullopt;
        });
        gui::Click(frame.toolbar, frame.At(Kind::Tab));
    }
    // The queued click has to be handled before the count means anything.
    gui::WaitForIdle();
    EXPECT_EQ(frame.menusOpened, 1);
    // A second menu opens on purpose further down, which the timer would otherwise close because
    // the count is above 1.
    closer.Stop();

    // The menu of the drop-down button is closed by a click on the Open button.
    frame.duringCommand = [&] { queueClick(frame.At(Kind::Button, 1)); };
    // Only New arrives. The click queued on Open while the menu was up must not press that button.
    EXPECT_EQ(frame.Click(Kind::Button, 0), Commands{New});
    // Lets some time pass, so that the next click no longer counts as the one that closed the
    // popup.
    Sleep(5);
    EXPECT_EQ(frame.Click(Kind::Button, 1), Commands{Open});
    {
        const gui::ExpectMenu user([](HMENU) { return std::nullopt; });
        gui::Click(frame.toolbar, frame.At(Kind::Tab));
    }
    EXPECT_EQ(frame.menusOpened, 2);
}

/// The drop-down part of a split button is its rightmost 1.875 character widths.
TEST(TabbedToolbar, TheDropPartOfASplitButtonIsOneAndSevenEighthsCharactersInWholeDialogUnits) {
    ToolbarFrame frame;
    const ItemRect drop = frame.toolbar.TargetRect({Kind::DropPart, 2});
    const ItemRect main = frame.toolbar.TargetRect({Kind::Button, 2});
    // 1.875 character widths are 7.5 dialog units, rounded to 8.
    EXPECT_EQ(drop.width, MulDiv(8, frame.CharsToPixels({1, 1}).cx, 4));
    EXPECT_EQ(main.x + main.width, drop.x);
    EXPECT_EQ(frame.Click(Kind::DropPart, 2), Commands{SaveMenu});
    Sleep(5);
    // One pixel left of the drop part is the last column of the main part, so this click has to
    // send Save and not its menu command.
    gui::Click(frame.toolbar, POINT{drop.x - 1, drop.Centre().y});
    EXPECT_EQ(std::exchange(frame.commands, {}), Commands{Save});
}

TEST(TabbedToolbar, TheHelpMenuEndsShortOfTheFoldElement) {
    ToolbarFrame frame;
    // Opens the help menu, notes the right edge of its window on the screen and gives it back
    // relative to the toolbar's left edge, so that it can be compared with the toolbar's width.
    const auto menuRightEnd = [&] {
        LONG right = 0;
        const gui::ExpectMenu user([&](HMENU) -> std::optional<int> {
            RECT place{};
            // "#32768" is the system's window class for popup menus. The menu has to be measured
            // in the callback, while it is still open.
            GetWindowRect(FindWindowW(L"#32768", nullptr), &place);
            right = place.right;
            return 0;
        });
        frame.Click(Kind::HelpMenu);
        return right - frame.toolbar.ScreenRect().x;
    };
    // The frame's layout is 2000 high and has no fold element, so the menu ends at the toolbar's
    // right edge. With a height of 300 the element appears there, and the menu has to end where it
    // begins.
    EXPECT_EQ(menuRightEnd(), frame.toolbar.Width());
    frame.toolbar.Layout({0, 0, 950, 300});
    const ItemRect fold = frame.toolbar.TargetRect({Kind::Collapse, 0});
    ASSERT_FALSE(fold.IsEmpty());
    EXPECT_EQ(menuRightEnd(), frame.toolbar.Width() - fold.width);
}

TEST(TabbedToolbar, WhatDoesNotFitMovesToTheOverflowMenu) {
    ToolbarFrame frame;
    // The reference stays in use through every resize below, so it shows the positions of the
    // latest layout.
    const std::vector<ToolbarButton>& buttons = frame.toolbar.Model().CurrentTab().buttons;
    // Separators 3 and 5 enclose the hidden Spare; exactly one of them may be drawn.
    EXPECT_NE(buttons[3].shown, buttons[5].shown) << "one line for two separators around a hidden button";
    EXPECT_FALSE(buttons.back().shown);
    EXPECT_EQ(buttons[6].shortcut, CtrlKey | 'Z') << "the first key of a command wins";

    // As wide as the right edge of Save. The overflow button needs room as well, so Save loses its
    // place too.
    frame.Resize(buttons[2].rect.right);
    gui::WaitForIdle();
    gui::Screenshot(frame, L"toolbar-narrow");
    // Save is a split button: its entry has dots after the label, and choosing it sends the second
    // command. The hidden Spare is missing, and its two separators appear as one line.
    const gui::ExpectMenu user([](HMENU menu) {
        EXPECT_EQ(MenuTexts(menu), (StringList{L"Bewaar...", L"", L"Herstel\tCtrl+Z", L"Opnieuw",
                                               L"Auto Formaat Nieuwe Noten", L"", L"Orvik Suite"}));
        return 0;
    });
    EXPECT_EQ(frame.Click(Kind::Button, static_cast<int>(buttons.size()) - 1), Commands{SaveMenu});

    // A button under the mouse that loses its place takes its tip along.
    frame.Resize(950);
    gui::MoveMouse(frame.toolbar, frame.At(Kind::Button, 0));
    ASSERT_EQ(gui::TooltipOf(frame.toolbar), L"Nieuwe Lege Partituur");
    // The width ends where New ends, which leaves no room for it beside the overflow button.
    frame.Resize(buttons[0].rect.right);
    ASSERT_FALSE(buttons[0].shown);
    EXPECT_EQ(gui::TooltipOf(frame.toolbar), L"");
}

TEST(TabbedToolbar, ACalloutPointsAtTheButtonOrTheOverflowButtonThatHoldsIt) {
    ToolbarFrame frame;
    const Balloon& balloon = frame.GetBalloon();
    // A hidden button has no place to point at, not even in the overflow menu, so no balloon
    // appears.
    frame.toolbar.ShowButtonCallout(Spare, L"Verborgen");
    EXPECT_FALSE(balloon.IsShown());
    frame.toolbar.ShowButtonCallout(Redo, L"Hier");
    EXPECT_TRUE(balloon.IsShown());

    const std::vector<ToolbarButton>& buttons = frame.toolbar.Model().CurrentTab().buttons;
    // With this width Redo has moved to the overflow menu. The balloon is still shown, now at the
    // overflow button.
    frame.Resize(buttons[2].rect.right);
    ASSERT_FALSE(buttons[7].shown);
    frame.toolbar.ShowButtonCallout(Redo, L"In het overloopmenu");
    EXPECT_EQ(balloon.Text(), L"In het overloopmenu");
    // A menu of the button still opens under the button's own place, below the tab row.
    const std::optional<ItemRect> anchor = frame.toolbar.GetButtonAnchor(Redo);
    ASSERT_TRUE(anchor);
    // The button's rectangle is in the toolbar's coordinates, the anchor in those of the owner.
    // Its x lies one pixel in from the button's left edge, while the width is the button's own.
    EXPECT_EQ(std::pair(anchor->x, anchor->width),
              std::pair(static_cast<int>(buttons[7].rect.left) + 1,
                        static_cast<int>(buttons[7].rect.right - buttons[7].rect.left)));
    EXPECT_EQ(anchor->y,
              frame.toolbar.RectInParent().y + frame.toolbar.Height() - anchor->height - frame.CaptionToolbarHeight());

    // Whether a button is shown is asked of the first tab that has it, whichever tab is current.
    frame.toolbar.SelectTab(2);
    ASSERT_TRUE(frame.toolbar.Model().FindButton(Snap, 2)->shown);
    // Snap on tab 1 did not fit in the narrow layout, so the answer is no, although the Snap on
    // the current tab is in view.
    EXPECT_FALSE(frame.toolbar.IsButtonShown(Snap));
}

/// A hidden tab that a command brings to the front gets its command sent, and hands its role on when painted.
TEST(TabbedToolbar, AHiddenTabSelectedGivesItsRoleToTheNextAtPaint) {
    ToolbarFrame frame;
    frame.toolbar.SetTabHidden(EditTab, true);
    ASSERT_EQ(frame.toolbar.CurrentTab(), 1);
    frame.toolbar.SelectTab(2);
    // Selecting the hidden tab sends its command and makes it current for now, so code that asks
    // before the next paint still sees tab 2.
    EXPECT_EQ(std::exchange(frame.commands, {}), Commands{EditTab});
    EXPECT_EQ(frame.toolbar.CurrentTab(), 2);
    // Paints at once instead of waiting for the queue. The paint passes the role on to tab 3,
    // without a command for it.
    UpdateWindow(frame.toolbar.Handle());
    EXPECT_EQ(frame.toolbar.CurrentTab(), 3);
    EXPECT_EQ(frame.commands, Commands{});
}

/// A tab acts only on a release after a press that the mouse has not taken out of the toolbar in between.
TEST(TabbedToolbar, APressedTabIsForgottenWhenTheMouseLeavesTheToolbar) {
    ToolbarFrame frame;
    // The round that leaves comes first for a reason: it selects nothing, so tab 2 is not yet
    // current in the second. The other way round the tab would be current already, and a click on
    // it sends nothing in any case.
    for (const bool leaves : {true, false}) {
        gui::MoveMouse(frame.toolbar, frame.At(Kind::Tab, 2));
        gui::MouseDown();
        if (leaves) {
            // Forty pixels below the toolbar. Both rounds then release over the tab, so the
            // excursion is the only difference between them.
            gui::MoveMouse(frame.toolbar, {frame.At(Kind::Tab, 2).x, frame.toolbar.Height() + 40});
            // The system notices on a timer of its own that the mouse has left.
            (void)gui::WaitUntil([] { return false; }, std::chrono::milliseconds(700));
        }
        gui::MoveMouse(frame.toolbar, frame.At(Kind::Tab, 2));
        gui::MouseUp();
        EXPECT_EQ(std::exchange(frame.commands, {}), leaves ? Commands{} : Commands{EditTab}) << leaves;
    }
}

/// With the mouse button held from elsewhere, tabs and elements still turn hot, but buttons wait for the release.
TEST(TabbedToolbar, OnlyButtonsStayColdUnderAHeldMouseButton) {
    ToolbarFrame frame;
    // The press takes place below the toolbar, so the toolbar knows nothing of it except that the
    // button is down.
    gui::MoveMouse(frame.toolbar, {frame.At(Kind::Button, 1).x, frame.toolbar.Height() + 40});
    gui::MouseDown();
    gui::MoveMouse(frame.toolbar, frame.At(Kind::Tab));
    // The tip serves as the sign that an element is hot: the Menu tab has one while the mouse
    // button is held, the Open button has not.
    EXPECT_EQ(gui::TooltipOf(frame.toolbar), frame.toolbar.Model().Tabs()[0].tooltip);
    gui::MoveMouse(frame.toolbar, frame.At(Kind::Button, 1));
    EXPECT_EQ(gui::TooltipOf(frame.toolbar), L"");
    gui::MouseUp();
    // A release over a button without a press on it sends nothing.
    EXPECT_EQ(frame.commands, Commands{});
    gui::MoveMouse(frame.toolbar, frame.At(Kind::Button, 0));
    EXPECT_EQ(gui::TooltipOf(frame.toolbar), L"Nieuwe Lege Partituur");
}

TEST(TabbedToolbar, FoldsOnlyInASmallWindow) {
    ToolbarFrame frame;
    const ItemRect small{0, 0, 950, 300};
    // Layout returns the area left below the toolbar, so its y is the toolbar's height: less of it
    // means that the buttons are folded away.
    const int full = frame.toolbar.Layout(small).y;
    // The click only sends the command. Folding is left to the owner, which the next line plays by
    // calling ToggleCollapsed itself.
    EXPECT_EQ(frame.Click(Kind::Collapse), Commands{toolbar_command::ToggleCollapsed});
    frame.toolbar.ToggleCollapsed();
    EXPECT_LT(frame.toolbar.Layout(small).y, full);
    // Folded, a release over an ordinary tab unfolds the buttons: after a press on another tab it selects nothing.
    gui::Drag(frame.toolbar, frame.At(Kind::Tab, 1), frame.At(Kind::Tab, 2));
    gui::WaitForIdle();
    EXPECT_EQ(std::exchange(frame.commands, {}), Commands{toolbar_command::ToggleCollapsed});
    EXPECT_EQ(frame.toolbar.CurrentTab(), 1);
    // Press and release on the same tab both select it and ask to unfold. The frame does not act
    // on that second command, so the toolbar stays folded until the larger layout.
    EXPECT_EQ(frame.Click(Kind::Tab, 2), (Commands{EditTab, toolbar_command::ToggleCollapsed}));
    EXPECT_EQ(frame.toolbar.Layout({0, 0, 2000, 2000}).y, full);
    // What counts is the owner's whole client area, not the part left to the toolbar.
    EXPECT_EQ(frame.toolbar.Layout(small, SIZE{2000, 2000}).y, full);
    // Nothing toggled it back; after a layout in a large window the toolbar counts as unfolded.
    EXPECT_FALSE(frame.toolbar.IsCollapsed());
}

TEST(TabbedToolbar, TheCurrentTabHasItsInnerLineAndButtonArrowsTheirFourRows) {
    // Windows 7 by its number, which gives the look with gradients. It is set before the frame is
    // made.
    const ScopedOsVersion gradientLook(OsVersion{.major = 6, .minor = 1});
    ToolbarFrame frame;
    gui::WaitForIdle();
    const RasterImage image = gui::Capture(frame.toolbar);
    const RECT tab = frame.toolbar.Model().Tabs()[1].rect;
    // One pixel inside the tab's left edge at half its height, where the inner line runs.
    EXPECT_EQ(image.Pixel(tab.left + 1, (tab.top + tab.bottom) / 2), (Color{131, 138, 140}));

    // The arrow is drawn in the system's button text colour, split into channels here to compare
    // it with the captured pixels.
    const COLORREF ink = GetSysColor(COLOR_BTNTEXT);
    const RECT save = frame.toolbar.Model().CurrentTab().buttons[2].rect;
    std::vector<int> rows;
    // Counts the pixels in that colour row by row within the right 8 dialog units of Save, its
    // drop part. Rows without any are skipped, which leaves the arrow: 7, 5, 3 and 1 pixels,
    // pointing down.
    for (int y = save.top; y < save.bottom; ++y) {
        int count = 0;
        for (int x = save.right - frame.DluToPixelsX(8); x < save.right; ++x)
            count += image.Pixel(x, y) == Color{GetRValue(ink), GetGValue(ink), GetBValue(ink)};
        if (count > 0) rows.push_back(count);
    }
    EXPECT_EQ(rows, (std::vector<int>{7, 5, 3, 1}));
}

TEST(ToolbarLayout, TheFoldElementShowsItsWordWhileTheTabsLeaveItRoom) {
    const ToolbarMetrics metrics(SIZE{6, 13});
    // Every character counts 6 pixels, so "Partituur" is 54 wide, and the results do not depend on
    // the fonts installed.
    const TextWidthFunction textWidth = [](std::wstring_view text) { return 6 * static_cast<int>(text.size()); };
    std::vector<ToolbarTab> tabs(2);
    tabs[0].label = L"Menu";
    tabs[1].label = L"Partituur";
    // A first layout with ample room only serves to find where the tabs end; the real widths are
    // built from that.
    LayOutTabRow(tabs, 2000, {}, metrics, textWidth);
    // The tabs and a tab gap before each.
    const int tabsEnd = tabs.back().rect.right;
    // The word needs more than its own width: one pixel to spare shows it, an exact fit does not.
    for (const auto& [spare, worded] : {std::pair{1, true}, {0, false}}) {
        const int width = tabsEnd + metrics.labelledCollapseWidth + spare;
        EXPECT_EQ(LayOutTabRow(tabs, width, {.collapsible = true}, metrics, textWidth).collapseHasLabel, worded)
            << spare;
    }
}

/// The beta label stands a small gap left of the share row's place, whether the row is shown or not, and goes when it
/// no longer fits right of the tabs.
TEST(ToolbarLayout, TheBetaLabelKeepsLeftOfTheShareRowsPlace) {
    const ToolbarMetrics metrics(SIZE{6, 13});
    const TextWidthFunction textWidth = [](std::wstring_view text) { return 6 * static_cast<int>(text.size()); };
    std::vector<ToolbarTab> tabs(2);
    tabs[0].label = L"Menu";
    tabs[1].label = L"Partituur";
    constexpr int ShareWidth = 100;
    const TabRowLayout wide = LayOutTabRow(tabs, 2000, {.beta = true, .shareWidth = ShareWidth}, metrics, textWidth);
    ASSERT_FALSE(IsRectEmpty(&wide.share));
    // The label ends one small gap before the share row. The same layout without the row must put
    // it in exactly the same spot.
    EXPECT_EQ(wide.beta.right, wide.share.left - metrics.smallGap);
    const TabRowLayout unwanted =
        LayOutTabRow(tabs, 2000, {.beta = true, .shareWidth = ShareWidth, .sharesWanted = false}, metrics, textWidth);
    EXPECT_TRUE(IsRectEmpty(&unwanted.share));
    EXPECT_TRUE(EqualRect(&unwanted.beta, &wide.beta));
    // Just too narrow for the share row: the beta label left of its place fits even less.
    const int tabsEnd = tabs.back().rect.right + metrics.tabGap;
    // Takes off all the room between the tabs and the share row, and one pixel more. If the row
    // began at 1880 and the tabs ended at 300, the width would be 2000 - 1580 - 1 = 419, and the
    // row would have to begin at 299, inside the tabs.
    const int narrow = 2000 - (wide.share.left - tabsEnd) - 1;
    const TabRowLayout cramped =
        LayOutTabRow(tabs, narrow, {.beta = true, .shareWidth = ShareWidth}, metrics, textWidth);
    EXPECT_TRUE(IsRectEmpty(&cramped.share));
    EXPECT_TRUE(IsRectEmpty(&cramped.beta));
}

/// Short of room, the tabs give up their slack from the last to the first, the Menu tab too, down to their labels and
/// 8 pixels; the tabs count with a gap between neighbours.
TEST(ToolbarLayout, TabsShortOfRoomGiveUpTheirSlackFromTheLast) {
    const ToolbarMetrics metrics(SIZE{6, 13});
    const TextWidthFunction textWidth = [](std::wstring_view text) { return 6 * static_cast<int>(text.size()); };
    std::vector<ToolbarTab> tabs(3);
    tabs[0].label = L"Menu";
    tabs[1].label = L"Partituur";
    tabs[2].label = L"Bewerk";
    // Lays the same tabs out anew at the given width and returns how wide each became. The
    // rectangles in tabs are therefore those of the last call.
    const auto widths = [&](int width) {
        LayOutTabRow(tabs, width, {}, metrics, textWidth);
        std::vector<int> widths;
        for (const ToolbarTab& tab : tabs) widths.push_back(tab.rect.right - tab.rect.left);
        return widths;
    };
    const std::vector<int> full = widths(2000);
    // The part of the width that the tabs cannot use, as the layout reports it. This call also
    // restores the full-width rectangles that the next line reads.
    const int spaceLeft = 2000 - LayOutTabRow(tabs, 2000, {}, metrics, textWidth).tabSpace;
    // The least width at which no tab has to shrink. The last right edge includes a gap before
    // each tab, but only those between neighbours count, so one is taken off.
    const int fits = tabs.back().rect.right - metrics.tabGap + spaceLeft;
    // Slack: 18 pixels on "Bewerk" (the 37-unit least width), 6 on "Partituur", 44 on the Menu tab.
    const std::pair<int, std::vector<int>> cases[] = {
        {0, {0, 0, 0}}, {5, {0, 0, 5}}, {20, {0, 2, 18}}, {30, {6, 6, 18}}, {200, {44, 6, 18}}};
    for (const auto& [excess, givenUp] : cases) {
        const std::vector<int> shortened = widths(fits - excess);
        for (size_t i = 0; i < tabs.size(); ++i) EXPECT_EQ(full[i] - shortened[i], givenUp[i]) << excess << " " << i;
    }
}

TEST(ToolbarLayout, AToolbarWithoutAnOwnerTakesFixedLengths) {
    // Made without a character size, the metrics fall back on constants, so they can be compared
    // as plain numbers.
    const ToolbarMetrics metrics;
    EXPECT_EQ((std::vector{metrics.iconSize, metrics.tabRowHeight, metrics.buttonAreaHeight, metrics.tabTop,
                           metrics.tabRowHeight - metrics.tabTop, metrics.narrowestTab, metrics.tabGap}),
              (std::vector{25, 25, 50, 2, 23, 55, 0}));
    // X turns horizontal dialog units into pixels. Its answer of 3 for 2 units is that of a
    // character 6 pixels wide: 2 * 6 / 4.
    EXPECT_EQ((std::vector{metrics.helpSize, metrics.helpMenuWidth, metrics.smallGap, metrics.labelledCollapseWidth,
                           metrics.betaPadding, metrics.X(2)}),
              (std::vector{16, 9, 3, 102, 12, 3}));
}

TEST(ToolbarLayout, NoLineStandsBeforeTheFirstVisibleButton) {
    const ToolbarMetrics metrics(SIZE{6, 13});
    std::vector<ToolbarButton> buttons;
    for (const ToolbarButtonRecord& record : {ToolbarButtonRecord{New}, ToolbarButtonRecord{toolbar_command::Divider},
                                              ToolbarButtonRecord{Open}, ToolbarButtonRecord{}})
        buttons.emplace_back(record);
    // With New hidden the divider would be the first thing in the row, a line with nothing before
    // it, so it is not shown.
    buttons[0].hidden = true;
    // The empty record makes a button without a command; this flag turns it into the overflow
    // button.
    buttons.back().isOverflow = true;
    LayOutButtons(buttons, 1000, metrics, [](std::wstring_view) { return 30; });
    EXPECT_FALSE(buttons[1].shown);
    EXPECT_TRUE(buttons[2].shown);
}

/// With buttons after the tab's first divider, the overflow button comes only once the left group reaches the first of
/// them; then it joins them at the right, and what the left group has in its way is left for its menu.
TEST(ToolbarLayout, TheOverflowButtonComesWhenTheLeftGroupReachesTheRightOne) {
    const ToolbarMetrics metrics(SIZE{6, 13});
    // Builds the buttons afresh for each width, because the layout writes places and visibility
    // into them. The order is New, a divider, Open, Save, another divider and the overflow button.
    const auto layOut = [&](int width) {
        std::vector<ToolbarButton> buttons;
        for (const ToolbarButtonRecord& record :
             {ToolbarButtonRecord{New}, ToolbarButtonRecord{toolbar_command::Divider}, ToolbarButtonRecord{Open},
              ToolbarButtonRecord{Save}, ToolbarButtonRecord{toolbar_command::Divider}, ToolbarButtonRecord{}})
            buttons.emplace_back(record);
        buttons.back().isOverflow = true;
        LayOutButtons(buttons, width, metrics, [](std::wstring_view) { return 30; });
        return buttons;
    };
    // The right group starts 10 pixels past the divider: short of it by less than the overflow button's width.
    const int rightGroup = 2 * metrics.X(40) + metrics.X(5);
    const int dividerLeft = metrics.X(40);
    // The extra pixel is the one the layout leaves free at the right edge. The right group then
    // starts 10 pixels past the divider, and everything fits without the overflow button.
    std::vector<ToolbarButton> buttons = layOut(dividerLeft + 10 + rightGroup + 1);
    EXPECT_FALSE(buttons.back().shown);
    EXPECT_TRUE(buttons[0].shown);
    EXPECT_TRUE(buttons[2].shown);

    // Eleven pixels less: the right group would start one pixel before the divider, so the two
    // groups meet and the overflow button appears.
    buttons = layOut(dividerLeft - 1 + rightGroup + 1);
    EXPECT_TRUE(buttons.back().shown);
    // The overflow button takes 11 units at the far right and pushes the right group that much to
    // the left, into the place of New. That is why New goes and Open stays.
    EXPECT_EQ(buttons.back().rect.right, buttons[2].rect.left + rightGroup + metrics.X(11));
    EXPECT_FALSE(buttons[0].shown) << "in the overflow button's way";
    EXPECT_TRUE(buttons[2].shown);

    // Without a divider all of them stand at the right.
    buttons.clear();
    for (const ToolbarButtonRecord& record : {ToolbarButtonRecord{New}, ToolbarButtonRecord{Open}})
        buttons.emplace_back(record);
    LayOutButtons(buttons, 500, metrics, [](std::wstring_view) { return 30; });
    // In a width of 500 the last button ends at 499. With characters 6 pixels wide, 40 units are
    // 60 pixels, so the first one starts at 499 - 120 = 379.
    EXPECT_EQ(buttons[0].rect.left, 499 - 2 * metrics.X(40));
    EXPECT_EQ(buttons[1].rect.right, 499);
    EXPECT_TRUE(buttons[0].shown && buttons[1].shown);
}

TEST(TabStrip, ClicksChangeAndCloseTabsAndTheCurrentOneStaysInView) {
    // The strip reports to its owner with these numbers, one for each kind of event.
    enum { Before = 100, After, Close, Context };
    gui::TestWindow window;
    TabStrip strip(
        {.beforeChange = Before, .afterChange = After, .close = Close, .context = Context, .closeBoxes = true});
    strip.Create(window, 3001);
    strip.Move({0, 0, 400, 28});
    // The keys are the caller's own numbers for the tabs. Here they match the positions, but
    // lookups go by key, and a key that no tab has gives null.
    for (int key = 0; key < 12; ++key) {
        const StripTab* tab = strip.AppendTab(L"Sonate", key);
        EXPECT_EQ(tab, strip.GetTab(key));
    }
    EXPECT_EQ(strip.GetTab(12), nullptr);
    strip.SelectTab(0);

    // Tab 0 is current already, so this click sends nothing. The click on tab 1 sends the command
    // before and the one after the change.
    gui::Click(strip, strip.TabRect(strip.Tabs()[0]).Centre());
    gui::Click(strip, strip.TabRect(strip.Tabs()[1]).Centre());
    // A press on one close box released on another closes nothing.
    gui::Drag(strip, strip.CloseBoxRect(strip.Tabs()[0]).Centre(), strip.CloseBoxRect(strip.Tabs()[1]).Centre());
    // The strip only asks: it sends the command and names the tab through ClosingKey. Removing the
    // tab is up to the owner, so tab 2 is still there.
    gui::Click(strip, strip.CloseBoxRect(strip.Tabs()[2]).Centre());
    gui::RightClick(strip, strip.TabRect(strip.Tabs()[3]).Centre());
    EXPECT_EQ(window.commands, (Commands{Before, After, Close, Context}));
    gui::Screenshot(strip, L"tab_strip");
    EXPECT_EQ(strip.ClosingKey(), 2);
    EXPECT_EQ(strip.ContextKey(), 3);
    // The click on the close box and the right click did not change the current tab.
    EXPECT_EQ(strip.CurrentKey(), 1);
    // Beside the tabs the context command still goes out, with no tab to act on.
    window.commands.clear();
    // Left of the first tab, within the margin of 14 pixels.
    gui::RightClick(strip, POINT{3, 12});
    EXPECT_EQ(window.commands, Commands{Context});
    EXPECT_FALSE(strip.ContextKey());
    // Just beside its close box a tab is chosen, not closed.
    window.commands.clear();
    const ItemRect box = strip.CloseBoxRect(strip.Tabs()[4]);
    // One pixel to the left of the close box.
    gui::Click(strip, POINT{box.x - 1, box.Centre().y});
    EXPECT_EQ(window.commands, (Commands{Before, After}));
    EXPECT_EQ(strip.CurrentKey(), 4);

    const int start = strip.TabRect(strip.Tabs()[0]).x;
    // This point near the right edge lies on the scroll arrow, so the tabs move to the left.
    gui::Click(strip, POINT{395, 12});
    EXPECT_LT(strip.TabRect(strip.Tabs()[0]).x, start);
    // A tab chosen out of view comes just inside the margin, half the strip's height.
    strip.SelectTab(11);
    EXPECT_EQ(strip.TabRect(strip.Tabs().back()).Right(), 400 - 14);
    // The current tab must also stay in view when the strip itself gets narrower, without a new
    // selection.
    strip.Move({0, 0, 200, 28});
    EXPECT_EQ(strip.TabRect(strip.Tabs().back()).Right(), 200 - 14);
    strip.SelectTab(0);
    EXPECT_EQ(strip.TabRect(strip.Tabs()[0]).x, 14);
    strip.SelectTab(1);
    // Tab 1 is current and is the first to be removed, then all the others except tab 0. That one
    // returns to its original place, and no tab inherits the selection.
    for (int key = 1; key < 12; ++key) strip.RemoveTab(key);
    EXPECT_EQ(strip.TabRect(strip.Tabs()[0]).x, start);
    EXPECT_FALSE(strip.CurrentKey());
}

// A row that memory cannot grow takes no tab, says so, and keeps the tabs it has.
TEST(TabStrip, ATabThatCannotBeHadIsReportedAndNotAdded) {
    // Only the failures of allocation count; the other functions are overridden because the
    // interface demands them.
    struct Counting : Diagnostics {
        int failures = 0;
        void IncrementUsageCounter(std::wstring_view) override {}
        void RecordFailure(std::wstring_view, std::wstring_view) override {}
        void RecordCallStack(std::wstring_view) override {}
        void ReportAllocationFailure() override { ++failures; }
    } diagnostics;
    const ScopedService<Diagnostics> service(diagnostics);
    TabStrip strip;
    // Makes the program see no available memory for as long as this object lives, so growth is
    // refused at a size that does not depend on the machine.
    const ScopedAvailableMemory memory({0});
    // Rows of up to a million bytes are always granted; the first one beyond is refused.
    int added = 0;
    while (added < 1'000'000 && strip.AppendTab(L"Etude", added)) ++added;
    // The row had grown past half a million bytes before the refusal, so it was one of the large
    // steps that failed and not the first tab.
    EXPECT_GT(added * sizeof(StripTab), 500'000u);
    EXPECT_EQ(std::ssize(strip.Tabs()), added);
    // One refusal gives one report, and the loop ends there.
    EXPECT_EQ(diagnostics.failures, 1);
    EXPECT_EQ(strip.Tabs().back().key, added - 1);
}

// In tabs of one width the number follows a short title, and a long title gives way to it.
TEST(TabStrip, ABadgeFollowsItsTitleInsideTheTab) {
    gui::TestWindow window;
    TabStrip strip({.closeBoxes = true, .fixedTabWidth = 150});
    strip.Create(window, 3001);
    strip.Move({0, 0, 400, 28});
    strip.AppendTab(L"Lied", 0);
    strip.AppendTab(L"Een heel lange titel die niet past", 1);
    for (const StripTab& tab : strip.Tabs()) {
        strip.SetTabNumber(tab.key, L"2");
        const ItemRect title = strip.TitleRect(tab);
        const ItemRect badge = strip.BadgeRect(tab);
        // From left to right come the title, the badge and the close box, none touching the next.
        // For the long title this means that the title was shortened.
        EXPECT_GT(badge.x, title.Right()) << tab.key;
        EXPECT_LT(badge.Right(), strip.CloseBoxRect(tab).x) << tab.key;
        // One line of the small font, from the tab's top.
        EXPECT_EQ(badge.y, strip.TabRect(tab).y) << tab.key;
        EXPECT_LT(badge.height, strip.TabRect(tab).height * 2 / 3) << tab.key;
    }
    const StripTab& shortOne = strip.Tabs()[0];
    // After the four letters of "Lied" the badge lies in the left half of its tab, so it follows
    // the title and is not fixed at the right.
    EXPECT_LT(strip.BadgeRect(shortOne).x, strip.TabRect(shortOne).Centre().x);
}

TEST(TabStrip, ReleasedArrowGlidesToATabEdgeAndTextsKeepTheOffsetInRange) {
    gui::TestWindow window;
    TabStrip strip;
    strip.Create(window, 3001);
    strip.Move({0, 0, 300, 28});
    // Half the strip's height of 28.
    const int margin = 14;
    for (int key = 0; key < 12; ++key) strip.AppendTab(L"Partita " + std::to_wstring(key), key);
    // Both edges of every tab as they are now. The glide may end at any one of them, so the test
    // looks for a match among all.
    const auto edges = [&] {
        std::vector<int> all;
        for (const StripTab& tab : strip.Tabs())
            all.insert(all.end(), {strip.TabRect(tab).x, strip.TabRect(tab).Right()});
        return all;
    };

    // Held, the arrow scrolls 10 pixels at a time; let go, it glides on until a tab meets the margin.
    gui::Click(strip, strip.TabRect(strip.Tabs()[0]).Centre());
    gui::MoveMouse(strip, {295, 12});
    gui::MouseDown();
    // At least three steps of 10 pixels, which takes the repeat of a held button and not just the
    // first press.
    EXPECT_TRUE(gui::WaitUntil([&] { return strip.TabRect(strip.Tabs()[0]).x <= margin - 30; }));
    gui::MouseUp();
    // The right margin is at 300 - 14 = 286; the glide is over when an edge has come to lie
    // exactly there.
    EXPECT_TRUE(gui::WaitUntil([&] { return std::ranges::count(edges(), 300 - margin) > 0; }))
        << testing::PrintToString(edges());

    // The second click of a double click on an arrow is one step of 10 pixels, which no glide follows.
    const auto settle = [] {
        // Waits 700 milliseconds whatever happens, with messages handled meanwhile, so that
        // repeats and glides have time to finish or to show that they go on.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
        std::ignore = gui::WaitUntil([&] { return std::chrono::steady_clock::now() > end; });
    };
    settle();
    const int before = strip.TabRect(strip.Tabs()[0]).x;
    // Windows sends this message in place of the second press of a double click, so the strip has
    // to treat it as a press.
    strip.Send(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(295, 12));
    EXPECT_EQ(strip.TabRect(strip.Tabs()[0]).x, before - 10);
    strip.Send(WM_LBUTTONUP, 0, MAKELPARAM(295, 12));
    settle();
    // Still one step after release and pause: the offset stays where it is, even with no tab edge
    // at the margin.
    EXPECT_EQ(strip.TabRect(strip.Tabs()[0]).x, before - 10);

    // The badge widens its tab; clearing it narrows it again.
    const int plain = strip.Tabs()[1].width;
    strip.SetTabNumber(1, L"2");
    EXPECT_GT(strip.Tabs()[1].width, plain);
    strip.ClearTabNumber(1);
    EXPECT_EQ(strip.Tabs()[1].width, plain);

    // Scrolled to the end, a shorter title of a tab out of view pulls the tabs back to the right margin.
    strip.SelectTab(11);
    // The shorter tab makes the whole row shorter. With the old offset a gap would open at the
    // right, so the offset has to shrink with it.
    strip.SetTabTitle(0, L"P");
    EXPECT_EQ(strip.TabRect(strip.Tabs().back()).Right(), 300 - margin);
    strip.SetTabTitle(0, WideString(400, L'x'));
    // Longer titles are cut; of the 400 characters 259 remain.
    EXPECT_EQ(strip.Tabs()[0].title.size(), 259u);
}

TEST(ZoomControl, StepsByTensWithinItsLevelsAndOffersThemSorted) {
    gui::TestWindow window(700, 100);
    StatusBarPanel bar;
    bar.Create(window);
    // The first part ends at 100 and the second, with -1, runs to the bar's right edge. The
    // control sits in that second part.
    bar.SetParts({100, -1});
    ZoomControl zoom;
    // The levels are given out of order, to show that the menu sorts them and that the lowest sets
    // the limit.
    zoom.Create(bar, 1, {.levels = {33, 100, 50}});
    bar.Layout(window.ClientRect());

    gui::Click(zoom.Parts().zoomIn);
    EXPECT_EQ(zoom.Zoom(), 40);
    EXPECT_EQ(std::exchange(window.commands, {}), Commands{1069});
    zoom.Step(-1);
    // Ten less than 40 would be 30, which is below the lowest level, so the step stops at 33.
    EXPECT_EQ(zoom.Zoom(), 33);
    // Automatic is a mode and not a level: the last level, 33, stays the zoom and appears in the
    // label behind "Auto".
    zoom.SetZoom(ZoomControl::Automatic);
    EXPECT_EQ(zoom.Parts().label.GetText(), L"Auto: 33%");
    EXPECT_TRUE(zoom.IsAutomatic());
    EXPECT_EQ(zoom.Zoom(), 33);
    gui::Screenshot(bar.Bar(), L"zoom");
    // A dragged thumb sets the level the slider reports, no longer an automatic one.
    bar.Bar().Send(WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 77), zoom.Parts().slider.Handle());
    EXPECT_EQ(zoom.Zoom(), 77);
    EXPECT_EQ(zoom.Parts().label.GetText(), L"77%");

    const gui::ExpectMenu user([](HMENU menu) {
        // The levels run from high to low, and each item's number is the level itself. Position 4
        // is the last item, which fits the page to the screen.
        EXPECT_EQ(MenuTexts(menu), (StringList{L"100%", L"50%", L"33%", L"", L"Aanpassen aan Scherm"}));
        EXPECT_EQ(GetMenuItemID(menu, 1), 50u);
        return 4;
    });
    gui::Click(zoom.Parts().label);
    EXPECT_EQ(window.commands.back(), 1070);

    // However narrow its part, the control stays inside it, its pieces side by side.
    for (const int partLeft : {100, 500}) {
        bar.SetParts({partLeft, -1});
        bar.Layout(window.ClientRect());
        RECT part = {};
        ASSERT_TRUE(bar.Bar().Send(SB_GETRECT, 1, &part));
        // Goes from right to left: each piece must end no further right than the left edge of the
        // one before it, and the last may not start before the part does. All rectangles are in
        // the bar's coordinates.
        int right = part.right;
        for (const NativeWindow child :
             {zoom.Parts().zoomIn, NativeWindow(zoom.Parts().slider), zoom.Parts().zoomOut, zoom.Parts().label}) {
            const ItemRect rect = child.RectInParent();
            EXPECT_LE(rect.Right(), right) << partLeft;
            right = rect.x;
        }
        EXPECT_GE(right, part.left) << partLeft;
    }

    // Held down, zoom-in steps at once and then again and again; let go, it stops.
    zoom.SetZoom(40);
    gui::MoveMouse(zoom.Parts().zoomIn, zoom.Parts().zoomIn.ClientRect().Centre());
    gui::MouseDown();
    // The first step comes with the press itself. A repeat may already have followed, so more than
    // 50 is accepted.
    EXPECT_GE(zoom.Zoom(), 50);
    EXPECT_TRUE(gui::WaitUntil([&] { return zoom.Zoom() >= 70; }));
    gui::MouseUp();
    const int released = zoom.Zoom();
    // A repeat that went on after the release would change the zoom within these 400 milliseconds.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    std::ignore = gui::WaitUntil([&] { return std::chrono::steady_clock::now() > end; });
    EXPECT_EQ(zoom.Zoom(), released);
}

// Resizes the window first, since the layout is computed from its new client area.
void NarrowTo(gui::TestWindow& window, WindowToolbar& toolbar, int width) {
    window.ResizeClientArea(width, 100);
    toolbar.Layout(window.ClientRect());
}

TEST(WindowToolbar, GivesUpTheSuiteButtonFirst) {
    const ScopedOsVersion system(Windows10);
    gui::TestWindow window(600, 100);
    WindowToolbar toolbar;
    // Open and Save, the second and third record of the table.
    toolbar.Create(window, std::span(FileButtons).subspan(1, 2));
    toolbar.AddSuiteButton();
    toolbar.AddHelpButton();
    toolbar.AddMoreButton();
    toolbar.Layout(window.ClientRect());
    gui::WaitForIdle();
    gui::Screenshot(window, L"window-toolbar");

    // Small steps of 5 pixels, so that the loop stops at the first width at which something no
    // longer fits.
    int width = 600;
    while (toolbar.CrowdedOutCommands().empty()) NarrowTo(window, toolbar, width -= 5);
    EXPECT_EQ(toolbar.CrowdedOutCommands(), Commands{toolbar_command::Suite});
    // Wine's toolbar cannot show the menu button, so what does not fit is simply gone.
    EXPECT_EQ(toolbar.Control().Send(TB_ISBUTTONHIDDEN, toolbar_command::More) != 0, IsRunningUnderWine());
    while (toolbar.CrowdedOutCommands().size() < 2) NarrowTo(window, toolbar, width -= 5);
    const gui::ExpectMenu user([](HMENU menu) {
        // Next to go is Help. The menu lists both under their short texts.
        EXPECT_EQ(MenuTexts(menu), (StringList{L"Suite", L"Help (F1)"}));
        return 0;
    });
    // Sends the menu button's command directly, which also works where the button itself cannot be
    // shown.
    window.SendCommand(toolbar_command::More);
    NarrowTo(window, toolbar, 600);
    EXPECT_TRUE(toolbar.CrowdedOutCommands().empty());
}

TEST(WindowToolbar, NamesAShortcutInATipOnceAndDrawsItsOwnGradientRowByRow) {
    gui::TestWindow window(600, 100);
    WindowToolbar toolbar;
    // Only Open has a key here, so Open's tip gets one appended and Save's does not. The help tip
    // has F1 in it once.
    constexpr Shortcut openKey[] = {{CtrlKey | 'O', Open}};
    toolbar.Create(window, std::span(FileButtons).subspan(1, 2), openKey);
    toolbar.AddSuiteButton();
    toolbar.AddHelpButton();
    toolbar.Layout(window.ClientRect());
    const auto tip = [&](int command) {
        wchar_t text[300] = {};
        // A toolbar control asks its parent for the text of a tip by this notification. Sending it
        // to the window by hand gives the text without a mouse or a delay.
        NMTBGETINFOTIPW request{{toolbar.Control(), WindowToolbar::ControlId, TBN_GETINFOTIPW}, text, 300, command};
        window.Send(WM_NOTIFY, WindowToolbar::ControlId, &request);
        return WideString(text);
    };
    EXPECT_EQ(tip(Open), L"Open Partituur (" + FormatKeyName(CtrlKey | 'O') + L")");
    EXPECT_EQ(tip(Save), L"Bewaar Partituur");
    EXPECT_EQ(tip(IDHELP), L"Toon de handleiding (F1)");
    EXPECT_EQ(tip(toolbar_command::Suite), L"Open de Orvik Suite");

    // Where the system cannot draw a gradient: white at the top, evenly down to the shade at the bottom.
    const DibSection surface = CreateDibSection(4, 11);
    const UniqueDC memory(CreateCompatibleDC(nullptr));
    const SelectedObject selected(memory.get(), surface.bitmap.get());
    DeviceContext context(memory.get());
    // Eleven rows make ten steps. Red falls from 255 to 155, so by 10 a row: 205 in row 5 and 155
    // in row 10.
    context.FillGradientRows({0, 0, 4, 11}, RGB(255, 255, 255), RGB(155, 55, 5));
    // Takes the last of the four columns, so the fill must reach the right edge too. Red is in
    // bits 16 to 23 of a pixel.
    const auto red = [&](int row) { return (surface.pixels[row * 4 + 3] >> 16) & 0xFF; };
    EXPECT_EQ(red(0), 255u);
    EXPECT_EQ(red(5), 205u);
    EXPECT_EQ(red(10), 155u);
}

TEST(WindowToolbar, LeavesAButtonItsWindowHidAloneAndGreysADisabledOneInItsMenu) {
    gui::TestWindow window(600, 100);
    WindowToolbar toolbar;
    toolbar.Create(window, std::span(FileButtons).first(5));
    toolbar.AddSuiteButton();
    toolbar.AddHelpButton();
    toolbar.AddMoreButton();
    toolbar.Layout(window.ClientRect());
    // Hidden directly in the control, as a window may do itself, and not through the toolbar's
    // layout.
    toolbar.Control().Send(TB_HIDEBUTTON, Open, TRUE);
    toolbar.EnableButton(Save, false);

    const auto crowdsOutSave = [&] {
        const Commands crowded = toolbar.CrowdedOutCommands();
        return std::ranges::find(crowded, Save) != crowded.end();
    };
    // The second condition ends the loop if Save never gives way.
    for (int width = 600; !crowdsOutSave() && width > 0;) NarrowTo(window, toolbar, width -= 5);
    // Open is missing from the list, because the layout did not hide it. New still has its place.
    EXPECT_EQ(toolbar.CrowdedOutCommands(), (Commands{Save, Spare, toolbar_command::Suite, IDHELP}));
    // Each separator that the layout hid follows an item, so each stays.
    const gui::ExpectMenu user([](HMENU menu) -> std::optional<int> {
        EXPECT_EQ(MenuTexts(menu), (StringList{L"Bewaar", L"", L"Reserve", L"Suite", L"", L"Help (F1)"}));
        EXPECT_TRUE(GetMenuState(menu, Save, MF_BYCOMMAND) & MF_GRAYED);
        EXPECT_FALSE(GetMenuState(menu, IDHELP, MF_BYCOMMAND) & MF_GRAYED);
        return std::nullopt;
    });
    window.SendCommand(toolbar_command::More);
    // The menu button must not stay pressed after its menu has closed.
    EXPECT_FALSE(toolbar.Control().Send(TB_ISBUTTONCHECKED, toolbar_command::More));

    NarrowTo(window, toolbar, 600);
    EXPECT_TRUE(toolbar.CrowdedOutCommands().empty());
    // With room again the layout brings back what it hid itself, such as Save, but Open stays
    // hidden as the window wanted.
    EXPECT_TRUE(toolbar.Control().Send(TB_ISBUTTONHIDDEN, Open));
    EXPECT_FALSE(toolbar.Control().Send(TB_ISBUTTONHIDDEN, Save));
}

// The disabled pictures copy the buttons' own; the first two buttons of the table, and those added after it, are
// greyed: grey through and through, partly see-through, and clear where the picture's background was.
TEST(WindowToolbar, GreysTheFirstTwoButtonsAndThoseAddedLater) {
    gui::TestWindow window(600, 100);
    WindowToolbar toolbar;
    // Open, Save, a separator and Spare.
    toolbar.Create(window, std::span(FileButtons).subspan(1, 4));
    toolbar.AddSuiteButton();
    // Copies the pixels of one picture out of the image list that the given message returns. The
    // list keeps its pictures in one bitmap, so the picture's own rectangle picks it out. An index
    // without a picture gives an empty result, which the check below catches.
    const auto imageOf = [&](UINT message, int index) {
        IMAGEINFO info{};
        const auto list = reinterpret_cast<HIMAGELIST>(toolbar.Control().Send(message));
        if (!ImageList_GetImageInfo(list, index, &info)) return std::vector<Color>{};
        const RasterImage strip = BitmapToRasterImage(info.hbmImage);
        std::vector<Color> pixels;
        for (int y = info.rcImage.top; y < info.rcImage.bottom; ++y) {
            for (int x = info.rcImage.left; x < info.rcImage.right; ++x) pixels.push_back(strip.Pixel(x, y));
        }
        return pixels;
    };
    const auto isGreyed = [](const std::vector<Color>& pixels) {
        const auto greyedPixel = [](Color pixel) {
            // Each pixel must be either clear or an equal mix of the colours with an alpha of at
            // most 85, a third of full.
            return pixel.alpha == 0 || (pixel.red == pixel.green && pixel.green == pixel.blue && pixel.alpha <= 85);
        };
        // At least one pixel must be visible, or an entirely clear picture would pass as greyed.
        return std::ranges::all_of(pixels, greyedPixel) && std::ranges::any_of(pixels, &Color::alpha);
    };
    // The pictures of Open, Save and Spare (the separator has none), then of Suite.
    const std::pair<int, bool> images[] = {{0, true}, {1, true}, {2, false}, {3, true}};
    for (const auto& [image, greyed] : images) {
        const std::vector<Color> disabled = imageOf(TB_GETDISABLEDIMAGELIST, image);
        ASSERT_FALSE(disabled.empty()) << image;
        EXPECT_EQ(isGreyed(disabled), greyed) << image;
        if (!greyed) {
            // A picture that is not greyed must be an exact copy of the ordinary one.
            EXPECT_EQ(disabled, imageOf(TB_GETIMAGELIST, image)) << image;
        }
    }

    // Without a picture of its own a button takes a cell of the system's standard pictures.
    const ToolbarImageSource standard[] = {{.standardCell = 1}, {.standardCell = 6}};
    // Replaces the disabled pictures from the first on. Two are given, so those of the buttons
    // behind them are made again from the ordinary pictures, as the last check shows.
    toolbar.SetDisabledImages(standard);
    EXPECT_TRUE(isGreyed(imageOf(TB_GETDISABLEDIMAGELIST, 0)));
    EXPECT_TRUE(isGreyed(imageOf(TB_GETDISABLEDIMAGELIST, 1)));
    // The two cells must give different pictures, so that one picture used twice does not pass.
    EXPECT_NE(imageOf(TB_GETDISABLEDIMAGELIST, 0), imageOf(TB_GETDISABLEDIMAGELIST, 1));
    EXPECT_EQ(imageOf(TB_GETDISABLEDIMAGELIST, 2), imageOf(TB_GETIMAGELIST, 2)) << "taken afresh from the own";
}

TEST(CaptionToolbar, ACompositedFrameAnswersForItsBordersCaptionAndMenu) {
    // Borders 8 pixels wide at the sides, 2 high at the top and bottom.
    const CompositedFrame frame{{400, 300}, 8, 2, 31, 20};
    // The points lie on both sides of the edges. Rows 0 and 1 are the top border, and row 2 is
    // caption. The bottom border starts at 300 - 2 = 298 and the right one at 400 - 8 = 392. At
    // the left side the corner reaches further down than the top border, so (2, 2) is still a
    // corner.
    const std::pair<POINT, int> cases[] = {{{2, 2}, HTTOPLEFT},    {{200, 1}, HTTOP},      {{200, 2}, HTCAPTION},
                                           {{200, 40}, HTMENU},    {{200, 60}, HTCLIENT},  {{395, 60}, HTRIGHT},
                                           {{200, 297}, HTCLIENT}, {{200, 298}, HTBOTTOM}, {{7, 298}, HTBOTTOMLEFT}};
    for (const auto& [point, hit] : cases) EXPECT_EQ(frame.HitTest(point), hit) << point.x << ',' << point.y;
}

/// Stands in the title bar and takes no mouse event.
class IdleAccessory : public CaptionAccessory {
public:
    int Width() const override { return 60; }
    void Draw(DeviceContext&, const ItemRect&) override {}
    bool OnMouseDown(POINT) override { return false; }
    bool OnMouseUp(POINT) override { return false; }
    bool OnMouseMove(POINT) override { return false; }
    void OnMouseLeave() override {}
};

TEST(CaptionToolbar, OnlyTheTitleBetweenStripAndAccessoryDragsTheWindow) {
    gui::TestWindow window;
    // Without a caption style there would be no title bar to stand in.
    window.ChangeStyle(0, WS_CAPTION | WS_SYSMENU);
    window.Move({0, 0, 600, 300});
    CaptionToolbar caption;
    caption.Attach(window, Keys);
    caption.AddButton(Undo, picture::CaptionUndo, L"Herstel");
    IdleAccessory accessory;
    caption.SetAccessory(&accessory);
    const ItemRect frame = window.ScreenRect();
    const ItemRect box = caption.AccessoryRect();
    ASSERT_FALSE(box.IsEmpty());
    // The accessory's rectangle counts from the window's corner, the hit test from the screen's,
    // so the window's position is added.
    const int y = frame.y + box.Centre().y;
    const auto hitAt = [&](int x) { return window.Send(WM_NCHITTEST, 0, MAKELPARAM(frame.x + x, y)); };
    // Of these answers only HTCAPTION lets the system drag the window. Buttons, the accessory and
    // the strip just to its right answer HTMENU instead.
    EXPECT_EQ(hitAt(caption.ButtonRect(0).Centre().x), HTMENU);
    EXPECT_EQ(hitAt(box.x - 10), HTCAPTION);
    EXPECT_EQ(hitAt(box.x + 1), HTMENU);
    EXPECT_EQ(hitAt(box.Right() + 3), HTMENU);
    // The caption toolbar keeps a plain pointer. The accessory is declared later and destroyed
    // first, so it is taken away before that.
    caption.SetAccessory(nullptr);
}

TEST(CaptionToolbar, OnlyEnabledButtonsSendTheirCommand) {
    gui::TestWindow window;
    window.ChangeStyle(0, WS_CAPTION | WS_SYSMENU);
    CaptionToolbar caption;
    caption.Attach(window, Keys);
    caption.AddButton(Undo, picture::CaptionUndo, L"Herstel");
    caption.AddButton(Redo, picture::CaptionRedo, L"Opnieuw");
    caption.EnableButton(Undo, false);
    // Square buttons of 14 dialog units, a pixel apart, centred on the caption even when it is thinner.
    const int side = window.DluToPixelsX(14);
    const ItemRect first = caption.ButtonRect(0);
    const ItemRect second = caption.ButtonRect(1);
    EXPECT_EQ(std::pair(first.width, first.height), std::pair(side, side));
    EXPECT_EQ(second.x, first.Right() + 1);
    EXPECT_EQ(first.y, second.y);
    for (const int index : {0, 1}) {
        // Button rectangles count from the window's corner, while the messages carry screen
        // coordinates.
        const POINT centre = caption.ButtonRect(index).Moved(window.ScreenRect().x, window.ScreenRect().y).Centre();
        const LPARAM point = MAKELPARAM(centre.x, centre.y);
        // The disabled button answers the hit test like the enabled one, so a press on it does not
        // drag the window.
        EXPECT_EQ(window.Send(WM_NCHITTEST, 0, point), HTMENU);
        window.Send(WM_NCLBUTTONDOWN, HTMENU, point);
        window.Send(WM_NCLBUTTONUP, HTMENU, point);
    }
    EXPECT_EQ(window.commands, Commands{Redo});

    // The release decides.
    const ItemRect frame = window.ScreenRect();
    const auto at = [&](int index) {
        const POINT centre = caption.ButtonRect(index).Moved(frame.x, frame.y).Centre();
        return MAKELPARAM(centre.x, centre.y);
    };
    // First from Redo to the disabled Undo, which sends nothing, then from Undo to Redo, which
    // sends Redo. So the second Redo in the list comes from the button under the release.
    window.Send(WM_NCLBUTTONDOWN, HTMENU, at(1));
    window.Send(WM_NCLBUTTONUP, HTMENU, at(0));
    window.Send(WM_NCLBUTTONDOWN, HTMENU, at(0));
    window.Send(WM_NCLBUTTONUP, HTMENU, at(1));
    EXPECT_EQ(window.commands, (Commands{Redo, Redo}));
}

/// The tip of the button under the mouse names its shortcut, above every other window and whether or not the frame is
/// active; the mouse leaving the title bar takes it away.
TEST(CaptionToolbar, AButtonsTipNamesItsShortcut) {
    gui::TestWindow window;
    window.ChangeStyle(0, WS_CAPTION | WS_SYSMENU);
    CaptionToolbar caption;
    caption.Attach(window, Keys);
    caption.AddButton(Undo, picture::CaptionUndo, L"Herstel");
    const POINT centre = caption.ButtonRect(0).Moved(window.ScreenRect().x, window.ScreenRect().y).Centre();
    // Puts the real mouse on the button as well, so that the message sent next agrees with it.
    SetCursorPos(centre.x, centre.y);
    window.Send(WM_NCMOUSEMOVE, HTMENU, MAKELPARAM(centre.x, centre.y));
    // Goes through the top-level tooltip windows, each search starting behind the last find, until
    // one is owned by this window. Tips of other programs are passed over; null means that there
    // is none yet.
    const auto ownTip = [&] {
        HWND tip = nullptr;
        do tip = FindWindowExW(nullptr, tip, TOOLTIPS_CLASSW, nullptr);
        while (tip && GetWindow(tip, GW_OWNER) != window.Handle());
        return tip;
    };
    HWND tip = nullptr;
    // The tip comes after a delay. The assignment in the condition keeps its handle for the checks
    // that follow.
    ASSERT_TRUE(gui::WaitUntil([&] { return (tip = ownTip()) != nullptr; }));
    EXPECT_TRUE(GetWindowLongPtrW(tip, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(GetWindowLongPtrW(tip, GWL_STYLE) & TTS_ALWAYSTIP);
    wchar_t text[80] = {};
    // The shorter size leaves out the last member of the structure, which tooltips of older common
    // controls do not know.
    TOOLINFOW tool{.cbSize = TTTOOLINFOW_V2_SIZE, .lpszText = text};
    ASSERT_TRUE(SendMessageW(tip, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&tool)));
    // Undo has two keys in the table, and the tip names the first.
    EXPECT_STREQ(text, L"Herstel (Ctrl+Z)");
    window.Send(WM_NCMOUSELEAVE);
    // The tip's window is destroyed, not merely hidden.
    EXPECT_FALSE(IsWindow(tip));
}

TEST(CaptionToolbar, TheOlderStylesCaptionPicturesFollowItsCaptionColour) {
    using namespace picture;
    // The colour chooses the set, blue, olive or silver, and the two flags, active and maximised,
    // choose the picture within it. Two quite different blues lead to the same set.
    const std::tuple<COLORREF, bool, bool, Picture> cases[] = {
        {RGB(0, 84, 227), true, false, CaptionBlue},
        {RGB(10, 36, 106), false, true, CaptionBlueMaximisedInactive},
        {RGB(139, 161, 105), true, false, CaptionOlive},
        {RGB(139, 161, 105), false, false, CaptionOliveInactive},
        {RGB(139, 161, 105), true, true, CaptionOliveMaximised},
        {RGB(192, 192, 192), false, true, CaptionSilverMaximisedInactive},
        {RGB(192, 192, 192), true, false, CaptionSilver},
    };
    for (const auto& [colour, active, maximised, expected] : cases) {
        EXPECT_EQ(CaptionBackground(colour, active, maximised), expected) << std::hex << colour << active << maximised;
    }
}

/// Before Windows 10 the system paints its own caption for these two messages unless the frame seems hidden.
TEST(CaptionToolbar, TheFrameSeemsHiddenWhileTheSystemActivatesItOrChangesItsTitle) {
    // The flag tells whether the frame has to seem hidden. Wine is exempt even when it reports an
    // older system.
    const std::pair<OsVersion, bool> systems[] = {{OsVersion{.major = 6, .minor = 1}, true},
                                                  {Windows10, false},
                                                  {OsVersion{.major = 6, .minor = 1, .wine = true}, false}};
    for (const auto& [version, conceals] : systems) {
        const ScopedOsVersion system(version);
        gui::TestWindow window;
        window.ChangeStyle(0, WS_CAPTION | WS_SYSMENU);
        std::vector<bool> visibleDuring;
        ScopedSubclass beneath;
        // Attached before the caption toolbar and therefore called after it, this listener sees
        // the window as the system will when the message reaches it.
        beneath.Attach(window, [&](const SubclassMessage& message) {
            if (message.id == WM_NCACTIVATE || message.id == WM_SETTEXT)
                visibleDuring.push_back(GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE);
            return message.Forward();
        });
        CaptionToolbar caption;
        caption.Attach(window, Keys);
        window.Send(WM_NCACTIVATE, FALSE);
        window.SetText(L"Partituur 2");
        // Two messages, so two entries: invisible during both where the frame is concealed,
        // visible during both elsewhere. Afterwards the window must be visible again and have its
        // new title.
        EXPECT_EQ(visibleDuring, std::vector<bool>(2, !conceals)) << version.major << version.wine;
        EXPECT_TRUE(window.IsVisible());
        EXPECT_EQ(window.GetText(), L"Partituur 2");
    }
}

/// The frame names its toolbar, which answers for the frame's top inset while it lives. A change of theme or
/// composition is answered 0, and the frame's own listeners still hear of it.
TEST(CaptionToolbar, TheFrameNamesItsToolbarWhichAnswersThemeChangesWithZero) {
    gui::TestWindow window;
    window.ChangeStyle(0, WS_CAPTION | WS_SYSMENU);
    std::vector<UINT> heard;
    ScopedSubclass beneath;
    // Attached first, so the caption toolbar stands in front of it. It answers 7 so that the 0
    // expected below can only come from the toolbar.
    beneath.Attach(window, [&](const SubclassMessage& message) {
        if (message.id == WM_THEMECHANGED || message.id == WM_DWMCOMPOSITIONCHANGED) {
            heard.push_back(message.id);
            return LRESULT{7};
        }
        return message.Forward();
    });
    {
        CaptionToolbar caption;
        caption.Attach(window, Keys);
        // The pointer to the toolbar is kept as a window property, which is how the static
        // GetTopInset can find it from the window alone.
        EXPECT_EQ(GetPropW(window, L"CaptionToolbar"), &caption);
        EXPECT_EQ(CaptionToolbar::GetTopInset(window), window.CaptionToolbarHeight());
    }
    // A window whose toolbar has gone has no inset.
    EXPECT_EQ(GetPropW(window, L"CaptionToolbar"), nullptr);
    EXPECT_EQ(CaptionToolbar::GetTopInset(window), 0);
    CaptionToolbar caption;
    caption.Attach(window, Keys);
    EXPECT_EQ(window.Send(WM_THEMECHANGED), 0);
    EXPECT_EQ(window.Send(WM_DWMCOMPOSITIONCHANGED), 0);
    // Both messages were passed on, although the listener's answer was not used.
    EXPECT_EQ(heard, (std::vector<UINT>{WM_THEMECHANGED, WM_DWMCOMPOSITIONCHANGED}));
}

TEST(FrameControls, PaintInBothLooks) {
    for (const bool flat : {false, true}) {
        // The version decides the look: flat for Windows 10, gradients for 6.1. It has to be set
        // before the frame is made.
        const ScopedOsVersion system(flat ? Windows10 : OsVersion{.major = 6, .minor = 1});
        ToolbarFrame frame;
        frame.toolbar.SetBeta(true);
        frame.toolbar.SetButtonChecked(Snap, true);
        frame.toolbar.SetButtonDisabled(Redo, true);
        // The area below the toolbar, in which first the tab strip and then the status bar find
        // their place.
        const ItemRect rest = frame.toolbar.Layout(frame.ClientRect());
        TabStrip strip({.closeBoxes = true});
        strip.Create(frame, 3001);
        strip.Move({0, rest.y, rest.width, frame.DluToPixelsY(17)});
        for (const wchar_t* title : {L"Naamloos", L"Für Elise", L"Wilhelmus"})
            strip.AppendTab(title, std::ssize(strip.Tabs()));
        strip.SetTabNumber(0, L"2");
        strip.SelectTab(1);
        StatusBarPanel bar;
        bar.Create(frame);
        bar.SetParts({100, -1});
        ZoomControl zoom;
        zoom.Create(bar, 1);
        zoom.ShowZoom(75);
        bar.Layout(rest);
        // Rests the mouse on Save, so that the screenshot includes a hot button.
        gui::MoveMouse(frame.toolbar, frame.At(Kind::Button, 2));
        gui::Screenshot(frame, flat ? L"frame-flat" : L"frame-gradient");

        // Four pixels in from the corner of the checked Snap, on its background.
        const POINT checked = frame.toolbar.TargetRect({Kind::Button, 8}).Inset(4, 4).TopLeft();
        const RasterImage toolbar = gui::Capture(frame.toolbar);
        // Compares with the look instead of testing each apart: the flat look must have this
        // colour there, and the other must not.
        EXPECT_EQ(toolbar.Pixel(checked.x, checked.y) == (Color{201, 229, 252}), flat);
        // The gradient look softens the current tab's top corners and opens the foot of its sides.
        const ItemRect current = frame.toolbar.TargetRect({Kind::Tab, frame.toolbar.CurrentTab()});
        EXPECT_EQ(toolbar.Pixel(current.x + 1, current.y) == (Color{151, 158, 160}), !flat);
        EXPECT_EQ(toolbar.Pixel(current.Right() - 1, current.Bottom() - 1) == (Color{255, 255, 255}), !flat);
    }
}

}  // namespace
}  // namespace vesk
