/*
 * Opens real windows and works them as a user would, to check dialogs, tool windows, dialog items,
 * dialog templates and property sheets. A modal call blocks, so each test first sets up a
 * gui::ExpectDialog with the steps to take, and then runs the dialog, during which those steps are
 * carried out. What the steps changed is checked on the dialog object after the call returns.
 * ScopedOsVersion makes the code believe it runs on another system for as long as the object
 * lives. Tests of window placement share the settings store, so they write or delete the entries
 * they depend on first.
 */
#include <gtest/gtest.h>

#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/core/settings.h"
#include "vesk/core/system_info.h"
#include "vesk/window/dialog_background.h"
#include "vesk/window/property_sheet.h"
#include "vesk/window/tooltips.h"
#include "vesk/window/window_placement.h"

namespace vesk {
namespace {

// The order matters: an up-down control finds its edit field under the next id, so TempoEdit must
// directly follow Tempo (107 and 108). Starting at 100 keeps the ids clear of IDOK, IDCANCEL and
// IDHELP.
enum Id { Intro = 100, Group, NameLabel, Name, ClefLabel, Clef, TempoLabel, Tempo, TempoEdit, Repeat, Parts };

// A small dialog with one control of each common kind. It adds a letter to events for each stage
// it passes, so a test can check both the order of the stages and that none came twice.
class PartDialog : public Dialog {
public:
    void OnInit() override {
        SetText(L"Partij");
        CreateLabel(Intro, L"Geef de partij een naam en kies de sleutel waarin de noten worden geschreven.");
        CreateGroupBox(Group, L"Instrument");
        CreateLabel(NameLabel, L"Naam:");
        CreateEdit(Name);
        CreateLabel(ClefLabel, L"Sleutel:");
        CreateComboBox(Clef).Fill({L"Vioolsleutel", L"Bassleutel"}, 0);
        CreateLabel(TempoLabel, L"Tempo:");
        CreateUpDown(Tempo, 20, 400, 120);
        CreateCheckBox(Repeat, L"Herhalingen afspelen");
        AddCancelHelpButtons();
        // Runs when the user picks an entry, not when Fill selects the first one. So clef stays
        // empty until a choice is made.
        OnComboSelect(Clef, [this] { clef = GetDlgItemString(Clef); });

        // The layout refers to controls by id, so they are created first. FitToLayout comes last,
        // when the layout holds everything the window must have room for.
        Layout().AddText(Intro).AddRowGap();
        LayoutBox& group = Layout().AddGroup(Group);
        group.AddLabel(NameLabel).AddColumnGap().AddEdit(Name, 20).AddRowGap();
        group.AddLabel(ClefLabel).AddColumnGap().AddComboBox(Clef).AddRowGap();
        group.AddLabel(TempoLabel).AddColumnGap().AddUpDown(Tempo, 10);
        Layout().AddRowGap().AddCheckBox(Repeat);
        FitToLayout();
        events += 'i';
    }
    void OnAfterInit() override { events += 'a'; }
    void OnDestroy() override { events += 'd'; }
    // Keeps the arrows and their edit field enabled only while the box is ticked. The box starts
    // unticked, so the tempo cannot be changed at first.
    void UpdateControls() override { Spin(Tempo).EnablePair(IsDlgItemChecked(Repeat)); }
    // Returning false keeps the dialog open. The fields are read before the check, so a refused OK
    // also changes name and tempo; their values count only once the dialog has ended with OK.
    bool OnOK() override {
        name = GetDlgItemString(Name);
        tempo = Spin(Tempo).GetPos();
        if (name.empty()) ShowBalloonTip(Name, L"Een naam is nodig.");
        return !name.empty();
    }

