#include <gtest/gtest.h>

#include "pictures/controls.h"
#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/controls/buttons.h"
#include "vesk/controls/combo_separators.h"
#include "vesk/controls/edit_behaviour.h"
#include "vesk/controls/font_combo.h"
#include "vesk/controls/item_images.h"
#include "vesk/controls/labels.h"
#include "vesk/controls/list_columns.h"
#include "vesk/controls/numeric_edit.h"
#include "vesk/controls/pane_stack.h"
#include "vesk/controls/pane_toggle_strip.h"
#include "vesk/controls/panel_header.h"
#include "vesk/controls/scroll_bar_item.h"
#include "vesk/controls/slider_number_box.h"
#include "vesk/core/number_text.h"
#include "vesk/core/system_info.h"
#include "vesk/graphics/gdi_objects.h"
#include "vesk/image/raster_image.h"
#include "vesk/window/tooltips.h"

namespace vesk {
namespace {

using Commands = std::vector<int>;

enum { First = 100, Second, Third, Fourth, Drop, Down, Up };

TEST(NumericEdit, ClampsReadsCommasAndStepsWithItsArrows) {
    gui::TestWindow window;
    NumericEdit number({.decimals = 2, .minimum = -1, .maximum = 1.5, .step = 0.5});
    number.Create(window, First, -0.001);
    window.Spin(First).PlacePair({10, 10, 100, 30});
    const NativeWindow edit = window.Item(First + 1);
    // Only what lies within rounding error of zero is written as zero; anything else keeps its sign.
    EXPECT_EQ(edit.GetText(), L"-0.00");
    EXPECT_EQ(number.Format(1e-17), L"0.00");
    EXPECT_EQ(NumericEdit({.decimals = 0}).Format(-1e-17), L"0");

    const std::tuple<std::wstring_view, double, bool> typed[] = {{L"", 0, false},       {L"-5", -1, true},
                                                                 {L"5000", 1.5, true},  {L"1.2.3", 1.2, false},
                                                                 {L"-0,5", -0.5, true}, {L"1,25", 1.25, true}};
    for (const auto& [text, value, valid] : typed) {
        gui::ReplaceText(edit, text);
        EXPECT_EQ(number.GetValue(), value);
        EXPECT_EQ(number.IsValidText(), valid);
    }
    int changes = 0;
    number.onChange = [&] { ++changes; };
    gui::Click(window.Item(First), POINT{4, 4});
    gui::PressKey(VK_UP);
    EXPECT_EQ(edit.GetText(), L"1.50");
    EXPECT_EQ(changes, 2);  // The written text, and the step itself.
    changes = 0;
    number.SetValue(0.5);
    EXPECT_EQ(changes, 1);
    number.SetValue(1.5);
    gui::PressKey(VK_DOWN);
    EXPECT_EQ(edit.GetText(), L"1.00");

    // Above the range the value is the maximum already, which the arrow up cannot change.
    gui::ReplaceText(edit, L"5000");
    changes = 0;
    gui::PressKey(VK_UP);
    EXPECT_EQ(edit.GetText(), L"5000");
    EXPECT_EQ(changes, 0);
    gui::PressKey(VK_DOWN);
    EXPECT_EQ(edit.GetText(), L"1.00");
    gui::ReplaceText(edit, L"");
    gui::PressKey(VK_UP);
    EXPECT_EQ(edit.GetText(), L"0.50");
    // An empty field counts from zero, and stays empty where the arrow cannot leave zero.
    number.settings.minimum = 0;
    gui::ReplaceText(edit, L"");
    changes = 0;
    gui::PressKey(VK_DOWN);
    EXPECT_EQ(edit.GetText(), L"");
    EXPECT_EQ(changes, 0);

    int enters = 0;
    number.onEnter = [&] { ++enters; };
    SetFocus(edit);
    gui::PressKey(VK_RIGHT);
    edit.Send(WM_KEYUP, VK_RIGHT, 0xC0000001);
    EXPECT_EQ(enters, 0);
    // The release alone, as a dialog that stays open after Enter passes it on.
    edit.Send(WM_KEYUP, VK_RETURN, 0xC0000001);
    EXPECT_EQ(enters, 1);
    // Going down, the key is the dialog's default button, which ends this window.
    gui::PressKey(VK_RETURN);
    EXPECT_EQ(enters, 2);
}

TEST(NumericEdit, ShowsAndReadsItsOwnSigns) {
    gui::TestWindow window;
    NumericEdit number({.decimals = 1, .minimum = -5, .maximum = 5, .decimalPoint = L",", .minusSign = L"\u2212"});
    number.Create(window, First, -1.25);
    const NativeWindow edit = window.Item(First + 1);
    EXPECT_EQ(edit.GetText(), L"\u22121,2");
    const std::tuple<std::wstring_view, double, bool> typed[] = {
        {L"\u22122,5", -2.5, true}, {L"-2,5", -2.5, true}, {L"3.5", 3.5, true}, {L"1,2,3", 1.2, false}};
    for (const auto& [text, value, valid] : typed) {
        gui::ReplaceText(edit, text);
        EXPECT_EQ(number.GetValue(), value) << WideToUtf8(text);
        EXPECT_EQ(number.IsValidText(), valid) << WideToUtf8(text);
    }
}

/// A refused number takes the user back to the field with nothing selected; the parts keep their widths.
TEST(SliderNumberBox, SendsTheUserBackToARefusedNumber) {
    gui::TestWindow window;
    window.CreateLabel(First, {}).Move({10, 10, 300, 30});
    SliderNumberBox box(-10, 5);
    ASSERT_TRUE(box.CreateInPlaceOf(window, First));
    const EditBox edit(gui::FindChildByClass(box, WC_EDITW));
    const NativeWindow arrows = gui::FindChildByClass(box, UPDOWN_CLASSW);
    const Trackbar slider(gui::FindChildByClass(box, TRACKBAR_CLASSW));
    EXPECT_EQ(edit.RectInParent().width, box.DluToPixelsX(44));
    EXPECT_EQ(arrows.RectInParent().width, box.DluToPixelsX(14));
    EXPECT_EQ(slider.RectInParent().x, arrows.RectInParent().Right());

    SetFocus(slider);
    edit.SetText(L"77");
    EXPECT_EQ(GetFocus(), edit.Handle());
    DWORD start = 0;
    DWORD end = 0;
    edit.Send(EM_GETSEL, &start, &end);
    EXPECT_EQ(start, end);
    EXPECT_TRUE(box.GetBalloon().IsShown());
    // A minus sign alone, or nothing, is a number on its way and draws no warning; it is no number to accept, though.
    const std::tuple<std::wstring_view, bool, bool> typed[] = {
        {L"-", true, false},    {L"", true, false},   {L"-7", true, true},   {L"5", true, true},
        {L"-11", false, false}, {L"6", false, false}, {L"--", false, false}, {L"+3", false, false}};
    for (const auto& [text, mayStand, valid] : typed) {
        gui::ReplaceText(edit, text);
        EXPECT_NE(box.GetBalloon().IsShown(), mayStand) << WideToUtf8(text);
        EXPECT_EQ(box.IsValid(), valid) << WideToUtf8(text);
    }

    // Where the range starts below zero, a slider position is truncated towards zero as well.
    slider.SetPos(33);
    box.Send(WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 33), slider.Handle());
    EXPECT_EQ(box.Value(), -5);
}

TEST(SliderNumberBox, WarnsOfARefusedNumberAndKeepsItsPartsInStep) {
    gui::TestWindow window;
    window.CreateLabel(First, {}).Move({10, 10, 300, 30});
    SliderNumberBox box(10, 20);
    ASSERT_TRUE(box.CreateInPlaceOf(window, First));
    const NativeWindow edit = gui::FindChildByClass(box, WC_EDITW);
    const Trackbar slider(gui::FindChildByClass(box, TRACKBAR_CLASSW));
    gui::ReplaceText(edit, L"150");
    EXPECT_EQ(box.GetBalloon().Text(), L"Voer waarden in van 10 tot 20.");
    gui::ReplaceText(edit, L"15");
    EXPECT_FALSE(box.GetBalloon().IsShown());
    EXPECT_EQ(slider.GetPos(), 50);
    // A refused number leaves the arrows, and so the slider, at the last one taken; leaving the field shows it again.
    SetFocus(edit);
    gui::ReplaceText(edit, L"150");
    EXPECT_EQ(box.Value(), 15);
    EXPECT_EQ(slider.GetPos(), 50);
    SetFocus(slider);
    EXPECT_EQ(edit.GetText(), L"15");

    SetFocus(slider);
    window.commands.clear();
    gui::PressKey(VK_END);
    EXPECT_EQ(box.Value(), 20);
    EXPECT_EQ(window.commands.at(0), First);
}

/// Outside Wine an arrow press moves by a 32nd of the range; Wine's arrows speed up by themselves from steps of one.
TEST(SliderNumberBox, ArrowsStepByAPartOfTheRangeOutsideWine) {
    for (const bool wine : {true, false}) {
        const ScopedOsVersion system(OsVersion{.major = 10, .build = 19045, .wine = wine});
        gui::TestWindow window;
        window.CreateLabel(First, {}).Move({10, 10, 300, 30});
        SliderNumberBox box(0, 100);
        ASSERT_TRUE(box.CreateInPlaceOf(window, First));
        box.SetValue(50);
        SetFocus(gui::FindChildByClass(box, WC_EDITW));
        gui::PressKey(VK_UP);
        EXPECT_EQ(box.Value(), wine ? 51 : 53);
    }
}

/// The box carries on the surface of the panel it stands on.
TEST(SliderNumberBox, PaintsItsParentsBackground) {
    gui::TestWindow window;
    const SolidBrush panel(RGB(200, 40, 40));
    const HandlerToken colours =
        window.OnMessage(WM_CTLCOLORSTATIC, [&](WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(panel.Handle()); });
    window.CreateLabel(First, {}).Move({10, 10, 300, 40});
    SliderNumberBox box(0, 100);
    ASSERT_TRUE(box.CreateInPlaceOf(window, First));
    EXPECT_TRUE(gui::FindChildByClass(box, UPDOWN_CLASSW).Style() & UDS_ALIGNRIGHT);
    gui::WaitForIdle();
    const RasterImage image = gui::Capture(box);
    const auto pixel = image.Pixel(2, 1);
    EXPECT_EQ(RGB(pixel.red, pixel.green, pixel.blue), RGB(200, 40, 40));
}

/// A shaded bar: the mean of the face colour's two shades, a frame, and the title in a line 15 pixels high.
TEST(PanelHeader, PaintsItsShadeFrameAndTitle) {
    gui::TestWindow window;
    PanelHeader header(WideString(300, L'x'));
    header.Create(window, First);
    header.Move({10, 10, 240, 41});
    header.SetTitle(L"Marges");
    gui::WaitForIdle();
    gui::Screenshot(header.Handle(), L"panel-header");
    const RasterImage image = gui::Capture(header.Handle());
    const auto colour = [&](int x, int y) {
        const auto pixel = image.Pixel(x, y);
        return RGB(pixel.red, pixel.green, pixel.blue);
    };
    EXPECT_EQ(colour(0, 0), GetSysColor(COLOR_ACTIVEBORDER));
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const auto mean = [](int channel) { return (std::min(channel * 13 / 10, 255) + channel * 8 / 10) / 2; };
    if (IsWindows8OrLater()) {
        EXPECT_EQ(colour(image.Width() - 3, 2),
                  RGB(mean(GetRValue(face)), mean(GetGValue(face)), mean(GetBValue(face))));
    }
    int top = image.Height();
    int bottom = -1;
    int left = image.Width();
    for (int y = 1; y < image.Height() - 1; ++y) {
        for (int x = 1; x < image.Width() - 1; ++x) {
            if (image.Pixel(x, y).red >= 100) continue;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            left = std::min(left, x);
        }
    }
    EXPECT_GE(left, 8);
    EXPECT_GE(top, (41 - 15) / 2);
    EXPECT_LT(bottom, (41 - 15) / 2 + 15);
}

TEST(EditBehaviour, APromptIsNoTextAndAValidatorTakesBackBadTyping) {
    gui::TestWindow window;
    const EditBox edit = window.CreateEdit(First);
    edit.Move({10, 10, 200, 24});
    gui::WaitForIdle();
    const auto ink = [&] {
        const RasterImage image = gui::Capture(edit);
        int dark = 0;
        for (int x = 8; x < image.Width(); ++x) dark += image.Pixel(x, 8).red < 200;
        return dark;
    };
    SetEditPrompt(edit, L"Typ een getal", true);
    SetFocus(edit);
    gui::WaitForIdle();
    EXPECT_GT(ink(), 0);
    EXPECT_EQ(edit.GetText(), L"");
    // A new text keeps showing while the box has the focus.
    UpdateEditPrompt(edit, L"Typ iets");
    gui::WaitForIdle();
    EXPECT_GT(ink(), 0);
    SetEditValidator(window, First, [](const WideString& text) { return text.empty() || IsAllDigits(text); });
    gui::ReplaceText(edit, L"1a2");
    EXPECT_EQ(edit.GetText(), L"12");
    // Nothing is left to undo, so that an undo takes back exactly the next change.
    EXPECT_FALSE(edit.Send(EM_CANUNDO));
}

TEST(EditBehaviour, ACueBannerIsTheSystemsOwnOnlyOutsideWine) {
    for (const OsVersion version : {CurrentOsVersion(), OsVersion{.major = 10}}) {
        const ScopedOsVersion system(version);
        gui::TestWindow window;
        const EditBox edit = window.CreateEdit(First);
        SetEditCueBanner(edit, L"Naam");
        wchar_t banner[16] = {};
        edit.Send(EM_GETCUEBANNER, banner, std::size(banner));
        EXPECT_EQ(WideString(banner), version.wine ? L"" : L"Naam");
    }
}

/// A click counts when the button comes up over the box, its frame included.
TEST(EditBehaviour, AClickCommandComesWhenTheButtonIsReleasedOverTheBoxOrItsFrame) {
    gui::TestWindow window;
    const EditBox edit = window.CreateEdit(First);
    edit.Move({10, 10, 200, 24});
    SetEditCommands(edit, {.click = Second});
    const std::pair<POINT, bool> releases[] = {{{20, 8}, true}, {{-1, 8}, true}, {{-30, 8}, false}};
    for (const auto& [at, counts] : releases) {
        window.commands.clear();
        edit.Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 8));
        edit.Send(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        EXPECT_EQ(window.commands, counts ? Commands{Second} : Commands{}) << at.x;
        EXPECT_EQ(GetCapture(), nullptr);
    }
}

