/*
 * Runs the drum commands on a score with a percussion staff and checks their menus, refusals and
 * effects on notes and kits. Typically a test gives the staff a kit, refreshes, selects a note or
 * a bar range, and then reads the menu a command hands to its callback or runs a numbered choice
 * from it. The numbered commands count from 0 in menu order, so
 * CommandAt(Command::FirstDrumInstrument, 1) is the second instrument. A choice for a whole
 * position may ask for a kit name, and the expected dialog is then set up before the command runs.
 */
#include "editor/commands/editing_commands.h"
#include "editor/undo/actions.h"
#include "tests/fixtures/editor/view/view_fixture.h"
#include "vesk/core/format.h"
#include "vesk/window/menu.h"

namespace varnelo {
namespace {

// Created on first use and kept until the process ends, so the fixtures, made anew for each test,
// work with the same commands.
EditingCommands& Commands() {
    static EditingCommands commands;
    return commands;
}

// One menu line as the user sees it. The defaulted equality compares the three fields, so whole
// lists can be compared at once.
struct ShownItem {
    WideString text;
    bool checked;
    bool opensSubmenu;
    bool operator==(const ShownItem&) const = default;
};

/// A score with a drum staff under the standard kit, and two notes on it at one staff position.
class DrumCommands : public ViewFixture {
protected:
    // The base class makes the score, and its staff is added before the body runs, so Write can
    // use the staff's index. Chords 0 and 1 stand in bar 0 and chord 2 in bar 1.
    DrumCommands() : ViewFixture(1, 4, Commands()), drums(AddStaff(*score, StaffType::Percussion)) {
        chords = Write("C4:4 C4 | C4:4", drums.index);
        Refresh();
    }

    /// What the command's menu shows, without separators.
    std::vector<ShownItem> MenuOf(Command command) {
        // Filled from the callback, while the menu exists. When the command refuses, the callback
        // does not run and the list stays empty, which the comparisons then report.
        std::vector<ShownItem> items;
        Commands().Run(view, command, [&](const PopupMenu& menu) {
            for (int position = 0; position < GetMenuItemCount(menu.Handle()); ++position) {
                // GetMenuStringW has room here for 99 characters and the closing null; a longer
                // text would be cut off.
                wchar_t text[100] = {};
                GetMenuStringW(menu.Handle(), position, text, std::size(text), MF_BYPOSITION);
                const UINT state = GetMenuState(menu.Handle(), position, MF_BYPOSITION);
                if (state & MF_SEPARATOR) continue;
                // GetSubMenu returns null for an item that opens no submenu.
                items.push_back({text, (state & MF_CHECKED) != 0, GetSubMenu(menu.Handle(), position) != nullptr});
            }
        });
        return items;
    }

    Note& NoteOf(int chord) const { return chords[chord]->notes[0]; }

    /// A kit of the score whose instruments "Trom 1" and on share the notes' staff position, from MIDI note 58 up: the
    /// notes play the third.
    DrumKit& AddKit(const WideString& name, int instruments) {
        auto kit = std::make_unique<DrumKit>();
        kit->name = name;
        // Index 0 gives "Trom 1" at 58 and index 2 "Trom 3" at 60, the pitch of the C4 notes. A
        // kit of one or two instruments thus has none that matches them.
        for (int index = 0; index < instruments; ++index) {
            const auto midiNote = static_cast<uint8_t>(58 + index);
            kit->SetNoteEntry(midiNote, {.midiNote = midiNote,
                                         .name = Format(L"Trom %d", index + 1),
                                         .position = NoteOf(0).staffPosition,
                                         .isDefault = index == 0});
        }
        // The kit moves into the score, which owns it from here on; callers use the returned
        // reference for the id that SetDrumKit wants.
        return *score->AddDrumKit(std::move(kit));
    }