    std::string events;
    WideString name;
    WideString clef;
    int tempo = 0;
};

TEST(Dialog, IsFilledInRefusesBadInputAndEndsOnce) {
    PartDialog dialog;
    gui::ExpectDialog user([&](DialogItems items) {
        EXPECT_EQ(gui::FindLayoutFaults(items), StringList());
        // The tempo field must be disabled until the click on the check box below.
        EXPECT_FALSE(items.Item(TempoEdit).IsEnabled());
        gui::Click(items.Item(Repeat));
        gui::ReplaceText(items.Item(TempoEdit), L"96");
        // Return acts as OK while the name is still empty: OnOK refuses and the balloon appears.
        gui::PressKey(VK_RETURN);
        ASSERT_TRUE(dialog.GetBalloon().IsShown());
        // No control is named here, so the text goes to whichever has the focus, which must be the
        // name field. Typing also takes the balloon away.
        gui::Type(L"Cello");
        EXPECT_FALSE(dialog.GetBalloon().IsShown());
        gui::PressKey(VK_TAB);
        // Tab moves from the name to the combo box, and Down picks the second entry, which sets
        // clef.
        gui::PressKey(VK_DOWN);
        gui::Screenshot(items, L"dialog");
        gui::Click(gui::FindChild(items, L"OK"));
    });
    EXPECT_TRUE(dialog.DoModal(nullptr));
    // One letter for each stage, even though OK was pressed twice and refused the first time.
    EXPECT_EQ(dialog.events, "iad");
    EXPECT_EQ(dialog.name, L"Cello");
    EXPECT_EQ(dialog.clef, L"Bassleutel");
    EXPECT_EQ(dialog.tempo, 96);
}

TEST(Dialog, FitsWithTheAnswersOfWindows10AndCanRunAgain) {
    const ScopedOsVersion windows10({.major = 10, .build = 19045});
    PartDialog dialog;
    // One object is run twice, so nothing of the first run may hinder the second. DoModal returns
    // false for 5 as well as for IDCANCEL, and Result keeps the number itself.
    for (const int result : {5, IDCANCEL}) {
        gui::ExpectDialog user([&](DialogItems items) {
            EXPECT_EQ(gui::FindLayoutFaults(items), StringList());
            // A combo box and an edit field set the height of their rows in different ways, yet
            // must come out equally high.
            EXPECT_EQ(items.GetDlgItemRect(Clef).height, items.GetDlgItemRect(Name).height);
            result == IDCANCEL ? gui::PressKey(VK_ESCAPE) : dialog.End(result);
        });
        EXPECT_FALSE(dialog.DoModal(nullptr));
        EXPECT_EQ(dialog.Result(), result);
    }
}

TEST(Dialog, OwnLoopDisablesTheOwnerFiltersKeysAndKeepsThePlacement) {
    struct Preview : Dialog, KeyHandler {
        void OnInit() override { SetKeyHandler(this); }
        bool OnKeyDown(KeyCode key) override {
            // The handler sees the key before the dialog does and ends the dialog itself. Its
            // return value does not matter for that.
            if (key == (CtrlKey | 'P')) End(IDOK);
            return false;
        }
    } preview;
    gui::TestWindow owner;
    // A stored width far below the minimum of 50 columns. It must be raised on opening, and the
    // raised width is what is stored afterwards.
    WriteSettingInt(L"Preview", L"Width", 10);
    int minimumWidth = 0;
    gui::ExpectDialog user([&](DialogItems items) {
        // Measured while the dialog is open, because the conversion from columns to pixels needs
        // its window and font.
        minimumWidth = items.ColumnsToPixels(50);
        EXPECT_FALSE(owner.IsEnabled());
        // It follows the frame as other modeless windows do, and cannot be minimized apart from it.
        EXPECT_TRUE(IsModelessWindow(preview));
        EXPECT_FALSE(GetWindowLongW(preview, GWL_STYLE) & WS_MINIMIZEBOX);
        gui::PressKey(CtrlKey | 'P');
    });
    EXPECT_TRUE(preview.RunModelessModally(owner, L"Preview", {80, 20}, {50, 10}));
    // The owner is disabled for the length of the loop and must be enabled again however the loop
    // ends. The last run below checks this for a quit message.
    EXPECT_TRUE(owner.IsEnabled());
    EXPECT_EQ(ReadSettingInt(L"Preview", L"Width", 0), minimumWidth);
    EXPECT_GT(ReadSettingInt(L"Preview", L"Height", 0), 0);

    gui::ExpectDialog closer([&](DialogItems) { preview.Send(WM_CLOSE); });
    EXPECT_FALSE(preview.RunModelessModally(owner, L"Preview", {80, 20}, {50, 10}));

    // A quit message ends the dialog's own loop too, with false as the result.
    gui::ExpectDialog quitter([](DialogItems) { PostQuitMessage(0); });
    EXPECT_FALSE(preview.RunModelessAsModal(owner, {40, 10}));
    MSG leftOver;
    // Takes away a WM_QUIT that is still in the queue. Left there, it would end the next message
    // loop on this thread, which belongs to a later test.
    PeekMessageW(&leftOver, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    EXPECT_TRUE(owner.IsEnabled());
}

TEST(Dialog, StartsCentredAndRemembersWhereAMaximisedWindowReturnsTo) {
    const WideString section = L"PlacementTest";
    // Entries left by an earlier run would be restored in place of the default size.
    for (const wchar_t* name : {L"Maximized", L"X", L"Y", L"Width", L"Height"}) DeleteSetting(section, name);
    RECT work = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const ItemRect area = ItemRect::From(work);
    // rcNormalPosition is the place the window returns to, and it can be read while the window is
    // maximized. The length member must be filled in before the call.
    const auto normalRect = [](HWND window) {
        WINDOWPLACEMENT placement = {sizeof placement};
        GetWindowPlacement(window, &placement);
        return ItemRect::From(placement.rcNormalPosition);
    };

    Dialog first;
    ASSERT_TRUE(first.CreateResizable(nullptr, {40, 10}));
    // Nothing stored: the default size, no taller than the work area, in its middle.
    RestoreWindowPlacement(first, section, {300, area.height + 500});
    const ItemRect normal = normalRect(first);
    // The width of 300 is centred. The height asked for is 500 more than the work area has, so it
    // is cut to the area's height and the window starts at its top.
    EXPECT_EQ(normal, (ItemRect{area.x + (area.width - 300) / 2, area.y, 300, area.height}));
    EXPECT_FALSE(IsZoomed(first));
    ShowWindow(first, SW_MAXIMIZE);
    // Saved before the window is destroyed, since the placement is read from the window.
    first.SaveWindowPlacement(section);
    first.DestroyHwnd();
    EXPECT_TRUE(ReadSettingBool(section, L"Maximized", false));
    // The rectangle stored is the one to return to, not that of the maximized window.
    EXPECT_EQ(ReadSettingInt(section, L"X", 0), normal.x);
    EXPECT_EQ(ReadSettingInt(section, L"Width", 0), normal.width);

    Dialog second;
    ASSERT_TRUE(second.CreateResizable(nullptr, {40, 10}));
    // The size of 100 by 100 is only the default for when nothing is stored, so it must not show
    // up here.
    RestoreWindowPlacement(second, section, {100, 100});
    EXPECT_TRUE(IsZoomed(second));
    EXPECT_EQ(normalRect(second), normal);
    second.DestroyHwnd();
}

TEST(Dialog, ModelessOnesFollowTheFrameAndAreOnlyActivatedWhenOpen) {
    PartDialog dialog;
    ASSERT_TRUE(dialog.ShowModelessDialog(nullptr));
    // The second call finds the dialog open and only activates it. A second set-up would add
    // another letter to events.
    ASSERT_TRUE(dialog.ShowModelessDialog(nullptr));
    // A popup that is not one of the program's modeless dialogs, to show that
    // EnableModelessWindows leaves other windows alone.
    const HWND ordinary =
        CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EnableModelessWindows(false);
    EXPECT_FALSE(dialog.IsEnabled());
    EXPECT_TRUE(IsWindowEnabled(ordinary));
    DestroyWindow(ordinary);
    EnableModelessWindows(true);
    EXPECT_TRUE(dialog.IsEnabled());
    // Lets waiting messages be handled first, so that the dialog has gone through all its opening
    // stages before it is cancelled.
    gui::WaitForIdle();
    dialog.Cancel();
    EXPECT_EQ(dialog.events, "iad");
}

/// Opened again, a tool window comes to the front; stored sizes below its minimum are raised to it, caption included.
TEST(ToolWindow, OpensOnceAndKeepsItsMinimumSize) {
    constexpr int CaptionAllowance = 10;
    const WideString section = L"ToolWindowTest";
    WriteSettingInt(section, L"Width", 10);
    WriteSettingInt(section, L"Height", 10);
    gui::TestWindow owner;
    ToolWindow tool(section);
    ASSERT_TRUE(tool.Open(owner, {60, 12}, {40, 10}));
    const HWND opened = tool.Handle();
    EXPECT_TRUE(IsModelessWindow(opened));
    const SIZE minimum = tool.CharsToPixels({40, 10});
    // Read while the window is still open: Open itself writes the raised sizes back to the
    // settings.
    EXPECT_EQ(ReadSettingInt(section, L"Width", 0), minimum.cx);
    EXPECT_EQ(ReadSettingInt(section, L"Height", 0), minimum.cy + CaptionAllowance);
    // The minimum also holds after opening: a request for 5 by 5 pixels must end at the minimum or
    // above.
    SetWindowPos(tool, nullptr, 0, 0, 5, 5, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_GE(tool.ScreenRect().width, minimum.cx);
    EXPECT_GE(tool.ScreenRect().height, minimum.cy + CaptionAllowance);

    // The owner is made active first. Otherwise the tool window would still be active, and the
    // check on the second Open would prove nothing.
    SetActiveWindow(owner);
    ASSERT_TRUE(tool.Open(owner, {60, 12}, {40, 10}));
    EXPECT_EQ(tool.Handle(), opened);
    EXPECT_EQ(GetActiveWindow(), opened);
    tool.Close();
    EXPECT_FALSE(IsWindow(opened));
}

TEST(Dialog, BackgroundShowsThroughLabelsAndIsPaintedOncePerSize) {
    gui::TestWindow window(200, 100);
    // The label covers x 150 to 190 and y 10 to 50. Of the two pixels compared below, (170, 30)
    // lies on the label and (170, 80) beneath it.
    window.CreateLabel(Intro, L"").Move({150, 10, 40, 40});
    int paints = 0;
    AttachThemedBackground(window, [&](DeviceContext& dc) {
        ++paints;
        // The gradient runs from left to right, so pixels in one column have the same colour. At x
        // = 170 of 200 the red is about 217.
        dc.FillGradient(dc.PaintRect(), GradientDirection::Horizontal, RGB(0, 0, 0), RGB(255, 0, 0));
    });
    const RasterImage image = gui::Capture(window);
    EXPECT_GT(image.Pixel(170, 30).red, 200);
    EXPECT_EQ(image.Pixel(170, 30), image.Pixel(170, 80));
    // The label reuses the picture painted for the window. Painting again for each control would
    // raise the count.
    EXPECT_EQ(paints, 1);
}

/// The first and the last column in which something is drawn darker than mid-grey, within the given rows.
std::pair<int, int> DarkColumns(const RasterImage& image, int top, int bottom) {
    // Starts with the columns crossed, so rows without a dark pixel give a last column below the
    // first. Callers can recognise this, as the test below does.
    std::pair<int, int> columns = {image.Width(), -1};
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const Color pixel = image.Pixel(x, y);
            // The sum of the three colours is compared, so a pixel counts when they average less
            // than 100. The bottom row itself is not looked at.
            if (pixel.red + pixel.green + pixel.blue >= 300) continue;
            columns = {std::min(columns.first, x), std::max(columns.second, x)};
        }
    }
    return columns;
}

// A group box's caption shows its last letter whole, as a label with the same text does.
TEST(DialogItems, AGroupBoxShowsItsWholeCaption) {
    constexpr wchar_t Caption[] = L"Bewaar Bestand Als";
    gui::TestWindow window(300, 120);
    window.CreateGroupBox(Group, Caption).Move({10, 10, 280, 50});
    window.CreateLabel(Intro, Caption).Move({17, 80, 200, 20});
    const RasterImage image = gui::Capture(window);
    // The frame of the box crosses these rows as well. It does not disturb the measure because it
    // is drawn lighter than the limit in DarkColumns.
    const auto [boxFirst, boxLast] = DarkColumns(image, 10, 26);
    const auto [labelFirst, labelLast] = DarkColumns(image, 80, 100);
    ASSERT_GE(boxLast, boxFirst);
    // Widths are compared and not positions, since the two texts start at different columns. A
    // clipped last letter would make the first width smaller.
    EXPECT_EQ(boxLast - boxFirst, labelLast - labelFirst);
}

/// Where a combo box's height is that of its open list, both ways of placing it leave the list 96 pixels; the closed
/// box keeps the height asked for.
TEST(DialogItems, AComboBoxKeepsRoomForItsList) {
    // Two systems on which the combo box's height includes its open list: version 5.1, and version
    // 10 under Wine.
    const OsVersion systems[] = {{.major = 5, .minor = 1}, {.major = 10, .build = 19045, .wine = true}};
    for (const OsVersion& system : systems) {
        const ScopedOsVersion version(system);
        gui::TestWindow window(300, 200);
        const ComboBox placed = window.CreateComboBox(Clef);
        const ComboBox laidOut = window.CreateComboBox(Parts);
        // The two ways of placing: through the parent by id, and on the control itself. With a
        // closed box of 21 pixels, 96 - 21 = 75 are left for the list.
        window.SetDlgItemPos(Clef, {10, 10, 120, 21});
        laidOut.SetPos({10, 60, 120, 21});
        for (const ComboBox& combo : {placed, laidOut}) {
            RECT dropped{};
            combo.Send(CB_GETDROPPEDCONTROLRECT, 0, &dropped);
            // The list's own rectangle leaves out the closed box above it.
            EXPECT_EQ(dropped.bottom - dropped.top + combo.ScreenRect().height, 96) << system.major;
        }
    }
}

TEST(DialogItems, AnItemChangesItsHeightAloneAndAScrollBarTellsItsPage) {
    gui::TestWindow window(300, 200);
    window.CreateLabel(Intro, L"Tekst").Move({10, 20, 120, 30});
    window.SetDlgItemHeight(Intro, 60);
    EXPECT_EQ(window.GetDlgItemRect(Intro), (ItemRect{10, 20, 120, 60}));
    // The limit counts characters without the terminating null: 3 gives three letters, and a limit
    // beyond the text gives the whole text.
    EXPECT_EQ(window.GetDlgItemTextN(3, Intro), L"Tek");
    EXPECT_EQ(window.GetDlgItemTextN(300, Intro), L"Tekst");
    EXPECT_EQ(window.GetDlgItemTextN(3, Name), L"") << "no such item";
    const NativeWindow bar = window.CreateChildControl(Group, WC_SCROLLBARW, {}, WS_VISIBLE | SBS_VERT);
    // The page is a value of its own beside the range of 0 to 99, and GetScrollPage must return it
    // and not the range.
    const SCROLLINFO info{.cbSize = sizeof info, .fMask = SIF_RANGE | SIF_PAGE, .nMin = 0, .nMax = 99, .nPage = 25};
    SetScrollInfo(bar, SB_CTL, &info, FALSE);
    EXPECT_EQ(window.GetScrollPage(Group), 25);
    EXPECT_EQ(window.GetScrollPage(Name), 0) << "no such item";
}

TEST(DialogItems, AStaticTakesABitmapResourceAndLetsTheOldOneGo) {
    gui::TestWindow window(300, 200);
    window.CreateLabel(Intro, {}, SS_BITMAP);
    // The common controls library is already loaded and has bitmaps to borrow. GetModuleHandleW
    // adds no reference, so there is nothing to free.
    const HINSTANCE system = GetModuleHandleW(L"comctl32.dll");
    const auto shown = [&] { return reinterpret_cast<HBITMAP>(window.Item(Intro).Send(STM_GETIMAGE, IMAGE_BITMAP)); };
    ASSERT_TRUE(window.SetStaticBitmap(MAKEINTRESOURCEW(121), Intro, system));
    const HBITMAP first = shown();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(window.SetStaticBitmap(MAKEINTRESOURCEW(121), Intro, system));
    // Loading the same resource again makes a new bitmap. It is loaded while the old one still
    // exists, so the two handles differ.
    EXPECT_NE(shown(), first);
    // GetObjectType returns 0 for a handle that no longer names an object.
    EXPECT_EQ(GetObjectType(first), 0u) << "the replaced bitmap is deleted";
    const HBITMAP second = shown();
    EXPECT_FALSE(window.SetStaticBitmap(L"NOSUCHBITMAP", Intro, system));
    EXPECT_FALSE(window.SetStaticBitmap(MAKEINTRESOURCEW(121), Name, system)) << "no such item";
    // A failed call, whether for an unknown resource or an unknown item, leaves the bitmap that
    // was shown in place and alive.
    EXPECT_EQ(shown(), second);
    EXPECT_EQ(GetObjectType(second), static_cast<DWORD>(OBJ_BITMAP));
}

// The arrows speed up tenfold after 3 s and a hundredfold after 5 s of the caller's step; under Wine they keep the
// control's own speeds.
TEST(DialogItems, ArrowsSpeedUpFromTheirStepExceptUnderWine) {
    const auto speedsOf = [](const UpDown& arrows) {
        std::array<UDACCEL, 4> speeds{};
        // The message returns how many steps the control has, which may be more than fit in the
        // array. The loop therefore stops at the smaller of the two.
        const auto count = static_cast<size_t>(arrows.Send(UDM_GETACCEL, speeds.size(), speeds.data()));
        std::vector<std::pair<UINT, UINT>> pairs;
        for (size_t i = 0; i < std::min(count, speeds.size()); ++i) pairs.emplace_back(speeds[i].nSec, speeds[i].nInc);
        return pairs;
    };
    for (const bool wine : {false, true}) {
        const ScopedOsVersion version({.major = 10, .build = 19045, .wine = wine});
        gui::TestWindow window(300, 200);
        // The edit field has the id after that of the arrows and must exist before Setup, which
        // looks for it there and makes it the buddy.
        window.CreateEdit(Tempo + 1);
        // This control never goes through Setup, so it shows the speeds a new control has. They
        // are the expected result under Wine.
        const UpDown untouched(window.CreateChildControl(Clef, UPDOWN_CLASSW, {}, WS_VISIBLE));
        const UpDown arrows(window.CreateChildControl(Tempo, UPDOWN_CLASSW, {}, WS_VISIBLE));
        arrows.Setup(-20, 400, 5);
        EXPECT_EQ(arrows.Buddy().Handle(), window.Item(Tempo + 1).Handle()) << wine;
        int minimum = 0, maximum = 0;
        arrows.Send(UDM_GETRANGE32, &minimum, &maximum);
        EXPECT_EQ(std::make_pair(minimum, maximum), std::make_pair(-20, 400)) << wine;
        using Speeds = std::vector<std::pair<UINT, UINT>>;
        // Pairs of seconds held and step: 5 at once, 5 * 10 = 50 after 3 s and 5 * 100 = 500 after
        // 5 s.
        const Speeds stepped = {{0, 5}, {3, 50}, {5, 500}};
        EXPECT_EQ(speedsOf(arrows), wine ? speedsOf(untouched) : stepped) << wine;
    }
}

// OK and Cancel widen once for a text that does not fit; Help keeps its width whatever its text.
TEST(DialogItems, TheButtonRowWidensOnlyOkAndCancelAndOnlyOnce) {
    gui::TestWindow window(600, 200);
    window.CreateButton(IDOK, L"OK");
    window.CreateButton(IDCANCEL, L"Annuleer alle wijzigingen in deze partituur");
    window.CreateButton(IDHELP, L"Help bij het afdrukken van partijen en partituren");
    window.LayoutDialogButtons(window.ClientRect());
    // Sizes are in dialog units, which depend on the window's font, so they are converted through
    // the same window that laid out the buttons.
    const int normal = window.DluToPixelsX(50);
    const int wide = window.DluToPixelsX(80);
    EXPECT_EQ(window.Item(IDOK).RectInParent().width, normal);
    EXPECT_EQ(window.Item(IDCANCEL).RectInParent().width, wide);
    EXPECT_EQ(window.Item(IDHELP).RectInParent().width, normal);
    const ItemRect help = window.Item(IDHELP).RectInParent();
    // The row is built from the right: Help ends 7 units from the edge, and Cancel ends 4 units
    // before Help. So a wider Cancel grows to the left.
    EXPECT_EQ(help.Right(), 600 - window.DluToPixelsX(7));
    EXPECT_EQ(help.Bottom(), 200 - window.DluToPixelsY(7));
    EXPECT_EQ(window.Item(IDCANCEL).RectInParent().Right(), help.x - window.DluToPixelsX(4));
}

TEST(DialogTemplate, ChangingTheFontMovesTheControlsAlong) {
    // An extended template, marked by the leading 1 and 0xFFFF. The point size is word 16, the
    // weight word 17, and the face name starts at word 19.
    std::vector<uint16_t> words = {1, 0xFFFF, 0, 0, 0, 0, DS_SETFONT, 0, 1, 0, 0, 9, 9, 0, 0, 0, 10, FW_BOLD, 0};
    for (const wchar_t character : std::wstring_view(L"A face with a long name")) words.push_back(character);
    // The first 0 ends the name and the second is padding, because controls start on a four-byte
    // boundary. The name has 23 letters: 19 + 23 + 1 = 43 words, rounded up to 44. The last two
    // words play the part of the controls.
    words.insert(words.end(), {0, 0, 0xC0DE, 0xF00D});
    DialogTemplate changed = DialogTemplate::FromWords(words);
    ASSERT_TRUE(changed.SetFont(12));
    const auto result = changed.Words();
    // The new face is shorter, so the controls move from word 44 to word 34, and the template
    // shrinks from 46 words to 36. The weight stays as it was.
    ASSERT_EQ(result.size(), 36u);
    EXPECT_EQ(result[16], 12);
    EXPECT_EQ(result[17], FW_BOLD);
    EXPECT_EQ(result[34], 0xC0DE);
    // The name and its terminator end at word 43. Each shorter piece breaks off inside the header
    // or the name, and must be refused without reading past its end.
    for (size_t length = 0; length < 43; ++length) {
        EXPECT_FALSE(DialogTemplate::FromWords(std::span(words).first(length)).SetFont(12)) << length;
    }
}

/// In a block that someone else owns the dialog face is written only where the controls still fit behind it.
TEST(DialogTemplate, TheFaceChangesInPlaceOnlyWithinTheBlock) {
    // The older kind of template, without the leading mark: the point size is word 12 and the face
    // name starts at word 13. With the name's 12 letters and its terminator the header takes 26
    // words, so the control needs no padding before it.
    std::vector<uint16_t> words = {DS_SETFONT, 0, 0, 0, 1, 0, 0, 50, 20, 0, 0, 0, 9};
    for (const wchar_t character : std::wstring_view(L"MS Shell Dlg")) words.push_back(character);
    words.push_back(0);
    const std::vector<uint16_t> control = {0, HIWORD(WS_CHILD), 0, 0, 1, 1, 10, 10, 7, 0xFFFF, 0x0080, 0, 0};
    words.insert(words.end(), control.begin(), control.end());
    ASSERT_EQ(DialogTemplateLength(words), words.size());

    std::vector<uint16_t> exact = words;
    // The size is given in bytes, hence the factor 2. The block has no word to spare for the
    // longer face, so the call must fail and leave each word as it was.
    EXPECT_FALSE(SetDialogTemplateFont(*reinterpret_cast<DLGTEMPLATE*>(exact.data()), exact.size() * 2, 11));
    EXPECT_EQ(exact, words);

    std::vector<uint16_t> roomy = words;
    // Two words are just enough: the header grows from 26 to 28 words and the template from 39 to
    // 41, which fills the block.
    roomy.resize(words.size() + 2);
    ASSERT_TRUE(SetDialogTemplateFont(*reinterpret_cast<DLGTEMPLATE*>(roomy.data()), roomy.size() * 2, 11));
    EXPECT_EQ(roomy[12], 11);
    EXPECT_EQ(std::wstring_view(reinterpret_cast<const wchar_t*>(&roomy[13])), DialogFontFace);
    EXPECT_EQ(DialogTemplateLength(roomy), roomy.size());
    // The control must have been moved back before the longer name was written over its old place.
    EXPECT_TRUE(std::equal(control.begin(), control.end(), roomy.end() - control.size()));
}

TEST(DialogTemplate, FontGrowsWithTheTextScaleAsFarAsTheScreenAllows) {
    EXPECT_EQ(DialogFontPointSizeFor(1.0f, 1080, 96), 8);
    EXPECT_EQ(DialogFontPointSizeFor(1.5f, 1080, 96), 12);
    // The scale alone would give 8 * 2 = 16 points, but 1080 lines allow only 15. With 480 lines
    // the size stays at 8.
    EXPECT_EQ(DialogFontPointSizeFor(2.0f, 1080, 96), 15);
    EXPECT_EQ(DialogFontPointSizeFor(2.0f, 480, 96), 8);
}

// A page with a single name field that agrees only when the field is filled, for use in tabbed
// sheets and wizards alike. Base depends on the template argument, so inherited members are found
// only through this->.
template <typename Base>
struct NamePage : Base {
    void OnInit() override {
        this->CreateLabel(NameLabel, L"Naam:");
        this->CreateEdit(Name);
        this->Layout().AddLabel(NameLabel).AddColumnGap().AddEdit(Name, 20);
        this->UpdateLayout();
    }
    bool OnOK() override { return !this->GetDlgItemString(Name).empty(); }
};

TEST(PropertySheet, StaysOpenUntilThePageAgrees) {
    NamePage<PropertyPage> first;
    NamePage<PropertyPage> second;
    TabbedSheet sheet;
    sheet.Add(first, L"Algemeen", {200, 100});
    sheet.Add(second, L"Overig", {200, 100});
    gui::ExpectDialog user(L"Opties", [&](DialogItems items) {
        // The sheet makes these two controls itself, not the page, so they show that the font
        // reaches beyond the pages.
        for (const NativeWindow control : {items.Item(IDOK), gui::FindChildByClass(items, WC_TABCONTROLW)}) {
            LOGFONTW font{};
            GetObjectW(control.Font(), sizeof font, &font);
            EXPECT_STREQ(font.lfFaceName, DialogFontFace);
        }
        // The sheet opens at page index 1, so the second page is the one in view. The click puts
        // the focus in its empty field.
        gui::Click(second.Item(Name));
        gui::PressKey(VK_RETURN);
        ASSERT_TRUE(items.IsVisible());
        gui::ReplaceText(second.Item(Name), L"x");
        gui::Screenshot(items, L"sheet");
        gui::PressKey(VK_RETURN);
    });
    // The first page's name is empty too, but that page was never shown and so has no window and
    // is not asked.
    EXPECT_TRUE(sheet.Run(nullptr, L"Opties", 1));
}

/// A page that points at one of its fields first brings itself to the front of the sheet.
TEST(PropertySheet, APageBalloonBringsItsPageToTheFront) {
    NamePage<PropertyPage> first;
    NamePage<PropertyPage> second;
    NamePage<PropertyPage> third;
    TabbedSheet sheet;
    sheet.Add(first, L"Algemeen", {200, 100});
    sheet.Add(second, L"Overig", {200, 100});
    sheet.Add(third, L"Extra", {200, 100});
    gui::ExpectDialog user(L"Opties", [&](DialogItems items) {
        // The third page gets its window once it has been shown; the sheet then goes back to the first.
        items.Send(PSM_SETCURSEL, 2);
        items.Send(PSM_SETCURSEL, 0);
        ASSERT_EQ(reinterpret_cast<HWND>(items.Send(PSM_GETCURRENTPAGEHWND)), first.Handle());
        // The second page was the one the sheet opened on, so it has its window already. Going
        // back to the first page after each turn makes sure that the balloon itself has to change
        // the page.
        for (NamePage<PropertyPage>* page : {&second, &third}) {
            page->ShowPageBalloon(Name, L"Een naam is nodig.");
            EXPECT_EQ(reinterpret_cast<HWND>(items.Send(PSM_GETCURRENTPAGEHWND)), page->Handle());
            EXPECT_TRUE(page->GetBalloon().IsShown());
            EXPECT_EQ(page->GetBalloon().Text(), L"Een naam is nodig.");
            items.Send(PSM_SETCURSEL, 0);
        }
        gui::PressKey(VK_ESCAPE);
    });
    EXPECT_FALSE(sheet.Run(nullptr, L"Opties", 1));
}

/// A handler that the page has for the sheet's notification answers before the page's own OK.
TEST(PropertySheet, APagesHandlerAnswersTheSheetFirst) {
    // Counts how often the sheet's question reaches the page's own OnOK.
    struct CountingPage : NamePage<PropertyPage> {
        bool OnOK() override {
            ++agreements;
            return NamePage::OnOK();
        }
        int agreements = 0;
    } page;
    TabbedSheet sheet;
    sheet.Add(page, L"Algemeen", {200, 100});
    bool refuse = true;
    gui::ExpectDialog user(L"Opties", [&](DialogItems items) {
        const HandlerToken apply = page.OnMessage(WM_NOTIFY, [&](WPARAM, LPARAM lParam) {
            // Other notifications arrive through the same message and must pass on to the page. So
            // must PSN_APPLY once refuse is false.
            if (reinterpret_cast<const NMHDR*>(lParam)->code != PSN_APPLY || !refuse) return NotHandled;
            return page.Reply(PSNRET_INVALID);
        });
        // The field is filled, so OnOK would agree. If the sheet stays open, that is the handler's
        // doing.
        gui::ReplaceText(page.Item(Name), L"x");
        gui::Click(page.Item(Name));
        gui::PressKey(VK_RETURN);
        EXPECT_EQ(page.agreements, 0);
        ASSERT_TRUE(items.IsVisible());
        refuse = false;
        gui::PressKey(VK_RETURN);
    });
    EXPECT_TRUE(sheet.Run(nullptr, L"Opties"));
    EXPECT_EQ(page.agreements, 1);
}

TEST(PropertySheet, ASheetIsCentredWithItsSizeKeptAndWhereTooLargeStartsAWayIn) {
    constexpr ItemRect Desktop = {0, 0, 1000, 800};
    // (1000 - 200) / 2 = 400 and (800 - 100) / 2 = 350; the old position of 5, 5 plays no part.
    EXPECT_EQ(CentredKeepingSize({5, 5, 200, 100}, Desktop), (ItemRect{400, 350, 200, 100}));
    // Centring would give (1000 - 1200) / 2 = -100 and hide the left edge, so the sheet starts 10
    // pixels in. The size is never reduced.
    EXPECT_EQ(CentredKeepingSize({5, 5, 1200, 100}, Desktop), (ItemRect{10, 350, 1200, 100}));
    // The desktop may start left of zero: x is -1000 + 400 = -600. The height of 900 does not fit
    // in 800, so y is 10.
    EXPECT_EQ(CentredKeepingSize({5, 5, 200, 900}, Desktop.Moved(-1000, 0)), (ItemRect{-600, 10, 200, 900}));
}

// The newer wizard keeps the sheet's caption in its title bar, so a page may have its own; the older one shows the
// page's, so there every page takes the sheet's.
TEST(PropertySheet, AWizardPageHasItsOwnCaptionOnlyWhereTheTitleBarKeepsTheSheets) {
    const WideString page = L"Maataanduiding", sheet = L"Partituurwizard", none;
    EXPECT_EQ(WizardPageCaption(page, sheet, true), page);
    EXPECT_EQ(WizardPageCaption(none, sheet, true), sheet);
    EXPECT_EQ(WizardPageCaption(page, sheet, false), sheet);
}

TEST(PropertySheet, WizardMovesOnOnlyWhenThePageAgrees) {
    NamePage<WizardPageDialog> first;
    NamePage<WizardPageDialog> last;
    WizardSheet wizard;
    wizard.AddWizardPage(first, L"Titel", L"Geef een titel.", {250, 100}, L"Eerste");
    wizard.AddWizardPage(last, L"Componist", L"Geef een naam.", {250, 100}, L"Laatste");
    gui::ExpectDialog user(L"Nieuw", [&](DialogItems items) {
        EXPECT_EQ(first.Sheet().Handle(), items.Handle());
        first.CenterSheetOnDesktop();
        const POINT centre = items.ScreenRect().Centre();
        const POINT desktop = NativeWindow(GetDesktopWindow()).ScreenRect().Centre();
        // One pixel of difference is allowed, because halving an odd size rounds.
        EXPECT_NEAR(centre.x, desktop.x, 1);
        EXPECT_NEAR(centre.y, desktop.y, 1);
        // The name is still empty, so the page refuses and the wizard stays on it.
        items.Send(PSM_PRESSBUTTON, PSBTN_NEXT);
        ASSERT_TRUE(first.IsVisible());
        gui::ReplaceText(first.Item(Name), L"x");
        gui::Screenshot(items, L"wizard");
        // Return presses the default button, which is Next on the first page and Finish on the
        // last.
        gui::PressKey(VK_RETURN);
        ASSERT_TRUE(last.IsVisible());
        // The title bar keeps the sheet's caption on every page, whatever the page's own.
        EXPECT_EQ(NativeWindow(items.Handle()).GetText(), L"Nieuw");
        gui::ReplaceText(last.Item(Name), L"y");
        gui::PressKey(VK_RETURN);
    });
    EXPECT_TRUE(wizard.Run(nullptr, L"Nieuw"));
    // The last page offers Finish in place of Next.
    EXPECT_EQ(last.WizardButtons(), DWORD{PSWIZB_BACK | PSWIZB_FINISH});
}

}  // namespace
}  // namespace vesk
