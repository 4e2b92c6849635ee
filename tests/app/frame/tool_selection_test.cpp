#include "app/start/run_record.h"
#include "editor/view/score_editor_view.h"
#include "tests/app/documents/document_fixture.h"
#include "vesk/core/features.h"
#include "vesk/core/user_setting.h"

namespace varnelo {
namespace {

class ToolSelecting : public DocumentFixture {
protected:
    const ToolbarButton& Button(Command command) const {
        return *window->Toolbar().Model().FindButton(static_cast<int>(command));
    }
    /// As the button shows it once its tab is current.
    bool Checked(Command command) const { return window->Commands().IsChecked(command).value_or(false); }
    void Select(Tool tool) { window->Run(static_cast<Command>(ToolCommand(tool))); }
};

// A group's button shows the tool last chosen from it and chooses that again; only the button of the current tool is
// checked, and the notes buttons of the three tabs act as one.
TEST_F(ToolSelecting, EachGroupButtonShowsAndChoosesItsLastTool) {
    const ScoreEditorView& view = Open(WriteSong(L"lied.vnl", L"Lied")).View();
    Select(Tool::EighthNote);
    Select(Tool::QuarterRest);
    const std::pair<Command, int> pictures[] = {
        {Command::Notes, 446}, {Command::GuitarNotes, 515}, {Command::DrumNotes, 524}, {Command::Rests, 452}};
    for (const auto& [command, picture] : pictures) {
        EXPECT_EQ(static_cast<int>(Button(command).picture), picture) << static_cast<int>(command);
    }
    EXPECT_TRUE(Checked(Command::Rests));
    for (const Command notes : {Command::Notes, Command::GuitarNotes, Command::DrumNotes}) {
        EXPECT_FALSE(Checked(notes)) << static_cast<int>(notes);
    }

    window->Run(Command::Notes);
    EXPECT_EQ(view.CurrentTool(), Tool::EighthNote);
    for (const Command notes : {Command::Notes, Command::GuitarNotes, Command::DrumNotes}) {
        EXPECT_TRUE(Checked(notes)) << static_cast<int>(notes);
    }
    EXPECT_FALSE(Checked(Command::Rests));
    window->Run(Command::Rests);
    EXPECT_EQ(view.CurrentTool(), Tool::QuarterRest);

    // A tool without a button of its own leaves every button unchecked.
    window->SelectTool(Tool::FirstHandbell);
    EXPECT_EQ(view.CurrentTool(), Tool::FirstHandbell);
    EXPECT_FALSE(Checked(Command::Rests));
    EXPECT_FALSE(Checked(Command::Notes));
}

// Each family's button shows the picture of the tool last chosen from it.
TEST_F(ToolSelecting, TheGroupButtonsShowThePictureOfEveryToolOfTheirGroup) {
    Open(WriteSong(L"lied.vnl", L"Lied"));
    struct Case {
        int firstTool;
        int lastTool;
        Command button;
        std::vector<int> pictures;
    };
    const Case cases[] = {
        {0, 0, Command::Rests, {457}},
        {11, 23, Command::Rests, {450, 0, 451, 0, 452, 0, 453, 0, 454, 0, 455, 0, 456}},
        {10, 22, Command::Notes, {443, 0, 444, 0, 445, 0, 446, 0, 447, 0, 448, 0, 449}},
        {10, 22, Command::GuitarNotes, {512, 0, 513, 0, 514, 0, 515, 0, 516, 0, 517, 0, 518}},
        {10, 22, Command::DrumNotes, {521, 0, 522, 0, 523, 0, 524, 0, 525, 0, 526, 0, 527}},
        {1, 1, Command::Relations, {474}},
        {24, 25, Command::Relations, {474, 477}},
        {37, 44, Command::Dynamics, {466, 467, 461, 468, 462, 469, 463, 470}},
        {50, 51, Command::Dynamics, {459, 460}},
        {45, 49, Command::Accents, {473, 472, 465, 464, 471}},
        {52, 56, Command::Voltas, {478, 479, 480, 481, 482}},
        {118, 121, Command::OctaveLines, {484, 485, 486, 487}},
        {123, 127, Command::PedalLines, {488, 489, 490, 491, 492}},
    };
    for (const Case& group : cases) {
        for (int tool = group.firstTool; tool <= group.lastTool; ++tool) {
            const int picture = group.pictures[tool - group.firstTool];
            if (picture == 0) continue;  // Of the other group that shares the run.
            window->SelectTool(static_cast<Tool>(tool));
            EXPECT_EQ(static_cast<int>(Button(group.button).picture), picture) << "tool " << tool;
        }
    }
}

// Lyrics need notes: without them the tool is refused with a banner; with them a hint offers the help page. The slur
// hint comes once.
TEST_F(ToolSelecting, LyricsNeedNotesAndTheSlurHintComesOnce) {
    window->Run(Command::NewTrebleScore);
    const ScoreEditorView& empty = Active().View();
    ASSERT_TRUE(empty.GetScore().RangeIsEmpty({}, Content::Notes));
    Select(Tool::QuarterNote);
    Select(Tool::Lyrics);
    EXPECT_EQ(empty.CurrentTool(), Tool::QuarterNote);
    EXPECT_TRUE(Checked(Command::Notes));
    EXPECT_FALSE(Checked(static_cast<Command>(ToolCommand(Tool::Lyrics))));
    ASSERT_TRUE(window->Banner().IsShown());
    EXPECT_EQ(window->Banner().Message(),
              L"Voeg noten toe aan uw partituur om de teksttekst te gebruiken. Teksten zijn bijgevoegd aan noten.");
    EXPECT_EQ(window->Banner().Regions().size(), 1u) << "no button but the close cross";

    // The lyric hint, with its "Meer Info" button, belongs to the first four runs of the program.
    const ScoreEditorView& song = Open(WriteSong(L"lied.vnl", L"Lied")).View();
    for (const int run : {5, 4}) {
        setting::Runs.Write(run);
        window->Banner().Hide();
        Select(Tool::QuarterNote);
        Select(Tool::Lyrics);
        EXPECT_EQ(song.CurrentTool(), Tool::Lyrics);
        ASSERT_EQ(window->Banner().IsShown(), run == 4) << run;
    }
    EXPECT_EQ(window->Banner().Message(),
              L"Klik onder een noot om de tekstmodus te starten en gebruik vervolgens de spatiebalk of koppelteken om "
              L"door te gaan naar de volgende noot.");
    EXPECT_EQ(window->Banner().Regions().size(), 2u);

    const ScopedFeatures features(FeatureChoices::Only({Feature::Slurinfo}));
    constexpr UserSetting<int> SlurHints{L"SlurToolCount", 0};
    const std::pair<bool, int> selections[] = {{true, 1}, {false, 1}};
    for (const auto& [hinted, count] : selections) {
        window->Banner().Hide();
        Select(Tool::QuarterNote);
        Select(Tool::Slur);
        EXPECT_EQ(window->Banner().IsShown(), hinted);
        EXPECT_EQ(SlurHints.Read(), count);
    }
}

}  // namespace
}  // namespace varnelo
