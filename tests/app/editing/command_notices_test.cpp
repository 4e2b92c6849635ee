#include "app/frame/notices.h"
#include "editor/undo/actions.h"
#include "editor/view/score_editor_view.h"
#include "tests/app/documents/document_fixture.h"

namespace varnelo {
namespace {

class CommandNotices : public DocumentFixture {
protected:
    /// What the callout at the toolbar says now, empty when none shows.
    WideString Callout() {
        const Balloon& balloon = window->GetBalloon();
        return balloon.IsShown() ? balloon.Text() : WideString();
    }
    WideString CalloutAfter(Command command) {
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
    EXPECT_EQ(CalloutAfter(Command::Undo), L"");
    EXPECT_EQ(tab.GetScore().Title(), L"Oud");
    EXPECT_EQ(CalloutAfter(Command::Redo), L"");
    EXPECT_EQ(tab.GetScore().Title(), L"Nieuw");
    EXPECT_EQ(CalloutAfter(Command::Redo), L"Niks om te opnieuw.");
}

TEST_F(CommandNotices, DeletingNothingIsPointedOutOnlyOnTheEditingTab) {
    ScoreTab& tab = Open(WriteSong(L"lied.vnl", L"Lied"));
    tab.View().GetSelection().SelectBarRange({0, 1});
    tab.View().ExecuteAction(NewClearCellAction(tab.GetScore(), tab.View().GetSelection().Bars()->ToScoreRange()));
    tab.View().GetSelection().SelectBarRange({0, 1});
    const int steps = tab.View().History().Count();

    window->GetNotices().SelectPage(ToolbarPage::Edit);
    EXPECT_EQ(CalloutAfter(Command::Delete), L"Niks om te verwijder.");
    window->GetNotices().SelectPage(ToolbarPage::Score);
    EXPECT_EQ(CalloutAfter(Command::Delete), L"");
    EXPECT_EQ(tab.View().History().Count(), steps);
}

TEST_F(CommandNotices, PrintTransposeAndExportSayWhatTheyNeedAndTheOthersNothing) {
    window->GetNotices().SelectPage(ToolbarPage::Score);
    // A dialog that opened would be left open, and the test would not end.
    EXPECT_EQ(CalloutAfter(Command::Print), L"Voeg een nieuwe partituur toe om de tool Afdrukken te gebruiken.");
    EXPECT_EQ(CalloutAfter(Command::Transpose), L"Voeg een nieuwe partituur toe om de tool Transponeren te gebruiken.");
    EXPECT_EQ(CalloutAfter(Command::Export), L"Voeg een nieuwe partituur toe om de tool Exporteer te gebruiken.");
    for (const Command silent :
         {Command::PrintPreview, Command::ExportMidi, Command::ExportAudio, Command::ExportVideo})
        EXPECT_EQ(CalloutAfter(silent), L"") << CommandId(silent);

    window->Run(Command::NewDrumScore);
    window->GetNotices().SelectPage(ToolbarPage::Score);
    EXPECT_EQ(CalloutAfter(Command::Transpose),
              L"Voeg een nieuwe standaard- of tablatuurscore toe om de tool Transponeren te gebruiken.");
}

}  // namespace
}  // namespace varnelo
