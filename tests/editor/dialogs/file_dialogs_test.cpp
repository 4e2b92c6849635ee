/*
 * Runs the image export and MIDI import dialogs and checks both the controls on screen and the
 * values returned. The import tests write a small file into a temporary folder, then let a
 * gui::ExpectDialog handler work while RunMidiImportDialog blocks. Choosing a fixed split opens a
 * second dialog, so a second expectation is nested in the first and must exist before the choice
 * is made. The image export test depends on state kept between runs: its second pass expects the
 * number typed in the first.
 */
#include "editor/dialogs/objects/files/export_image_dialog.h"
#include "editor/dialogs/objects/files/midi_import_dialog.h"
#include "tests/editor/dialogs/object_dialog_test.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/audio/midi_file.h"

namespace varnelo {
namespace {

TEST(ExportImageDialog, RemembersTheResolution) {
    // The first pass finds 72 and leaves 300, the second finds 300 and leaves 10. The order
    // matters, and the 72 holds only if no earlier run has left another number behind.
    for (const auto& [shown, typed] : {std::pair{72, 300}, {300, 10}}) {
        const gui::ExpectDialog user([&](DialogItems dialog) {
            CheckLooks(dialog, L"export_image");
            const NativeWindow field = gui::FindChildByClass(dialog, L"Edit");
            EXPECT_EQ(field.GetText(), std::to_wstring(shown));
            EXPECT_EQ(dialog.GetDlgItemString(102), L"Resolutie (DPI):");
            EXPECT_TRUE(GetDlgItem(dialog, 103)) << "the line above the buttons";
            EXPECT_EQ(gui::FindChildByClass(dialog, UPDOWN_CLASSW).Handle(), GetDlgItem(GetParent(field), 7002));
            gui::ReplaceText(field, L"401");
            gui::PressKey(VK_RETURN);
            // Enter on 401 must leave the dialog open; the same key closes it below for 300 and
            // 10.
            ASSERT_TRUE(dialog.IsVisible());
            gui::ReplaceText(field, std::to_wstring(typed));
            gui::PressKey(VK_RETURN);
        });
        EXPECT_EQ(RunExportImageDialog(nullptr), typed);
    }
}

WideString WriteTwoTracks(const TempFolder& folder) {
    // Appended tracks are written in the order appended.
    MidiSequence sequence;
    // A note-on with velocity 0 ends the note, so both tracks hold one note of 96 ticks. The
    // second track plays on the drum channel, and the import dialog lists it with the Percussion
    // clef.
    sequence.AppendTrackCopy(
        {{MidiEvent::Program(0, 0, 40), MidiEvent::NoteOn(0, 0, 60, 80), MidiEvent::NoteOn(96, 0, 60, 0)}, L"Melodie"});
    sequence.AppendTrackCopy(
        {{MidiEvent::NoteOn(0, MidiDrumChannel, 38, 80), MidiEvent::NoteOn(96, MidiDrumChannel, 38, 0)}, L"Drums"});
    // EXPECT rather than ASSERT, since the fatal assertions need a function that returns void.
    EXPECT_TRUE(WriteMidiFile(folder.Path(L"lied.mid"), sequence));
    return folder.Path(L"lied.mid");
}

TEST(MidiImportDialog, EditsAndReordersTracks) {
    constexpr int ClefColumn = 5;
    constexpr int SplitColumn = 6;
    const TempFolder folder;
    const gui::ExpectDialog user([&](DialogItems dialog) {
        gui::Screenshot(dialog, L"midi_import");
        // 360 by 320 units, with the track list taking what the rows above it leave; the grid's list 80 units wide.
        // The seven columns need more than the width, so the list scrolls sideways.
        EXPECT_EQ(gui::FindLayoutFaults(dialog), StringList{L"item 10035 \"\" is too narrow for its columns"});
        EXPECT_EQ(dialog.ClientRect().width, dialog.DluToPixelsX(360));
        EXPECT_EQ(dialog.ClientRect().height, dialog.DluToPixelsY(320));
        for (const auto& [id, text] : {std::pair{10010, L"\"lied.mid\" Importeren..."},
                                       {10013, L"Kwantisatie:"},
                                       {10015, L"Tuplets om overeen te komen:"},
                                       {10022, L"MIDI events om te bevatten:"},
                                       {10030, L"Noten om te importeren:"}}) {
            EXPECT_EQ(dialog.GetDlgItemString(id), text) << id;
        }
        EXPECT_EQ(FieldAfter(dialog, L"Kwantisatie:").RectInParent().width, dialog.DluToPixelsX(80));
        const ListView list(gui::FindChildByClass(dialog, WC_LISTVIEWW));
        EXPECT_EQ(list.GetItemText(1, ClefColumn), L"Percussie");
        Press(dialog, L"Sustainpedalen");

        // Sets a cell of the first track through the combo box that a click on it opens inside the
        // list. The last click, outside the list, is what ends the editing.
        const auto choose = [&](int column, int index) {
            // Brings the column into view, as its scroll bar would.
            const ItemRect cell = list.CellRect(0, column);
            if (cell.Right() > list.ClientRect().width)
                list.Send(LVM_SCROLL, cell.Right() - list.ClientRect().width, 0);
            // The rectangle is asked for again because scrolling moves the cell: a right edge at
            // 500 in a list 420 wide shifts it 80 pixels to the left.
            gui::Click(list, list.CellRect(0, column).Centre());
            const ComboBox combo(gui::FindChildByClass(list, L"ComboBox"));
            ASSERT_TRUE(combo.Exists());
            combo.Send(CB_SHOWDROPDOWN, FALSE);
            gui::Choose(combo, index);
            gui::Click(gui::FindChild(dialog, L"Tracks als notenbalken"));
        };
        choose(ClefColumn, 2);
        {
            // The inner scope keeps this expectation alive until the split dialog has been
            // answered and its key shows in the list, and ends it before the next one with the
            // same title is set up.
            const gui::ExpectDialog split(L"Selecteer Splitspunt", [](DialogItems splitDialog) {
                CheckLooks(splitDialog, L"midi_split_point");
                EXPECT_EQ(splitDialog.GetDlgItemString(101), L"Selecteer een vast Splitspunt.");
                EXPECT_EQ(splitDialog.GetDlgItemString(104), L"Toon:");
                EXPECT_EQ(splitDialog.GetDlgItemString(107), L"Octaaf:");
                EXPECT_TRUE(GetDlgItem(splitDialog, 109)) << "the line above the buttons";
                // Only the tone changes, index 1 being C#; the octave stays at 4, hence C#/Db4 in
                // the list.
                gui::Choose(FieldAfter(splitDialog, L"Toon:"), 1);
                Press(splitDialog, L"OK");
            });
            choose(SplitColumn, 2);
            EXPECT_TRUE(gui::WaitUntil([&] { return list.GetItemText(0, SplitColumn) == L"C#/Db4"; }));
        }
        // Opened and left without a choice, the list keeps the fixed key, though it offers only the three choices.
        gui::Click(list, list.CellRect(0, SplitColumn).Centre());
        const ComboBox splits(gui::FindChildByClass(list, L"ComboBox"));
        ASSERT_TRUE(splits.Exists());
        EXPECT_EQ(splits.Count(), 3);
        gui::Click(gui::FindChild(dialog, L"Tracks als notenbalken"));
        EXPECT_EQ(list.GetItemText(0, SplitColumn), L"C#/Db4");
        {
            // "Vaste" picked again starts from the fixed key and changes it.
            const gui::ExpectDialog split(L"Selecteer Splitspunt", [](DialogItems splitDialog) {
                const ComboBox note(FieldAfter(splitDialog, L"Toon:"));
                EXPECT_EQ(note.GetSel(), 1);
                gui::Choose(note, 2);
                Press(splitDialog, L"OK");
            });
            choose(SplitColumn, 2);
            EXPECT_TRUE(gui::WaitUntil([&] { return list.GetItemText(0, SplitColumn) == L"D4"; }));
        }
        // Dropping row 0 one row height below the last row puts track 0 after track 1, and the
        // entries come back in that order. The split of 62 is the D4 chosen above, and Bass is
        // clef choice 2.
        const ItemRect last = list.CellRect(1, 3);
        gui::Drag(list, list.CellRect(0, 3).Centre(), {last.Centre().x, last.Bottom() + last.height});
        Press(dialog, L"OK");
    });
    const auto options = RunMidiImportDialog(nullptr, WriteTwoTracks(folder));
    ASSERT_TRUE(options);
    EXPECT_TRUE(options->pedals);
    EXPECT_EQ(options->entries, (std::vector<MidiImportTrackEntry>{{1, true, MidiClefChoice::Percussion},
                                                                   {0, true, MidiClefChoice::Bass, 62}}));
}

/// OK closes the dialog even while "Vaste" has just been chosen: the key is asked for first, and a cancelled choice
/// leaves the entry as it was.
TEST(MidiImportDialog, OkWithAFixedSplitJustChosenAsksForItsKeyAndCloses) {
    constexpr int SplitColumn = 6;
    const TempFolder folder;
    // With OK the entry takes key 48, which is C3 where 62 is D4: octave choice 2 with the tone
    // left alone. With Annuleer it stays NoSplit, yet the import dialog still returns its options.
    for (const bool chosen : {true, false}) {
        SCOPED_TRACE(chosen);
        const gui::ExpectDialog user([&](DialogItems dialog) {
            const ListView list(gui::FindChildByClass(dialog, WC_LISTVIEWW));
            const ItemRect cell = list.CellRect(0, SplitColumn);
            if (cell.Right() > list.ClientRect().width)
                list.Send(LVM_SCROLL, cell.Right() - list.ClientRect().width, 0);
            gui::Click(list, list.CellRect(0, SplitColumn).Centre());
            const ComboBox combo(gui::FindChildByClass(list, L"ComboBox"));
            ASSERT_TRUE(combo.Exists());
            combo.Send(CB_SHOWDROPDOWN, FALSE);
            const gui::ExpectDialog split(L"Selecteer Splitspunt", [&](DialogItems splitDialog) {
                gui::Choose(FieldAfter(splitDialog, L"Octaaf:"), 2);
                Press(splitDialog, chosen ? L"OK" : L"Annuleer");
            });
            gui::Choose(combo, 2);
            dialog.Item(IDOK).Send(BM_CLICK);
        });
        const auto options = RunMidiImportDialog(nullptr, WriteTwoTracks(folder));
        ASSERT_TRUE(options);
        EXPECT_EQ(options->entries.front().split, chosen ? 48 : MidiImportTrackEntry::NoSplit);
    }
}

TEST(MidiImportDialog, ReportsAFileThatIsNoMidi) {
    const TempFolder folder;
    // The message box is expected by its title; Enter closes it, and the call then gives back no
    // options.
    const gui::ExpectDialog user(L"Fout bij MIDI-import", [](DialogItems) { gui::PressKey(VK_RETURN); });
    EXPECT_FALSE(RunMidiImportDialog(nullptr, folder.Write(L"brief.mid", "geen muziek")));
}

}  // namespace

}  // namespace varnelo
