#include "vesk/audio/midi_sequence.h"

#include <gtest/gtest.h>

#include "vesk/audio/midi_file.h"
#include "vesk/audio/midi_source.h"
#include "vesk/core/memory.h"

namespace vesk {
namespace {

using E = MidiEvent;
using Events = std::vector<MidiEvent>;

ByteBuffer MidiFileOf(uint8_t format, const std::vector<ByteBuffer>& chunks) {
    ByteBuffer file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, format, 0, static_cast<uint8_t>(chunks.size()), 0, 96};
    for (const ByteBuffer& chunk : chunks) {
        file.insert(file.end(), {'M', 'T', 'r', 'k', 0, 0, 0, static_cast<uint8_t>(chunk.size())});
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    return file;
}

MidiSequence TwoTracks() {
    MidiSequence sequence(2);
    sequence.SetFormat(1);
    sequence.SetTitle(L"Étude");
    sequence.SetCopyright(L"© iemand");
    sequence.AddTempoChange({0, 500'000});
    sequence.AddTempoChange({96, 1'000'000});
    sequence.AddTimeSignature({0, 3, 2});
    sequence.GetTrack(0) = {{E::Program(0, 0, 73), E::NoteOn(0, 0, 60, 90), E::NoteOff(20'000, 0, 60)}, L"Flûte"};
    sequence.GetTrack(1) = {{E::PitchBend(48, 9, 0), E::NoteOn(48, 9, 36, 100)}, L"Slagwerk"};
    return sequence;
}

TEST(MidiEvent, ANoteOnWithoutVelocityEndsANoteAndDataBytesStayInRange) {
    EXPECT_TRUE(MidiEvent::NoteOn(0, 0, 60, 0).IsNoteOff());
    EXPECT_TRUE(MidiEvent::NoteOff(0, 3, 60).IsNoteOff());
    EXPECT_FALSE(MidiEvent::NoteOn(0, 0, 60, 1).IsNoteOff());
    EXPECT_EQ(MidiEvent::NoteOn(0, 0, 200, 200).ClampedVelocity(), 127);
    EXPECT_EQ(MidiEvent::NoteOn(0, 0, 200, 0).ClampedVelocity(), 0);
    EXPECT_EQ(MidiEvent::NoteOn(0, 0, 200, 0).ClampedKey(), 127);
}

TEST(MidiSequence, ConvertsTimeThroughTheTempoMap) {
    EXPECT_EQ(MidiSequence().TicksToMilliseconds(48), 500);
    const MidiSequence sequence = TwoTracks();
    for (const auto& [tick, ms] : {std::pair{48, 500}, {96, 1000}, {120, 1500}}) {
        EXPECT_EQ(sequence.TicksToMilliseconds(tick), ms);
        EXPECT_EQ(sequence.MillisecondsToTicks(ms), tick);
    }
}

TEST(MidiSequence, ConvertsTimeThroughABareTempoMapTruncating) {
    const MidiSequence sequence = TwoTracks();
    const std::span map = sequence.TempoMap();
    const struct {
        std::span<const MidiTempoEntry> map;
        int division;
        int32_t tick;
        int32_t ms;
    } cases[] = {{{}, 48, 48, 500}, {map, 96, 96, 500}, {map, 96, 120, 750}, {map, 96, 192, 1500}};
    for (const auto& [tempi, division, tick, ms] : cases) {
        EXPECT_EQ(TicksToMillisecondsAt(tempi, tick, division), ms) << tick;
        EXPECT_EQ(MillisecondsToTicksAt(tempi, ms, division), tick) << ms;
    }
    // A tick lasts 10.4 ms here; where the sequence rounds, these truncate.
    EXPECT_EQ(TicksToMillisecondsAt({}, 1, 48), 10);
    EXPECT_EQ(MillisecondsToTicksAt({}, 10, 48), 0);
    EXPECT_EQ(MidiSequence().MillisecondsToTicks(10), 1);
    EXPECT_EQ(MillisecondsToTicksAt({}, 500, 0), 1) << "a division of 0 counts as 1";
}

TEST(MidiSequence, FindsOnlyTheTracksItHas) {
    const MidiSequence sequence = TwoTracks();
    EXPECT_EQ(sequence.FindTrack(1)->name, L"Slagwerk");
    for (const int index : {-1, 2}) EXPECT_EQ(sequence.FindTrack(index), nullptr) << index;
}

std::vector<WideString> NamesByNumber(const MidiSequence& sequence) {
    std::vector<WideString> names;
    for (const MidiTrack& track : sequence.Tracks()) names.push_back(track.name);
    return names;
}

// Tracks are numbered from the tail of the list: made ones in the order made, appended ones the other way round.
TEST(MidiSequence, NumbersTracksFromTheTailOfTheList) {
    MidiSequence made(3);
    for (int index = 0; index < 3; ++index) made.GetTrack(index).name = WideString(1, L'a' + index);
    made.SetTrackCount(4);
    EXPECT_EQ(NamesByNumber(made), (std::vector<WideString>{L"a", L"b", L"c", L""})) << "added at the head";
    made.SetTrackCount(2);
    EXPECT_EQ(NamesByNumber(made), (std::vector<WideString>{L"a", L"b"})) << "removed from the head";

    MidiSequence appended;
    for (const wchar_t* name : {L"first", L"second", L"third"}) appended.AppendTrackCopy({{}, name});
    EXPECT_EQ(appended.GetTrack(0).name, L"third");
    EXPECT_EQ(appended.GetTrack(2).name, L"first");
    made.AppendTrackCopy({{}, L"tail"});
    EXPECT_EQ(NamesByNumber(made), (std::vector<WideString>{L"tail", L"a", L"b"}));
}

TEST(MidiSequence, SortsSettingsBeforeNotesAndKeepsTheOrderOfNotes) {
    const Events sorted = {E::Program(5, 1, 3), E::Control(5, 0, MidiController::Pan, 0), E::NoteOff(5, 0, 60),
                           E::NoteOn(5, 0, 60, 1), E::Program(6, 0, 0)};
    MidiTrack track{{sorted[4], sorted[2], sorted[1], sorted[3], sorted[0]}, L""};
    EXPECT_TRUE(track.SortEvents());
    EXPECT_EQ(track.events, sorted);

    // Against a message other than a controller, a program change goes first only from a lower channel.
    const MidiEvent bend = E::PitchBend(0, 1, 0), program = E::Program(0, 5, 2), lowProgram = E::Program(0, 0, 2);
    for (const auto& [given, expected] : {std::pair<Events, Events>{{bend, program}, {bend, program}},
                                          {{program, bend}, {program, bend}},
                                          {{bend, lowProgram}, {lowProgram, bend}}}) {
        MidiTrack pair{given, L""};
        EXPECT_TRUE(pair.SortEvents());
        EXPECT_EQ(pair.events, expected);
    }
}

TEST(MidiTrack, GrowsByDoublingAndDropsWhatMemoryCannotHold) {
    MidiTrack track;
    for (int time = 0; time < 2047; ++time) track.AddEvent(E::NoteOn(time, 0, 60, 90));
    EXPECT_EQ(track.events.capacity(), 2048u);
    track.AddEvent(E::NoteOff(2047, 0, 60));
    EXPECT_EQ(track.events.capacity(), 4096u);

    // Doubling past 65,536 events would take more than half of what is left.
    const ScopedAvailableMemory memory({2'000'000});
    for (int time = 2048; time < 70'000; ++time) track.AddEvent(E::NoteOn(time, 0, 60, 90));
    ASSERT_EQ(track.events.size(), 65'535u);
    EXPECT_EQ(track.events[2047], E::NoteOff(2047, 0, 60));
    EXPECT_EQ(track.events.back().time, 65'534);

    // From 62,500 events on an array may take at most half of the free physical memory, however few bytes it takes.
    MidiTrack small;
    const ScopedAvailablePhysicalMemory less({1'000'000});
    for (int time = 0; time < 40'000; ++time) small.AddEvent(E::NoteOn(time, 0, 60, 90));
    EXPECT_EQ(small.events.size(), 32'767u);
    MidiSequence sequence(1);
    sequence.ReserveEvents(0, 62'501);
    EXPECT_LT(sequence.GetTrack(0).events.capacity(), 62'501u);
    sequence.ReserveEvents(0, 62'500);
    EXPECT_GE(sequence.GetTrack(0).events.capacity(), 62'500u);
}

TEST(MidiSequence, ReservingRoomEmptiesOnlyATrackThatHasTooLittle) {
    MidiSequence sequence(1);
    sequence.GetTrack(0).AddEvent(E::NoteOn(0, 0, 60, 90));
    sequence.ReserveEvents(0, 100);
    EXPECT_EQ(sequence.GetTrack(0).events.size(), 1u);
    sequence.ReserveEvents(0, 5000);
    EXPECT_TRUE(sequence.GetTrack(0).events.empty());
    EXPECT_GE(sequence.GetTrack(0).events.capacity(), 5000u);
    sequence.ReserveEvents(3, 10);
}

TEST(MidiSequence, TidyRemovesWhatIsRedundant) {
    const auto pedal = [](int time, int value) { return E::Control(time, 0, MidiController::Sustain, value); };
    MidiSequence sequence(1);
    sequence.GetTrack(0).events = {E::Program(0, 0, 1),  pedal(0, 127),          pedal(0, 127),
                                   E::NoteOff(0, 0, 50), E::NoteOn(1, 0, 60, 9), E::NoteOn(1, 0, 60, 80),
                                   E::Program(2, 0, 4),  E::Program(2, 0, 1),    pedal(3, 127),
                                   E::NoteOff(4, 0, 60), E::NoteOff(5, 0, 60)};
    sequence.AddTimeSignature({10, 4, 2});
    sequence.AddTimeSignature({20, 3, 2});
    sequence.AddTimeSignature({20, 6, 3});
    sequence.Tidy();
    // A program that the channel had before is not chosen again.
    EXPECT_EQ(sequence.GetTrack(0).events, (Events{E::Program(0, 0, 1), pedal(0, 127), E::NoteOn(1, 0, 60, 80),
                                                   E::Program(2, 0, 4), E::NoteOff(4, 0, 60), E::NoteOff(5, 0, 60)}));
    EXPECT_EQ(sequence.TimeSignatures(), (std::vector<MidiTimeSignatureEntry>{{0, 4, 2}, {20, 3, 2}}));
}

TEST(MidiSequence, TidyKeepsWhatChangesTheSound) {
    const auto pedal = [](int time, int value) { return E::Control(time, 0, MidiController::Sustain, value); };
    // A change of program, a pedal pressed again at the moment it is let up, and the last let-up.
    const Events kept = {E::Program(0, 0, 1),
                         pedal(0, 127),
                         E::NoteOn(0, 0, 60, 80),
                         E::NoteOff(10, 0, 60),
                         E::Program(10, 0, 2),
                         E::NoteOn(10, 0, 62, 80),
                         pedal(20, 0),
                         pedal(20, 127),
                         E::NoteOff(20, 0, 62),
                         E::NoteOn(20, 0, 64, 80),
                         E::NoteOff(30, 0, 64),
                         pedal(40, 0)};
    MidiSequence sequence(1);
    sequence.GetTrack(0).events = kept;
    // Not heard: the pedal is up already.
    sequence.GetTrack(0).events.push_back(pedal(45, 0));
    sequence.GetTrack(0).events.push_back(E::Control(50, 0, MidiController::AllNotesOff, 0));
    sequence.GetTrack(0).events.push_back(E::NoteOff(60, 0, 64));
    sequence.Tidy();
    Events expected = kept;
    expected.push_back(E::Control(50, 0, MidiController::AllNotesOff, 0));
    expected.push_back(E::NoteOff(60, 0, 64));
    EXPECT_EQ(sequence.GetTrack(0).events, expected);
}

TEST(MidiSequence, TidyDropsOtherControllersAfterTheLastNoteAndAtTheTimeOfOneBefore) {
    const auto pan = [](int time, int value) { return E::Control(time, 1, MidiController::Pan, value); };
    MidiSequence sequence(1);
    sequence.GetTrack(0).events = {pan(0, 10),
                                   pan(0, 90),
                                   E::Control(0, 2, MidiController::Pan, 90),
                                   E::NoteOn(5, 1, 60, 80),
                                   E::NoteOn(8, 2, 60, 80),
                                   pan(6, 40),
                                   E::Control(7, 1, MidiController::Volume, 90),
                                   E::Control(7, 2, MidiController::Volume, 90),
                                   E::NoteOff(9, 1, 60),
                                   E::NoteOff(9, 2, 60)};
    sequence.Tidy();
    // Of two at one time the first stays; channel 2 plays on after channel 1 has played its last note.
    EXPECT_EQ(
        sequence.GetTrack(0).events,
        (Events{pan(0, 10), E::Control(0, 2, MidiController::Pan, 90), E::NoteOn(5, 1, 60, 80), E::NoteOn(8, 2, 60, 80),
                E::Control(7, 2, MidiController::Volume, 90), E::NoteOff(9, 1, 60), E::NoteOff(9, 2, 60)}));
}

TEST(MidiSource, AFullBufferLeavesThePositionAndLosesNothing) {
    MidiSource source(TwoTracks());
    EXPECT_EQ(source.ReadEvents(2, 100).size(), 2u);
    EXPECT_EQ(source.GetPosition(), 0);
    const auto rest = source.ReadEvents(10, 100);
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0].eventWord, 0x405A3C90u);
    EXPECT_EQ(rest[1].eventWord, 0x02000000u);
    EXPECT_EQ(rest[1].time, 10);
    EXPECT_EQ(source.GetPosition(), 100);
    // With nothing due, the window passes with a single no-op.
    const auto idle = source.ReadEvents(10, 100);
    ASSERT_EQ(idle.size(), 1u);
    EXPECT_EQ(idle[0].eventWord, 0x02000000u);
    EXPECT_EQ(source.GetPosition(), 200);
}

TEST(MidiSource, SeekingResendsTempoAndPedalButNeverVolumeOrSilentEvents) {
    MidiSequence sequence(1);
    sequence.AddTempoChange({0, 250'000});
    MidiEvent muted = E::NoteOn(96, 0, 60, 90);
    muted.silent = true;
    sequence.GetTrack(0).events = {E::Control(1, 0, MidiController::Sustain, 127),
                                   E::Control(96, 0, MidiController::Volume, 5), muted};
    MidiSource source(sequence);
    source.Seek(100);
    source.Seek(500);
    std::vector<uint32_t> words;
    for (const MidiStreamRecord& record : source.ReadEvents(10, 100)) words.push_back(record.eventWord);
    EXPECT_EQ(words, (std::vector<uint32_t>{0x41000000 + 250'000, 0x407F40B0, 0x02000000}));
    EXPECT_TRUE(source.IsAtEnd());
}

TEST(MidiSource, SeekingChasesAControllerAtTheSeekTickAndSortsItAmongThatTicksEvents) {
    MidiSequence sequence(1);
    sequence.GetTrack(0).events = {E::NoteOn(0, 0, 60, 90), E::Control(96, 0, MidiController::Sustain, 127),
                                   E::Program(96, 0, 5), E::NoteOn(96, 0, 62, 90)};
    MidiSource source(sequence);
    source.Seek(1000);  // Tick 96 at the default tempo.
    std::vector<uint32_t> words;
    for (const MidiStreamRecord& record : source.ReadEvents(10, 10)) words.push_back(record.eventWord);
    EXPECT_EQ(words, (std::vector<uint32_t>{0x400005C0, 0x407F40B0, 0x407F40B0, 0x405A3E90, 0x02000000}));
}

TEST(MidiSource, PlaysTheTempoThenTheTrackAddedLastFirstAtOneTick) {
    MidiSequence sequence(2);
    sequence.GetTrack(0).events = {E::NoteOn(0, 0, 60, 90), E::NoteOn(10, 0, 62, 90)};
    sequence.GetTrack(1).events = {E::NoteOn(0, 1, 64, 90)};
    sequence.AddTempoChange({0, 400'000});
    MidiSource source(sequence);
    std::vector<uint32_t> words;
    for (const MidiStreamRecord& record : source.ReadEvents(10, 1000)) words.push_back(record.eventWord);
    EXPECT_EQ(words, (std::vector<uint32_t>{0x41000000 + 400'000, 0x405A4091, 0x405A3C90, 0x405A3E90, 0x02000000}));
}

// A performance appends its tracks: at one tick the first appended, the head of the list, plays first.
TEST(MidiSource, PlaysTheTrackAppendedFirstFirstAtOneTick) {
    MidiSequence sequence;
    sequence.AppendTrackCopy({{E::NoteOn(0, 0, 60, 90)}, L""});
    sequence.AppendTrackCopy({{E::NoteOn(0, 1, 64, 90)}, L""});
    MidiSource source(sequence);
    std::vector<uint32_t> words;
    for (const MidiStreamRecord& record : source.ReadEvents(10, 1000)) words.push_back(record.eventWord);
    EXPECT_EQ(words, (std::vector<uint32_t>{0x405A3C90, 0x405A4091, 0x02000000}));
}

// Written from the head of the list and read back in the file's order, the tracks come back numbered the other way.
TEST(MidiFile, SurvivesWritingAndReading) {
    MidiSequence read;
    ASSERT_TRUE(ReadMidiStream(WriteMidiStream(TwoTracks()), read));
    MidiSequence expected = TwoTracks();
    std::ranges::reverse(expected.Tracks());
    EXPECT_EQ(read, expected);

    MidiSequence appended;
    for (const wchar_t* name : {L"Eerste", L"Tweede"}) appended.AppendTrackCopy({{E::NoteOn(0, 0, 60, 90)}, name});
    ASSERT_TRUE(ReadMidiStream(WriteMidiStream(appended), read));
    EXPECT_EQ(NamesByNumber(read), (std::vector<WideString>{L"Eerste", L"Tweede"})) << "the first appended first";
}

// The conductor track holds the texts, then at equal times the time signature before the tempo.
TEST(MidiFile, WritesAConductorTrackBeforeTheTracks) {
    const ByteBuffer file = WriteMidiStream(TwoTracks());
    EXPECT_EQ(ByteBuffer(file.begin() + 8, file.begin() + 14), (ByteBuffer{0, 1, 0, 3, 0, 48}));
    const ByteString copyright = WideToUtf8(L"© iemand"), title = WideToUtf8(L"Étude");
    ByteBuffer conductor = {0, 0xFF, 0x02, static_cast<uint8_t>(copyright.size())};
    conductor.insert(conductor.end(), copyright.begin(), copyright.end());
    conductor.insert(conductor.end(), {0, 0xFF, 0x03, static_cast<uint8_t>(title.size())});
    conductor.insert(conductor.end(), title.begin(), title.end());
    conductor.insert(conductor.end(), {0,    0xFF, 0x58, 4,    3,    2, 24,   8,    0,    0xFF, 0x51, 3,    0x07,
                                       0xA1, 0x20, 0x60, 0xFF, 0x51, 3, 0x0F, 0x42, 0x40, 0,    0xFF, 0x2F, 0});
    EXPECT_EQ(ByteBuffer(file.begin() + 14, file.begin() + 22),
              (ByteBuffer{'M', 'T', 'r', 'k', 0, 0, 0, static_cast<uint8_t>(conductor.size())}));
    EXPECT_EQ(ByteBuffer(file.begin() + 22, file.begin() + 22 + static_cast<ptrdiff_t>(conductor.size())), conductor);
}

// A tempo track leaves no track behind, and its last name goes to the first track that has none; its first names the
// piece.
TEST(MidiFile, ReadsATempoTrackIntoTheSequence) {
    MidiSequence read;
    ASSERT_TRUE(ReadMidiStream(MidiFileOf(1, {{0,    0xFF, 0x03, 2, 'T',  'c',  0, 0xFF, 0x51, 3,
                                               0x07, 0xA1, 0x20, 0, 0xFF, 0x03, 3, 'P',  'n',  'o'},
                                              {10, 0x90, 60, 90, 5, 61, 80, 0, 0xC0, 5, 0, 0xD0, 7},
                                              {0, 0xFF, 0x03, 3, 'B', 'a', 's', 0, 0x91, 40, 90}}),
                               read));
    ASSERT_EQ(read.GetTrackCount(), 2);
    EXPECT_EQ(read.GetTitle(), L"Tc");
    EXPECT_EQ(read.TempoMap(), (std::vector<MidiTempoEntry>{{0, 500'000}}));
    EXPECT_EQ(read.GetTrack(0).name, L"Pno");
    EXPECT_EQ(read.GetTrack(0).events, (Events{E::NoteOn(10, 0, 60, 90), E::NoteOn(15, 0, 61, 80), E::Program(15, 0, 5),
                                               E::Make(15, MidiMessage::ChannelPressure, 0, 7)}));
    EXPECT_EQ(read.GetTrack(1).name, L"Bas");
    EXPECT_EQ(read.GetTrack(1).events, Events{E::NoteOn(0, 1, 40, 90)});
}

// Every chunk's tempos and signatures go into one map each, by time; at one time the earlier chunk's come first. A
// damaged chunk keeps those of the chunks before it.
TEST(MidiFile, GathersTheTemposAndSignaturesOfEveryChunkByTime) {
    const ByteBuffer first = {0,    0xFF, 0x51, 3, 0x07, 0xA1, 0x20, 0,    0xFF, 0x59, 2, 1, 0,
                              0x64, 0xFF, 0x51, 3, 0x0F, 0x42, 0x40, 0x00, 0xFF, 0x59, 2, 2, 0};
    const ByteBuffer second = {0x32, 0xFF, 0x51, 3,    0x03, 0xD0, 0x90, 0x00, 0xFF, 0x58, 4,    3,
                               2,    24,   8,    0x32, 0xFF, 0x51, 3,    0x07, 0xA1, 0x21, 0x00, 0xFF,
                               0x59, 2,    3,    0,    0x00, 0xFF, 0x58, 4,    6,    3,    24,   8};
    const std::vector<MidiTempoEntry> tempos{{0, 500'000}, {50, 250'000}, {100, 1'000'000}, {100, 500'001}};
    const std::vector<MidiKeySignatureEntry> keys{{0, 1, 0}, {100, 2, 0}, {100, 3, 0}};
    const std::vector<MidiTimeSignatureEntry> signatures{{50, 3, 2}, {100, 6, 3}};
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged);
        ByteBuffer file = MidiFileOf(1, {first, second, {0, 0x90, 60, 90}});
        if (damaged) file.resize(file.size() - 2);
        MidiSequence read;
        EXPECT_EQ(ReadMidiStream(file, read), !damaged);
        EXPECT_EQ(read.TempoMap(), tempos);
        EXPECT_EQ(read.KeySignatures(), keys);
        EXPECT_EQ(read.TimeSignatures(), signatures);
    }
}

// A chunk that names its track, even with an empty name, takes no name from a chunk before it; a text is every byte
// its event states, a zero byte too.
TEST(MidiFile, ANameOfItsOwnWinsOverACarriedOneAndTextsKeepTheirZeroBytes) {
    MidiSequence read;
    ASSERT_TRUE(ReadMidiStream(MidiFileOf(1, {{0, 0xFF, 0x03, 1, 'X', 0, 0xFF, 0x02, 3, 'a', 0, 'b'},
                                              {0, 0xFF, 0x03, 0, 0, 0x90, 60, 90},
                                              {0, 0xFF, 0x03, 1, 'Y'},
                                              {0, 0xFF, 0x03, 3, 'B', 0, 's', 0, 0x91, 40, 90}}),
                               read));
    ASSERT_EQ(read.GetTrackCount(), 2);
    EXPECT_EQ(read.GetTitle(), L"X");
    EXPECT_EQ(read.GetCopyright(), WideString(L"a\0b", 3));
    EXPECT_EQ(read.GetTrack(0).name, L"");
    EXPECT_EQ(read.GetTrack(1).name, WideString(L"B\0s", 3));
}

// The one name of a single track file is the piece's and the first track's, which channels above it never get.
TEST(MidiFile, SplitsFormatZeroByChannelAndReadsZeroAsDataUnderRunningStatus) {
    MidiSequence read;
    ASSERT_TRUE(ReadMidiStream(MidiFileOf(0, {{0,  0xFF, 0x03, 4,  'L', 'i',  'e', 'd', 0, 0xE0, 1,
                                               64, 5,    0,    65, 1,   0x99, 36,  100, 0, 0x99, 38}}),
                               read));
    ASSERT_EQ(read.GetTrackCount(), 10);
    EXPECT_EQ(read.GetTitle(), L"Lied");
    EXPECT_EQ(read.GetTrack(0).name, L"Lied");
    EXPECT_EQ(read.GetTrack(9).name, L"");
    EXPECT_EQ(read.GetTrack(0).events, (Events{E::PitchBend(0, 0, 8193), E::PitchBend(5, 0, 65 * 128)}));
    EXPECT_EQ(read.GetTrack(9).events, Events{E::NoteOn(6, 9, 36, 100)});
}

// Messages of the system have no place in a file. Their data bytes are passed over, not read as times.
TEST(MidiFile, PassesOverSystemMessagesWithTheirData) {
    const std::vector<ByteBuffer> messages = {{0xF1, 0x7F}, {0xF2, 0x10, 0x20}, {0xF3, 0x05}, {0xF6}, {0xF8}, {0xFE}};
    for (const ByteBuffer& message : messages) {
        ByteBuffer chunk = {0};
        chunk.insert(chunk.end(), message.begin(), message.end());
        chunk.insert(chunk.end(), {0, 0x90, 60, 100, 0x60, 0x80, 60, 64});
        MidiSequence read;
        ASSERT_TRUE(ReadMidiStream(MidiFileOf(0, {chunk}), read)) << int{message[0]};
        ASSERT_EQ(read.GetTrackCount(), 1) << int{message[0]};
        EXPECT_EQ(read.GetTrack(0).events, (Events{E::NoteOn(0, 0, 60, 100), E::NoteOff(96, 0, 60, 64)}))
            << int{message[0]};
    }
}

// Chunks of another kind are passed over, and do not count as tracks.
TEST(MidiFile, PassesOverChunksOfOtherKinds) {
    const ByteBuffer junk = {'J', 'u', 'n', 'k', 0, 0, 0, 3, 'a', 'b', 'c'};
    const auto withJunk = [&](ByteBuffer file, size_t at) {
        file.insert(file.begin() + static_cast<ptrdiff_t>(at), junk.begin(), junk.end());
        return file;
    };
    MidiSequence read;
    ASSERT_TRUE(ReadMidiStream(withJunk(MidiFileOf(0, {{0, 0x90, 60, 90}}), 14), read));
    EXPECT_EQ(read.GetTrack(0).events, Events{E::NoteOn(0, 0, 60, 90)});

    const ByteBuffer twoTracks = MidiFileOf(1, {{0, 0x90, 60, 90}, {0, 0x91, 62, 90}});
    ASSERT_TRUE(ReadMidiStream(withJunk(twoTracks, 14 + 12), read));
    ASSERT_EQ(read.GetTrackCount(), 2);
    EXPECT_EQ(read.GetTrack(1).events, Events{E::NoteOn(0, 1, 62, 90)});
    // A header that counts a third track, where the file ends with a chunk of another kind.
    ByteBuffer junkAtEnd = withJunk(twoTracks, twoTracks.size());
    junkAtEnd[11] = 3;
    ASSERT_TRUE(ReadMidiStream(junkAtEnd, read));
    EXPECT_EQ(read.GetTrackCount(), 2);

    // One that runs beyond the end of the file is damage.
    ByteBuffer cut = withJunk(MidiFileOf(0, {{0, 0x90, 60, 90}}), 14);
    cut[14 + 7] = 100;
    EXPECT_FALSE(ReadMidiStream(cut, read));
}

// Tempos and signatures are kept as the file gives them (a key beyond seven sharps or flats too: the score reads it as
// C); only a tempo too short for its three bytes is passed over.
TEST(MidiFile, KeepsMetaEventsAsTheFileGivesThem) {
    MidiSequence read;
    ASSERT_TRUE(ReadMidiStream(MidiFileOf(1, {{0, 0xFF, 0x51, 3, 0, 0, 0},
                                              {0, 0xFF, 0x51, 1, 7},
                                              {0, 0xFF, 0x58, 4, 0, 2, 24, 8},
                                              {0, 0xFF, 0x58, 4, 4, 9, 24, 8},
                                              {0, 0xFF, 0x59, 2, 8, 0}}),
                               read));
    ASSERT_EQ(read.TempoMap().size(), 1u);
    EXPECT_EQ(read.TempoMap()[0].microsecondsPerQuarter, 1) << "a tempo of 0 is held at the fastest";
    EXPECT_EQ(read.TimeSignatures(), (std::vector<MidiTimeSignatureEntry>{{0, 0, 2, 24, 8}, {0, 4, 9, 24, 8}}));
    EXPECT_EQ(read.KeySignatures(), (std::vector<MidiKeySignatureEntry>{{0, 8, 0}}));
    EXPECT_EQ(read.GetTrackCount(), 0);
}

TEST(MidiFile, RefusesDamagedFiles) {
    const ByteBuffer good = MidiFileOf(1, {{0, 0x90, 60, 90}});
    MidiSequence read;
    ASSERT_TRUE(ReadMidiStream(good, read));
    // Header size, format, timecode division, no division, chunk tag, chunk size.
    for (const auto& [offset, value] : {std::pair{7, 7}, {9, 2}, {12, 0x80}, {13, 0}, {14, 0}, {18, 0xFF}}) {
        ByteBuffer damaged = good;
        damaged[offset] = static_cast<uint8_t>(value);
        EXPECT_FALSE(ReadMidiStream(damaged, read)) << offset;
    }

    // What came before the damage stays: as many tracks as the header counts, the first one read.
    ByteBuffer cut = MidiFileOf(1, {{0, 0x90, 60, 90}, {0, 0xFF, 0x03, 1, 'X'}, {0, 0x91, 62, 90}});
    cut.resize(cut.size() - 2);
    EXPECT_FALSE(ReadMidiStream(cut, read));
    ASSERT_EQ(read.GetTrackCount(), 3);
    EXPECT_EQ(read.GetTrack(0).events, Events{E::NoteOn(0, 0, 60, 90)});
    EXPECT_EQ(read.GetTrack(1).name, L"X");
    EXPECT_TRUE(read.GetTrack(1).events.empty() && read.GetTrack(2).events.empty());
}

// Each chunk's events take about the room they need, however many chunks there are.
TEST(MidiFile, HoldsManyShortChunksInLittleMemory) {
    constexpr int ChunkCount = 4'000;
    ByteBuffer file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, ChunkCount >> 8, ChunkCount & 0xFF, 0, 96};
    for (int chunk = 0; chunk < ChunkCount; ++chunk) {
        file.insert(file.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 8, 0, 0x90, 60, 90, 10, 0x80, 60, 0});
    }
    MidiSequence read;
    ASSERT_TRUE(ReadMidiStream(file, read));
    ASSERT_EQ(read.GetTrackCount(), ChunkCount);
    size_t room = 0;
    for (const MidiTrack& track : read.Tracks()) {
        ASSERT_EQ(track.events, (Events{E::NoteOn(0, 0, 60, 90), E::NoteOff(10, 0, 60)}));
        room += track.events.capacity() * sizeof(MidiEvent);
    }
    EXPECT_LE(room, 2 * file.size());
}

TEST(MidiFile, ReadsNotesOfAnyLengthAndHoldsLaterTimesAtTheLastTick) {
    // A note of 2^24 ticks, then five note-offs each the longest delta after the one before.
    ByteBuffer chunk = {0, 0x90, 60, 90, 0x88, 0x80, 0x80, 0x00, 0x80, 60, 0};
    for (int index = 0; index < 5; ++index) chunk.insert(chunk.end(), {0xFF, 0xFF, 0xFF, 0x7F, 0x80, 61, 0});
    MidiSequence read;
    ASSERT_TRUE(ReadMidiStream(MidiFileOf(1, {chunk}), read));
    ASSERT_EQ(read.GetTrackCount(), 1);
    const std::vector<MidiEvent>& events = read.GetTrack(0).events;
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[1].time, 1 << 24);
    EXPECT_EQ(events[4].time, (1 << 24) + 3 * 0x0FFF'FFFF);
    EXPECT_EQ(events[5].time, LastMidiFileTick);
    EXPECT_EQ(events[6].time, LastMidiFileTick);
}

}  // namespace
}  // namespace vesk
