/*
 * Exercises cut, copy, paste, delete and undo on a small score through the system clipboard, which
 * is the state that links one command to the next. A test writes notes, selects bars or objects,
 * runs commands on the shared command object, and then compares the score either as note text or
 * as serialized bytes. The clipboard outlives a test, so each test that checks a paste first
 * copies something or sets the clipboard bytes itself. Markings, breaks and clefs set straight on
 * the model are followed by Refresh before anything is selected. Where a paste asks questions, the
 * expected dialogs are set up before the command runs, because it opens them while it works.
 */
#include "vesk/window/clipboard.h"

#include <future>
#include <thread>

#include "editor/commands/editing_commands.h"
#include "editor/undo/actions.h"
#include "score/format/clipboard_blobs.h"
#include "score/format/score_file.h"
#include "score/model/traversal.h"
#include "tests/fixtures/editor/view/view_fixture.h"
#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/core/byte_stream.h"
#include "vesk/core/features.h"

namespace varnelo {
namespace {

// Built on the first call and shared by the tests from then on. The fixture hands this same object
// to the view and runs commands on it, so both work with one set of commands.
EditingCommands& Commands() {
    static EditingCommands commands;
    return commands;
}

// Gives each test a score of four empty bars and a view onto it. The tests rely on the four:
// cutting one bar leaves three.
class Clipboard : public ViewFixture {
protected:
    explicit Clipboard(int staffCount = 1) : ViewFixture(staffCount, 4, Commands()) {}

    Refusal Run(Command command) { return Commands().Run(view, command); }
    // The whole score as the bytes it would be saved as. Comparing these catches a change in
    // anything that is saved, where the note text would show only the notes.
    ByteBuffer File() const { return *SerializeScore(*score); }

