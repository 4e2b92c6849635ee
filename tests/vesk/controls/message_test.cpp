/*
 * Drives message boxes, choice dialogs, progress windows, a wizard page and file pickers with
 * simulated input, and checks their answers, texts and layout. The dialog calls are modal, so a
 * test first sets up a gui::ExpectDialog whose callback plays the user, and then makes the
 * blocking call; the callback has to bring the dialog to an end for that call to return. Where a
 * task waits for the user, a one-shot Timer clicks from within the task's own wait. Whether task
 * dialogs are used is a program-wide switch, so code here that turns it off turns it on again
 * before the next test.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/controls/file_pickers.h"
#include "vesk/controls/low_disk_space_prompt.h"
#include "vesk/controls/message_box.h"
#include "vesk/controls/message_dialog.h"
#include "vesk/controls/progress_window.h"
#include "vesk/controls/task_page.h"
#include "vesk/core/features.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/folder.h"
#include "vesk/core/path.h"
#include "vesk/core/system_info.h"

namespace vesk {
namespace {

/// A command link's text carries its note on a system that shows notes.
NativeWindow FindChoice(HWND box, std::wstring_view text) {
    // Reaches the callback through the LPARAM, because a lambda that serves as a plain Windows
    // callback cannot capture anything.
    struct Search {
        std::wstring_view text;
        HWND found = nullptr;
    } search{text};
    const auto visit = [](HWND child, LPARAM state) CALLBACK -> BOOL {
        auto& search = *reinterpret_cast<Search*>(state);
        const WideString own = NativeWindow(child).GetText();
        // The newline keeps a longer caption from matching: "Tweede keuze" finds "Tweede keuze"
        // and "Tweede keuze\nMet een toelichting", but not "Tweede keuze anders". Hidden children
        // are passed over, so a choice that exists but is not shown counts as absent.
        if (IsWindowVisible(child) && (own == search.text || own.starts_with(WideString(search.text) + L'\n')))
            search.found = child;
        // FALSE ends the enumeration, so the first match wins; without one, found stays null and
        // the caller gets a window that does not exist.
        return search.found == nullptr;
    };
    EnumChildWindows(box, visit, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

/// With task dialogs and without.
class MessageBoxes : public testing::TestWithParam<bool> {
protected:
    // The switch outlives the fixture, so the destructor puts it back on whatever the parameter
    // was; otherwise the tests after a classic run would get classic boxes too.
    MessageBoxes() { EnableTaskDialogs(GetParam()); }
    ~MessageBoxes() override { EnableTaskDialogs(true); }

    // The suffix keeps the pictures of the two runs apart, as both use the same name.
    void Show(HWND box, const WideString& name) const {
        gui::Screenshot(box, name + (GetParam() ? L"-task" : L"-classic"));
    }

    // Made anew for each test, since the framework constructs one fixture object per test run.
    gui::TestWindow owner;
};

// Bool() yields false and true, so every TEST_P of this fixture runs first with classic boxes and
// then with task dialogs.
INSTANTIATE_TEST_SUITE_P(Both, MessageBoxes, testing::Bool());

// The second of the caller's texts stands for No, so clicking it must answer IDNO; no Cancel text
// is passed, and Escape must still answer IDCANCEL.
TEST_P(MessageBoxes, ButtonsCarryTheCallersTextsAndEscapeCancels) {
    const auto ask = [&] {
        return AskYesNoCancel(owner, L"Wijzigingen bewaren?", L"Varnelo", L"Bewaar", L"Niet Bewaren en Sluiten");
    };
    {
        const gui::ExpectDialog user([&](DialogItems box) {
            Show(box, L"question");
            const NativeWindow longest = gui::FindChild(box, L"Niet Bewaren en Sluiten");
            // A button narrower than its own text would cut it off, which the answer alone would
            // not show.
            EXPECT_GE(longest.ScreenRect().width, longest.MeasureText(longest.GetText()));
            gui::Click(longest);
        });
        EXPECT_EQ(ask(), IDNO);
    }
    const gui::ExpectDialog user([](DialogItems) { gui::PressKey(VK_ESCAPE); });
    EXPECT_EQ(ask(), IDCANCEL);
}

// Compares two classic boxes with the same question: one with short button texts, whose client
// height is the baseline, and one with long texts, whose buttons are laid out anew. The switch is
// set by hand because this test has no fixture to do it.
TEST(ClassicMessageBox, ButtonsTooNarrowForTheirTextsShareOneWidthInABoxWidenedForThem) {
    EnableTaskDialogs(false);
    gui::TestWindow owner;
    const WideString text = L"Wijzigingen bewaren?";
    int plainClientHeight = 0;
    {
        // Texts that fit leave the system's buttons as they are.
        const gui::ExpectDialog user([&](DialogItems box) {
            plainClientHeight = box.ClientRect().height;
            gui::PressKey(VK_ESCAPE);
        });
        EXPECT_EQ(AskYesNoCancel(owner, text, L"Varnelo", L"Ja", L"Nee"), IDCANCEL);
    }
    const gui::ExpectDialog user([&](DialogItems box) {
        const int ids[] = {IDYES, IDNO, IDCANCEL};
        int width = 0;
        // The shared width is that of the widest text plus 12 pixels. With a widest text of 88
        // pixels each button is 100 wide, and with a start at 5 and gaps of 8 they stand at x = 5,
        // 113 and 221.
        for (const int id : ids) width = std::max(width, box.MeasureDlgItemTextWidth(id) + 12);
        const ItemRect client = box.ClientRect();
        int x = 5;
        for (const int id : ids) {
            const ItemRect button = box.GetDlgItemRect(id);
            EXPECT_EQ(button.x, x);
            EXPECT_EQ(button.width, width);
            EXPECT_EQ(button.Bottom(), client.height - 12);
            x += width + 8;
        }
        const ItemRect window = box.ScreenRect();
        // Continuing that example, the box is 3 * 108 + 7 = 331 pixels wide, while the last button
        // ends at 321.
        EXPECT_EQ(window.width, 3 * (width + 8) + 7);
        // The outer height of the widened box is derived from the client height of the plain one,
        // so the first question has to be asked before this one and with the same text.
        EXPECT_EQ(window.height, plainClientHeight + box.GetDlgItemRect(IDYES).height + 5);
        gui::Screenshot(box, L"wide-buttons-classic");
        gui::PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(AskYesNoCancel(owner, text, L"Varnelo", L"Bewaar alle wijzigingen", L"Niet Bewaren en Sluiten",
                             L"Annuleer het sluiten"),
              IDCANCEL);
    EnableTaskDialogs(true);
}

// Although a message has no Cancel button, Escape closes it with IDCANCEL, so a caller can tell it
// from a press on OK.
TEST_P(MessageBoxes, AMessageHasOnlyItsOkButtonAndEscapeClosesIt) {
    const ScopedFeatures features(FeatureChoices::Only({Feature::TaskDialogMessages}));
    const gui::ExpectDialog user([](DialogItems box) {
        int buttons = 0;
        // Adds up the visible children of the button class. A hidden button is left out, so one
        // that the box keeps but does not show would not spoil the count.
        const auto count = [](HWND child, LPARAM total) CALLBACK -> BOOL {
            const NativeWindow window(child);
            *reinterpret_cast<int*>(total) += window.IsVisible() && window.HasClass(WC_BUTTONW);
            return TRUE;
        };
        EnumChildWindows(box, count, reinterpret_cast<LPARAM>(&buttons));
        EXPECT_EQ(buttons, 1);
        EXPECT_TRUE(gui::FindChild(box, L"OK").Exists());
        gui::PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(ShowErrorMessage(owner, L"Het bestand kon niet worden gelezen.", L"Fout"), IDCANCEL);
}

TEST_P(MessageBoxes, EachMessageAnswersOkWhenItsButtonIsPressedInEitherForm) {
    using Message = int (*)(HWND, const WideString&, const WideString&);
    // The casts give the three functions one common type, which the list needs. With both settings
    // of the feature each function is shown twice, so this body opens six boxes per run of the
    // fixture.
    for (const Message show : {Message{ShowInfoMessage}, Message{ShowWarningMessage}, Message{ShowErrorMessage}}) {
        for (const bool modern : {true, false}) {
            const ScopedFeatures features(modern ? FeatureChoices::Only({Feature::TaskDialogMessages})
                                                 : FeatureChoices{});
            const gui::ExpectDialog user([](DialogItems box) { gui::Click(gui::FindChild(box, L"OK")); });
            EXPECT_EQ(show(owner, L"Het bestand is bewaard.", L"Varnelo"), IDOK) << modern;
        }
    }
}

// Asks each question twice, once for either button. The caption is handed to ExpectDialog as well,
// which ties the callback to the box of that question.
TEST_P(MessageBoxes, TwoButtonQuestionsAnswerTrueOnlyForTheirFirstButton) {
    const struct {
        const wchar_t* caption;
        const wchar_t* first;
        const wchar_t* second;
        // Takes the owner as an argument, so that the table can hold calls with different
        // parameters behind one signature; the topmost question has no owner and ignores it.
        std::function<bool(HWND)> ask;
    } questions[] = {
        {L"Vraag", L"Ja", L"Nee", [](HWND o) { return AskYesNo(o, L"Doorgaan?", L"Vraag", L"Ja", L"Nee"); }},
        {L"Waarschuwing", L"Doorgaan", L"Stoppen",
         [](HWND o) { return AskYesNoWarning(o, L"Zeker?", L"Waarschuwing", L"Doorgaan", L"Stoppen"); }},
        {L"Keuze", L"Bewaar", L"Sluit",
         [](HWND o) { return AskTwoChoices(o, L"Wat nu?", L"Keuze", L"Bewaar", L"Sluit"); }},
        {L"Setup Afsluiten", L"Niet Installeren", L"Ga Verder",
         [](HWND o) { return AskQuitSetup(o, L"Setup stoppen?", L"Ga Verder"); }},
        {L"Bovenaan", L"Wel", L"Niet",
         [](HWND) { return AskYesNoTopmost(L"Voor alles?", L"Bovenaan", L"Wel", L"Niet"); }},
    };
    for (const auto& question : questions) {
        for (const bool first : {true, false}) {
            const gui::ExpectDialog user(question.caption, [&](DialogItems box) {
                EXPECT_TRUE(gui::FindChild(box, question.second).Exists()) << question.caption;
                gui::Click(gui::FindChild(box, first ? question.first : question.second));
            });
            EXPECT_EQ(question.ask(owner), first) << question.caption;
        }
    }
}

TEST_P(MessageBoxes, AQuestionThatCannotBeCancelledShowsNoCancelAndIgnoresEscape) {
    // Not const, because TaskDialogMessage writes results back into the structure, such as the
    // state of the check box.
    MessageDialog dialog{.owner = owner,
                         .caption = L"Varnelo",
                         .heading = L"Kies er een",
                         .content = L"Een keuze is nodig.",
                         .buttons = {{10, L"Eerste keuze"}, {11, L"Tweede keuze"}},
                         .defaultId = 10,
                         .allowCancel = false};
    const gui::ExpectDialog user([&](DialogItems box) {
        // Looks for the Cancel button under several names, since its text may come from the
        // program or from the system, in the system's own language.
        for (const wchar_t* cancel : {L"Annuleer", L"Cancel", L"Annuleren"}) {
            EXPECT_FALSE(gui::FindChild(box, cancel).Exists()) << WideToUtf8(cancel);
        }
        gui::PressKey(VK_ESCAPE);
        // The key has to be handled before the check that follows; without the wait the box could
        // still be visible merely because Escape had not reached it yet.
        gui::WaitForIdle();
        ASSERT_TRUE(box.IsVisible()) << "Escape closed it";
        gui::Click(FindChoice(box, L"Tweede keuze"));
        // A choice in the classic form is a radio button and only marks the answer, so OK has to
        // confirm it. In a task dialog the click on the choice ends the box by itself.
        if (!GetParam()) gui::PressButton(box.Item(IDOK));
    });
    EXPECT_EQ(TaskDialogMessage(dialog), 11);
    EXPECT_FALSE(dialog.showCancel);
}

// Checks where a box opens in relation to the mouse pointer and its owner, so the pointer is set
// before each box whose place depends on it. The owner is made large enough to hold a box around
// the chosen point.
TEST(TaskDialogPlacement, TheButtonsComeUnderThePointerAndABoxWithoutOwnerToTheFront) {
    const ScopedFeatures features(FeatureChoices::Only({Feature::TaskDialogMessages}));
    gui::TestWindow owner(900, 700);
    owner.Move({0, 0, 920, 740});
    const ItemRect area = owner.ScreenRect();
    // Away from the owner's centre, on which a box that does not fit is centred instead.
    const POINT pointer{area.x + area.width * 2 / 3, area.y + area.height * 2 / 3};
    // Collects the visible buttons that are direct children of the box. They come in stacking
    // order, so they are sorted by x to make the first one the leftmost.
    const auto pushButtons = [](HWND box) {
        std::vector<ItemRect> rects;
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            const NativeWindow button(child);
            if (button.IsVisible() && button.HasClass(WC_BUTTONW)) rects.push_back(button.ScreenRect());
        }
        std::ranges::sort(rects, {}, &ItemRect::x);
        return rects;
    };
    {
        // One button: two average characters left of its right edge lies on the pointer.
        ASSERT_TRUE(SetCursorPos(pointer.x, pointer.y));
        const gui::ExpectDialog user([&](DialogItems box) {
            const std::vector<ItemRect> buttons = pushButtons(box);
            ASSERT_EQ(buttons.size(), 1u);
            // A pixel of difference is allowed, as converting and halving whole pixels may round
            // either way.
            EXPECT_NEAR(buttons[0].Right() - box.ColumnsToPixels(2), pointer.x, 1);
            EXPECT_NEAR(buttons[0].Centre().y, pointer.y, 1);
            gui::Click(gui::FindChild(box, L"OK"));
        });
        EXPECT_EQ(ShowInfoMessage(owner, L"Klaar.", L"Varnelo"), IDOK);
    }
    {
        // Two buttons: the pointer lies midway between them.
        ASSERT_TRUE(SetCursorPos(pointer.x, pointer.y));
        const gui::ExpectDialog user([&](DialogItems box) {
            const std::vector<ItemRect> buttons = pushButtons(box);
            ASSERT_EQ(buttons.size(), 2u);
            // The middle of the gap is half the sum of the left button's right edge and the right
            // button's left edge: edges at 300 and 308 put it at 304.
            EXPECT_NEAR((buttons[0].Right() + buttons[1].x) / 2, pointer.x, 1);
            EXPECT_NEAR(buttons[0].Centre().y, pointer.y, 1);
            gui::Click(gui::FindChild(box, L"Ja"));
        });
        EXPECT_TRUE(AskYesNo(owner, L"Doorgaan?", L"Varnelo", L"Ja", L"Nee"));
    }
    if (IsRunningUnderWine()) {
        // A box that would stick out of its owner there is centred on it instead.
        ASSERT_TRUE(SetCursorPos(area.x + 2, area.y + 2));
        const gui::ExpectDialog user([&](DialogItems box) {
            EXPECT_NEAR(box.ScreenRect().Centre().x, area.Centre().x, 1);
            EXPECT_NEAR(box.ScreenRect().Centre().y, area.Centre().y, 1);
            gui::Click(gui::FindChild(box, L"OK"));
        });
        EXPECT_EQ(ShowInfoMessage(owner, L"Klaar.", L"Varnelo"), IDOK);
    }
    {
        const gui::ExpectDialog user([&](DialogItems box) {
            EXPECT_EQ(GetForegroundWindow(), box.Handle());
            gui::Click(gui::FindChild(box, L"OK"));
        });
        // Brings another window to the front first, so that the callback finds the box in the
        // foreground only if the box took that place itself.
        gui::Activate(owner);
        EXPECT_EQ(ShowWarningMessage(nullptr, L"Zonder eigenaar.", L"Varnelo"), IDOK);
    }
}

// The check box starts ticked, is clicked once and must come back clear, which shows that its
// state travels both ways through the reference.
TEST_P(MessageBoxes, TheCheckBoxIsReadBack) {
    const gui::ExpectDialog user([&](DialogItems box) {
        Show(box, L"check");
        if (!GetParam()) {
            // The classic box has room for one check box question at a time.
            const MessageBoxButton buttons[] = {{IDYES, L"Ja"}, {IDNO, L"Nee"}};
            // A second question is tried while the first is still open. It answers 0 at once,
            // without showing a box, so no second ExpectDialog is needed for it.
            bool other = true;
            EXPECT_EQ(ShowCheckBoxQuestion(box, L"Nog een?", L"Varnelo", L"Niet meer vragen", other, buttons), 0);
            // The check box runs along the bottom, below the buttons, as wide as the box allows.
            const ItemRect checkBox = box.GetDlgItemRect(100);
            // Right() is measured within the client area, so this means that the check box reaches
            // the very edge, while 5 pixels stay free below it.
            EXPECT_EQ(checkBox.Right(), box.ClientRect().width);
            EXPECT_EQ(checkBox.Bottom(), box.ClientRect().height - 5);
            // The measuring width of 1000 is ample for one word, so the result is the height of a
            // single line.
            EXPECT_EQ(checkBox.height, box.Item(100).MeasureTextHeight(L"Vraag", 1000));
            for (const int id : {IDYES, IDNO}) EXPECT_LE(box.GetDlgItemRect(id).Bottom(), checkBox.y);
        }
        gui::Click(gui::FindChild(box, L"Vraag dit voortaan elke keer opnieuw"));
        gui::Click(gui::FindChild(box, L"Ja"));
    });
    // Also the initial state of the check box, so it has to be set before the call.
    bool checked = true;
    EXPECT_TRUE(
        AskWithCheckBox(owner, L"Doorgaan?", L"Varnelo", L"Vraag dit voortaan elke keer opnieuw", checked, L"Ja"));
    EXPECT_FALSE(checked);
}

TEST_P(MessageBoxes, AMessageDialogAnswersTheChosenIdOrCancelled) {
    // Builds a fresh dialog for each run, because a run changes the structure. The third button
    // has an id of 0, which ends the list: the entry itself and the one after it are not shown.
    const auto question = [&] {
        MessageDialog dialog{.owner = owner,
                             .caption = L"Varnelo",
                             .heading = L"Wat wilt u doen?",
                             .content = L"De partituur is gewijzigd.",
                             .buttons = {{10, L"Eerste keuze"},
                                         {11, L"Tweede keuze", L"Met een toelichting"},
                                         {0, L"Einde van de lijst"},
                                         {12, L"Niet meer getoond"}},
                             .defaultId = 10,
                             .showCheckBox = true};
        return dialog;
    };
    {
        MessageDialog dialog = question();
        const gui::ExpectDialog user([&](DialogItems box) {
            Show(box, L"message-dialog");
            EXPECT_FALSE(FindChoice(box, L"Einde van de lijst").Exists()) << "the list ends at an id of 0";
            EXPECT_FALSE(FindChoice(box, L"Niet meer getoond").Exists());
            // The text of the check box is the dialog's own. The caller does not set checked, so
            // reading false after one click shows that the box starts ticked.
            gui::Click(gui::FindChild(box, L"Toon dit dialoogvenster opnieuw"));
            gui::Click(FindChoice(box, L"Tweede keuze"));
            if (!GetParam()) gui::PressButton(box.Item(IDOK));
        });
        EXPECT_EQ(TaskDialogMessage(dialog), 11);
        EXPECT_FALSE(dialog.checked);
        // Tells the caller which form was shown; in this fixture it has to follow the switch.
        EXPECT_EQ(dialog.taskDialogUsed, GetParam());
    }
    MessageDialog dialog = question();
    const gui::ExpectDialog user([](DialogItems) { gui::PressKey(VK_ESCAPE); });
    EXPECT_EQ(TaskDialogMessage(dialog), MessageDialog::Cancelled);
}

// Tries a full size and one without a number of lines. With {90, 0} the width is given but not
// applied on its own: the dialog then finds its size from its contents.
TEST(MessageDialogFallback, TakesTheCallersSizeOnlyWhenBothMeasuresAreGiven) {
    EnableTaskDialogs(false);
    gui::TestWindow owner;
    // A small owner in the corner has its centre at about (150, 100), so a dialog centred on it
    // would lie visibly away from the centre of the screen.
    owner.Move({0, 0, 300, 200});
    for (const CharSize size : {CharSize{90, 30}, CharSize{90, 0}}) {
        MessageDialog dialog{.owner = owner,
                             .caption = L"Varnelo",
                             .heading = L"Kop",
                             .content = L"Tekst",
                             .buttons = {{10, L"Keuze"}},
                             .defaultId = 10,
                             .size = size};
        const gui::ExpectDialog user([&](DialogItems box) {
            const ItemRect client = box.ClientRect();
            const SIZE wanted = box.CharsToPixels(size);
            RECT work = {};
            // The desktop window spans the whole primary screen, so the taskbar is not subtracted
            // here, in spite of the variable's name.
            GetWindowRect(GetDesktopWindow(), &work);
            const POINT centre = box.ScreenRect().Centre();
            EXPECT_NEAR(centre.x, (work.left + work.right) / 2, 1) << "centred on the screen, not on its owner";
            EXPECT_NEAR(centre.y, (work.top + work.bottom) / 2, 1);
            if (size.lines > 0) {
                EXPECT_EQ(client.width, wanted.cx);
                EXPECT_EQ(client.height, wanted.cy);
            } else {
                // Thirty lines is the height of the other case. A dialog fitted to a heading, a
                // line of text and one choice has to stay below it.
                EXPECT_LT(client.height, box.LinesToPixels(30));
            }
            gui::PressButton(box.Item(IDOK));
        });
        EXPECT_EQ(TaskDialogMessage(dialog), 10);
    }
    EnableTaskDialogs(true);
}

TEST(MessageDialogFallback, GrowsToHoldItsWidestChoice) {
    EnableTaskDialogs(false);
    gui::TestWindow owner;
    // With 160 wide letters the text is far beyond the width that a short question would need.
    const WideString longest(160, L'm');
    MessageDialog dialog{.owner = owner,
                         .caption = L"Varnelo",
                         .heading = L"Kop",
                         .content = L"Tekst",
                         .buttons = {{10, L"Keuze"}, {11, longest}},
                         .defaultId = 10};
    const gui::ExpectDialog user([&](DialogItems box) {
        // The radio buttons are numbered from 200 in the order of the choices, so 201 is the
        // second one, with the long text.
        const NativeWindow radio = box.Item(201);
        // Besides its text a radio button needs room for its circle and the gap after it: 13
        // dialog units and 1.29 columns. The dialog adds a margin of 7 units on both sides of
        // that.
        const int needed = radio.MeasureText(longest) + box.DluToPixelsX(13) + box.ColumnsToPixels(1.29f);
        EXPECT_GE(radio.RectInParent().width, needed);
        EXPECT_GE(box.ClientRect().width, needed + 2 * box.DluToPixelsX(7));
        gui::PressButton(box.Item(IDOK));
    });
    EXPECT_EQ(TaskDialogMessage(dialog), 10);
    EnableTaskDialogs(true);
}

TEST(MessageDialogFallback, TheRuleStandsTwoUnitsBelowTheLastText) {
    EnableTaskDialogs(false);
    gui::TestWindow owner;
    using Choices = std::vector<MessageDialogButton>;
    // One list ends in a choice with a note and the other in a choice without, since the lowest
    // text is a different control in each case.
    for (const Choices& choices : {Choices{{10, L"Keuze"}, {11, L"Andere", L"Met uitleg"}}, Choices{{10, L"Keuze"}}}) {
        // No defaultId is set. OK still answers 10, so the first choice is the one marked when the
        // caller names none.
        MessageDialog dialog{
            .owner = owner, .caption = L"Varnelo", .heading = L"Kop", .content = L"Tekst", .buttons = choices};
        const gui::ExpectDialog user([&](DialogItems box) {
            // Choices are numbered from 200 and their notes from 300, both by position. Two
            // choices of which the last has a note give 299 + 2 = 301; a single one without a note
            // gives 199 + 1 = 200.
            const ItemId last = choices.back().note.empty() ? 199 + std::ssize(choices) : 299 + std::ssize(choices);
            EXPECT_EQ(box.GetDlgItemRect(583).y, box.GetDlgItemRect(last).Bottom() + box.DluToPixelsY(2));
            EXPECT_EQ(box.GetDlgItemRect(200).y, box.GetDlgItemRect(102).Bottom() + box.DluToPixelsY(4));
            gui::Screenshot(box, L"message-dialog-fallback-" + std::to_wstring(choices.size()));
            gui::PressButton(box.Item(IDOK));
        });
        EXPECT_EQ(TaskDialogMessage(dialog), 10);
    }
    EnableTaskDialogs(true);
}

// The check box shares its row with the buttons and gets what they leave over, so its width
// depends on whether there is a Cancel button.
TEST(MessageDialogFallback, TheCheckBoxTakesTheWidthBesideTheButtonsAndWraps) {
    EnableTaskDialogs(false);
    gui::TestWindow owner;
    for (const bool cancel : {true, false}) {
        MessageDialog dialog{.owner = owner,
                             .caption = L"Varnelo",
                             .heading = L"Kop",
                             .content = L"Tekst",
                             .buttons = {{10, L"Keuze"}},
                             .defaultId = 10,
                             .showCancel = cancel,
                             .showCheckBox = true};
        const gui::ExpectDialog user([&](DialogItems box) {
            const NativeWindow checkBox = box.Item(104);
            EXPECT_TRUE(checkBox.Style() & BS_MULTILINE);
            // Both margins and OK take 2 * 7 + 50 = 64 dialog units, and Cancel adds 54, which
            // makes 118. The sum is converted in one go, as converting each part apart could round
            // differently.
            EXPECT_EQ(checkBox.RectInParent().width,
                      box.ClientRect().width - box.DluToPixelsX(2 * 7 + 50 + (cancel ? 54 : 0)));
            gui::PressButton(box.Item(IDOK));
        });
        EXPECT_EQ(TaskDialogMessage(dialog), 10);
    }
    EnableTaskDialogs(true);
}

// The third member of the prompt decides whether another place is offered; left out, it is. Escape
// and the last choice both mean giving up, so the caller has one answer to handle for them.
TEST_P(MessageBoxes, AFullDiskOffersAnotherPlaceOnlyWhereThatHelps) {
    {
        const gui::ExpectDialog user([&](DialogItems box) {
            Show(box, L"low-disk");
            gui::Click(FindChoice(box, L"Kies een andere locatie"));
            if (!GetParam()) gui::Click(box.Item(IDOK));
        });
        EXPECT_EQ((LowDiskSpacePrompt{owner, L"C:\\"}.Run()), LowDiskSpaceAnswer::Relocate);
    }
    {
        // Giving up is the last of the choices, not a button of its own.
        const gui::ExpectDialog user([&](DialogItems box) {
            EXPECT_FALSE(FindChoice(box, L"Kies een andere locatie").Exists());
            gui::Click(gui::FindChild(box, L"Annuleer"));
            // As in the other classic choice dialogs, clicking marks the choice and OK confirms
            // it.
            if (!GetParam()) gui::Click(box.Item(IDOK));
        });
        EXPECT_EQ((LowDiskSpacePrompt{owner, L"C:\\", false}.Run()), LowDiskSpaceAnswer::GiveUp);
    }
    const gui::ExpectDialog user([](DialogItems) { gui::PressKey(VK_ESCAPE); });
    EXPECT_EQ((LowDiskSpacePrompt{owner, L"C:\\", false}.Run()), LowDiskSpaceAnswer::GiveUp);
}

// Counts the process's handles after a few rounds and again after many more. Each round opens and
// closes the different kinds of box, so a leak in one of them grows with the number of rounds.
TEST_P(MessageBoxes, OpeningThemOverAndOverLeavesNoHandlesBehind) {
    const auto openEach = [&](int rounds) {
        for (int round = 0; round < rounds; ++round) {
            {
                const gui::ExpectDialog user([](DialogItems) { gui::PressKey(VK_ESCAPE); });
                EXPECT_EQ(AskYesNoCancel(owner, L"Wijzigingen bewaren?", L"Varnelo", L"Bewaar", L"Niet Bewaren"),
                          IDCANCEL);
            }
            {
                // The first button is the default one.
                const gui::ExpectDialog user([](DialogItems) { gui::PressKey(VK_RETURN); });
                bool checked = false;
                EXPECT_TRUE(AskWithCheckBox(owner, L"Doorgaan?", L"Varnelo", L"Niet meer vragen", checked, L"Ja"));
            }
            {
                const gui::ExpectDialog user([](DialogItems) { gui::PressKey(VK_ESCAPE); });
                EXPECT_EQ((LowDiskSpacePrompt{owner, L"C:\\"}.Run()), LowDiskSpaceAnswer::GiveUp);
            }
            {
                // Chooses the task dialog form for the message, so that in the run with task
                // dialogs this form is counted too.
                const ScopedFeatures features(FeatureChoices::Only({Feature::TaskDialogMessages}));
                const gui::ExpectDialog user([](DialogItems) { gui::PressKey(VK_ESCAPE); });
                ShowInfoMessage(owner, L"De partituur is opgeslagen.", L"Varnelo");
            }
            // Needs no simulated user: the progress window closes when its task returns.
            EXPECT_EQ(RunProgressTask(owner, L"Exporteer Audio",
                                      [](TaskContext& task) {
                                          task.SetProgress(0.5);
                                          return TaskResult::Done;
                                      }),
                      TaskResult::Done);
        }
        return gui::CountHandles();
    };
    // The first rounds absorb what is created once and then kept, such as shared fonts and
    // registered classes, so that it does not count as a leak.
    const gui::HandleCounts before = openEach(2);
    const gui::HandleCounts after = openEach(25);
    // A few more GDI objects are allowed for caches. One object left behind per round would add 25
    // and so go past the limit of 10.
    EXPECT_LT(after.gdiObjects, before.gdiObjects + 10);
    EXPECT_EQ(after.userObjects, before.userObjects);
}

// The task runs inside Run, which returns only with the task's result. Cancel makes a wait end
// early, but the task decides when it stops, and the window stays until then.
TEST(ProgressWindow, CancellingEndsTheWaitButNotTheWindowAndFreesTheOwner) {
    gui::TestWindow owner;
    ProgressWindow progress(L"Exporteer Audio");
    const TaskResult result = progress.Run(owner, [&](TaskContext& task) {
        EXPECT_FALSE(owner.IsEnabled());
        task.SetStatusText(L"Bezig met exporteren...", 0);
        // The lone ampersand is there on purpose for the picture: a static control takes it for a
        // mnemonic prefix unless told otherwise.
        task.SetStatusText(L"C:\\Muziek\\Rock & Roll.wav", 1);
        task.SetProgress(0.4);
        // A manual-reset event stays signalled once set, so the waits show both outcomes: first
        // one that runs out of time, then one that ends at once although it has no limit.
        const UniqueKernelHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        EXPECT_EQ(task.WaitForHandle(event.get(), 1), WaitResult::TimedOut);
        // For Sleep, Done means that the time has passed without a cancel; TimedOut belongs to the
        // waits for a handle.
        EXPECT_EQ(task.Sleep(1), WaitResult::Done);
        SetEvent(event.get());
        EXPECT_EQ(task.WaitForHandle(event.get()), WaitResult::Done);
        gui::Screenshot(progress, L"progress");
        EXPECT_EQ(gui::FindLayoutFaults(progress), StringList{});

        Timer user;
        // The timer can fire only while messages are handled, so the click comes during the Sleep
        // below. Without it that Sleep, which has no time limit, would not end.
        user.StartOnce({}, [&] { gui::Click(progress.Item(IDCANCEL)); });
        EXPECT_EQ(task.Sleep(), WaitResult::Cancelled);
        EXPECT_TRUE(progress.Exists());
        return TaskResult::Cancelled;
    });
    EXPECT_EQ(result, TaskResult::Cancelled);
    EXPECT_FALSE(progress.Exists());
    EXPECT_TRUE(owner.IsEnabled());
}

/// Once the task is told to stop, what the user does next waits in the queue until the task has ended.
TEST(DialogTaskContext, MessagesAfterTheStopWaitForTheTaskToEnd) {
    enum : int { Stop = 100, Later };
    gui::TestWindow window;
    DialogTaskContext task(window, NoItem, {});
    // The handler runs while the task context is handling messages, which is how a click on a
    // Cancel button reaches a running task.
    window.OnClick(Stop, [&] { task.SetStopped(true); });
    window.PostCommand(Stop);
    window.PostCommand(Later);
    // Asking whether the task is cancelled also handles the queue, up to the message that stops
    // it. Stop is therefore in the list and Later is still waiting.
    EXPECT_TRUE(task.IsCancelled());
    EXPECT_EQ(window.commands, (std::vector<int>{Stop}));
    task.SetStopped(false);
    // With the stop withdrawn, the same question handles the message that was held back.
    EXPECT_FALSE(task.IsCancelled());
    EXPECT_EQ(window.commands, (std::vector<int>{Stop, Later}));
}

/// Beside the message queue only the first 63 handles of a set are waited for.
TEST(DialogTaskContext, WaitsForTheFirst63HandlesOfASet) {
    gui::TestWindow window;
    DialogTaskContext task(window, NoItem, {});
    // Owns the events, while the second list holds the bare handles for the wait; the owners have
    // to live as long as those are used.
    std::vector<UniqueHandle<HANDLE, CloseHandle>> events;
    std::vector<HANDLE> handles;
    for (int index = 0; index < 64; ++index) {
        handles.push_back(events.emplace_back(CreateEventW(nullptr, TRUE, FALSE, nullptr)).get());
    }
    // Windows waits for at most 64 objects at once and the message queue takes one place. The
    // handle at index 63 falls outside, so its signal goes unnoticed; index 62 is the last that
    // counts.
    SetEvent(handles.back());
    EXPECT_EQ(task.WaitForAny(handles, 1), WaitResult::TimedOut);
    SetEvent(handles[62]);
    EXPECT_EQ(task.WaitForAny(handles, 1), WaitResult::Done);
}

/// The task starts once the page shows, reports on the page, ignores F1 on a page without help, and stops when the
/// user cancels the wizard.
TEST(TaskPage, RunsWhenShownReportsOnThePageAndStopsOnCancel) {
    enum : int { Bar = 100, Heading, Detail };
    // Does the checks' groundwork from within the task: it notes what the controls show while the
    // page exists, as the wizard and its controls are gone by the time Run returns.
    struct DownloadPage : TaskPage {
        // Hands the base class the ids of the bar and the status labels; the controls themselves
        // are made later, in OnInit.
        DownloadPage() : TaskPage(Bar, {Heading, Detail}) { SetHasHelp(false); }
        void OnInit() override {
            CreateLabel(Heading, {}).Move({10, 10, 300, 20});
            CreateLabel(Detail, {}).Move({10, 40, 300, 20});
            CreateChildControl(Bar, PROGRESS_CLASSW, {}, WS_VISIBLE).Move({10, 70, 300, 20});
        }
        void OnHelp() override { ++helps; }
        void RunTask(TaskContext& task) override {
            ++runs;
            task.SetStatusText(L"Downloaden", 0);
            task.SetStatusText(L"Klanken", 1);
            task.SetStatusText(L"genegeerd", 2);
            // Must show as 37: the percentage is cut off, not rounded to 38.
            task.SetProgress(0.379);
            heading = GetDlgItemString(Heading);
            detail = GetDlgItemString(Detail);
            position = static_cast<int>(Item(Bar).Send(PBM_GETPOS));
            HELPINFO help = {sizeof help, HELPINFO_WINDOW};
            // Sent rather than posted, so it has been handled when the call returns and a wrong
            // call of OnHelp would already be counted.
            Send(WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
            Timer user;
            user.StartOnce({}, [this] { gui::Click(DialogItems(Sheet()).Item(IDCANCEL)); });
            // The limit of ten seconds keeps a Cancel that does not work from blocking the test
            // for good.
            stopped = task.Sleep(10000) == WaitResult::Cancelled;
            // If the click had no effect, the wizard would stay open and Run would not return;
            // pressing Cancel through the sheet lets the test end and report its failure.
            if (!stopped && Exists()) Sheet().Post(PSM_PRESSBUTTON, PSBTN_CANCEL);
        }
        int runs = 0;
        int helps = 0;
        WideString heading, detail;
        int position = 0;
        bool stopped = false;
    } page;
    WizardSheet wizard;
    wizard.AddWizardPage(page, L"Downloaden", L"De klanken worden gedownload.", {250, 100});
    // Cancelling makes Run answer false. The checks that follow read what the page noted during
    // the task.
    EXPECT_FALSE(wizard.Run(nullptr, L"Installatie"));
    EXPECT_EQ(page.runs, 1);
    EXPECT_EQ(page.heading, L"Downloaden");
    EXPECT_EQ(page.detail, L"Klanken");
    EXPECT_EQ(page.position, 37);
    EXPECT_EQ(page.helps, 0);
    EXPECT_TRUE(page.stopped);
}

// Opens the window beforehand so that Run cannot open it. The caller has to learn this from
// Failed, and the task must not start without a window to report in.
TEST(ProgressWindow, ATaskWhoseWindowCannotOpenFailsWithoutRunning) {
    gui::TestWindow owner;
    ProgressWindow progress(L"Converteren...");
    ASSERT_TRUE(progress.Show(owner));
    bool ran = false;
    const auto task = [&](TaskContext&) {
        ran = true;
        return TaskResult::Done;
    };
    EXPECT_EQ(progress.Run(owner, task), TaskResult::Failed) << "a window that is open already cannot open for it";
    EXPECT_FALSE(ran);
    progress.Close();
}

/// Every position the progress bar is given, in order.
class BarPositions {
public:
    explicit BarPositions(HWND bar) : bar_(bar) {
        // The bar keeps the address of this object for its callback, so the object must not move
        // and has to be removed as a subclass before it goes.
        SetWindowSubclass(bar_, Record, 1, reinterpret_cast<DWORD_PTR>(this));
    }
    ~BarPositions() { RemoveWindowSubclass(bar_, Record, 1); }

    // Empties the list as it answers, so that each step of a test sees only the positions sent
    // since the previous one.
    std::vector<int> Take() { return std::exchange(seen_, {}); }

private:
    // Static, as Windows calls it without an object; the address given at registration comes back
    // in the last parameter. The message is passed on afterwards, so the bar still moves as usual.
    static LRESULT CALLBACK Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self) {
        if (message == PBM_SETPOS) reinterpret_cast<BarPositions*>(self)->seen_.push_back(static_cast<int>(wParam));
        return DefSubclassProc(window, message, wParam, lParam);
    }

    HWND bar_;
    std::vector<int> seen_;
};

TEST(ProgressWindow, TheBarOvershootsNearTheEndAndOnlyTwoStatusLinesAndTheFirst63HandlesCount) {
    ProgressWindow progress(L"Exporteer PDF");
    ASSERT_TRUE(progress.Show(nullptr));
    BarPositions positions(progress.Item(103));
    // Lists for each fraction the positions sent and the one that remains. Half way the bar gets
    // 50 and nothing else; 0.995 is cut to 99 and sent as 100, then 99. The bar ends at 100 by way
    // of 101, also when it was full already, and 0.019 shows that it can go back, to 1.
    const struct {
        double fraction;
        std::vector<int> sent;
        int shown;
    } cases[] = {
        {0.5, {50}, 50}, {0.995, {100, 99}, 99}, {1.0, {101, 100}, 100}, {1.0, {101, 100}, 100}, {0.019, {1}, 1}};
    for (const auto& step : cases) {
        progress.SetProgress(step.fraction);
        EXPECT_EQ(positions.Take(), step.sent) << step.fraction;
        EXPECT_EQ(progress.Item(103).Send(PBM_GETPOS), step.shown) << step.fraction;
    }

    progress.SetStatusText(L"Pagina 1", 0);
    progress.SetStatusText(L"Partituur.pdf", 1);
    progress.SetStatusText(L"Derde regel", 2);
    EXPECT_EQ(progress.Item(101).GetText(), L"Pagina 1");
    EXPECT_EQ(progress.Item(102).GetText(), L"Partituur.pdf");

    // Only the last of 64 handles is signalled, and it lies past the 63 waited on.
    std::vector<UniqueKernelHandle> events;
    std::vector<HANDLE> handles;
    for (int i = 0; i < 64; ++i)
        handles.push_back(events.emplace_back(CreateEventW(nullptr, TRUE, i == 63, nullptr)).get());
    EXPECT_EQ(progress.WaitForAny(handles, 1), WaitResult::TimedOut);
    // Leaving out the first handle moves the signalled one from index 63 to 62, the last place
    // that is still waited on.
    EXPECT_EQ(progress.WaitForAny(std::span(handles).last(63), 1), WaitResult::Done);
    EXPECT_EQ(progress.Sleep(0), WaitResult::Done);
    progress.Close();
    // A window that is closed counts as cancelled, so a wait returns instead of going on without a
    // window to stop it.
    EXPECT_EQ(progress.Sleep(0), WaitResult::Cancelled);
}

/// Unlike a task page, the window handles all that is queued before it answers; and a wait hears of a stop only from
/// the messages that arrive while it waits.
TEST(ProgressWindow, HandlesTheWholeQueueAndAWaitLearnsOfAStopFromArrivingMessages) {
    enum : int { Later = 100 };
    gui::TestWindow owner;
    ProgressWindow progress(L"Exporteer MIDI");
    EXPECT_TRUE(progress.Stopped()) << "stopped until shown";
    ASSERT_TRUE(progress.Show(owner));
    EXPECT_FALSE(progress.IsCancelled());
    // The owner's command is queued after the cancel, so finding it handled below shows that the
    // window did not stop at the cancel.
    progress.PostCancel();
    owner.PostCommand(Later);
    EXPECT_TRUE(progress.IsCancelled());
    EXPECT_EQ(owner.commands, (std::vector<int>{Later}));
    EXPECT_TRUE(progress.Exists());

    // The stop is already known at this point, yet the wait answers Done: with no message handled
    // during the wait, it does not look at the stop.
    EXPECT_EQ(progress.Sleep(0), WaitResult::Done) << "nothing arrived";
    // The command itself has nothing to do with cancelling; its arrival is enough to make the wait
    // look at the stop.
    owner.PostCommand(Later);
    EXPECT_EQ(progress.Sleep(0), WaitResult::Cancelled);
    owner.PostCommand(Later);
    const UniqueKernelHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // The event is never signalled, so without the queued command this would last the full second
    // and time out.
    EXPECT_EQ(progress.WaitForHandle(event.get(), 1000), WaitResult::Cancelled);
    progress.Close();
    EXPECT_TRUE(progress.Stopped());
    EXPECT_EQ(progress.WaitForHandle(event.get(), 0), WaitResult::Cancelled) << "the window has gone";

    // OK is not the window's to refuse: it ends the window, and with it the task.
    ASSERT_TRUE(progress.Show(owner));
    // Posted, so nothing happens until IsCancelled handles the queue; by the time that call
    // answers, the window is gone and the owner is enabled again.
    progress.Post(WM_COMMAND, IDOK);
    EXPECT_TRUE(progress.IsCancelled());
    EXPECT_FALSE(progress.Exists());
    EXPECT_TRUE(owner.IsEnabled());
}

TEST(ProgressWindow, ATaskWindowShowsAtOnceWithoutAnOwnerAndWithTheCallersIcon) {
    // The system's icon is shared and must not be destroyed, so a copy is made that the window may
    // own.
    UniqueIcon icon(CopyIcon(LoadIconW(nullptr, IDI_INFORMATION)));
    // Noted beforehand, because the constructor takes the icon over and leaves the caller's
    // variable empty.
    const HICON given = icon.get();
    TaskProgressWindow progress(icon);
    EXPECT_EQ(icon.get(), nullptr);
    // The constructor alone shows the window; there is no call of Show or Run as with the other
    // progress windows.
    ASSERT_TRUE(progress.IsVisible());
    EXPECT_EQ(GetWindow(progress, GW_OWNER), nullptr);
    EXPECT_EQ(progress.GetText(), L"Download installatie op aanvraag");
    EXPECT_EQ(reinterpret_cast<HICON>(gui::FindChildByClass(progress, L"Static").Send(STM_GETICON)), given);
    EXPECT_FALSE(progress.IsCancelled());

    Timer user;
    user.StartOnce({}, [&] { gui::Click(progress.Item(IDCANCEL)); });
    EXPECT_EQ(progress.Sleep(), WaitResult::Cancelled);
    progress.Close();
    EXPECT_FALSE(progress.Exists());
}

TEST(FilePickers, TheMostSpecificFilterIsPreselected) {
    using namespace std::string_view_literals;
    // The suffix sv keeps the zeros inside the literal as part of the text; without it the text
    // would end after "Alles". Names and patterns alternate, which gives three filters, numbered
    // from 1.
    FileFilters filters = ParseFilterText(L"Alles\0*.vnl;*.mid;*.midi\0Lang\0*.midi\0Midi\0*.mid\0\0"sv);
    // "mid" fits filters 1 and 3, and the one with the single pattern wins. Case and a leading
    // "*." make no difference. "midi" must not settle for "*.mid", and "id", which no pattern
    // names in full, falls back to 1, as does an empty extension.
    const std::pair<std::wstring_view, int> cases[] = {{L"mid", 3}, {L"*.MID", 3}, {L"midi", 2}, {L"id", 1}, {L"", 1}};
    for (const auto& [extension, index] : cases) EXPECT_EQ(FilterIndexForExtension(extension, filters), index);
    // A filter without patterns is not shown, so the index counts past it.
    filters.insert(filters.begin() + 1, {L"Leeg ()", L""});
    // Midi is now the fourth entry but still the third of those shown.
    EXPECT_EQ(FilterIndexForExtension(L"mid", filters), 3);
    EXPECT_EQ(FilterIndexForExtension(L"midi", filters), 2);
}

// Runs the system's own file dialogs against a temporary folder. Names go in as a user would type
// them, and full paths have to come out.
TEST(FilePickers, AnswerFullPathsAndTheirFolder) {
    const UniqueTempFolder temporary;
    const StringList scores = {JoinPath(temporary.Path(), L"a.vnl"), JoinPath(temporary.Path(), L"b.mid")};
    // The files have to exist, because the names typed below are picked for opening.
    for (const WideString& path : scores) ASSERT_TRUE(WriteWholeFile(path, {}));
    gui::TestWindow owner;
    WideString folder = temporary.Path();
    {
        const gui::ExpectDialog user([](DialogItems) { gui::PressKey(VK_RETURN); });
        WideString file = L"Wie? Wat";
        ASSERT_TRUE(ChooseSaveFile({owner, L"Bewaar", {{L"Partituur", L"*.vnl"}}, L"*.vnl"}, file, folder));
        // The question mark, which a file name cannot contain, has been dropped from the
        // suggestion, and the default extension has been added.
        EXPECT_EQ(file, JoinPath(temporary.Path(), L"Wie Wat.vnl"));
    }
    // Goes through the choice once as the current system and once as version 10.0, since the
    // picker may depend on the version; both must give the same answer.
    for (const OsVersion version : {CurrentOsVersion(), OsVersion{.major = 10}}) {
        const ScopedOsVersion system(version);
        const gui::ExpectDialog user([](DialogItems dialog) {
            // Quotes around each name are how the file dialog takes several files in one edit
            // field.
            gui::ReplaceText(gui::FindChildByClass(dialog, WC_EDITW), L"\"a.vnl\" \"b.mid\"");
            gui::Click(dialog.Item(IDOK));
        });
        StringList files;
        ASSERT_TRUE(ChooseScoreFiles(owner, files, folder));
        EXPECT_EQ(files, scores);
        EXPECT_EQ(folder, temporary.Path());
    }
}

TEST(FilePickers, AFolderWithTooLongAPathIsRefused) {
    const UniqueTempFolder temporary;
    // The name fills the path up to a fixed length: with a temporary path of 40 characters it is
    // 190 long, which with the separator makes 231. The test relies on the temporary path being
    // shorter than 230.
    const WideString deep = JoinPath(temporary.Path(), WideString(230 - temporary.Path().size(), L'x'));
    ASSERT_TRUE(CreateFolderPath(deep));
    gui::TestWindow owner;
    for (WideString folder : {temporary.Path(), deep}) {
        const WideString start = folder;
        const gui::ExpectDialog user([](DialogItems dialog) { gui::Click(dialog.Item(IDOK)); });
        // The warning is expected for the long path only, so it is made inside the loop when
        // needed and lasts until the call has returned.
        std::optional<gui::ExpectDialog> warning;
        if (start == deep)
            warning.emplace(L"Mappad is te lang",
                            [](DialogItems box) { gui::PressButton(gui::FindChild(box, L"Annuleer")); });
        EXPECT_EQ(BrowseForFolder(owner, folder, L"Kies een map"), start != deep);
        // The folder is unchanged in both cases: the short one because the same folder was
        // confirmed, the long one because a refused choice must not reach the caller.
        EXPECT_EQ(folder, start);
    }
}

}  // namespace
}  // namespace vesk
