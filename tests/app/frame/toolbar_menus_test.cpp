#include "app/frame/notices.h"
#include "tests/app/documents/document_fixture.h"
#include "vesk/core/features.h"
#include "vesk/core/format.h"

namespace varnelo {
namespace {

using enum Command;

class ToolbarMenus : public DocumentFixture {
protected:
    ToolbarMenus() { Restart(); }

    WideString Callout() const { return window->GetBalloon().IsShown() ? window->GetBalloon().Text() : WideString(); }
    void Turn(ToolbarPage page) const { window->GetNotices().SelectPage(page); }

private:
    const ScopedFeatures features_{FeatureChoices::Only({Feature::Guitartoolbartab})};
};

// Without a score some buttons and their menus always offer to make or open one; the notes, voltas, repeats and bars
// do that only on the notation tab and else point at the current tab's new-score button.
TEST_F(ToolbarMenus, WithoutAScoreEachSaysWhatIsMissingInItsOwnWay) {
    struct Case {
        Command command;
        const wchar_t* tool;
        bool dialog;
    };
    const Case cases[] = {
        {Notes, L"Opmerkingen", false}, {NotesMenu, L"Opmerkingen", false}, {VoltasMenu, L"Volta", false},
        {MeasureMenu, L"Maat", false},  {RepeatMenu, L"Herhaling", false},  {VoiceMenu, L"Stem", false},
        {Rests, L"Rust", true},         {RestsMenu, L"Rust", true},         {DynamicsMenu, L"Dynamiek", true},
        {AccentsMenu, L"Accent", true}, {OctaveLines, L"Octaaflijn", true}, {PedalLinesMenu, L"Pedaallijn", true},
        {Relations, L"Relaties", true}, {BeamMenu, L"Waardestrepen", true}, {SignatureMenu, L"Soorten", true},
        {TextMenu, L"Tekst", true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(WideToUtf8(test.tool));
        Turn(ToolbarPage::Score);
        window->GetBalloon().Hide();
        if (test.dialog) {
            const User user{Dismiss(Format(L"%s Uitgeschakeld", test.tool))};
            window->Run(test.command);
        } else {
            window->Run(test.command);
            EXPECT_EQ(Callout(), Format(L"Voeg een nieuwe partituur toe om de tool %s te gebruiken.", test.tool));
        }
    }

    // Some point at the new-score button of one tab, and so say nothing from another.
    struct OneTab {
        Command command;
        const wchar_t* tool;
        ToolbarPage page;
    };
    const OneTab oneTab[] = {{SaveExportMenu, L"Bewaar", ToolbarPage::Score},
                             {Tuning, L"Afstemming", ToolbarPage::Guitar},
                             {NoteHeadMenu, L"Nootkop", ToolbarPage::Drums}};
    for (const OneTab& test : oneTab) {
        SCOPED_TRACE(WideToUtf8(test.tool));
        for (const ToolbarPage page : {ToolbarPage::Score, ToolbarPage::Drums, ToolbarPage::Guitar}) {
            Turn(page);
            window->GetBalloon().Hide();
            window->Run(test.command);
            EXPECT_EQ(Callout(), page == test.page
                                     ? Format(L"Voeg een nieuwe partituur toe om de tool %s te gebruiken.", test.tool)
                                     : WideString());
        }
    }
}

// With the strict mode the two ways of formatting as one writes stand together below a line, and the menu opens
// from the edit tab.
TEST_F(ToolbarMenus, TheAutoFormatMenuKeepsTheStrictModeBesideTheNewNotes) {
    for (const bool strict : {false, true}) {
        const ScopedFeatures features(strict ? FeatureChoices::Only({Feature::Strictautoformat})
                                             : FeatureChoices::AllOff());
        Restart();
        Open(WriteSong(L"lied.vnl", L"Lied"));
        Turn(ToolbarPage::Notation);
        const StringList expected =
            strict ? StringList{L"Auto Formaat Partituur\tCtrl+L", L"Auto Formaat Maat", L"",
                                L"Auto Formaat Nieuwe Noten", L"Strikte Auto Formaat"}
                   : StringList{L"Auto Formaat Partituur\tCtrl+L", L"Auto Formaat Maat", L"Auto Formaat Nieuwe Noten"};
        const gui::ExpectMenu user([&](HMENU menu) {
            EXPECT_EQ(gui::MenuTexts(menu), expected);
            return std::nullopt;
        });
        window->Run(AutoFormatMenu);
        EXPECT_EQ(window->GetNotices().CurrentPage(), ToolbarPage::Edit);
        window->Run(Close);
    }
}

// Turning the strict mode on hands over to the pointer and says where it is set.
TEST_F(ToolbarMenus, TheStrictModeTakesThePointerAndExplainsItself) {
    const ScopedFeatures features(FeatureChoices::Only({Feature::Strictautoformat}));
    Restart();
    const ScoreEditorView& view = Open(WriteSong(L"lied.vnl", L"Lied")).View();
    window->SelectTool(Tool::EighthNote);
    window->Run(StrictAutoFormat);
    EXPECT_EQ(view.CurrentTool(), Tool::Select);
    ASSERT_TRUE(window->Banner().IsShown());
    EXPECT_EQ(window->Banner().Message(),
              L"Strict Auto Formaat zal automatisch de noten rangschikken. Om dit te wijzigen, open:");
}

// Without a selected note only the symbols menu and the articulations say so; the articulations turn to their tab.
TEST_F(ToolbarMenus, ASymbolWithoutANoteSpeaksOnlyForTheMenuAndTheArticulations) {
    Open(WriteSong(L"lied.vnl", L"Lied"));
    const WideString missing = L"Selecteer een noot om de tool Meer Symbolen' te gebruiken";
    Turn(ToolbarPage::Notation);
    for (const Command quiet : {AccidentalSharp, DurationHalf, NoDots, ShiftSlide, NoGlissando}) {
        window->GetBalloon().Hide();
        window->Run(quiet);
        EXPECT_EQ(Callout(), L"") << static_cast<int>(quiet);
    }
    window->Run(MoreSymbolsMenu);
    EXPECT_EQ(Callout(), missing);

    window->GetBalloon().Hide();
    Turn(ToolbarPage::Score);
    window->Run(Staccato);
    EXPECT_EQ(window->GetNotices().CurrentPage(), ToolbarPage::Notation);
    EXPECT_EQ(Callout(), missing);
}

}  // namespace
}  // namespace varnelo
