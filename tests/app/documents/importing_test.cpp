/*
 * Drives MIDI and MusicXML imports through the main window and checks which tabs open, what their
 * scores hold and which boxes come up. The tests write their input into the fixture's folder, list
 * the expected boxes with the answer to each in a User, and then call the opener or run the menu
 * command. Tabs are counted after each step, since a refused or cancelled import must leave the
 * earlier ones as they were. The last test runs over songs found on the system and compares a
 * short text made from the MIDI data with one made from the score.
 */
#include "app/documents/session.h"
#include "app/documents/session_file.h"
#include "interchange/import_status.h"
#include "interchange/midi/midi_import_options.h"
#include "tests/app/documents/document_fixture.h"
#include "vesk/audio/midi_file.h"
#include "vesk/core/file.h"
#include "vesk/core/folder.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"

namespace varnelo {
namespace {

class Importing : public DocumentFixture {
protected:
    /// Each track holds one note on a channel of its own, the tenth (drums) left out.
    WideString WriteTracks(const WideString& name, int count) const {
        MidiSequence sequence(count);
        for (int index = 0; index < count; ++index) {
            // Channels count from 0, so tracks 0 to 8 keep their index and the later ones move up
            // by one: with eleven tracks the last, index 10, gets channel 11. MIDI has sixteen
            // channels, so a count above 15 would run past them.
            const int channel = index < MidiDrumChannel ? index : index + 1;
            sequence.GetTrack(index) = {
                {MidiEvent::NoteOn(0, channel, 60 + index, 80), MidiEvent::NoteOff(96, channel, 60 + index)}, L"Spoor"};
        }
        // EXPECT and not ASSERT, because a googletest ASSERT returns without a value and compiles
        // only in a function that returns void.
        EXPECT_TRUE(WriteMidiFile(folder.Path(name), sequence));
        return folder.Path(name);
    }

