#include <algorithm>
#include <array>

#include "editor/commands/command_row.h"
#include "editor/commands/editing_commands.h"
#include "editor/undo/actions.h"
#include "score/format/score_file.h"
#include "tests/fixtures/editor/view/view_fixture.h"
#include "vesk/core/features.h"

namespace varnelo {
namespace {

EditingCommands& Commands() {
    static EditingCommands commands;
    return commands;
}

/// Those that ask something first, which a test cannot answer here.
bool Asks(Command command) {
    using enum Command;
    constexpr std::array asking{NoteColour,    AutoLayout, SetTitle,       SetComposer,  SetLyricist,
                                SetRights,     LyricStyle, ChordNameStyle, VoiceColours, Transpose,
                                SystemSpacing, Tuning,     DrumKit,        DrumKitButton};
    // A new note head, or a default instrument for a line, changes the kit, and the built-in kit is first copied
    // under a name that the user gives it.
    return std::ranges::find(asking, command) != asking.end() || command == DrumInstrumentForPosition ||
           IsCommandIn(command, NoteHeadNormal, NoteHeadTriangleDown) ||
           IsCommandIn(command, NoteHeadPlus, NoteHeadBackSlashed);
}

/// Every command that acts on the selection or the score at once, without asking anything first.
std::vector<Command> DirectCommands(bool withSymbols = true) {
    std::vector<Command> commands;
    for (const auto rows : {withSymbols ? SymbolCommandRows() : std::span<const CommandRow>(), NoteCommandRows(),
                            BarCommandRows(), ScoreWideCommandRows(), EditCommandRows(), DrumCommandRows()}) {
        for (const CommandRow& row : rows) {
            if (!row.run) continue;
            for (Command command = row.first; command <= row.last; command = CommandAt(command, 1)) {
                if (!Asks(command) && command != Command::Undo && command != Command::Redo) commands.push_back(command);
            }
        }
    }
    return commands;
}

class CommandSweep : public ViewFixture {
protected:
    CommandSweep() : ViewFixture(1, 4, Commands()) {}

    ByteBuffer File() const { return *SerializeScore(*score); }