// A typed character tells at once; a Korean syllable that is being composed only when the typing pauses for two
// seconds.
TEST(EditBehaviour, TheTextCommandWaitsForAPauseInAKoreanComposition) {
    gui::TestWindow window;
    const EditBox edit = window.CreateEdit(First);
    SetEditCommands(edit, {.textChanged = Second});
    // Without the box's own notices of a change.
    const auto told = [&] { return std::ranges::count(window.commands, Second); };
    edit.Send(WM_CHAR, L'a', 1);
    EXPECT_EQ(edit.GetText(), L"a");
    EXPECT_EQ(told(), 1);

    constexpr wchar_t Syllable = 0xD55C;
    const auto started = std::chrono::steady_clock::now();
    edit.Send(WM_IME_COMPOSITION, Syllable, GCS_COMPSTR);
    gui::WaitForIdle();
    EXPECT_EQ(told(), 1);
    EXPECT_TRUE(gui::WaitUntil([&] { return told() == 2; }, std::chrono::seconds(5)));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1900));
}

// A separator is a line just above the foot of its entry. A combo box draws ten and ignores the eleventh; taking them
// away gives the entries their height back (which only an owner-drawn list changes under Wine).
TEST(ComboSeparators, TenLinesUnderTheirEntriesAndNoMore) {
    gui::TestWindow window;
    const ComboBox combo = window.CreateComboBox(First);
    combo.SetPos({10, 10, 160, 24});
    for (int item = 0; item < 14; ++item) combo.AddString(L"regel " + std::to_wstring(item));
    const LRESULT height = combo.Send(CB_GETITEMHEIGHT, 0);
    for (int item = 0; item <= 10; ++item) AddComboSeparator(combo, item);

    combo.Send(CB_SHOWDROPDOWN, TRUE);
    COMBOBOXINFO info = {.cbSize = sizeof info};
    ASSERT_TRUE(GetComboBoxInfo(combo, &info));
    const NativeWindow list(info.hwndList);
    list.Send(LB_SETTOPINDEX, 0);
    gui::WaitForIdle();
    const RasterImage image = gui::Capture(list);
    // A black line from two pixels inside the left edge to two inside the right.
    const auto hasLine = [&](int item) {
        RECT rect{};
        list.Send(LB_GETITEMRECT, item, &rect);
        const int y = rect.bottom - 2;
        return y < image.Height() && image.Pixel(rect.left + 2, y).red < 64 &&
               image.Pixel(rect.right - 3, y).red < 64 && image.Pixel(rect.left + 1, y).red > 64;
    };
    std::vector<bool> lines;
    for (int item = 8; item <= 11; ++item) lines.push_back(hasLine(item));
    EXPECT_EQ(lines, (std::vector{true, true, false, false}));
    // The list's background is a pattern brush made of its lines.
    const ClientDC dc(list);
    const auto background = reinterpret_cast<HBRUSH>(combo.Send(WM_CTLCOLORLISTBOX, dc.get(), list.Handle()));
    LOGBRUSH brush{};
    ASSERT_EQ(GetObjectW(background, sizeof brush, &brush), static_cast<int>(sizeof brush));
    EXPECT_EQ(brush.lbStyle, static_cast<UINT>(BS_PATTERN));
    combo.Send(CB_SHOWDROPDOWN, FALSE);

    RemoveComboSeparators(combo);
    EXPECT_EQ(combo.Send(CB_GETITEMHEIGHT, 0), height);
}