    void OpenWith(const WideString& path, std::initializer_list<Reaction> reactions) {
        // The variable needs its name: a temporary would be gone at the end of its own statement,
        // before the opener shows its first box.
        const User user(reactions);
        window->Documents().OpenFileByType(path);
    }
};

const Reaction AcceptOptions = Press(L"MIDI-importopties", L"OK");
// The limit itself is still free of the warning: 10 staves import quietly, 11 bring the extra box.
constexpr int MostStavesWithoutWarning = 10;

TEST_F(Importing, AMidiFileOpensThroughItsOptionsOnce) {
    const WideString path = WriteTracks(L"lied.mid", 2);
    OpenWith(path, {AcceptOptions});
    ASSERT_EQ(TabCount(), 1u);
    EXPECT_EQ(window->Tabs().Title(Active()), L"lied");
    EXPECT_EQ(Active().GetScore().StaffCount(), 2);
    // What was imported is not in a score file yet.
    EXPECT_TRUE(Active().View().IsModified());
    // The path now belongs to a modified tab, so opening it again asks first. Cancel must neither
    // import a second copy nor close the first.
    OpenWith(path, {Press(L"Waarschuwing", L"Annuleer")});
    EXPECT_EQ(TabCount(), 1u);

    // Two more ways to end without a tab: the user leaves the options box, or the file has the
    // extension but no MIDI in it. The second list has no answer for the options, as the error
    // comes in their place.
    OpenWith(WriteTracks(L"ander.mid", 1), {Press(L"MIDI-importopties", L"Annuleer")});
    OpenWith(folder.Write(L"brief.mid", "geen muziek"), {Dismiss(L"Fout bij MIDI-import")});
    EXPECT_EQ(TabCount(), 1u);
}

TEST_F(Importing, ManyTracksAreImportedWithAWarningAndTooManyRefused) {
    // Ten staves come without advice; another box would hold the import up.
    OpenWith(WriteTracks(L"tien.mid", MostStavesWithoutWarning), {AcceptOptions});
    ASSERT_EQ(TabCount(), 1u);
    EXPECT_EQ(Active().GetScore().StaffCount(), MostStavesWithoutWarning);

    // One stave over the limit. The box only advises, so the tab opens with all eleven staves.
    OpenWith(WriteTracks(L"orkest.mid", 11), {AcceptOptions, Dismiss(L"Importeer MIDI")});
    ASSERT_EQ(TabCount(), 2u);
    EXPECT_EQ(Active().GetScore().StaffCount(), 11);

    // One track more than an import takes. WriteTracks would run out of channels here, so the
    // tracks all share channel 0; the refusal is about their number alone.
    MidiSequence sequence(MostImportedStaves + 1);
    for (MidiTrack& track : sequence.Tracks()) {
        track = {{MidiEvent::NoteOn(0, 0, 60, 80), MidiEvent::NoteOff(96, 0, 60)}, L"Spoor"};
    }
    ASSERT_TRUE(WriteMidiFile(folder.Path(L"ruis.mid"), sequence));
    OpenWith(folder.Path(L"ruis.mid"), {AcceptOptions, Dismiss(L"Import Mislukt: Te veel MIDI Tracks")});
    EXPECT_EQ(TabCount(), 2u);
}

// A piece too long for a score is a file that cannot be read as one.
TEST_F(Importing, ANoteLongerThanAScoreHoldsIsRefusedAsAnUnreadableFile) {
    MidiSequence sequence(1);
    // The note ends one tick before the last that a file can hold, so writing succeeds and the
    // refusal comes from the import.
    sequence.GetTrack(0) = {{MidiEvent::NoteOn(0, 0, 60, 80), MidiEvent::NoteOff(LastMidiFileTick - 1, 0, 60)},
                            L"Spoor"};
    ASSERT_TRUE(WriteMidiFile(folder.Path(L"bourdon.mid"), sequence));
    OpenWith(folder.Path(L"bourdon.mid"), {AcceptOptions, Dismiss(L"Import Mislukt")});
    EXPECT_EQ(TabCount(), 0u);
}

TEST_F(Importing, ACancelledMusicXmlImportOpensNothingAndSaysNothing) {
    // Long enough to be under way when the user's cancel arrives.
    ByteString measures;
    for (int number = 1; number <= 3000; ++number) {
        AppendFormat(measures, "<measure number='%d'>", number);
        for (int note = 0; note < 4; ++note) {
            measures +=
                "<note><pitch><step>C</step><octave>5</octave></pitch><duration>1</duration><type>quarter</type>"
                "</note>";
        }
        measures += "</measure>";
    }
    const WideString path =
        folder.Write(L"lang.musicxml",
                     "<?xml version='1.0'?><score-partwise><part-list><score-part id='P1'><part-name>Fluit"
                     "</part-name></score-part></part-list><part id='P1'>" +
                         measures + "</part></score-partwise>");
    // Cancel is the only answer listed, so an error box after it would find none.
    OpenWith(path, {Press(L"Bestand Importeren", L"Annuleer")});
    EXPECT_EQ(TabCount(), 0u);
}

// The session lists what the picker led to, a cancel included.
TEST_F(Importing, TheMusicXmlPickerWritesTheSessionAfterAnImportOrACancel) {
    const WideString session = JoinPath(Session::Folder(), L"session");
    const WideString song = folder.Write(
        L"kort.musicxml",
        "<?xml version='1.0'?><score-partwise><part-list><score-part id='P1'><part-name>Fluit</part-name>"
        "</score-part></part-list><part id='P1'><measure number='1'><note><pitch><step>C</step><octave>5</octave>"
        "</pitch><duration>4</duration><type>whole</type></note></measure></part></score-partwise>");
    const auto pickThen = [&](std::initializer_list<Reaction> reactions) {
        // The old session file has to go first, or a list left by an earlier step could pass for
        // one written by this command. With no file there is nothing to delete, and the check
        // passes.
        EXPECT_TRUE(!FileExists(session) || DeleteFileW(session.c_str()));
        const User user(reactions);
        window->Run(Command::ImportMusicXml);
    };
    pickThen({Dismiss(L"Importeer MusicXML")});
    // Zero documents says little without the next check, which shows that a list was really
    // written after the cancel.
    EXPECT_EQ(ReadSessionFile(session).documents.size(), 0u);
    EXPECT_TRUE(FileExists(session));

    pickThen({PickFile(L"Importeer MusicXML", song)});
    EXPECT_EQ(TabCount(), 1u);
    EXPECT_EQ(ReadSessionFile(session).documents.size(), 1u);
}

/// The first program of each track with notes, in order, and the first metre.
ByteString Outline(const MidiSequence& sequence) {
    const std::vector<MidiTimeSignatureEntry>& metres = sequence.TimeSignatures();
    // A metre that starts later does not count as the opening one, and 4/4 stands in for it. The
    // file stores the denominator as a power of two: numerator 6 with power 3 gives "6/8".
    const bool opensWithMetre = !metres.empty() && metres.front().time == 0;
    ByteString outline = opensWithMetre
                             ? Format("%d/%d", metres.front().numerator, 1 << metres.front().denominatorPower)
                             : ByteString("4/4");
    for (const MidiTrack& track : sequence.Tracks()) {
        // Tracks without notes are passed over, as they get no staff. A track that never sets a
        // program counts as program 0.
        if (track.HasNoteEvents()) outline += Format(" %d", FirstProgramNumber(track).value_or(0));
    }
    return outline;
}

// Writes the same form as the overload above, so one string comparison covers metre, number of
// staves, their order and their programs. The score must have at least one measure.
ByteString Outline(const Score& score) {
    const TimeSignature& metre = score.measures.front().timeSignature;
    ByteString outline = Format("%d/%d", metre.beats, metre.unit);
    for (const Staff& staff : score.staves) outline += Format(" %d", staff.program);
    return outline;
}

/// Songs that others played, when the system has them, keep their staves, instruments and metre.
TEST_F(Importing, PlayedSongsImportThroughTheOptions) {
    // Wine by default shows the Unix root as drive Z:. Where the folder is missing or holds no
    // songs, the test is skipped.
    const WideString songs = L"Z:\\usr\\share\\games\\openttd\\baseset\\openmsx";
    const std::vector<FolderEntry> found = ListFolder(songs, L"*.mid");
    if (found.empty()) GTEST_SKIP() << "No songs in " << WideToUtf8(songs);
    for (const FolderEntry& song : found) {
        MidiSequence sequence;
        ASSERT_TRUE(ReadMidiFile(song.path, sequence)) << WideToUtf8(song.name);
        const auto staves = std::ranges::count_if(sequence.Tracks(), &MidiTrack::HasNoteEvents);
        // The tabs of earlier songs stay open, so each round compares with its own starting count.
        const size_t before = TabCount();
        if (staves > MostStavesWithoutWarning) {
            OpenWith(song.path, {AcceptOptions, Dismiss(L"Importeer MIDI")});
        } else {
            OpenWith(song.path, {AcceptOptions});
        }
        ASSERT_EQ(TabCount(), before + 1) << WideToUtf8(song.name);
        EXPECT_EQ(Outline(Active().GetScore()), Outline(sequence)) << WideToUtf8(song.name);
        EXPECT_GT(Active().GetScore().MeasureCount(), 1) << WideToUtf8(song.name);
    }
}

}  // namespace
}  // namespace varnelo
