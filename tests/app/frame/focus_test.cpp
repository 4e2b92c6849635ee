#include "tests/app/documents/document_fixture.h"

namespace varnelo {
namespace {

using MainWindowFocus = DocumentFixture;

// The first key after the window comes to the front must reach the score. So the view takes the focus at once, not
// once some later message has been handled, however the system hands the focus to the frame.
TEST_F(MainWindowFocus, TheScoreHasTheKeyboardAsSoonAsTheWindowIsActive) {
    Open(WriteSong(L"lied.vnl", L"Lied"));
    const HWND view = Active().View().GetWindow();
    gui::TestWindow other{200, 100};
    gui::WaitForIdle();

    SetActiveWindow(other.Handle());
    ASSERT_NE(GetActiveWindow(), window->Handle());
    SetActiveWindow(window->Handle());
    EXPECT_EQ(GetFocus(), view) << "on activation";

    SetFocus(window->Handle());
    EXPECT_EQ(GetFocus(), view) << "when the frame is given the focus";
}

// Being shown or having the program come to the front gives the score the keyboard back; their opposites do not.
TEST_F(MainWindowFocus, ShowingTheWindowOrActivatingTheProgramFocusesTheScore) {
    Open(WriteSong(L"lied.vnl", L"Lied"));
    const HWND view = Active().View().GetWindow();
    const HWND elsewhere = window->StatusBar().Bar().Handle();
    gui::WaitForIdle();
    ASSERT_EQ(GetActiveWindow(), window->Handle());
    for (const UINT message : {WM_SHOWWINDOW, WM_ACTIVATEAPP}) {
        for (const bool on : {false, true}) {
            SetFocus(elsewhere);
            ASSERT_EQ(GetFocus(), elsewhere);
            SendMessageW(window->Handle(), message, on, 0);
            gui::WaitForIdle();
            EXPECT_EQ(GetFocus(), on ? view : elsewhere) << message << " " << on;
        }
    }
}

// The toolbar's key routing comes before any other, whichever of the program's windows is active: while it holds the
// mouse, every key goes to it.
TEST_F(MainWindowFocus, TheToolbarHearsTheKeysWhicheverWindowIsActive) {
    gui::TestWindow other{200, 100};
    gui::WaitForIdle();
    SetActiveWindow(other.Handle());
    ASSERT_NE(GetActiveWindow(), window->Handle());
    SetCapture(window->Toolbar().Handle());
    ASSERT_EQ(GetCapture(), window->Toolbar().Handle());
    for (const UINT message : {WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP}) {
        const MSG key = {.hwnd = other.Handle(), .message = message, .wParam = 'Q'};
        EXPECT_TRUE(window->FilterMessage(key)) << message;
    }
    ReleaseCapture();
}

}  // namespace
}  // namespace varnelo