// Pictures of a list's items sit in a 24-bit masked list of their own size, or in a 32-bit one that the list was given.
TEST(ListImages, AddedPicturesGoToAMaskedListOfTheirSizeAndDepth) {
    for (const bool fullColour : {false, true}) {
        gui::TestWindow window;
        const ListView list = window.CreateListView(First);
        if (fullColour) ListViewUseFullColourImages(list, {40, 30});
        RasterImage image(PixelFormat::Bgra32, 40, 30);
        EXPECT_EQ(ListViewAddImage(list, L"plaatje", image), 0);
        const auto images = reinterpret_cast<HIMAGELIST>(list.Send(LVM_GETIMAGELIST, LVSIL_NORMAL));
        IMAGEINFO info{};
        ASSERT_TRUE(ImageList_GetImageInfo(images, 0, &info));
        BITMAP bitmap{};
        ASSERT_TRUE(GetObjectW(info.hbmImage, sizeof bitmap, &bitmap));
        EXPECT_EQ(bitmap.bmBitsPixel, fullColour ? 32 : 24);
        EXPECT_NE(info.hbmMask, nullptr);
        EXPECT_EQ(info.rcImage.right - info.rcImage.left, 40);
    }
}

TEST(ListColumns, StretchShareTheRoomAndHiddenOnesComeBack) {
    gui::TestWindow window;
    const ListView list = window.CreateListView(First);
    const ListColumn columns[] = {{L"A", 4}, {L"B", 3, LVCFMT_LEFT, true}, {L"C", 8, LVCFMT_LEFT, true}, {L"D", 2}};
    ListViewAddColumns(list, columns);
    list.Move({0, 0, 420, 100});
    const auto width = [&](int column) { return list.Send(LVM_GETCOLUMNWIDTH, column); };
    const auto order = [&] {
        std::vector<int> columns(4);
        list.Send(LVM_GETCOLUMNORDERARRAY, columns.size(), columns.data());
        return columns;
    };
    // What the header asks before a divider is dragged or double-clicked; TRUE refuses.
    const auto refusesResizing = [&](int column) {
        bool refused = true;
        for (const UINT code : {HDN_BEGINTRACKW, HDN_DIVIDERDBLCLICKW}) {
            NMHEADERW header = {.hdr = {list.Header().Handle(), 0, code}, .iItem = column};
            refused = refused && list.Send(WM_NOTIFY, 0, &header) == TRUE;
        }
        return refused;
    };
    EXPECT_EQ(width(0), 6 * window.DialogUnitWidth());
    EXPECT_EQ(width(0) + width(1) + width(2) + width(3), list.ClientRect().width - 2);
    const LRESULT before = width(2);
    SetListColumnVisible(list, 2, false);
    EXPECT_EQ(width(2), 0);
    EXPECT_EQ(order(), (std::vector{2, 0, 1, 3}));
    EXPECT_TRUE(refusesResizing(2));
    EXPECT_FALSE(refusesResizing(1));
    SetListColumnVisible(list, 2, true);
    EXPECT_EQ(width(2), before);
    EXPECT_EQ(order(), (std::vector{0, 1, 2, 3}));
    EXPECT_FALSE(refusesResizing(2));
}

