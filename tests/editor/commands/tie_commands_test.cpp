#include "editor/commands/editing_commands.h"
#include "tests/fixtures/editor/view/view_fixture.h"

namespace varnelo {
namespace {

EditingCommands& Commands() {
    static EditingCommands commands;
    return commands;
}

/// Two chords of two notes and two lone notes, each followed by one of its pitch.
class TieCommands : public ViewFixture {
protected:
    TieCommands() : ViewFixture(1, 4, Commands()) { chords = Write("C4+E4:4 C4+E4 | D4:4 D4"); }

    /// Each selected in turn, so the last is the one selected last.
    void SelectInOrder(const std::vector<Note*>& notes) { view.GetSelection().SelectNotes(notes); }
    Note& NoteOf(int chord, int index = 0) const { return chords[chord]->notes[index]; }
    bool Tied(int chord, int index = 0) const { return NoteOf(chord, index).tie != nullptr; }

    std::vector<Chord*> chords;
};

// The note selected last decides whether ties are made or removed; a note alone in its chord changes nothing else.
TEST_F(TieCommands, TheNoteSelectedLastDecides) {
    SelectInOrder({&NoteOf(0), &NoteOf(2)});
    ASSERT_EQ(view.GetSelection().CurrentNote(), &NoteOf(2));
    EXPECT_EQ(Commands().Run(view, Command::Tie), Refusal::None);
    EXPECT_TRUE(Tied(2));
    EXPECT_FALSE(Tied(0));

    // In a chord, every selected note follows the last one: its tie goes, so none is made for the other.
    SelectInOrder({&NoteOf(0, 1)});
    EXPECT_EQ(Commands().Run(view, Command::Tie), Refusal::None);
    ASSERT_TRUE(Tied(0, 1));
    SelectInOrder({&NoteOf(0, 0), &NoteOf(0, 1)});
    EXPECT_EQ(Commands().Run(view, Command::Tie), Refusal::None);
    EXPECT_FALSE(Tied(0, 0));
    EXPECT_FALSE(Tied(0, 1));

    // The last note of the piece has nothing to tie to, whatever else is selected.
    SelectInOrder({&NoteOf(1), &NoteOf(3)});
    EXPECT_EQ(Commands().Run(view, Command::Tie), Refusal::NoNoteToTie);
    EXPECT_FALSE(Tied(1));
}

// The multiple tie takes the whole chord of the note selected last, and only that chord.
TEST_F(TieCommands, TheMultipleTieTakesTheChordOfTheNoteSelectedLast) {
    SelectInOrder({&NoteOf(2), &NoteOf(0, 1)});
    EXPECT_EQ(Commands().Run(view, Command::MultipleTie), Refusal::None);
    EXPECT_TRUE(Tied(0, 0) && Tied(0, 1));
    EXPECT_FALSE(Tied(2));
    EXPECT_EQ(Commands().Run(view, Command::MultipleTie), Refusal::None);
    EXPECT_FALSE(Tied(0, 0) || Tied(0, 1));

    SelectInOrder({&NoteOf(0), &NoteOf(3)});
    EXPECT_EQ(Commands().Run(view, Command::MultipleTie), Refusal::NoNoteToTie);
    EXPECT_FALSE(Tied(0));
}

}  // namespace
}  // namespace varnelo
