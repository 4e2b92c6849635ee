#include "editor/commands/editing_commands.h"
#include "tests/fixtures/editor/view/view_fixture.h"

namespace varnelo {
namespace {

using enum Command;

EditingCommands& Commands() {
    static EditingCommands commands;
    return commands;
}

/// A bar of notes and a rest on a standard staff, and a note on a tablature staff below it.
class SymbolStates : public ViewFixture {
protected:
    SymbolStates() : ViewFixture(1, 2, Commands()) {
        AddStaff(*score, StaffType::Tablature);
        chords = Write("C4:4 D4 r E4");
        tabChord = Write("G3:4", 1).front();
    }

    void Select(Chord& chord) { view.GetSelection().SelectSingleNote(chord.notes.front(), false); }

    std::vector<Chord*> chords;
    Chord* tabChord = nullptr;
};

// The menus of a note grey what cannot be put on that note; the main menu greys whole groups by the kind of event and
// keeps the items that a rest can take.
TEST_F(SymbolStates, TheMenusAndTheMainMenuGreyByTheirOwnRules) {
    struct Case {
        Command command;
        /// In the menus and in the main menu, for the first note, the rest, and the note on tablature.
        bool note[2];
        bool rest[2];
        bool tab[2];
    };
    const Case cases[] = {
        {AccidentalSharp, {true, true}, {false, false}, {false, true}},
        {AccidentalNone, {true, true}, {false, false}, {false, true}},
        {DurationHalf, {true, true}, {true, true}, {true, true}},
        {TwoDots, {true, true}, {true, true}, {true, true}},
        {AddAcciaccatura, {true, true}, {true, false}, {true, true}},
        {ConvertToAppoggiatura, {true, true}, {true, false}, {false, false}},
        {NoArpeggio, {true, true}, {true, false}, {true, true}},
        {ArpeggioUp, {true, true}, {false, false}, {true, true}},
        {NoArticulation, {true, true}, {false, true}, {true, true}},
        {Fermata, {true, true}, {false, true}, {true, true}},
        {Staccato, {true, true}, {false, false}, {true, true}},
        {SlideInFromAbove, {true, true}, {false, false}, {true, true}},
        {WavyFall, {true, true}, {false, false}, {true, true}},
        {NoGlissando, {true, true}, {true, false}, {true, true}},
        {Portamento, {true, true}, {false, false}, {true, true}},
        {NoTremolo, {true, true}, {true, false}, {true, true}},
        {BuzzRoll, {true, true}, {false, false}, {true, true}},
        {PairTremolo8th, {true, true}, {false, false}, {false, false}},
    };
    const auto expect = [&](Chord& chord, const char* name, auto field) {
        Select(chord);
        for (const Case& test : cases) {
            SCOPED_TRACE(testing::Message() << name << ", command " << static_cast<int>(test.command));
            EXPECT_EQ(Commands().IsEnabled(view, test.command), (test.*field)[0]);
            EXPECT_EQ(Commands().IsEnabledInMainMenu(view, test.command), (test.*field)[1]);
        }
    };
    expect(*chords[0], "note", &Case::note);
    expect(*chords[2], "rest", &Case::rest);
    expect(*tabChord, "tablature", &Case::tab);

    // Before a rest the main menu offers no conversion to a grace note, where the menus ask only for an event after
    // it; at the end of the voice neither offers it, nor the between-notes tremolo.
    Select(*chords[1]);
    EXPECT_FALSE(Commands().IsEnabledInMainMenu(view, ConvertToAcciaccatura));
    EXPECT_TRUE(Commands().IsEnabled(view, ConvertToAcciaccatura));
    EXPECT_TRUE(Commands().IsEnabledInMainMenu(view, AddAcciaccatura));
    const int step = view.History().CurrentIndex();
    EXPECT_EQ(Commands().Run(view, ConvertToAcciaccatura), Refusal::NotApplicable) << "the rest after it stays";
    Select(*chords[2]);
    EXPECT_EQ(Commands().Run(view, ConvertToAcciaccatura), Refusal::NotApplicable) << "a rest is no grace note";
    EXPECT_EQ(Commands().Run(view, AddAcciaccatura), Refusal::NotApplicable) << "nor does it take one";
    EXPECT_EQ(view.History().CurrentIndex(), step);
    Select(*chords[3]);
    EXPECT_FALSE(Commands().IsEnabled(view, ConvertToAcciaccatura));
    EXPECT_FALSE(Commands().IsEnabled(view, PairTremolo8th));
}

// A check mark shows what the note has, in the menus on a grey item too; where a group of the main menu is grey it has
// none.
TEST_F(SymbolStates, TheCheckMarksFollowTheNoteAndLeaveTheMainMenusGreyItems) {
    Select(*chords[2]);
    for (const Command none : {NoArpeggio, NoGlissando, NoTremolo}) {
        EXPECT_EQ(Commands().IsChecked(view, none), true) << static_cast<int>(none);
        EXPECT_EQ(Commands().IsCheckedInMainMenu(view, none), false) << static_cast<int>(none);
    }
    EXPECT_FALSE(Commands().IsEnabled(view, NoArticulation));
    EXPECT_EQ(Commands().IsChecked(view, NoArticulation), true);
    EXPECT_EQ(Commands().IsCheckedInMainMenu(view, NoArticulation), true);
    EXPECT_EQ(Commands().IsChecked(view, DurationQuarter), true);

    // On tablature the accidental items are grey in the menus only.
    Select(*tabChord);
    EXPECT_FALSE(Commands().IsEnabled(view, AccidentalNone));
    EXPECT_EQ(Commands().IsChecked(view, AccidentalNone), true);
    EXPECT_EQ(Commands().IsCheckedInMainMenu(view, AccidentalNone), true);
}

// A bar range is no note: the menu and its commands ask for one and change nothing.
TEST_F(SymbolStates, ABarRangeAloneGivesTheSymbolsNoNote) {
    view.GetSelection().SelectBarRange({0, 1});
    const int step = view.History().CurrentIndex();
    for (const Command command : {MoreSymbolsMenu, Staccato, AccidentalSharp, DurationHalf, ArpeggioWave}) {
        EXPECT_FALSE(Commands().IsEnabledInMainMenu(view, command)) << static_cast<int>(command);
        EXPECT_EQ(Commands().Run(view, command), Refusal::NoNote) << static_cast<int>(command);
    }
    EXPECT_EQ(Music(), "C4:4 D4:4 r:4 E4:4");
    EXPECT_EQ(view.History().CurrentIndex(), step);
}

// A rest takes a fermata from the main menu; the length and dots that the chord has already make no undo step.
TEST_F(SymbolStates, ARestTakesAFermataAndTheSameLengthChangesNothing) {
    Select(*chords[2]);
    ASSERT_EQ(Commands().Run(view, Fermata), Refusal::None);
    EXPECT_NE(chords[2]->FindArticulation(ArticulationKind::Fermata), nullptr);

    Select(*chords[0]);
    const int step = view.History().CurrentIndex();
    for (const Command same : {DurationQuarter, NoDots}) {
        std::ignore = Commands().Run(view, same);
        EXPECT_EQ(view.History().CurrentIndex(), step) << static_cast<int>(same);
    }
    EXPECT_EQ(Music(), "C4:4 D4:4 r:4 E4:4");
}

// Marks of one kind on several notes go as the command that sets that mark would take them away, each kind in a step
// of that command's name; a single mark goes in a step of its own.
TEST_F(SymbolStates, DeletingMarksOnSeveralNotesTakesThemAwayAsTheirCommand) {
    std::vector marked = {chords[0], chords[1], chords[3]};
    for (Chord* chord : marked) {
        chord->SetBreathMark(BreathMarkKind::Comma);
        chord->SetArpeggio(ArpeggioKind::Up);
    }
    Refresh();
    const auto remove = [&](auto mark) {
        std::vector<ElementObject*> objects;
        for (Chord* chord : marked) objects.push_back(&ObjectOf((chord->*mark)->layout));
        view.GetSelection().Select(objects);
        EXPECT_EQ(Commands().Run(view, Delete), Refusal::None);
        return view.History().Step(view.History().CurrentIndex()).Name();
    };
    const auto count = [&](auto mark) {
        return std::ranges::count_if(marked, [&](Chord* chord) {
            const auto& held = chord->*mark;
            return held && held->kind != decltype(held->kind){};
        });
    };
    EXPECT_EQ(remove(&Chord::breathMark), L"Stel Kommateken/Caesura in");
    EXPECT_EQ(count(&Chord::breathMark), 0);
    EXPECT_EQ(count(&Chord::arpeggio), 3);
    EXPECT_EQ(remove(&Chord::arpeggio), L"Stel Arpeggio in");
    EXPECT_EQ(count(&Chord::arpeggio), 0);
    view.UndoLastAction();
    EXPECT_EQ(count(&Chord::arpeggio), 3);

    marked.resize(1);
    chords[0]->SetBreathMark(BreathMarkKind::Comma);
    Refresh();
    EXPECT_EQ(remove(&Chord::breathMark), L"Verwijder Nootmarkering");
    EXPECT_FALSE(chords[0]->breathMark && chords[0]->breathMark->kind != BreathMarkKind::None);
    chords[0]->AddArticulationKind(ArticulationKind::Accent);
    Refresh();
    view.GetSelection().Select({&ObjectOf(chords[0]->articulations[0].layout)});
    EXPECT_EQ(Commands().Run(view, Delete), Refusal::None);
    EXPECT_EQ(view.History().Step(view.History().CurrentIndex()).Name(), L"Verwijder Nootmarkering");
    EXPECT_TRUE(chords[0]->articulations.empty());

    // So do a hairpin and a line, each under its kind's name.
    for (const auto& [kind, name] : {std::pair{RangeKind::Hairpin, L"Verwijder Hairpin"},
                                     std::pair{RangeKind::PedalLine, L"Verwijder Bereikmarkering"}}) {
        RangeMarking& marking = AddRangeMarking(kind, *chords[0], *chords[1], 1);
        Refresh();
        view.GetSelection().Select({&ObjectOf(marking.segments[0])});
        EXPECT_EQ(Commands().Run(view, Delete), Refusal::None);
        EXPECT_EQ(view.History().Step(view.History().CurrentIndex()).Name(), name);
        EXPECT_FALSE(marking.IsInScore());
    }
}

}  // namespace
}  // namespace varnelo