    Staff& drums;
    std::vector<Chord*> chords;
};

TEST_F(DrumCommands, TheInstrumentMenuOffersAtMostEightAndHowFarAChoiceReachesOnlyWhenThereIsAChoice) {
    drums.SetDrumKit(AddKit(L"Een", 1).id);
    Refresh();
    view.GetSelection().SelectSingleNote(NoteOf(0), false);
    // The one instrument is at 58 while the note plays 60, so the item has no tick. With nothing
    // to choose from, the submenu about the reach of a choice is left out as well.
    EXPECT_EQ(MenuOf(Command::DrumInstrumentMenu), (std::vector<ShownItem>{{L"Trom 1", false, false}}));

    // Ten instruments share the position, at 58 to 67, but the menu stops at the eighth. The
    // note's 60 is the third, and the submenu comes after the eight without counting towards them.
    drums.SetDrumKit(AddKit(L"Tien", 10).id);
    Refresh();
    view.GetSelection().SelectSingleNote(NoteOf(0), false);
    std::vector<ShownItem> expected;
    for (int instrument = 1; instrument <= 8; ++instrument) {
        expected.push_back({Format(L"Trom %d", instrument), instrument == 3, false});
    }
    expected.push_back({L"Pas Opties toe", false, true});
    EXPECT_EQ(MenuOf(Command::DrumInstrumentMenu), expected);
}

// The instrument is that of the first note of the one chord selected, whichever of its notes was clicked; notes of two
// chords name neither an instrument nor a staff.
TEST_F(DrumCommands, TheInstrumentIsThatOfTheFirstNoteOfTheOneSelectedChord) {
    drums.SetDrumKit(AddKit(L"Drie", 3).id);
    // front() reads a pointer from a temporary list; the chord itself belongs to the score, so the
    // reference stays valid after this line.
    Chord& chord = *Write("C4+G4:1", drums.index, 0, 2).front();
    ASSERT_EQ(chord.notes.size(), 2u);
    Note& first = chord.notes[0];
    Note& other = chord.notes[1];
    ASSERT_EQ(first.staffPosition, NoteOf(0).staffPosition) << "the kit's instruments lie on the first note's line";
    const int otherPitch = other.MidiPitch();
    // The G is selected, yet the tick must stand at the instrument that the C plays.
    view.GetSelection().SelectSingleNote(other, false);
    EXPECT_EQ(MenuOf(Command::DrumInstrumentMenu), (std::vector<ShownItem>{{L"Trom 1", false, false},
                                                                           {L"Trom 2", false, false},
                                                                           {L"Trom 3", true, false},
                                                                           {L"Pas Opties toe", false, true}}));
    // Offset 1 is "Trom 2", at 58 + 1 = 59. The chord's first note takes it, and the selected one
    // keeps its pitch.
    ASSERT_EQ(Commands().Run(view, CommandAt(Command::FirstDrumInstrument, 1)), Refusal::None);
    EXPECT_EQ(first.MidiPitch(), 59);
    EXPECT_EQ(other.MidiPitch(), otherPitch);

    // Both notes are on the drum staff, and the second one alone names it, as the last check
    // shows. Together they name nothing, so the kit commands are refused too.
    view.GetSelection().SelectNotes({&NoteOf(0), &NoteOf(1)});
    // Fails the test when a command shows a menu in spite of its refusal.
    const auto noMenu = [](const PopupMenu&) { ADD_FAILURE() << "a menu"; };
    EXPECT_EQ(Commands().Run(view, Command::DrumInstrumentMenu, noMenu), Refusal::NoDrumNote);
    EXPECT_EQ(Commands().Run(view, CommandAt(Command::FirstDrumInstrument, 0)), Refusal::NoDrumNote);
    EXPECT_EQ(Commands().Run(view, Command::DrumKitMapMenu, noMenu), Refusal::NoDrumStaff);
    EXPECT_EQ(Commands().Run(view, Command::DrumKit), Refusal::NoDrumStaff);
    view.GetSelection().SelectNotes({&NoteOf(1)});
    EXPECT_EQ(Commands().Run(view, Command::DrumKitMapMenu, [](const PopupMenu&) {}), Refusal::None);
}

// For all notes of the position the kit changes too; the standard kit is never changed, and without a name for a
// copy of it only the notes change.
TEST_F(DrumCommands, AnInstrumentForAllNotesOfAPositionAsksToCopyTheStandardKit) {
    // Looks upwards from -20 for the first position shared by two or more instruments, so the test
    // does not depend on where the standard kit puts them. If the loop runs out at 20, the size
    // check below decides.
    int position = -20;
    while (position < 20 && DefaultDrumKit().GetPositionEntry(position).size() < 2) ++position;
    const std::vector<int> instruments = DefaultDrumKit().GetPositionEntry(position);
    ASSERT_GE(instruments.size(), 2u) << "a position of the standard kit with a choice";
    // The three notes start on the first instrument, so a choice that reaches the whole position
    // must change each of them, including the one in the other bar.
    for (int chord = 0; chord < 3; ++chord) {
        ASSERT_TRUE(view.ExecuteAction(NewSetMidiPitchAction(*score, NoteOf(chord), instruments[0])));
    }
    ASSERT_EQ(NoteOf(0).staffPosition, position);
    view.GetSelection().SelectSingleNote(NoteOf(0), false);
    // Sets how far a choice reaches. It stays in force: the second choice below reaches the other
    // bar without this command being run again.
    ASSERT_EQ(Commands().Run(view, Command::DrumInstrumentForPosition), Refusal::None);
    {
        // The block keeps the expected dialog to this one command. Cancelling the name does not
        // cancel the choice: the notes still move to instruments[1], while the staff stays on the
        // standard kit.
        const gui::ExpectDialog cancel(L"Drumkit", [](DialogItems dialog) { gui::Click(dialog.Item(IDCANCEL)); });
        ASSERT_EQ(Commands().Run(view, CommandAt(Command::FirstDrumInstrument, 1)), Refusal::None);
    }
    for (int chord = 0; chord < 3; ++chord) EXPECT_EQ(NoteOf(chord).MidiPitch(), instruments[1]) << chord;
    EXPECT_EQ(drums.drumKitId, DrumKit::StandardId);
    EXPECT_TRUE(score->customDrumKits.empty());

    // One undo takes back the notes changed together, checked on the one in the other bar.
    ASSERT_EQ(Commands().Run(view, Command::Undo), Refusal::None);
    EXPECT_EQ(NoteOf(2).MidiPitch(), instruments[0]);
    view.GetSelection().SelectSingleNote(NoteOf(0), false);
    {
        const gui::ExpectDialog name(L"Drumkit", [](DialogItems dialog) {
            SetWindowTextW(gui::FindChildByClass(dialog, WC_EDITW), L"Eigen kit");
            gui::Click(dialog.Item(IDOK));
        });
        ASSERT_EQ(Commands().Run(view, CommandAt(Command::FirstDrumInstrument, 1)), Refusal::None);
    }
    EXPECT_EQ(NoteOf(2).MidiPitch(), instruments[1]);
    // The staff now uses the named copy, in which the chosen instrument is a default and
    // instruments[0] is not.
    const DrumKit& kit = drums.GetDrumKit();
    EXPECT_EQ(kit.name, L"Eigen kit");
    EXPECT_TRUE(kit.GetNoteEntry(instruments[1]).isDefault);
    EXPECT_FALSE(kit.GetNoteEntry(instruments[0]).isDefault);
}

// Choosing for the whole position the instrument that is its default already still gives the staff its own kit.
TEST_F(DrumCommands, TheDefaultInstrumentChosenForAllNotesOfAPositionStillCopiesTheStandardKit) {
    int position = -20;
    while (position < 20 && DefaultDrumKit().GetPositionEntry(position).size() < 2) ++position;
    const std::vector<int> instruments = DefaultDrumKit().GetPositionEntry(position);
    ASSERT_GE(instruments.size(), 2u) << "a position of the standard kit with a choice";
    // Finds the instrument that is the position's default already; when none is marked, index 0
    // serves. The menu follows the order of this list, so index is also the offset of the choice.
    const auto standard = std::ranges::find_if(
        instruments, [](int midiNote) { return DefaultDrumKit().GetNoteEntry(midiNote).isDefault; });
    const auto index = static_cast<int>(standard == instruments.end() ? 0 : standard - instruments.begin());
    // The note plays that instrument before the choice, so its pitch has no need to change and the
    // copy of the kit must come from the choice itself.
    ASSERT_TRUE(view.ExecuteAction(NewSetMidiPitchAction(*score, NoteOf(0), instruments[index])));
    view.GetSelection().SelectSingleNote(NoteOf(0), false);
    ASSERT_EQ(Commands().Run(view, Command::DrumInstrumentForPosition), Refusal::None);
    // Declared outside the block because the dialog handler sets it by reference and it is read
    // after the block ends.
    bool asked = false;
    {
        const gui::ExpectDialog name(L"Drumkit", [&asked](DialogItems dialog) {
            asked = true;
            SetWindowTextW(gui::FindChildByClass(dialog, WC_EDITW), L"Zelfde kit");
            gui::Click(dialog.Item(IDOK));
        });
        ASSERT_EQ(Commands().Run(view, CommandAt(Command::FirstDrumInstrument, index)), Refusal::None);
    }
    EXPECT_TRUE(asked);
    EXPECT_EQ(drums.GetDrumKit().name, L"Zelfde kit");
    EXPECT_TRUE(drums.GetDrumKit().GetNoteEntry(instruments[index]).isDefault);
    ASSERT_EQ(score->customDrumKits.size(), 1u);
}

// The note-head menu opens for a drum note, asks for one when no note is selected, and keeps quiet for any other.
TEST_F(DrumCommands, TheNoteHeadMenuOpensOnlyForADrumNote) {
    // A note on staff 0, which is not the drum staff. It is not selected yet, so the first run
    // below meets no selected note.
    const std::vector<Chord*> melody = Write("C4:1", 0);
    Refresh();
    Selection& selection = view.GetSelection();
    EXPECT_EQ(Commands().Run(view, Command::NoteHeadMenu, [](const PopupMenu&) { ADD_FAILURE() << "a menu"; }),
              Refusal::NoDrumNote);
    selection.SelectSingleNote(melody[0]->notes[0], false);
    EXPECT_EQ(Commands().Run(view, Command::NoteHeadMenu, [](const PopupMenu&) { ADD_FAILURE() << "a menu"; }),
              Refusal::NotApplicable);
    // The instrument menu still says that it wants a drum note.
    EXPECT_EQ(Commands().Run(view, Command::DrumInstrumentMenu, [](const PopupMenu&) {}), Refusal::NoDrumNote);

    selection.SelectSingleNote(NoteOf(0), false);
    // MenuOf leaves separators out, so index 9 is the last of the ten items.
    const std::vector<ShownItem> heads = MenuOf(Command::NoteHeadMenu);
    ASSERT_EQ(heads.size(), 10u);
    EXPECT_EQ(heads[0], (ShownItem{L"Normaal", true, false}));
    EXPECT_EQ(heads[9], (ShownItem{L"Voeg Haakjes toe", false, false}));
}

TEST_F(DrumCommands, TheKitMenuOffersTheStandardKitTheStaffsOwnAndOthersUpToFive) {
    // A bar range on the drum staff names the staff without a selected note.
    view.GetSelection().SelectBarRange({0, 1, drums.index});
    EXPECT_EQ(MenuOf(Command::DrumKitMapMenu), (std::vector<ShownItem>{{L"Standaardkaart", true, false}}));

    for (int kit = 1; kit <= 6; ++kit) AddKit(Format(L"Kit %d", kit), 1);
    // Index 4 is "Kit 5". The menu puts it right after the standard kit and fills up with Kit 1, 2
    // and 3, which makes five; Kit 4 and Kit 6 fall outside.
    drums.SetDrumKit(score->customDrumKits[4].id);
    Refresh();
    view.GetSelection().SelectBarRange({0, 1, drums.index});
    EXPECT_EQ(MenuOf(Command::DrumKitMapMenu), (std::vector<ShownItem>{{L"Standaardkaart", false, false},
                                                                       {L"Kit 5", true, false},
                                                                       {L"Kit 1", false, false},
                                                                       {L"Kit 2", false, false},
                                                                       {L"Kit 3", false, false}}));
    // Offsets follow the menu and not the score's list of kits: 0 is the standard kit, 1 is "Kit
    // 5" and 2 is "Kit 1".
    ASSERT_EQ(Commands().Run(view, CommandAt(Command::FirstDrumKitMap, 2)), Refusal::None);
    EXPECT_EQ(drums.GetDrumKit().name, L"Kit 1");

    // A kit that the menu cannot show, built in but not the standard one, gives no menu at all.
    drums.drumKitId = 7;
    view.GetSelection().SelectBarRange({0, 1, drums.index});
    EXPECT_EQ(Commands().Run(view, Command::DrumKitMapMenu, [](const PopupMenu&) { ADD_FAILURE() << "a menu"; }),
              Refusal::NotApplicable);
}

}  // namespace
}  // namespace varnelo
