#include "app/search/search_result.h"
#include "app/frame/notices.h"
#include "editor/view/score_editor_view.h"
#include "score/engrave/layout/layout_pass.h"
#include "score/format/score_file.h"
#include "score/model/traversal.h"
#include "tests/app/documents/document_fixture.h"
#include "tests/fixtures/score/model/score_builder.h"
#include "vesk/window/timer.h"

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
    // No button, and the close cross sends the banner's close command.
    EXPECT_EQ(window->Banner().Regions().size(), 1u);
    EXPECT_EQ(window->Banner().CloseCommand(), CommandId(Command::CloseBanner));
    // An entry that is only named shows the banner, wherever it was found, and runs nothing.
    const int before = view.History().CurrentIndex();
    Choose(Command::NamedSearchEntry, L"Naam", L"Werkbalk - Notatie", ToolbarPage::Notation);
    EXPECT_EQ(Banner(), L"Gebruik Naam van Werkbalk > Notatie");
    EXPECT_EQ(Callout(), L"");
    EXPECT_EQ(Page(), ToolbarPage::Score);
    EXPECT_EQ(view.History().CurrentIndex(), before);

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
    Choose(Command::FirstShowVoice, L"Speel Spraak 1 af", L"Menu - Weergave - Speel Spraak 1 af", ToolbarPage::Score);
    EXPECT_TRUE(view.Voices().voiceFlags[0]);
    EXPECT_EQ(Banner(), L"Gebruik Speel Spraak 1 af van Menu > Weergave > Speel Spraak 1 af");
    // Another voice's is switched.
    Choose(CommandAt(Command::FirstMuteVoice, 1), L"Demp Spraak 2", L"Menu - Weergave - Demp Spraak 2",
           ToolbarPage::Score);
    EXPECT_TRUE(view.Voices().muted[1]);

    // A symbol wants a note.
    view.GetSelection().Clear();
    Choose(Command::Staccato, L"Staccato", L"Werkbalk - Notatie", ToolbarPage::Notation);
    EXPECT_EQ(Banner(), L"Selecteer een toonhoogte om 'Werkbalk - Notatie' te gebruiken");
    EXPECT_EQ(window->Banner().CloseCommand(), CommandId(Command::CloseBanner));
    EXPECT_EQ(view.History().CurrentIndex(), step);
}

TEST_F(SearchResultTest, AFoundToolIsPickedAndItsButtonShownOnTheNotationTab) {
    Open(WriteSong(L"lied.vnl", L"Lied", 2));
    ScoreEditorView& view = Active().View();
    struct Case {
        Tool tool;
        const wchar_t* label;
        const wchar_t* path;
        const wchar_t* shown;
    };
    const Case cases[] = {
        {Tool::Pan, L"Pan", L"Werkbalk - Notatie", L"Klik hier om Pan opnieuw te gebruiken"},
        {Tool::Zoom, L"Zoom", L"Werkbalk - Notatie", L"Klik hier om Zoom opnieuw te gebruiken"},
        {Tool::Barline, L"Maatstreep", L"Werkbalk - Notatie", L"Klik hier om Maatstreep opnieuw te gebruiken"},
        {Tool::Select, L"Selecteer", L"Werkbalk - Notatie", L"Klik hier om Selecteer opnieuw te gebruiken"},
        {Tool::Lyrics, L"Tekst", L"Werkbalk - Notatie", L"Klik hier om Tekst opnieuw te gebruiken"},
        {Tool::Text, L"Teksttool", L"Menu - Notatie - Teksttool", L"Gebruik Teksttool van Menu > Notatie > Teksttool"},
    };
    for (const Case& c : cases) {
        Choose(CommandOf(c.tool), c.label, c.path, ToolbarPage::Notation);
        EXPECT_EQ(view.CurrentTool(), c.tool) << c.label;
        if (WideString(c.path).starts_with(L"Werkbalk")) {
            EXPECT_EQ(Page(), ToolbarPage::Notation) << c.label;
            EXPECT_EQ(Callout(), c.shown);
        } else {
            EXPECT_EQ(Banner(), c.shown);
        }
    }
}

