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

}  // namespace
}  // namespace varnelo