TEST(Buttons, DropPartsPressesAndLinksSendTheirOwnCommands) {
    for (const OsVersion version : {CurrentOsVersion(), OsVersion{.major = 10}}) {
        const ScopedOsVersion system(version);
        gui::TestWindow window;
        const NativeWindow split = window.CreateButton(First, L"Bewaar");
        split.Move({10, 10, 140, 34});
        SetButtonImage(split, picture::CaptionSave);
        MakeDropButton(window, First, Drop);
        const NativeWindow held = window.CreateButton(Second, {});
        held.Move({160, 10, 40, 34});
        SetButtonImage(held, picture::CaptionUndo);
        MakePressReleaseButton(held, Down, Up);
        const NativeWindow link = window.CreateLabel(Third, L"Meer weten");
        link.Move({10, 60, 120, 20});
        HyperlinkControl(window, Third);
        const NativeWindow commandLink = CreateCommandLinkButton(window, Fourth, L"Installeer", L"Een toelichting");
        commandLink.Move({10, 90, 250, 60});
        // The system's own command link only where it shows the note.
        EXPECT_EQ(commandLink.Style() & BS_TYPEMASK, version.wine ? BS_AUTORADIOBUTTON : BS_COMMANDLINK);
        const ComboBox fonts = CreateFontCombo(window, Drop, L"Tahoma");
        fonts.SetPos({10, 160, 200, 24});
        AddComboSeparator(fonts, 1);

        gui::Click(split, POINT{135, 10});
        gui::Click(split, POINT{20, 10});
        gui::Drag(link, {5, 5}, {5, -30});
        gui::Click(link);
        gui::Drag(held, {5, 5}, {100, 5});
        gui::Screenshot(window, version.wine ? L"buttons-classic" : L"buttons-themed");
        std::erase(window.commands, 0);
        EXPECT_EQ(window.commands, (Commands{Drop, First, Third, Down, Up}));
    }
}

/// Each TrueType family once, in order, none of the vertical "@" faces or hidden "." ones; only symbol fonts are
/// marked.
TEST(FontCombo, ListsEachFamilyOnceAndMarksSymbolFonts) {
    gui::TestWindow window;
    const ComboBox fonts = CreateFontCombo(window, Drop, L"Tahoma");
    StringList names;
    for (int index = 0; index < fonts.Count(); ++index) {
        names.push_back(fonts.GetItemText(index));
        EXPECT_FALSE(names.back().starts_with(L'@') || names.back().starts_with(L'.')) << WideToUtf8(names.back());
        EXPECT_EQ(fonts.GetItemData(index), names.back() == L"Marlett" || names.back() == L"Symbol" ? 1 : 0)
            << WideToUtf8(names.back());
    }
    ASSERT_GT(names.size(), 1u);
    const auto same = [](const WideString& left, const WideString& right) { return EqualsNoCase(left, right); };
    EXPECT_TRUE(std::ranges::is_sorted(names, LessNoCase()));
    EXPECT_EQ(std::ranges::adjacent_find(names, same), names.end());
    EXPECT_EQ(fonts.SelectedText(), L"Tahoma");
}

/// Where the system draws split buttons a text-only drop button is one of them; elsewhere its drop part is drawn.
/// Either way the arrow sends the drop command and the rest of the button its own.
TEST(Buttons, ATextOnlyDropButtonSendsItsDropCommandFromEitherKindOfArrow) {
    const ScopedOsVersion system(OsVersion{.major = 10});
    gui::TestWindow window;
    const NativeWindow button = window.CreateButton(First, L"Bewaar");
    button.Move({10, 10, 140, 34});
    MakeDropButton(window, First, Drop);
    if ((button.Style() & BS_TYPEMASK) == BS_SPLITBUTTON) {
        EXPECT_TRUE(button.Style() & WS_TABSTOP);
        NMBCDROPDOWN dropDown{{button.Handle(), static_cast<UINT_PTR>(First), BCN_DROPDOWN}};
        window.Send(WM_NOTIFY, First, &dropDown);
    } else {
        EXPECT_EQ(button.Style() & BS_TYPEMASK, BS_OWNERDRAW);
        gui::Click(button, POINT{135, 10});
    }
    gui::Click(button, POINT{20, 10});
    std::erase(window.commands, 0);
    EXPECT_EQ(window.commands, (Commands{Drop, First}));
}