// The note-head button is pointed at only for an object on a drum staff; bars alone leave the tool's own notice.
TEST_F(SearchResultTest, TheNoteHeadButtonIsShownOnlyForAnObjectOnADrumStaff) {
    const std::unique_ptr<Score> score = MakeScore(0, 1);
    AddStaff(*score, StaffType::Percussion);
    WriteMusic(*score, "C4:2 C4");
    Layout(*score);
    const WideString path = folder.Path(L"drums.vnl");
    ASSERT_TRUE(WriteScoreFile(*score, path));
    ScoreEditorView& view = Open(path).View();

    view.GetSelection().SelectBarRange({0, 1, 0});
    Choose(Command::NoteHeadMenu, L"Nootkop", L"Werkbalk - Drums", ToolbarPage::Drums);
    EXPECT_EQ(Page(), ToolbarPage::Drums);
    EXPECT_EQ(Callout(), L"Plaats of selecteer drumkitnoten om de tool Nootkop te gebruiken.");

    // Of several selected notes, the one selected last speaks for them.
    std::vector<Note*> notes;
    ForEachNote(view.GetScore(), [&](Note& note) { notes.push_back(&note); });
    ASSERT_EQ(notes.size(), 2u);
    view.GetSelection().SelectNotes({notes[1], notes[0]});
    // The note-head menu opens for them; it is closed as soon as it shows.
    Timer closer;
    closer.StartRepeating(std::chrono::milliseconds(10), [] {
        if (const HWND menu = FindWindowW(L"#32768", nullptr); menu && IsWindowVisible(menu)) EndMenu();
    });
    Choose(Command::NoteHeadMenu, L"Nootkop", L"Werkbalk - Drums", ToolbarPage::Drums);
    EXPECT_EQ(Callout(), L"Klik hier om Nootkop opnieuw te gebruiken");
}

// A menu that a search result opens stands near its button's right end, halfway down the button's row.
TEST_F(SearchResultTest, AFoundMenuOpensAtItsButtonsAnchor) {
    Open(WriteSong(L"lied.vnl", L"Lied", 2));
    POINT corner{-1, -1};
    const gui::ExpectMenu user([&](HMENU) {
        RECT rect{};
        if (GetWindowRect(FindWindowW(L"#32768", nullptr), &rect)) corner = {rect.left, rect.top};
        return std::nullopt;
    });
    Choose(Command::VoiceMenu, L"Stem", L"Werkbalk - Notatie", ToolbarPage::Notation);
    const std::optional<ItemRect> button = window->Toolbar().GetButtonAnchor(CommandId(Command::VoiceMenu));
    ASSERT_TRUE(button);
    const POINT anchor = window->MenuAnchor(Command::VoiceMenu);
    EXPECT_EQ(anchor.x, button->x + button->width - 10);
    EXPECT_EQ(anchor.y, button->y + button->height / 2 + 2);
    const POINT expected = window->ToScreen({anchor.x, anchor.y + window->CaptionToolbarHeight()});
    EXPECT_EQ(corner.x, expected.x);
    EXPECT_EQ(corner.y, expected.y);
    // A button that is not on the current tab has the anchor (-10, 2).
    EXPECT_EQ(window->MenuAnchor(Command::MidiMenu).x, -10);
    EXPECT_EQ(window->MenuAnchor(Command::MidiMenu).y, 2);
}

TEST_F(SearchResultTest, ASymbolRunsOnSeveralSelectedNotes) {
    ScoreEditorView& view = Open(WriteSong(L"lied.vnl", L"Lied", 2)).View();
    std::vector<Note*> notes;
    ForEachNote(view.GetScore(), [&](Note& note) { notes.push_back(&note); });
    ASSERT_GE(notes.size(), 2u);
    view.GetSelection().SelectNotes({notes[0], notes[1]});
    const int before = view.History().CurrentIndex();
    Choose(Command::Staccato, L"Staccato", L"Menu - Notatie - Staccato", ToolbarPage::Score);
    EXPECT_NE(view.History().CurrentIndex(), before);
    EXPECT_EQ(Banner(), L"Gebruik Staccato van Menu > Notatie > Staccato");
}

TEST_F(SearchResultTest, WithoutAScoreAVoiceCommandPointsAtTheNewScoreButton) {
    Choose(Command::FirstInputVoice, L"Selecteer Spraak 2", L"Menu - Weergave", ToolbarPage::Score);
    EXPECT_EQ(Page(), ToolbarPage::Score);
    EXPECT_EQ(Callout(), L"Voeg een nieuwe partituur toe om de tool Selecteer Spraak 2 te gebruiken.");
}

}  // namespace
}  // namespace varnelo