    /// The formats of ours that the clipboard holds after a copy of the range.
    std::vector<std::wstring> FormatsOfCopy(const BarRange& range) {
        view.GetSelection().SelectBarRange(range);
        EXPECT_EQ(Run(Command::Copy), Refusal::None);
        std::vector<std::wstring> held;
        // The formats are tried in this fixed order, so the result can be compared with a plain
        // list. A match with a list of one also proves that the other two are absent.
        for (const wchar_t* format : {BarsClipboardFormat, StaffClipboardFormat, SelectionClipboardFormat}) {
            if (ClipboardHasFormat(format)) held.emplace_back(format);
        }
        return held;
    }
};

TEST_F(Clipboard, BarsOfTheOnlyStaffAreCopiedAsWholeBars) {
    Write("C4:1 | D4:1");
    // Bars 0 and 1 of staff 0. The range names a single staff, but as the score has no other, the
    // copy counts as whole bars and not as a staff.
    EXPECT_EQ(FormatsOfCopy({0, 2, 0}), std::vector<std::wstring>{BarsClipboardFormat});
}

TEST_F(Clipboard, CuttingABarThatSpannersReachLeavesASoundFileAndComesBackWhole) {
    // A duration holds until another is given, so this reads C4:2 D4:2 | E4:2 F4:2~ and so on. The
    // chords are numbered through the bars, two to a bar here: chords 4 and 5 are the F4 and G4 of
    // bar 2, the bar that is cut below.
    const std::vector<Chord*> chords = Write("C4:2 D4 | E4 F4~ | F4 G4 | A4 B4");
    // The slur runs from bar 0 to bar 2 and the hairpin from bar 1 to bar 2, as do the tie and the
    // measure span. All four end in the bar that is cut, so the cut has to deal with ends that
    // lose their place.
    AddSlur(*chords[0], *chords[4]);
    AddRangeMarking(RangeKind::Hairpin, *chords[2], *chords[5]);
    score->NewMeasureSpan({1}, false).SetRange(score->measures[1], score->measures[2]);
    Refresh();
    // Taken after the spanners are added, since undo must bring those back too and not just the
    // notes.
    const ByteBuffer before = File();

    view.GetSelection().SelectBarRange({2});
    ASSERT_EQ(Run(Command::Cut), Refusal::None);
    EXPECT_EQ(score->MeasureCount(), 3);
    EXPECT_EQ(view.GetSelection().Bars(), (BarRange{2})) << "the range goes on to the bar that moved up";
    EXPECT_TRUE(IsConsistent(*score));
    // What is saved now reads back as it was written.
    const ByteBuffer cut = File();
    Score copy;
    MemoryReader reader(cut);
    ASSERT_EQ(ReadScore(copy, reader), LoadStatus::Loaded);
    EXPECT_TRUE(IsConsistent(copy));
    EXPECT_EQ(*SerializeScore(copy), cut);

    ASSERT_EQ(Run(Command::Undo), Refusal::None);
    EXPECT_EQ(File(), before);
    EXPECT_TRUE(ScreenIsUpToDate());

    // Undoing the cut leaves the clipboard as it was, so the cut bar can still be pasted. It
    // replaces bar 3: A4 B4 gives way to F4 G4 and the score keeps four bars.
    view.GetSelection().SelectBarRange({3});
    ASSERT_EQ(Run(Command::Paste), Refusal::None);
    EXPECT_EQ(Music(), "C4:2 D4:2 | E4:2 F4:2~ | F4:2 G4:2 | F4:2 G4:2");
    EXPECT_TRUE(IsConsistent(*score));
    ASSERT_EQ(Run(Command::Undo), Refusal::None);
    EXPECT_EQ(File(), before);
}

TEST_F(Clipboard, ACommandThatCannotActAddsNoStep) {
    Write("C4:1");
    // Writing notes adds no undo step, so Undo and Redo have nothing to act on either. The test
    // asks for some refusal and does not pin which one.
    for (const Command command : {Command::Cut, Command::Copy, Command::Delete, Command::Undo, Command::Redo}) {
        SCOPED_TRACE(static_cast<int>(command));
        EXPECT_NE(Run(command), Refusal::None);
        EXPECT_FALSE(view.CanUndo());
        EXPECT_FALSE(view.IsModified());
    }
}

// Playback points at notes that an undo or a redo may take away.
TEST_F(Clipboard, UndoAndRedoStopPlayback) {
    const std::vector<Chord*> chords = Write("C4:2 D4 | E4:4");
    view.GetSelection().SelectSingleNote(chords[0]->notes[0], false);
    ASSERT_EQ(Run(Command::Delete), Refusal::None);
    // The order matters: the Delete above gives Undo its step, and that Undo gives Redo one.
    // Playback is switched on again in each pass because the pass before has stopped it.
    for (const Command command : {Command::Undo, Command::Redo}) {
        host.playing = true;
        ASSERT_EQ(Run(command), Refusal::None);
        EXPECT_FALSE(host.playing) << static_cast<int>(command);
    }
}

// The clipboard never holds something older than the last copy, even when that found nothing the clipboard carries.
TEST_F(Clipboard, ACopyOfWhatTheClipboardCannotCarryEmptiesItAndCuttingItDeletesIt) {
    const std::vector<Chord*> chords = Write("C4:2 D4 | E4:4");
    score->measures[1].SetBreakKind(BreakKind::System);
    Refresh();
    view.GetSelection().SelectSingleNote(chords[0]->notes[0], false);
    ASSERT_EQ(Run(Command::Copy), Refusal::None);
    // Shows that the note did reach the clipboard. Without this, the absence of the format after
    // the second copy would prove nothing.
    ASSERT_TRUE(ClipboardHasFormat(SelectionClipboardFormat));

    // Looks the layout object up anew on every call, because the Delete and Undo between the calls
    // take the break away and bring it back.
    const auto selectBreak = [&] { view.GetSelection().Select({&ObjectOf(score->measures[1].breakLayout)}); };
    selectBreak();
    // The copy succeeds although it has nothing to put on the clipboard; what shows is that the
    // note of the earlier copy is gone.
    ASSERT_EQ(Run(Command::Copy), Refusal::None);
    EXPECT_FALSE(ClipboardHasFormat(SelectionClipboardFormat));

    const ByteBuffer before = File();
    selectBreak();
    ASSERT_EQ(Run(Command::Delete), Refusal::None);
    // The bytes after a Delete are the measure for the Cut further down. The check that they
    // differ from the start rules out that both commands merely did nothing.
    const ByteBuffer deleted = File();
    ASSERT_NE(deleted, before);
    ASSERT_EQ(Run(Command::Undo), Refusal::None);
    selectBreak();
    ASSERT_EQ(Run(Command::Cut), Refusal::None);
    EXPECT_EQ(File(), deleted);
    EXPECT_EQ(score->measures[1].breakKind, BreakKind::None);
}

TEST_F(Clipboard, DeletingANoteOfALinkedStaffTakesBothAndOneUndoBringsBothBack) {
    const std::vector<Chord*> chords = Write("E5:4 G4");
    ASSERT_TRUE(view.ExecuteAction(NewInsertLinkedStaffAction(*score, score->staves[0], StaffType::Tablature)));
    EXPECT_EQ(Music(1), "E5:4 G4:4");
    view.GetSelection().SelectSingleNote(chords[0]->notes[0], false);
    ASSERT_EQ(Run(Command::Delete), Refusal::None);
    EXPECT_EQ(Music(0), "G4:4");
    EXPECT_EQ(Music(1), "G4:4");
    // Inserting the linked staff was a step of its own. One undo takes back just the deletion on
    // both staves, and the second staff stays.
    ASSERT_EQ(Run(Command::Undo), Refusal::None);
    EXPECT_EQ(Music(0), "E5:4 G4:4");
    EXPECT_EQ(Music(1), "E5:4 G4:4");
    EXPECT_TRUE(IsConsistent(*score));
}

TEST_F(Clipboard, PastedObjectsFollowTheSelectedNoteOnEveryLinkedStaffAndItsBarBecomesTheSelection) {
    const std::vector<Chord*> chords = Write("C4:2 D4 | E4:4");
    ASSERT_TRUE(view.ExecuteAction(NewInsertLinkedStaffAction(*score, score->staves[0], StaffType::Standard)));
    view.GetSelection().SelectSingleNote(chords[0]->notes[0], false);
    ASSERT_EQ(Run(Command::Copy), Refusal::None);

    // E4 in bar 1, with nothing behind it. The copied half note lands after it and leaves the
    // selected note in place, giving E4:4 C4:2 on both staves.
    view.GetSelection().SelectSingleNote(chords[2]->notes[0], false);
    ASSERT_EQ(Run(Command::Paste), Refusal::None);
    EXPECT_EQ(Music(0), "C4:2 D4:2 | E4:4 C4:2");
    EXPECT_EQ(Music(1), "C4:2 D4:2 | E4:4 C4:2");
    // Bar 1, one bar long, on staff 0: the bar of the note that was selected. The note itself is
    // let go, so no object stays selected.
    EXPECT_EQ(view.GetSelection().Bars(), (BarRange{1, 1, 0}));
    EXPECT_EQ(view.GetSelection().ObjectCount(), 0);
    EXPECT_TRUE(IsConsistent(*score));

    ASSERT_EQ(Run(Command::Undo), Refusal::None);
    EXPECT_EQ(Music(0), "C4:2 D4:2 | E4:4");
    EXPECT_EQ(Music(1), "C4:2 D4:2 | E4:4");
}

TEST_F(Clipboard, ObjectsAreNotPastedWhileStrictFormattingPlacesTheNotes) {
    const std::vector<Chord*> chords = Write("C4:2 D4 | E4:4");
    view.GetSelection().SelectSingleNote(chords[0]->notes[0], false);
    ASSERT_EQ(Run(Command::Copy), Refusal::None);

    score->autoFormat = true;
    {
        // The paste is blocked only when the score's flag and this feature are both on. The
        // feature lasts until the closing brace while the flag stays set, so the same paste is
        // tried again below with one condition gone.
        const ScopedFeatures strict(FeatureChoices::Only({Feature::Strictautoformat}));
        view.GetSelection().SelectBarRange({1});
        // The answer of the command is not checked here; the unchanged notes and the empty undo
        // history show that nothing was pasted.
        Run(Command::Paste);
        EXPECT_EQ(Music(), "C4:2 D4:2 | E4:4");
        EXPECT_FALSE(view.CanUndo());
    }
    // Where the program does not hold to it, the flag alone stops nothing.
    view.GetSelection().SelectBarRange({1});
    ASSERT_EQ(Run(Command::Paste), Refusal::None);
    EXPECT_TRUE(view.CanUndo());
}

// A paste that finds no room leaves the bar selected and the score silent, as a paste does, and says why.
TEST_F(Clipboard, ObjectsThatDoNotFitAreNotPastedAndTheUserIsToldWhy) {
    // The whole note fills bar 1. The two half notes copied from bar 0 need another whole bar's
    // room, so they cannot go in after it.
    const std::vector<Chord*> chords = Write("C4:2 D4 | E4:1");
    view.GetSelection().SelectNotes({&chords[0]->notes[0], &chords[1]->notes[0]});
    ASSERT_EQ(Run(Command::Copy), Refusal::None);
    // Set after the copy, so that it is the paste that has to stop playback.
    host.playing = true;
    view.GetSelection().SelectSingleNote(chords[2]->notes[0], false);
    // Finding no room is not a refusal. The command answers None and reports through the banner,
    // which says in Dutch that there is not enough room and that notes and bar lines can be moved
    // to make some.
    ASSERT_EQ(Run(Command::Paste), Refusal::None);
    EXPECT_EQ(Music(), "C4:2 D4:2 | E4:1");
    EXPECT_FALSE(view.CanUndo());
    EXPECT_EQ(host.banners, StringList{L"Onvoldoende ruimte om in het geselecteerde gebied te plakken. Verplaats noten "
                                       L"en maatstrepen om meer ruimte te maken."});
    EXPECT_EQ(view.GetSelection().Bars(), (BarRange{1, 1, 0}));
    EXPECT_EQ(view.GetSelection().ObjectCount(), 0);
    EXPECT_FALSE(host.playing);
}

// Lyrics picked out without their notes travel on those notes, and a paste puts them on the notes from the one picked
// out on; a note copied with lyrics of the notes around it goes alone.
TEST_F(Clipboard, LyricsCopiedWithoutTheirNotesGoOntoTheNotesFromThePickedOne) {
    // Chords 0 to 3 are in bar 0, chord 4 is the G4 alone in bar 1, and chords 5 to 8 are in bar
    // 2.
    const std::vector<Chord*> chords = Write("C4:4 D4 E4 F4 | G4:2 | A4:4 B4 C5 D5");
    AddLyric(*chords[0], L"een");
    AddLyric(*chords[1], L"twee");
    AddLyric(*chords[3], L"vier");
    Refresh();
    // Writes each lyric followed by a space and closes each chord with a bar sign, so the position
    // of a lyric shows. Four chords with lyrics on the second and third give "|een |twee ||", and
    // four without any give "||||".
    const auto lyricsOf = [&](int bar) {
        std::wstring texts;
        ForEachChord(*score->GetStaffMeasureAt(bar, 0), [&](const Chord& chord) {
            for (const TextItem& lyric : chord.lyrics) texts += lyric.text + L" ";
            texts += L"|";
        });
        return texts;
    };
    // Valid only for chords 0, 1 and 3, the ones given a lyric above; the others have no first
    // lyric to point at.
    const auto lyricObject = [&](int chord) { return &ObjectOf(chords[chord]->lyrics[0].layout); };

    view.GetSelection().Select({lyricObject(0), lyricObject(1)});
    ASSERT_EQ(Run(Command::Copy), Refusal::None);
    // Chord 6 is B4, the second note of bar 2. The lyrics therefore start there and go on to C5,
    // while A4 before it stays bare and the notes keep their pitches.
    view.GetSelection().SelectSingleNote(chords[6]->notes[0], false);
    ASSERT_EQ(Run(Command::Paste), Refusal::None);
    EXPECT_EQ(lyricsOf(2), L"|een |twee ||");
    ASSERT_EQ(Run(Command::Undo), Refusal::None);
    EXPECT_EQ(lyricsOf(2), L"||||");

    // Two lyrics and one note head. The note makes this a copy of notes: D4 is pasted with its own
    // lyric "twee", though that was not selected, and "een" and "vier" stay behind.
    view.GetSelection().Select({lyricObject(0), &ObjectOf(chords[1]->notes[0].headLayout), lyricObject(3)});
    ASSERT_EQ(Run(Command::Copy), Refusal::None);
    view.GetSelection().SelectSingleNote(chords[4]->notes[0], false);
    ASSERT_EQ(Run(Command::Paste), Refusal::None);
    EXPECT_EQ(Music(), "C4:4 D4:4 E4:4 F4:4 | G4:2 D4:4 | A4:4 B4:4 C5:4 D5:4");
    EXPECT_EQ(lyricsOf(1), L"|twee |");
    EXPECT_EQ(lyricsOf(0), L"een |twee ||vier |");
    EXPECT_TRUE(IsConsistent(*score));
}

TEST_F(Clipboard, OfSeveralJumpMarksCopiedThePasteSetsTheFirst) {
    Write("C4:1 | D4:1 | E4:1 | F4:1");
    score->measures[1].SetJumpMark(JumpMark::Segno);
    score->measures[2].SetJumpMark(JumpMark::Fine);
    Refresh();
    // Selected in reverse, bar 2 before bar 1. The Segno of bar 1 is still the one pasted, so
    // "first" goes by place in the score and not by order of selection.
    view.GetSelection().Select(
        {&ObjectOf(score->measures[2].jumpMarkLayout), &ObjectOf(score->measures[1].jumpMarkLayout)});
    ASSERT_EQ(Run(Command::Copy), Refusal::None);

    view.GetSelection().SelectBarRange({3});
    ASSERT_EQ(Run(Command::Paste), Refusal::None);
    EXPECT_EQ(score->measures[3].jumpMark, JumpMark::Segno);
    EXPECT_EQ(Music(), "C4:1 | D4:1 | E4:1 | F4:1");
    ASSERT_EQ(Run(Command::Undo), Refusal::None);
    EXPECT_EQ(score->measures[3].jumpMark, JumpMark::None);
}

// Any paste that was tried lets go of the objects and stops playback, also when the clipboard turns out unreadable;
// a paste that strict formatting forbids leaves both alone.
TEST_F(Clipboard, ATriedPasteLetsGoOfTheObjectsAndStopsPlayback) {
    const std::vector<Chord*> chords = Write("C4:2 D4 | E4:4");
    // In each case the clipboard holds a format of ours with bytes that cannot be read. The last
    // case differs from the second only in the strict flag, which turns a tried paste into a
    // forbidden one.
    const struct {
        const wchar_t* format;
        bool strict;
        bool tried;
    } cases[] = {
        {BarsClipboardFormat, false, true},
        {SelectionClipboardFormat, false, true},
        {SelectionClipboardFormat, true, false},
    };
    const ByteBuffer damaged{1, 2, 3};
    const ByteBuffer before = File();
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        ASSERT_TRUE(SetClipboardBytes(nullptr, c.format, damaged));
        score->autoFormat = c.strict;
        // The feature is on in every case, so the score's flag alone decides whether strict
        // formatting applies.
        const ScopedFeatures strict(FeatureChoices::Only({Feature::Strictautoformat}));
        view.GetSelection().SelectSingleNote(chords[2]->notes[0], false);
        host.playing = true;
        const Refusal refusal = Run(Command::Paste);
        if (c.tried) {
            ASSERT_EQ(refusal, Refusal::None);
        }
        EXPECT_EQ(host.playing, !c.tried);
        EXPECT_EQ(view.GetSelection().ObjectCount(), c.tried ? 0 : 1);
        // The same in all cases: selecting a note already gives its bar as the range, and a tried
        // paste keeps that range while it drops the note.
        EXPECT_EQ(view.GetSelection().Bars(), (BarRange{1, 1, 0}));
        // Put back before the comparison, as the bytes to compare with were taken with the flag
        // off.
        score->autoFormat = false;
        EXPECT_EQ(File(), before);
    }
}

// Paste is offered for what the clipboard holds and where it can go: into a bar range, or the bar of the one selected
// object, which the paste makes the range; and under strict formatting no loose objects at all. The main menu and the
// toolbar offer bars only for a selected bar range.
TEST_F(Clipboard, PasteIsOfferedForWhatTheClipboardHoldsAndWhereItCanGo) {
    const std::vector<Chord*> chords = Write("C4:2 D4 | E4:4");
    enum class Picked { Nothing, Bar, OneNote, TwoNotes };
    const auto pick = [&](Picked picked) {
        Selection& selection = view.GetSelection();
        // Starts from an empty selection, so nothing of the previous case remains and Nothing
        // really means nothing.
        selection.Clear();
        if (picked == Picked::Bar) selection.SelectBarRange({1});
        if (picked == Picked::OneNote) selection.SelectSingleNote(chords[0]->notes[0], false);
        if (picked == Picked::TwoNotes) selection.SelectNotes({&chords[0]->notes[0], &chords[1]->notes[0]});
    };
    const struct {
        const wchar_t* format;
        Picked picked;
        bool strict;
        bool offered;
        // Left out where the main menu agrees with the general answer. It is given only for bars
        // or a staff with one note selected, which can be pasted but are not offered in the main
        // menu.
        std::optional<bool> inMainMenu = std::nullopt;
    } cases[] = {
        {SelectionClipboardFormat, Picked::Bar, false, true},
        {SelectionClipboardFormat, Picked::OneNote, false, true},
        {SelectionClipboardFormat, Picked::TwoNotes, false, false},
        {SelectionClipboardFormat, Picked::Nothing, false, false},
        {SelectionClipboardFormat, Picked::Bar, true, false},
        {BarsClipboardFormat, Picked::Bar, false, true},
        {BarsClipboardFormat, Picked::Bar, true, true},
        {BarsClipboardFormat, Picked::OneNote, false, true, false},
        {BarsClipboardFormat, Picked::Nothing, false, false},
        {StaffClipboardFormat, Picked::OneNote, false, true, false},
        {BarsClipboardFormat, Picked::TwoNotes, false, false},
        {StaffClipboardFormat, Picked::Bar, true, true},
        {StaffClipboardFormat, Picked::Nothing, false, false},
    };
    // Not a readable payload, yet paste is offered. The offer goes by the format on the clipboard
    // and the selection, without reading the contents.
    const ByteBuffer bytes{1, 2, 3};
    for (const auto& c : cases) {
        ASSERT_TRUE(SetClipboardBytes(nullptr, c.format, bytes));
        score->autoFormat = c.strict;
        const ScopedFeatures strict(FeatureChoices::Only({Feature::Strictautoformat}));
        pick(c.picked);
        EXPECT_EQ(Commands().IsEnabled(view, Command::Paste), c.offered) << "case " << &c - cases;
        EXPECT_EQ(Commands().IsEnabledInMainMenu(view, Command::Paste), c.inMainMenu.value_or(c.offered))
            << "case " << &c - cases;
    }
    score->autoFormat = false;

    // While another program holds the clipboard, what it holds cannot be seen, and it stays that program's.
    pick(Picked::Bar);
    ASSERT_TRUE(SetClipboardBytes(nullptr, BarsClipboardFormat, bytes));
    ASSERT_TRUE(Commands().IsEnabled(view, Command::Paste));
    // Two signals order the threads: the first tells the test that the other thread has tried to
    // open the clipboard, the second tells that thread to let go. The flag below is written before
    // the first signal and read after it, so it needs no lock.
    std::promise<void> opened;
    std::promise<void> done;
    bool heldByOther = false;
    std::thread other([&] {
        // A message-only window, never shown. Opening the clipboard for it stands in for another
        // program, since OpenClipboard fails while another window has the clipboard open. The
        // thread closes the clipboard and destroys the window itself, as Windows ties both to the
        // thread that opened or made them.
        const HWND own = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        const bool open = heldByOther = OpenClipboard(own);
        opened.set_value();
        done.get_future().wait();
        if (open) CloseClipboard();
        DestroyWindow(own);
    });
    opened.get_future().wait();
    ASSERT_TRUE(heldByOther);
    EXPECT_FALSE(Commands().IsEnabled(view, Command::Paste));
    EXPECT_FALSE(OpenClipboard(nullptr)) << "closed by the test of the state";
    // Must come before the join: the other thread waits for this signal before it ends.
    done.set_value();
    other.join();
    EXPECT_TRUE(Commands().IsEnabled(view, Command::Paste));
}

// The same with two staves, so that bars of one staff and bars of all staves are different things
// to copy.
class StaffClipboard : public Clipboard {
protected:
    StaffClipboard() : Clipboard(2) {}
};

TEST_F(StaffClipboard, BarsOfOneStaffAreCopiedAsThatStaffAndOfAllAsWholeBars) {
    Write("C4:1 | D4:1", 0);
    Write("E4:1 | F4:1", 1);
    EXPECT_EQ(FormatsOfCopy({0, 2, 1}), std::vector<std::wstring>{StaffClipboardFormat});
    EXPECT_EQ(FormatsOfCopy({0, 2, BarRange::AllStaves}), std::vector<std::wstring>{BarsClipboardFormat});
}

// Within bars selected over all staves, the note picked out with Ctrl names the staff that takes the objects.
TEST_F(StaffClipboard, ObjectsGoToTheStaffOfTheNotePickedOutInBarsOfAllStaves) {
    // The upper staff is full in bar 1 and the lower has half a bar free. The copied half note
    // fits only in the lower, so a paste aimed at the wrong staff would show.
    const std::vector<Chord*> upper = Write("C4:2 D4 | E4:1", 0);
    const std::vector<Chord*> lower = Write("G4:2 A4 | B4:2", 1);
    view.GetSelection().SelectSingleNote(upper[0]->notes[0], false);
    ASSERT_EQ(Run(Command::Copy), Refusal::None);

    view.GetSelection().SelectBarRange({1, 1, BarRange::AllStaves});
    // Adds the note to the selection without giving up the range of bars.
    view.GetSelection().Toggle(ObjectOf(lower[2]->notes[0].headLayout));
    ASSERT_EQ(Run(Command::Paste), Refusal::None);
    EXPECT_EQ(Music(0), "C4:2 D4:2 | E4:1");
    EXPECT_EQ(Music(1), "G4:2 A4:2 | B4:2 C4:2");

    // Of several picked out, the one picked last.
    ASSERT_EQ(Run(Command::Undo), Refusal::None);
    ASSERT_EQ(Music(1), "G4:2 A4:2 | B4:2");
    view.GetSelection().SelectBarRange({1, 1, BarRange::AllStaves});
    view.GetSelection().Toggle(ObjectOf(upper[2]->notes[0].headLayout));
    view.GetSelection().Toggle(ObjectOf(lower[2]->notes[0].headLayout));
    ASSERT_EQ(Run(Command::Paste), Refusal::None);
    EXPECT_EQ(Music(0), "C4:2 D4:2 | E4:1");
    // Staff 1 had no C4:2 before the paste, so finding one anywhere in its text shows that the
    // paste went there.
    EXPECT_NE(Music(1).find("C4:2"), std::string::npos) << Music(1);
}

TEST_F(StaffClipboard, FourBarsOfOneStaffOntoTwoAskWhatToTakeAndAboutTheClefOnce) {
    Write("C4:2 D4 | E4:2 F4 | G4:2 A4 | B4:2 C5", 0);
    // The second staff gets a bass clef in every bar while the first keeps its own, so each pasted
    // bar meets a clef that differs.
    for (Measure& measure : score->measures) measure.staffMeasures[1].clef = Clef::Bass;
    Refresh();
    view.GetSelection().SelectBarRange({0, 4, 0});
    ASSERT_EQ(Run(Command::Copy), Refusal::None);

    // Four bars on the clipboard against two selected. This mismatch brings up the paste options,
    // where the button pressed below pastes only two bars.
    view.GetSelection().SelectBarRange({0, 2, 1});
    int clefQuestions = 0;
    {
        const gui::ExpectDialog options(L"Notenbalk Plakopties", [](DialogItems dialog) {
            const NativeWindow onlySelection = gui::FindChild(dialog, L"Plak alleen 2 Maten");
            ASSERT_TRUE(onlySelection.Exists());
            onlySelection.Send(BM_CLICK);
        });
        const gui::ExpectDialog clef(L"Verschillende sleutels", [&](DialogItems dialog) {
            ++clefQuestions;
            gui::FindChild(dialog, L"Nee").Send(BM_CLICK);
        });
        ASSERT_EQ(Run(Command::Paste), Refusal::None);
    }
    // Both pasted bars differ in clef, but the question comes once for the whole paste.
    EXPECT_EQ(clefQuestions, 1);
    EXPECT_EQ(score->MeasureCount(), 4);
    // The box's default keeps the pitches, so the notes move under the bass clef that stays.
    EXPECT_EQ(Music(1), "C4:2 D4:2 | E4:2 F4:2");
    EXPECT_EQ(score->measures[0].staffMeasures[1].clef, Clef::Bass);
    EXPECT_TRUE(IsConsistent(*score));
}

// The bars put in after the selection are made like its last one, and are asked about when their clef differs too.
TEST_F(StaffClipboard, BarsPutInAfterTheSelectionTakeTheClipboardClefWhenTheUserSaysSo) {
    Write("C4:1 | D4:1 | E4:1 | F4:1", 0);
    // The clipboard gets one bar with a treble clef and one with a bass clef.
    score->measures[1].staffMeasures[0].clef = Clef::Bass;
    Refresh();
    view.GetSelection().SelectBarRange({0, 2, 0});
    ASSERT_EQ(Run(Command::Copy), Refusal::None);

    // One selected bar takes two. Bar 2 has a treble clef as the first copied bar does; the bar
    // inserted after it is made like bar 2, so only there does the copied bass clef differ, and
    // that is enough for the question.
    view.GetSelection().SelectBarRange({2, 1, 1});
    int clefQuestions = 0;
    {
        const gui::ExpectDialog options(L"Notenbalk Plakopties", [](DialogItems dialog) {
            gui::FindChild(dialog, L"Plaats alle 2 Maten in de selectie").Send(BM_CLICK);
        });
        const gui::ExpectDialog clef(L"Verschillende sleutels", [&](DialogItems dialog) {
            ++clefQuestions;
            gui::FindChild(dialog, L"Overschrijven").Send(BM_CLICK);
        });
        ASSERT_EQ(Run(Command::Paste), Refusal::None);
    }
    EXPECT_EQ(clefQuestions, 1);
    // Four bars and one inserted, two pasted less the one selected.
    ASSERT_EQ(score->MeasureCount(), 5);
    EXPECT_EQ(score->measures[2].staffMeasures[1].clef, Clef::Treble);
    EXPECT_EQ(score->measures[3].staffMeasures[1].clef, Clef::Bass);
    EXPECT_EQ(Music(1), " | | C4:1 | D4:1");
    EXPECT_TRUE(IsConsistent(*score));
}

// Overwriting takes every clipboard bar and replaces as many as there are, but no more than the score has after the
// selection, counted from its last bar; the rest are inserted.
TEST_F(StaffClipboard, OverwritingReplacesNoMoreBarsThanFollowTheSelection) {
    const struct {
        int first;
        int overwritten;
    } cases[] = {{0, 3}, {2, 1}};
    // Only staff 0 is written, and staff 1, which takes the paste, has the same clef. No clef
    // question comes up, and a single dialog is expected.
    Write("C4:2 D4 | E4:2 F4 | G4:2 A4 | B4:2 C5", 0);
    Refresh();
    view.GetSelection().SelectBarRange({0, 4, 0});
    ASSERT_EQ(Run(Command::Copy), Refusal::None);
    for (const auto& c : cases) {
        view.GetSelection().SelectBarRange({c.first, 2, 1});
        {
            const gui::ExpectDialog options(L"Notenbalk Plakopties", [](DialogItems dialog) {
                const NativeWindow overwrite = gui::FindChild(dialog, L"Overschrijf 2 Maten na de selectie");
                ASSERT_TRUE(overwrite.Exists());
                overwrite.Send(BM_CLICK);
            });
            ASSERT_EQ(Run(Command::Paste), Refusal::None);
        }
        // All four copied bars go in, and the replaced ones go out. From bar 0 the selection ends
        // at bar 1, so bars 1 to 3 are replaced: 4 - 3 + 4 = 5. From bar 2 it ends at bar 3, the
        // last, so one is replaced: 4 - 1 + 4 = 7.
        EXPECT_EQ(score->MeasureCount(), 4 - c.overwritten + 4) << "from bar " << c.first;
        EXPECT_TRUE(IsConsistent(*score));
        // Brings back the four bars for the next case, which pastes again from the one copy made
        // before the loop.
        ASSERT_EQ(Run(Command::Undo), Refusal::None);
        ASSERT_EQ(score->MeasureCount(), 4);
    }
}

}  // namespace
}  // namespace varnelo