/// The arrow of a drawn drop part hangs from the middle of the button's height; the style bit alone asks for it, so
/// a drop button without the bit keeps its drop part bare.
TEST(Buttons, ADropArrowHangsFromHalfTheHeightWhenTheStyleAsksForIt) {
    constexpr int Height = 40;
    const ScopedOsVersion system(OsVersion{.major = 10, .wine = true});
    gui::TestWindow window;
    window.CreateButton(First, L"Bewaar", BS_PUSHBUTTON | DropArrowStyle).Move({10, 10, 120, Height});
    window.CreateButton(Second, L"Bewaar").Move({10, 60, 120, Height});
    MakeDropButton(window, First, Drop);
    MakeDropButton(window, Second, Drop);
    gui::MoveMouse(window, POINT{300, 300});
    gui::WaitForIdle();
    const int dropWidth = window.DluToPixelsX(11);
    const auto inkedRows = [&](ItemId id) {
        const RasterImage face = gui::Capture(window.Item(id));
        std::vector<int> rows;
        for (int y = 0; y < face.Height(); ++y) {
            for (int x = face.Width() - dropWidth + 1; x < face.Width() - 2; ++x) {
                if (face.Pixel(x, y) == Color{0, 0, 0}) {
                    rows.push_back(y);
                    break;
                }
            }
        }
        return rows;
    };
    const std::vector<int> arrow = inkedRows(First);
    ASSERT_FALSE(arrow.empty());
    EXPECT_EQ(arrow.front(), Height / 2);
    EXPECT_EQ(arrow.back(), Height / 2 + dropWidth / 4 - 1);
    EXPECT_TRUE(inkedRows(Second).empty());
    gui::Click(window.Item(Second), POINT{115, 10});
    std::erase(window.commands, 0);
    EXPECT_EQ(window.commands, (Commands{Drop}));
}

/// The leftmost and rightmost columns that differ from the face, inside the button's edges.
std::pair<int, int> InkColumns(const RasterImage& face) {
    constexpr int Edge = 3;
    const auto inked = [&](int x) {
        for (int y = Edge; y < face.Height() - Edge; ++y) {
            if (face.Pixel(x, y) != face.Pixel(Edge, y)) return true;
        }
        return false;
    };
    int left = Edge;
    while (left < face.Width() - Edge && !inked(left)) ++left;
    int right = face.Width() - Edge - 1;
    while (right > left && !inked(right)) --right;
    return {left, right};
}

/// Beside a text an icon stands two units in and a bitmap five pixels; the text keeps its margin on the right.
TEST(Buttons, IconsAndBitmapsStandBesideTheirTextAtTheirOwnPlaces) {
    gui::TestWindow window;
    const WideString text = L"Een tekst die veel te lang is voor deze knop";
    const NativeWindow withBitmap = window.CreateButton(First, text);
    const NativeWindow withIcon = window.CreateButton(Second, text);
    withBitmap.Move({10, 10, 160, 34});
    withIcon.Move({10, 60, 160, 34});
    SetButtonImage(withBitmap, picture::CaptionSave);
    SetButtonIcon(withIcon, picture::CaptionSave);
    MakeBorderFrameButton(window, First, false);
    MakeBorderFrameButton(window, Second, false);
    gui::MoveMouse(window, POINT{300, 300});
    gui::WaitForIdle();
    const auto [bitmapLeft, bitmapRight] = InkColumns(gui::Capture(withBitmap));
    const auto [iconLeft, iconRight] = InkColumns(gui::Capture(withIcon));
    const int unit = withIcon.DialogUnitWidth();
    EXPECT_EQ(iconLeft - bitmapLeft, 2 * unit - 5);
    EXPECT_LT(bitmapRight, 160 - 5);
    EXPECT_LT(iconRight, 160 - unit);
    EXPECT_GT(iconRight, 160 - 3 * unit);
}

/// Beside a bitmap the text runs to five pixels from the right edge, drop part or not.
TEST(Buttons, ABitmapsTextKeepsFivePixelsFromTheRightEdgeOfADropButton) {
    gui::TestWindow window;
    const NativeWindow button = window.CreateButton(First, L"Een tekst die veel te lang is voor deze knop");
    button.Move({10, 10, 160, 34});
    SetButtonImage(button, picture::CaptionSave);
    MakeDropButton(window, First, Drop);
    gui::MoveMouse(window, POINT{300, 300});
    gui::WaitForIdle();
    const int right = InkColumns(gui::Capture(button)).second;
    EXPECT_GE(right, 160 - window.DluToPixelsX(11));
    EXPECT_LT(right, 160 - 5);
}

/// An item drawn by the dialog itself, straight through WM_DRAWITEM on a device context of ours.
struct DrawnItem {
    RasterImage face;
};

DrawnItem DrawItem(gui::TestWindow& window, ItemId id, UINT state, RECT rect = {0, 0, 60, 30}) {
    const UniqueDC dc(CreateCompatibleDC(nullptr));
    const BITMAPINFOHEADER header{sizeof header, 60, -30, 1, 32, BI_RGB};
    void* bits = nullptr;
    const UniqueBitmap bitmap(
        CreateDIBSection(dc.get(), reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0));
    const SelectedObject selected(dc.get(), bitmap.get());
    PatBlt(dc.get(), 0, 0, 60, 30, WHITENESS);
    DRAWITEMSTRUCT item{ODT_BUTTON, static_cast<UINT>(id), 0, ODA_DRAWENTIRE, state, window.Item(id), dc.get(), rect};
    window.Send(WM_DRAWITEM, id, &item);
    DrawnItem drawn{RasterImage(PixelFormat::Bgra32, 60, 30)};
    GdiFlush();
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 60; ++x) {
            const uint32_t pixel = static_cast<const uint32_t*>(bits)[y * 60 + x];
            drawn.face.SetPixel(x, y,
                                Color{static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                                      static_cast<uint8_t>(pixel)});
        }
    }
    return drawn;
}

/// The focus rectangle goes with the focus alone, whatever the keyboard cues say.
TEST(Buttons, AFocusedFaceShowsItsFocusRectangle) {
    gui::TestWindow window;
    window.CreateButton(First, L"").Move({10, 10, 60, 30});
    MakeBorderFrameButton(window, First, false);
    const RasterImage plain = DrawItem(window, First, 0).face;
    for (const UINT state : {UINT{ODS_FOCUS}, UINT{ODS_FOCUS | ODS_NOFOCUSRECT}}) {
        const DrawnItem focused = DrawItem(window, First, state);
        int changed = 0;
        for (int x = 2; x < 58; ++x) changed += focused.face.Pixel(x, 2) != plain.Pixel(x, 2);
        EXPECT_GT(changed, 10) << state;
    }
}

