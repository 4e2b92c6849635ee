#include "app/frame/workspace.h"

#include "tests/app/documents/document_fixture.h"
#include "vesk/core/settings.h"

namespace varnelo {
namespace {

class Panes : public DocumentFixture {
protected:
    /// Each pane's stored flag, and the size of the score beside the panes that show.
    std::pair<StringList, SIZE> State() const {
        StringList settings;
        for (const wchar_t* name : {L"ShowNoteTools", L"ShowToolboxGroup", L"ShowPlayback"}) {
            settings.push_back(ReadSettingString(sections::Settings, name));
        }
        HWND area = nullptr;
        EnumChildWindows(
            window->Handle(),
            [](HWND child, LPARAM found) {
                if (!dynamic_cast<ScoreArea*>(Window::FromHandle(child))) return TRUE;
                *reinterpret_cast<HWND*>(found) = child;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&area));
        RECT rect{};
        GetWindowRect(area, &rect);
        return {settings, {rect.right - rect.left, rect.bottom - rect.top}};
    }
};

TEST_F(Panes, EachStripAndTheWholeWorksetShowAndHideAndAreRemembered) {
    Open(WriteSong(L"lied.vnl", L"Lied"));
    const auto [unset, withAll] = State();
    EXPECT_EQ(unset, (StringList{L"", L"", L""}));

    window->Run(Command::ToggleToolboxPane);
    const auto [oneHidden, withoutToolbox] = State();
    EXPECT_EQ(oneHidden, (StringList{L"", L"0", L""}));
    EXPECT_GT(withoutToolbox.cx, withAll.cx);
    EXPECT_EQ(withoutToolbox.cy, withAll.cy);

    window->Run(Command::ShowAllPanes);
    const auto [allShown, again] = State();
    EXPECT_EQ(allShown, (StringList{L"1", L"1", L"1"}));
    EXPECT_EQ(again.cx, withAll.cx);

    window->Run(Command::HideAllPanes);
    const auto [allHidden, alone] = State();
    EXPECT_EQ(allHidden, (StringList{L"0", L"0", L"0"}));
    EXPECT_GT(alone.cx, withoutToolbox.cx);
    EXPECT_GT(alone.cy, withAll.cy);

    // A tool of the toolbox brings it back, also where the setting that keeps the toolboxes away is on.
    window->Run(Command::ShowAllPanes);
    ASSERT_TRUE(WriteSettingBool(sections::Settings, L"HideToolboxes", true));
    window->Run(Command::Close);
    Restart({folder.Path(L"lied.vnl")});
    EXPECT_EQ(State().second.cx, withoutToolbox.cx);
    window->GetWorkspace().ShowToolboxes();
    EXPECT_EQ(ReadSettingString(sections::Settings, L"HideToolboxes"), L"0");
    EXPECT_EQ(State().second.cx, withAll.cx);
}

}  // namespace
}  // namespace varnelo
