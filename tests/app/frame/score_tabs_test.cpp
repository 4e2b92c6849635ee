#include "app/frame/notices.h"
#include "editor/dialogs/options/program_settings.h"
#include "editor/view/score_area.h"
#include "tests/app/documents/document_fixture.h"

namespace varnelo {
namespace {

class ScoreTabsTest : public DocumentFixture {
protected:
    ScoreTabs& Tabs() const { return window->Tabs(); }
    std::vector<WideString> Numbers() const {
        std::vector<WideString> numbers;
        for (const ScoreTab* tab : Tabs().All()) numbers.push_back(Tabs().Number(*tab));
        return numbers;
    }
};

// Tabs of one title are told apart by numbers in the order of the strip; the number goes once the title is unique.
TEST_F(ScoreTabsTest, SameTitlesAreNumberedAndTheNextTabOrElseThePreviousTakesOver) {
    for (int score = 0; score < 3; ++score) window->Run(Command::NewTrebleScore);
    const std::vector<ScoreTab*> tabs = Tabs().All();
    ASSERT_EQ(tabs.size(), 3u);
    EXPECT_EQ(Tabs().Title(*tabs[0]), UntitledScoreName);
    EXPECT_EQ(Numbers(), (std::vector<WideString>{L"1", L"2", L"3"}));

    ASSERT_TRUE(Tabs().ActivateScoreView(*tabs[1]));
    window->Run(Command::Close);
    EXPECT_EQ(Tabs().Active(), tabs[2]);
    EXPECT_EQ(Numbers(), (std::vector<WideString>{L"1", L"2"}));

    window->Run(Command::Close);
    EXPECT_EQ(Tabs().Active(), tabs[0]);
    EXPECT_EQ(Numbers(), std::vector<WideString>{L""});

    window->Run(Command::Close);
    EXPECT_EQ(Tabs().Active(), nullptr);
}

// The pan tool lasts only while the tab is shown, and the background colour is read again on every activation.
TEST_F(ScoreTabsTest, LeavingATabEndsThePanAndComingBackReadsTheBackgroundAgain) {
    window->Run(Command::NewTrebleScore);
    window->Run(Command::NewTrebleScore);
    ScoreTab& first = *Tabs().All()[0];
    ScoreTab& second = *Tabs().All()[1];
    ASSERT_EQ(Tabs().Active(), &second);
    window->Run(CommandOf(Tool::Pan));
    ASSERT_EQ(second.View().CurrentTool(), Tool::Pan);

    ASSERT_TRUE(Tabs().ActivateScoreView(first));
    EXPECT_EQ(second.View().CurrentTool(), Tool::Select);

    constexpr COLORREF Changed = RGB(0x20, 0x40, 0x60);
    setting::EditorBackground.Write(Changed);
    ASSERT_TRUE(Tabs().ActivateScoreView(second));
    EXPECT_EQ(second.View().CurrentTool(), Tool::Select);
    EXPECT_EQ(second.View().Background(), Color::FromColorRef(Changed));
    EXPECT_NE(first.View().Background(), Color::FromColorRef(Changed));
}

// Turning to another tab, or to none, ends every banner, a held one too.
TEST_F(ScoreTabsTest, ActivatingATabHidesTheBannerThoughItIsHeld) {
    window->Run(Command::NewTrebleScore);
    window->Run(Command::NewTrebleScore);
    Notices& notices = window->GetNotices();
    notices.ShowHeldBanner(L"Vastgehouden", {}, Command::CloseStrictModeBanner);
    ASSERT_TRUE(Tabs().ActivateScoreView(*Tabs().All()[0]));
    EXPECT_FALSE(notices.IsBannerShown());

    notices.ShowHeldBanner(L"Vastgehouden", {}, Command::CloseStrictModeBanner);
    window->Run(Command::Close);
    window->Run(Command::Close);
    ASSERT_EQ(Tabs().Active(), nullptr);
    EXPECT_FALSE(notices.IsBannerShown());
}

}  // namespace
}  // namespace varnelo
