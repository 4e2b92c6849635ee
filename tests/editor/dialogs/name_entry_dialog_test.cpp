/*
 * Runs the name entry dialog with a scripted user and checks both what it shows and what it
 * returns. Each script is set up before the dialog is opened, since the dialog holds the test
 * until a key closes it. Confirming gives the text of the field, cancelling gives no value at all.
 */
#include "editor/dialogs/staves/name_entry_dialog.h"

#include "tests/editor/dialogs/object_dialog_test.h"

namespace varnelo {
namespace {

class NameEntry : public testing::Test {
protected:
    // An empty caption or prompt makes the dialog show its own standard text.
    std::optional<WideString> Ask(const WideString& caption, const WideString& prompt, const WideString& name) {
        return RunNameEntryDialog(owner.Handle(), caption, prompt, name);
    }

    gui::TestWindow owner;
};

TEST_F(NameEntry, RefusesOnlyAnEmptyNameAndStopsTypingAt52) {
    const gui::ExpectDialog user([](DialogItems dialog) {
        CheckLooks(dialog, L"name_entry");
        const NativeWindow name = gui::FindChildByClass(dialog, WC_EDITW);
        EXPECT_EQ(dialog.GetText(), L"Invoernaam");
        EXPECT_EQ(dialog.ClientRect().width, dialog.DluToPixelsX(320));
        EXPECT_EQ(dialog.ClientRect().height, dialog.DluToPixelsY(65));
        EXPECT_EQ(GetDlgCtrlID(name.Handle()), 102);
        EXPECT_EQ(GetDlgCtrlID(gui::FindChild(dialog, L"Voer de naam in:").Handle()), 101);
        EXPECT_EQ(GetWindowLongW(dialog.Item(103).Handle(), GWL_STYLE) & SS_TYPEMASK, SS_ETCHEDHORZ);
        EXPECT_TRUE(gui::FindChild(dialog, L"Voer de naam in:").Exists());
        EXPECT_EQ(name.GetText(), L"Kit");
        gui::ReplaceText(name, L"");
        gui::PressButton(dialog.Item(IDOK));
        EXPECT_EQ(BalloonText(dialog), L"Voer een geldige naam in");
        EXPECT_EQ(GetFocus(), name.Handle());
        EXPECT_TRUE(dialog.IsVisible());
        // The refusal left the focus in the emptied field, so typing goes straight there; of the
        // 60 spaces 52 are kept.
        gui::Type(WideString(60, L' '));
        EXPECT_EQ(name.GetText(), WideString(52, L' '));
        gui::PressKey(VK_RETURN);
    });
    // Spaces count as a name and come back untrimmed.
    EXPECT_EQ(Ask({}, {}, L"Kit"), WideString(52, L' '));
}

TEST_F(NameEntry, ShowsTheCallersCaptionAndPromptAndCancelGivesNothing) {
    const gui::ExpectDialog user([](DialogItems dialog) {
        EXPECT_EQ(dialog.GetText(), L"Stemming opslaan");
        EXPECT_TRUE(gui::FindChild(dialog, L"Naam van de stemming:").Exists());
        gui::Type(L"Open D");
        gui::PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(Ask(L"Stemming opslaan", L"Naam van de stemming:", L""), std::nullopt);
}

TEST_F(NameEntry, AGivenNameLongerThanAShortTextKeepsItsBeginning) {
    // 262 characters in all, of which the last three are lost. The limit of 52 holds for typing,
    // not for a name passed in.
    const WideString longName = WideString(259, L'a') + L"bcd";
    const gui::ExpectDialog user([](DialogItems) { gui::PressKey(VK_RETURN); });
    EXPECT_EQ(Ask({}, {}, longName), WideString(259, L'a'));
}

}  // namespace
}  // namespace varnelo
