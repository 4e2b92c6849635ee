/*
 * Runs commands that lack what they need, such as a score, a change or a fitting note, and checks
 * the notice that follows. What is said depends on the command, on the state of the score and
 * often on the toolbar page in front, so many tests choose a page with SelectPage first. An empty
 * text stands for no notice. Earlier notices are hidden before a command runs, so a text that is
 * found must come from that command.
 */
#include "app/frame/notices.h"
#include "editor/undo/actions.h"
#include "editor/view/score_editor_view.h"
#include "tests/app/documents/document_fixture.h"

namespace varnelo {
namespace {

class CommandNotices : public DocumentFixture {
protected:
    // The guitar tab shows, as where its feature is on, so that each page named below is really brought to the front.
    CommandNotices() { window->Toolbar().SetTabHidden(CommandId(Command::GuitarToolbarTab), false); }

    /// What the callout at the toolbar says now, empty when none shows.
    WideString Callout() {
        // The text is read only while the balloon shows, so a hidden one with an old text counts
        // as empty.
        const Balloon& balloon = window->GetBalloon();
        return balloon.IsShown() ? balloon.Text() : WideString();
    }
    WideString CalloutAfter(Command command) {
        // Without this, a callout left by the command before would be taken for an answer to this
        // one.
        window->GetBalloon().Hide();
        window->Run(command);
        return Callout();
    }
};

TEST_F(CommandNotices, UndoAndRedoSayWhenThereIsNothingLeftToDo) {
    ScoreTab& tab = Open(WriteSong(L"lied.vnl", L"Oud"));
    window->GetNotices().SelectPage(ToolbarPage::Edit);
    EXPECT_EQ(CalloutAfter(Command::Undo), L"Niks om te ongedaan maken.");

    Retitle(tab, L"Nieuw");
    // An undo or redo that finds a step says nothing; the title shows that it really took place.
    EXPECT_EQ(CalloutAfter(Command::Undo), L"");
    EXPECT_EQ(tab.GetScore().Title(), L"Oud");
    EXPECT_EQ(CalloutAfter(Command::Redo), L"");
    EXPECT_EQ(tab.GetScore().Title(), L"Nieuw");
    EXPECT_EQ(CalloutAfter(Command::Redo), L"Niks om te opnieuw.");
}

TEST_F(CommandNotices, DeletingNothingIsPointedOutOnlyOnTheEditingTab) {
    ScoreTab& tab = Open(WriteSong(L"lied.vnl", L"Lied"));
    tab.View().GetSelection().SelectBarRange({0, 1});
    // Clearing the bar first leaves Delete nothing to remove. This clearing is an undo step of its
    // own, so the steps are counted after it.
    tab.View().ExecuteAction(NewClearCellAction(tab.GetScore(), tab.View().GetSelection().Bars()->ToScoreRange()));
    // The same bar is selected again, so that Delete has a selection and lacks only content.
    tab.View().GetSelection().SelectBarRange({0, 1});
    const int steps = tab.View().History().Count();

    window->GetNotices().SelectPage(ToolbarPage::Edit);
    EXPECT_EQ(CalloutAfter(Command::Delete), L"Niks om te verwijder.");
    window->GetNotices().SelectPage(ToolbarPage::Score);
    EXPECT_EQ(CalloutAfter(Command::Delete), L"");
    // Neither attempt may add an undo step, whether or not it was pointed out.
    EXPECT_EQ(tab.View().History().Count(), steps);
}

TEST_F(CommandNotices, SaveSaysWhatItLacksOnlyOnTheScoreTab) {
    // Each page has two texts: one for no score at all, checked before one is opened, and one for
    // a score without changes, checked after. Only the Score page speaks in either case.
    const struct {
        ToolbarPage page;
        const wchar_t* withoutScore;
        const wchar_t* unchanged;
    } cases[] = {
        {ToolbarPage::Score, L"Voeg een nieuwe partituur toe om de tool Bewaar te gebruiken.", L"Niks om op te slaan."},
        {ToolbarPage::Edit, L"", L""},
        {ToolbarPage::Drums, L"", L""},
        {ToolbarPage::Guitar, L"", L""},
    };
    for (const auto& c : cases) {
        window->GetNotices().SelectPage(c.page);
        EXPECT_EQ(CalloutAfter(Command::Save), c.withoutScore) << static_cast<int>(c.page);
    }
    Open(WriteSong(L"lied.vnl", L"Lied"));
    for (const auto& c : cases) {
        window->GetNotices().SelectPage(c.page);
        EXPECT_EQ(CalloutAfter(Command::Save), c.unchanged) << static_cast<int>(c.page);
    }
}

TEST_F(CommandNotices, PrintTransposeAndExportSayWhatTheyNeedAndTheOthersNothing) {
    window->GetNotices().SelectPage(ToolbarPage::Score);
    // A dialog that opened would be left open, and the test would not end.
    EXPECT_EQ(CalloutAfter(Command::Print), L"Voeg een nieuwe partituur toe om de tool Afdrukken te gebruiken.");
    EXPECT_EQ(CalloutAfter(Command::Transpose), L"Voeg een nieuwe partituur toe om de tool Transponeren te gebruiken.");
    EXPECT_EQ(CalloutAfter(Command::Export), L"Voeg een nieuwe partituur toe om de tool Exporteer te gebruiken.");
    // These commands lack a score just as much, but say nothing even on the Score page.
    for (const Command silent : {Command::PrintPreview, Command::ExportMidi, Command::ExportAudio, Command::ExportVideo,
                                 Command::EditMidiInMixer, Command::OpenExportInMixer})
        EXPECT_EQ(CalloutAfter(silent), L"") << CommandId(silent);

    // A score of drums alone is pointed at the new-score button of the current tab, as a missing score is.
    window->Run(Command::NewDrumScore);
    // The page is chosen anew for each case, and on all three of them the text is the same.
    for (const ToolbarPage page : {ToolbarPage::Score, ToolbarPage::Drums, ToolbarPage::Guitar}) {
        window->GetNotices().SelectPage(page);
        EXPECT_EQ(CalloutAfter(Command::Transpose),
                  L"Voeg een nieuwe standaard- of tablatuurscore toe om de tool Transponeren te gebruiken.")
            << static_cast<int>(page);
    }
    window->GetNotices().SelectPage(ToolbarPage::Edit);
    // The score and the command are unchanged, so the silence comes from the Edit page alone.
    EXPECT_EQ(CalloutAfter(Command::Transpose), L"");
}

TEST_F(CommandNotices, PlayingAndTheMidiMenuNameThemselvesWithoutAScore) {
    // std::pair takes its arguments by value here, so literals of different lengths become plain
    // pointers and the three pairs share one type, as the list requires.
    for (const auto& [command, text] :
         {std::pair(Command::Play, L"Voeg een nieuwe partituur toe om de tool Afspelen te gebruiken."),
          std::pair(Command::TogglePlayback, L"Voeg een nieuwe partituur toe om de tool Afspelen te gebruiken."),
          std::pair(Command::MidiMenu, L"Voeg een nieuwe partituur toe om de tool MIDI te gebruiken.")}) {
        EXPECT_EQ(CalloutAfter(command), text) << CommandId(command);
    }
    // The notice takes the place of the command: nothing starts to play and no score is made for
    // it.
    EXPECT_FALSE(window->Sound().IsPlaying());
    EXPECT_EQ(TabCount(), 0u);
}

TEST_F(CommandNotices, TheVoicesWindowPointsOnlyAtTheScorePageAndTheSetupAtEachPagesNewScoreButton) {
    const WideString voices = L"Voeg een nieuwe partituur toe om de tool Stel Stemmen in te gebruiken.";
    const WideString setup = L"Voeg een nieuwe partituur toe om de tool Instellingen te gebruiken.";
    // An empty text means that the page shows no callout. On Drums and Guitar only the setup
    // speaks, on Edit neither does.
    const struct {
        ToolbarPage page;
        WideString voices;
        WideString setup;
    } cases[] = {
        {ToolbarPage::Score, voices, setup},
        {ToolbarPage::Drums, L"", setup},
        {ToolbarPage::Guitar, L"", setup},
        {ToolbarPage::Edit, L"", L""},
    };
    for (const auto& c : cases) {
        window->GetNotices().SelectPage(c.page);
        EXPECT_EQ(CalloutAfter(Command::PlaybackInstrument), c.voices) << static_cast<int>(c.page);
        EXPECT_EQ(CalloutAfter(Command::ScoreSetup), c.setup) << static_cast<int>(c.page);
    }
}

TEST_F(CommandNotices, ATieWithoutANoteToTieToPointsAtItsButtonInTheToolbox) {
    const WideString text =
        L"Selecteer een geldige overbinding hostnoot. Een overbinding verbindt twee noten met "
        L"dezelfde toonhoogte(n).";
    ScoreTab& tab = Open(WriteSong(L"lied.vnl", L"Lied"));
    Selection& selection = tab.View().GetSelection();
    // A tie's message can land in the balloon or in the banner, so both are hidden before the
    // command runs. Only the balloon is answered; the banner is checked separately.
    const auto balloonAfter = [&](Command command) {
        window->GetBalloon().Hide();
        window->Banner().Hide();
        window->Run(command);
        const Balloon& balloon = window->GetBalloon();
        return balloon.IsShown() ? balloon.Text() : WideString();
    };
    // A selected bar is not a single note, so there is nothing for the tie to start from.
    selection.SelectBarRange({0, 1});
    EXPECT_EQ(balloonAfter(Command::Tie), text);
    // A C followed by an E.
    selection.SelectSingleNote(tab.GetScore().GetMeasure(0)->GetStaffMeasure(0)->voices[0].FirstEvent()->notes.front(),
                               false);
    // Now one note is selected, but the next has another pitch. A tie joins equal pitches, so the
    // same text is due, for the multiple tie as well.
    EXPECT_EQ(balloonAfter(Command::Tie), text);
    EXPECT_EQ(balloonAfter(Command::MultipleTie), text);
    EXPECT_FALSE(window->Banner().IsShown());

    // With the toolbox pane switched off, the balloon has no button there to point at, so the same
    // text goes to the banner instead.
    window->Run(Command::ToggleToolboxPane);
    EXPECT_EQ(balloonAfter(Command::Tie), L"");
    EXPECT_EQ(window->Banner().Message(), text);
}

}  // namespace
}  // namespace varnelo
