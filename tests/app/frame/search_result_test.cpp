#include "app/search/search_result.h"
#include "app/frame/notices.h"
#include "editor/view/score_editor_view.h"
#include "tests/app/documents/document_fixture.h"

namespace varnelo {
namespace {

class SearchResultTest : public DocumentFixture {
protected:
    void Choose(Command command, const WideString& label, const WideString& path, ToolbarPage page) {
        window->GetNotices().SelectPage(ToolbarPage::Score);
        window->GetNotices().HideBanner();
        window->GetBalloon().Hide();
        const int tab = path.starts_with(L"Werkbalk") ? static_cast<int>(page) : FeatureEntry::InMenu;
        RunSearchResult(*window, window->GetNotices(), {command, label, path, tab});
        gui::WaitForIdle();
    }
    WideString Callout() { return window->GetBalloon().IsShown() ? window->GetBalloon().Text() : WideString(); }
    WideString Banner() { return window->Banner().IsShown() ? window->Banner().Message() : WideString(); }
    ToolbarPage Page() const { return window->GetNotices().CurrentPage(); }
};

TEST_F(SearchResultTest, AFoundCommandRunsAndShowsWhereItLives) {
    Open(WriteSong(L"lied.vnl", L"Lied", 2));
    ScoreEditorView& view = Active().View();
    view.GetSelection().SelectBarRange({0, 1, 0});

    // From the toolbar: its tab comes to the front and the callout points at the button.
    const DWORD clipboard = GetClipboardSequenceNumber();
    Choose(Command::Copy, L"Kopieer", L"Werkbalk - Bewerk", ToolbarPage::Edit);
    EXPECT_NE(GetClipboardSequenceNumber(), clipboard);
    EXPECT_EQ(Page(), ToolbarPage::Edit);
    EXPECT_EQ(Callout(), L"Klik hier om Kopieer opnieuw te gebruiken");
    EXPECT_EQ(Banner(), L"");

    // From the menu: the banner names the path.
    Choose(Command::Copy, L"Kopieer", L"Menu - Bewerk - Kopieer", ToolbarPage::Score);
    EXPECT_EQ(Banner(), L"Gebruik Kopieer van Menu > Bewerk > Kopieer");

    // A notation palette, even when found in the menu, is shown on its tab.
    Choose(Command::Notes, L"Noten", L"Menu - Notatie - Noten", ToolbarPage::Score);
    EXPECT_EQ(Page(), ToolbarPage::Notation);
    EXPECT_TRUE(Callout().starts_with(L"Klik hier om ")) << Callout();
    EXPECT_EQ(Banner(), L"");

    // Muting the input voice changes nothing, and still says where the command is.
    const int step = view.History().CurrentIndex();
    Choose(Command::FirstMuteVoice, L"Demp Spraak 1", L"Menu - Weergave - Demp Spraak 1", ToolbarPage::Score);
    EXPECT_FALSE(view.Voices().muted[0]);
    EXPECT_EQ(view.History().CurrentIndex(), step);
    EXPECT_EQ(Banner(), L"Gebruik Demp Spraak 1 van Menu > Weergave > Demp Spraak 1");

    // A symbol wants a note.
    view.GetSelection().Clear();
    Choose(Command::Staccato, L"Staccato", L"Werkbalk - Notatie", ToolbarPage::Notation);
    EXPECT_EQ(Banner(), L"Selecteer een toonhoogte om 'Werkbalk - Notatie' te gebruiken");
    EXPECT_EQ(view.History().CurrentIndex(), step);
}

TEST_F(SearchResultTest, WithoutAScoreAVoiceCommandPointsAtTheNewScoreButton) {
    Choose(Command::FirstInputVoice, L"Selecteer Spraak 2", L"Menu - Weergave", ToolbarPage::Score);
    EXPECT_EQ(Page(), ToolbarPage::Score);
    EXPECT_EQ(Callout(), L"Voeg een nieuwe partituur toe om de tool Selecteer Spraak 2 te gebruiken.");
}

}  // namespace
}  // namespace varnelo