/// Without a buffer to draw in, a painter item is left alone.
TEST(Buttons, AnItemPainterWithoutABufferDrawsNothing) {
    gui::TestWindow window;
    window.CreateChildControl(First, WC_BUTTONW, L"", WS_VISIBLE | BS_OWNERDRAW).Move({10, 10, 60, 30});
    int painted = 0;
    const HandlerToken painter = SetItemPainter(window, First, [&](DeviceContext& context) {
        ++painted;
        context.FillRect(RGB(0, 0, 0), RECT{0, 0, 60, 30});
    });
    EXPECT_EQ(DrawItem(window, First, 0).face.Pixel(5, 5), (Color{0, 0, 0}));
    EXPECT_EQ(painted, 1);
    EXPECT_EQ(DrawItem(window, First, 0, {0, 0, 1 << 20, 1 << 20}).face.Pixel(5, 5), (Color{255, 255, 255}));
    EXPECT_EQ(painted, 1);
}

/// Right-aligned, the characters past the ones a face shows would stand at its right end.
TEST(Buttons, AFaceShowsNoMoreThan259CharactersOfItsText) {
    gui::TestWindow window;
    const NativeWindow button = window.CreateButton(First, WideString(259, L' ') + L"MMMMMMMM", BS_RIGHT);
    button.Move({10, 10, 160, 34});
    MakeBorderFrameButton(window, First, false);
    gui::MoveMouse(window, POINT{300, 300});
    gui::WaitForIdle();
    const RasterImage face = gui::Capture(button);
    EXPECT_GE(InkColumns(face).first, face.Width() - 3);
}

/// A disabled bitmap is half in the face colour where the system draws it through an image list; under Wine the
/// button carries it as an icon and it is greyed.
TEST(Buttons, ADisabledBitmapIsBlendedWithTheFaceOutsideWineAndGreyedUnderIt) {
    RasterImage red(PixelFormat::Bgra32, 16, 16);
    red.FillColour(Color{255, 0, 0});
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const auto half = [](int channel, int with) { return static_cast<uint8_t>((channel + with + 1) / 2); };
    const Color blended{half(255, GetRValue(face)), half(0, GetGValue(face)), half(0, GetBValue(face))};
    for (const bool wine : {false, true}) {
        const ScopedOsVersion system(OsVersion{.major = 10, .wine = wine});
        gui::TestWindow window;
        const NativeWindow button = window.CreateButton(First, L"");
        button.Move({10, 10, 60, 40});
        SetButtonImage(button, red);
        MakeBorderFrameButton(window, First, false);
        button.Enable(false);
        gui::MoveMouse(window, POINT{300, 300});
        gui::WaitForIdle();
        const Color middle = gui::Capture(button).Pixel(30, 20);
        if (wine) {
            EXPECT_EQ(middle.red, middle.green) << "greyed";
            EXPECT_EQ(middle.green, middle.blue);
        } else {
            EXPECT_EQ(middle, blended);
        }
    }
}

/// Only an icon standing alone keeps the look it was given for a disabled button; a bitmap, or an image beside a text,
/// is greyed all the same.
TEST(Buttons, OnlyALoneIconKeepsItsDisabledLook) {
    struct Case {
        bool wine;
        bool icon;
        const wchar_t* text;
        bool keeps;
    };
    for (const Case& test : {Case{true, false, L"", true}, Case{false, true, L"", true}, Case{false, false, L"", false},
                             Case{false, true, L"Tekst", false}, Case{true, false, L"Tekst", false}}) {
        const ScopedOsVersion system(OsVersion{.major = 10, .wine = test.wine});
        gui::TestWindow window;
        const NativeWindow button = window.CreateButton(First, test.text);
        button.Move({10, 10, 80, 40});
        test.icon ? SetButtonIcon(button, picture::CaptionSave) : SetButtonImage(button, picture::CaptionSave);
        MakeBorderFrameButton(window, First, false);
        KeepButtonImageWhenDisabled(button);
        gui::MoveMouse(window, POINT{300, 300});
        gui::WaitForIdle();
        const RasterImage enabled = gui::Capture(button);
        // Without a text the image stands in the middle; beside one it stands near the left.
        const int x = *test.text ? enabled.Width() / 8 : enabled.Width() / 2;
        button.Enable(false);
        gui::WaitForIdle();
        const RasterImage disabled = gui::Capture(button);
        int changed = 0;
        for (int y = 0; y < enabled.Height(); ++y) {
            for (int dx = -6; dx <= 6; ++dx) changed += enabled.Pixel(x + dx, y) != disabled.Pixel(x + dx, y);
        }
        EXPECT_EQ(changed == 0, test.keeps) << test.wine << test.icon << WideToUtf8(test.text) << ' ' << changed;
    }
}

/// The system's own button shows the picture from an image list of the picture's size, or with older common controls
/// as a bitmap; under Wine as an icon.
TEST(Buttons, ThePictureOfASystemButtonIsAnImageListOrUnderWineAnIcon) {
    for (const bool wine : {false, true}) {
        const ScopedOsVersion system(OsVersion{.major = 10, .wine = wine});
        gui::TestWindow window;
        const NativeWindow button = window.CreateButton(First, L"");
        RasterImage red(PixelFormat::Bgra32, 16, 12);
        red.FillColour(Color{255, 0, 0});
        SetButtonImage(button, red);
        BUTTON_IMAGELIST list{};
        const bool hasList = button.Send(BCM_GETIMAGELIST, 0, &list) && list.himl;
        if (wine) {
            EXPECT_FALSE(hasList);
            EXPECT_NE(button.Send(BM_GETIMAGE, IMAGE_ICON), 0);
        }
        // Older common controls take the picture as a bitmap.
        if (!hasList) {
            EXPECT_TRUE(wine || button.Send(BM_GETIMAGE, IMAGE_BITMAP) != 0);
            continue;
        }
        int width = 0;
        int height = 0;
        ImageList_GetIconSize(list.himl, &width, &height);
        EXPECT_EQ(ImageList_GetImageCount(list.himl), 1);
        EXPECT_EQ(width, 16);
        EXPECT_EQ(height, 12);
    }
}