    /// Runs each command on what `select` selects, from the same score every time: one that acts is one step that undo
    /// takes back and redo gives again, and one that does not act leaves the score as it was. Answers how many acted.
    int RunEach(const std::function<void()>& select) {
        const ByteBuffer before = File();
        int acted = 0;
        for (const Command command : DirectCommands()) {
            SCOPED_TRACE(testing::Message() << "command " << static_cast<int>(command));
            select();
            const int step = view.History().CurrentIndex();
            if (Commands().Run(view, command) != Refusal::None || view.History().CurrentIndex() == step) {
                EXPECT_EQ(view.History().CurrentIndex(), step);
                EXPECT_EQ(File(), before);
                continue;
            }
            ++acted;
            EXPECT_EQ(view.History().CurrentIndex(), step + 1);
            EXPECT_TRUE(IsConsistent(*score));
            const ByteBuffer after = File();
            EXPECT_TRUE(view.UndoLastAction());
            EXPECT_EQ(File(), before);
            EXPECT_TRUE(view.RedoNextAction());
            EXPECT_EQ(File(), after);
            EXPECT_TRUE(view.UndoLastAction());
            EXPECT_TRUE(view.IsModified());
            // The next command must start from the same score.
            if (File() != before) return acted;
        }
        return acted;
    }
};

TEST_F(CommandSweep, EachIsOneStepThatUndoesOnALinkedStaffOrNoStepAtAll) {
    Write("C4:4 E4 E4 G4 | F4:8 G4 A4 B4 C5:2 | D5:1");
    ASSERT_TRUE(view.ExecuteAction(NewInsertLinkedStaffAction(*score, score->staves[0], StaffType::Tablature)));
    Refresh();
    // On the written staff, and then on its tablature copy.
    for (const int staff : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "staff " << staff);
        const auto note = [&](int bar, int index) -> Note& {
            return score->GetStaffMeasureAt(bar, staff)->voices[0].EventAt(index)->notes[0];
        };
        const int one = RunEach([&] { view.GetSelection().SelectSingleNote(note(0, 1), false); });
        const int two = RunEach([&] { view.GetSelection().SelectNotes({&note(1, 0), &note(1, 1)}); });
        const int bar = RunEach([&] { view.GetSelection().SelectBarRange({1, 1, staff}); });
        // Most of them take a plain note, and a good part of those that need no note a bar: a sweep that runs fewer
        // has lost its way.
        const int half = static_cast<int>(DirectCommands().size()) / 2;
        EXPECT_GT(one, half);
        EXPECT_GT(two, half);
        EXPECT_GT(bar, static_cast<int>(DirectCommands(false).size()) / 3);
    }
}

TEST_F(CommandSweep, NoneLeavesAStepToUndoWrongOnAChordARestAGraceNoteOrATuplet) {
    const std::vector<Chord*> chords = Write("C4:4 E4+G4 r:4 g:B4 A4 | F4:8 G4 A4 B4:4 C5:2");
    AddTuplet(*chords[4], *chords[6]);
    Refresh();
    Note& grace = chords[3]->GraceAt(0)->notes[0];
    for (Note* selected : {&chords[1]->notes[1], &chords[2]->notes[0], &grace, &chords[5]->notes[0]}) {
        SCOPED_TRACE(testing::Message() << "note at " << selected->MidiPitch());
        RunEach([&] { view.GetSelection().SelectSingleNote(*selected, false); });
    }
}

TEST_F(CommandSweep, OnADrumStaffToo) {
    Staff& drums = AddStaff(*score, StaffType::Percussion);
    const std::vector<Chord*> chords = Write("C4:4 E4 E4 G4 | F4:8 G4 A4 B4 C5:2", drums.index);
    Refresh();
    const int one = RunEach([&] { view.GetSelection().SelectSingleNote(chords[1]->notes[0], false); });
    RunEach([&] { view.GetSelection().SelectBarRange({1, 1, drums.index}); });
    EXPECT_GT(one, static_cast<int>(DirectCommands().size()) / 2);
}

TEST_F(CommandSweep, UnderStrictFormattingToo) {
    const ScopedFeatures features{FeatureChoices::Only({Feature::Strictautoformat})};
    const std::vector<Chord*> chords = Write("C4:4 E4 E4 G4 | F4:8 G4 A4 B4 C5:2 | D5:1");
    score->autoFormat = true;
    Refresh();
    ASSERT_TRUE(view.IsAutoFormatActive());
    const int one = RunEach([&] { view.GetSelection().SelectSingleNote(chords[1]->notes[0], false); });
    EXPECT_GT(one, static_cast<int>(DirectCommands().size()) / 2);
    RunEach([&] { view.GetSelection().SelectNotes({&chords[4]->notes[0], &chords[5]->notes[0]}); });
    RunEach([&] { view.GetSelection().SelectBarRange({1, 1, 0}); });
}

/// Of a selected range the first bar starts a system, or moves and is then selected alone.
TEST_F(CommandSweep, TheBarLayoutCommandsTakeTheFirstBarOfARange) {
    view.GetSelection().SelectBarRange({2, 2});
    ASSERT_EQ(Commands().Run(view, Command::BarOnNewSystem), Refusal::None);
    ASSERT_TRUE(score->measures[2].IsFirstOnSystem());

    view.GetSelection().SelectBarRange({2, 2});
    ASSERT_EQ(Commands().Run(view, Command::MoveBarToPreviousSystem), Refusal::None);
    EXPECT_FALSE(score->measures[2].IsFirstOnSystem());
    ASSERT_TRUE(view.GetSelection().Bars());
    EXPECT_EQ(view.GetSelection().Bars()->first, 2);
    EXPECT_EQ(view.GetSelection().Bars()->count, 1);
}

// The main menu offers them only for a single selected bar, and without one shows no break as checked.
TEST_F(CommandSweep, TheMainMenuOffersTheBarLayoutCommandsForOneSelectedBarOnly) {
    view.GetSelection().SelectBarRange({2, 1});
    ASSERT_EQ(Commands().Run(view, Command::BarOnNewSystem), Refusal::None);
    ASSERT_TRUE(score->measures[2].IsFirstOnSystem());
    ASSERT_FALSE(score->measures[1].IsFirstOnSystem());
    const struct {
        BarRange bars;
        bool previous, next, breaks, newSystem;
    } cases[] = {
        {{2, 1}, true, false, true, true},
        {{1, 1}, false, true, true, false},
        {{2, 2}, false, false, false, false},
        {{0, 1}, false, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "bars " << c.bars.first << "+" << c.bars.count);
        view.GetSelection().SelectBarRange(c.bars);
        EXPECT_EQ(Commands().IsEnabledInMainMenu(view, Command::MoveBarToPreviousSystem), c.previous);
        EXPECT_EQ(Commands().IsEnabledInMainMenu(view, Command::MoveBarToNextSystem), c.next);
        EXPECT_EQ(Commands().IsEnabledInMainMenu(view, Command::BarOnNewSystem), c.breaks);
        EXPECT_EQ(Commands().IsEnabledInMainMenu(view, Command::BarOnNewPage), c.breaks);
        EXPECT_EQ(Commands().IsCheckedInMainMenu(view, Command::BarOnNewSystem), c.newSystem);
        EXPECT_EQ(Commands().IsCheckedInMainMenu(view, Command::BarOnNewPage), false);
    }
    view.GetSelection().Clear();
    EXPECT_FALSE(Commands().IsEnabledInMainMenu(view, Command::BarOnNewSystem));
}

}  // namespace
}  // namespace varnelo