/// The note of a command link that the system cannot draw stays below its title however the link is placed.
TEST(Buttons, AnEmulatedCommandLinksNoteFollowsEveryMove) {
    const ScopedOsVersion system(OsVersion{.major = 5, .minor = 1});
    gui::TestWindow window;
    const NativeWindow link = CreateCommandLinkButton(window, First, L"Installeer", L"Een toelichting");
    const NativeWindow note = window.Item(First + 1000);
    const int indent = window.DluToPixelsX(12);
    const int drop = window.DluToPixelsY(17);
    link.Move({10, 20, 250, 60});
    EXPECT_EQ(note.RectInParent(), (ItemRect{10 + indent, 20 + drop, 250 - indent, 60 - drop}));
    EXPECT_EQ(link.RectInParent().height, window.DluToPixelsY(10));
    SetWindowPos(link, nullptr, 30, 70, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(note.RectInParent(), (ItemRect{30 + indent, 70 + drop, 250 - indent, 60 - drop}));
    SetWindowPos(link, nullptr, 0, 0, 200, 80, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(note.RectInParent(), (ItemRect{30 + indent, 70 + drop, 200 - indent, 80 - drop}));
}

TEST(Buttons, AnItemPainterDrawsInTheDialogFace) {
    gui::TestWindow window;
    window.CreateChildControl(First, WC_BUTTONW, L"", WS_VISIBLE | BS_OWNERDRAW).Move({10, 10, 50, 20});
    LOGFONTW used{};
    const HandlerToken painter = SetItemPainter(window, First, [&](DeviceContext& context) {
        GetObjectW(GetCurrentObject(context.Dc(), OBJ_FONT), sizeof used, &used);
    });
    window.Item(First).InvalidateAll();
    gui::WaitForIdle();
    EXPECT_STREQ(used.lfFaceName, L"MS Shell Dlg 2");
    EXPECT_EQ(std::abs(used.lfHeight), 12);
    EXPECT_EQ(used.lfWeight, FW_NORMAL);
}

TEST(ScrollBarItem, MovesByAQuarterPageAndStopsAtItsEnds) {
    gui::TestWindow window;
    const NativeWindow bar = window.CreateChildControl(First, WC_SCROLLBARW, {}, WS_VISIBLE);
    bar.Move({0, 0, 300, 20});
    const SCROLLINFO range{sizeof range, SIF_RANGE | SIF_PAGE, 0, 99, 40, 0, 0};
    SetScrollInfo(bar, SB_CTL, &range, TRUE);
    DriveScrollBar(window, First, Second, Third);
    gui::Click(bar, POINT{5, 10});
    gui::Click(bar, POINT{295, 10});
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 10);
    // Each click is a line step and the end of the scroll, and both send the final command.
    EXPECT_EQ(window.commands, (Commands{Third, Third, Third, Third}));
}

class Palette : public CollapsiblePanel {
public:
    explicit Palette(int key) : CollapsiblePanel(L"Dynamiek", key) {}

    void OnInitBody() override {
        CreateButton(Drop, L"Knop");
        Layout().AddFixedControl(Drop, 80, 110);
    }
};

void ClickTitle(const CollapsiblePanel& panel, PaneTitleBar::Zone zone) {
    gui::Click(panel.TitleBar(), panel.TitleBar().ZoneRect(zone).Centre());
}

TEST(PaneStack, AnAccordionKeepsOnePanelOpenAndPanelsMove) {
    gui::TestWindow window;
    PaneHost host(L"Werkset", {.accordion = true, .reorderable = true});
    host.Create(window);
    host.Move({200, 0, 200, 300});
    PaneStack& stack = host.Stack();
    const Palette& first = stack.Add(std::make_unique<Palette>(First));
    const Palette& second = stack.Add(std::make_unique<Palette>(Second));
    stack.Add(std::make_unique<Palette>(Third));

    // The arrow 2 units in; the first button 2 units from the right, the second 1 unit left of it.
    const PaneTitleBar& bar = second.TitleBar();
    const ItemRect up = bar.ZoneRect(PaneTitleBar::Zone::MoveUp);
    const ItemRect down = bar.ZoneRect(PaneTitleBar::Zone::MoveDown);
    EXPECT_EQ(bar.ZoneRect(PaneTitleBar::Zone::Toggle).x, bar.DluToPixelsX(2));
    EXPECT_EQ(bar.ZoneRect(PaneTitleBar::Zone::Toggle).Right(), down.x);
    EXPECT_EQ(up.Right(), bar.Width() - bar.DluToPixelsX(2));
    EXPECT_EQ(down.Right(), up.x - bar.DluToPixelsX(1));
    EXPECT_EQ(up.width, bar.DluToPixelsX(5));
    EXPECT_EQ(down.width, up.width);

    ClickTitle(second, PaneTitleBar::Zone::Toggle);
    ClickTitle(second, PaneTitleBar::Zone::Toggle);
    EXPECT_TRUE(first.IsCollapsed() && !first.Item(Drop).IsVisible());
    EXPECT_TRUE(!second.IsCollapsed() && second.Item(Drop).IsVisible());
    stack.SetExpanded(Second, false);
    EXPECT_FALSE(second.IsCollapsed());
    EXPECT_TRUE(second.TitleBar().look.highlighted && !first.TitleBar().look.highlighted);
    // Folding a folded panel folds the open one with it, and the accordion marks the panel asked for.
    stack.SetExpanded(First, false);
    EXPECT_TRUE(first.IsCollapsed() && second.IsCollapsed() && !second.Item(Drop).IsVisible());
    EXPECT_TRUE(first.TitleBar().look.highlighted && !second.TitleBar().look.highlighted);
    EXPECT_EQ(stack.FirstExpandedPane(), std::nullopt);
    stack.SetExpanded(Second, true);
    EXPECT_TRUE(!second.IsCollapsed() && second.TitleBar().look.highlighted);
    // The first panel's up button is disabled: it still shows the hand and its tip, but a click leaves the order.
    gui::MoveMouse(first.TitleBar(), first.TitleBar().ZoneRect(PaneTitleBar::Zone::MoveUp).Centre());
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
    EXPECT_EQ(gui::TooltipOf(first.TitleBar().Handle()), L"Omhoog");
    ClickTitle(first, PaneTitleBar::Zone::MoveUp);
    EXPECT_EQ(stack.FindPanel(First), 0);
    ClickTitle(first, PaneTitleBar::Zone::MoveDown);
    EXPECT_EQ(stack.FindPanel(First), 1);
    EXPECT_EQ(first.RectInParent().y, second.RectInParent().Bottom());
    gui::Screenshot(window, L"panes");

    host.Move({200, 0, 200, 120});
    stack.ScrollToPane(Third);
    EXPECT_EQ(stack.GetDlgItemRect(Third).Bottom(), stack.ClientRect().height);

    // Bodies can all be hidden and shown again, the folded one too, while the title bars stay.
    stack.ShowPaneChildren(false);
    EXPECT_FALSE(second.Item(Drop).IsVisible());
    EXPECT_TRUE(second.TitleBar().IsVisible());
    stack.ShowPaneChildren(true);
    EXPECT_TRUE(first.Item(Drop).IsVisible() && second.Item(Drop).IsVisible());
    EXPECT_TRUE(first.IsCollapsed());

    // A panel taken out closes the gap; the stack goes when its last panel does.
    EXPECT_FALSE(stack.RemovePane(Fourth));
    ASSERT_TRUE(stack.RemovePane(First));
    EXPECT_FALSE(stack.Item(First).Exists());
    EXPECT_EQ(stack.FindPanel(Third), 1);
    EXPECT_EQ(stack.GetDlgItemRect(Third).y, second.RectInParent().Bottom());
    EXPECT_TRUE(stack.IsVisible());
    EXPECT_TRUE(stack.RemovePane(Second) && stack.RemovePane(Third));
    EXPECT_FALSE(stack.IsVisible());
}

class GrowingPanel : public CollapsiblePanel {
public:
    explicit GrowingPanel(int key) : CollapsiblePanel(L"Lijnen", key) {}
    int height = 40;

protected:
    int BodyHeight(int) override { return height; }
};

/// A panel whose body changed tells the stack so through one of its notification codes; others change nothing.
TEST(PaneStack, LaysOutAgainWhenAPanelReportsAChange) {
    gui::TestWindow window;
    PaneHost host;
    host.Create(window);
    host.Move({0, 0, 200, 400});
    PaneStack& stack = host.Stack();
    GrowingPanel& first = stack.Add(std::make_unique<GrowingPanel>(First));
    const GrowingPanel& second = stack.Add(std::make_unique<GrowingPanel>(Second));
    const int top = second.RectInParent().y;
    const std::pair<int, int> codes[] = {{99, 0},   {103, 0},  {100, 30}, {102, 40},
                                         {109, 40}, {110, 60}, {113, 70}, {114, 70}};
    for (const auto& [code, grown] : codes) {
        first.height += 10;
        SendMessageW(stack.Handle(), NotificationMessage(code), First, 0);
        EXPECT_EQ(second.RectInParent().y, top + grown) << code;
    }
}

TEST(PaneToggleStrip, OnlyItsTabTakesClicks) {
    gui::TestWindow window(500, 400);
    const PaneToggleColours light{.text = 0, .face = RGB(240, 240, 240)};
    PaneToggleStrip left({PaneSide::Left, L"Toon Noottools", L"Verberg Noottools", ToggleTabPlace::Centre, light});
    PaneToggleStrip right({PaneSide::Right, L"Toon Werkset", L"Verberg Werkset", ToggleTabPlace::Start, light});
    PaneToggleStrip bottom(
        {PaneSide::Bottom, L"Toon Afspeelbediening", L"Verberg Afspeelbediening", ToggleTabPlace::Centre, light});
    const int depth = window.DluToPixelsX(14);
    left.Create(window, First);
    left.Move({0, 0, depth, 400});
    right.Create(window, Second);
    right.Move({500 - depth, 0, depth, 400});
    bottom.Create(window, Third);
    bottom.Move({depth, 400 - depth, 500 - 2 * depth, depth});
    left.SetOpen(true);
    bottom.SetOpen(true);

    gui::Click(bottom, POINT{5, 3});
    gui::Click(left);
    gui::Screenshot(window, L"toggle-strips");
    EXPECT_EQ(window.commands, Commands{First});
}

// The tab keeps its standard size whatever its label: its top runs 21.5 character widths along the playback strip
// and 8.5 character heights along a side strip, at 5 widths or 2.5 heights from the end it sits near.
TEST(PaneToggleStrip, TabHasItsStandardSizeAndAReleaseAnywhereClicksIt) {
    gui::TestWindow window(600, 400);
    const PaneToggleColours light{.text = 0, .face = RGB(240, 240, 240)};
    PaneToggleStrip right({PaneSide::Right, L"Toon Werkset", L"Verberg Werkset", ToggleTabPlace::Start, light});
    PaneToggleStrip bottom({PaneSide::Bottom, L"Toon de bediening van het afspelen van de partituur", L"Verberg",
                            ToggleTabPlace::End, light});
    const int depth = window.DluToPixelsX(14);
    right.Create(window, Second);
    right.Move({600 - depth, 0, depth, 400});
    bottom.Create(window, Third);
    bottom.Move({0, 400 - depth, 600 - depth, depth});
    // The run of points of the strip's shape on its outermost line.
    const auto topRun = [](const PaneToggleStrip& strip, bool horizontal) {
        const UniqueRegion region(CreateRectRgn(0, 0, 0, 0));
        GetWindowRgn(strip.Handle(), region.get());
        std::pair<int, int> run{-1, -1};
        const int length = horizontal ? strip.Width() : strip.Height();
        for (int along = 0; along < length; ++along) {
            if (!PtInRegion(region.get(), horizontal ? along : 0, horizontal ? 0 : along)) continue;
            if (run.first < 0) run.first = along;
            run.second = along + 1;
        }
        return run;
    };
    const int top = window.ColumnsToPixels(21.5f);
    const int nearEnd = window.ColumnsToPixels(5) + window.ColumnsToPixels(1.5f);
    const auto [barStart, barEnd] = topRun(bottom, true);
    EXPECT_NEAR(barEnd - barStart, top, 1);
    EXPECT_NEAR(bottom.Width() - barEnd, nearEnd, 1);
    const auto [sideStart, sideEnd] = topRun(right, false);
    EXPECT_NEAR(sideEnd - sideStart, window.LinesToPixels(8.5f), 1);
    EXPECT_NEAR(sideStart, window.LinesToPixels(2.5f) + window.LinesToPixels(0.75f), 1);

    // Pressed on the tab and let go off it, and off the strip, still clicks it once.
    const POINT onTab = {(barStart + barEnd) / 2, depth / 2};
    gui::Drag(bottom, onTab, {onTab.x, -depth});
    gui::Drag(right, {depth / 2, (sideStart + sideEnd) / 2}, {-50, 200});
    EXPECT_EQ(window.commands, (Commands{Third, Second}));
}

}  // namespace
}  // namespace vesk
