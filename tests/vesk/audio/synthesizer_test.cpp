/*
 * Renders short scores through the synthesizer and checks what can be measured in the sound:
 * peaks, pitch, onsets and length. Events go through SequenceOf and Render to one channel of
 * samples, so most synthesizer checks compare numbers rather than stored audio. The damaged-bank
 * test instead drives a Synthesizer directly with Send and Render. The MidiRendering tests save a
 * score to a file first and cover the ways of turning it into sound, along with the files left in
 * the temporary folder after success, cancellation and failure.
 */
#include <gtest/gtest.h>

#include "tests/fixtures/vesk/audio/sound_samples.h"
#include "tests/fixtures/vesk/core/recording_task.h"
#include "tests/fixtures/vesk/core/scratch_settings.h"
#include "vesk/audio/levels.h"
#include "vesk/audio/midi_file.h"
#include "vesk/audio/midi_rendering.h"
#include "vesk/audio/synth/synthesizer.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/path.h"

namespace vesk {
namespace {

using E = MidiEvent;
using enum MidiController;

constexpr int Flute = 73;
constexpr int Second = DefaultSampleRate;

/// A tick is a millisecond.
MidiSequence SequenceOf(std::vector<MidiEvent> events, int32_t length) {
    // With 500 ticks to a quarter note and MIDI's default tempo of 500,000 microseconds a quarter,
    // one tick lasts 1 ms. A tempo change added later alters that from its own tick on.
    MidiSequence sequence(1);
    sequence.SetDivision(500);
    sequence.GetTrack(0).events = std::move(events);
    // This note-off for a key that was never struck makes no sound; it only stretches the track to
    // the wanted length. The tests keep channel 15 free for it.
    sequence.GetTrack(0).AddEvent(E::NoteOff(length, 15, 0));
    return sequence;
}

Samples Render(std::vector<MidiEvent> events, int32_t length) {
    return ReadFirstChannel(CreateSynthesizerStream(SequenceOf(std::move(events), length)));
}

// The samples must cover at least a tenth of a second, since taking more elements than a span
// holds is undefined. The shortest render passed here lasts 250 ms.
float PeakOfLastTenth(const Samples& samples) {
    return PeakAbs(std::span(samples).last(Second / 10));
}

TEST(Synthesizer, EveryProgramAndDrumSounds) {
    for (int program = 0; program < 128; ++program) {
        EXPECT_GT(PeakAbs(Render({E::Program(0, 0, program), E::NoteOn(0, 0, 60, 100)}, 700)), 0.002F) << program;
    }
    // Keys 35 to 81 are the General MIDI percussion range; on the drum channel the key picks the
    // instrument, so no program event is sent.
    for (int key = 35; key <= 81; ++key) {
        EXPECT_GT(PeakAbs(Render({E::NoteOn(0, MidiDrumChannel, key, 100)}, 100)), 0.002F) << key;
    }
}

TEST(Synthesizer, PlaysInTuneAndBends) {
    const auto keyOf = [](std::vector<MidiEvent> events, int key) {
        // The caller's controllers and bend stay in front of the note, so they are already in
        // force when it starts at the same tick.
        events.insert(events.end(), {E::Program(0, 0, Flute), E::NoteOn(0, 0, key, 100)});
        return StrongestKey(Render(events, 300));
    };
    for (const int key : {72, 79, 88}) EXPECT_NEAR(keyOf({}, key), key, 0.15);
    // The highest bend value raises the pitch by the default range of two semitones, from 79 to
    // 81.
    EXPECT_NEAR(keyOf({E::PitchBend(0, 0, 16'383)}, 79), 81, 0.15);
    // Registered parameter 0/0 is the bend range, set here to 12 semitones. A bend of 4096 lies
    // halfway between the centre, 8192, and the bottom, so the note drops 6 semitones: 79 - 6 =
    // 73.
    EXPECT_NEAR(keyOf({E::Control(0, 0, RegisteredParameter, 0), E::Control(0, 0, RegisteredParameterFine, 0),
                       E::Control(0, 0, DataEntry, 12), E::PitchBend(0, 0, 4096)},
                      79),
                73, 0.15);
}

TEST(Synthesizer, ANoteLastsAsItsKeyAndTheControllersSay) {
    const auto lastPeak = [](std::vector<MidiEvent> events) {
        // Inserted in front, because the caller's events come later and the list has to stay in
        // time order.
        events.insert(events.begin(), {E::Program(0, 0, Flute), E::NoteOn(0, 0, 72, 100)});
        return PeakOfLastTenth(Render(events, 4000));
    };
    const float held = lastPeak({});
    EXPECT_GT(held, 0.02F);
    // The pedal goes down before the key comes up, so the note must sound on exactly as if the key
    // were held.
    EXPECT_EQ(lastPeak({E::Control(1, 0, Sustain, 127), E::NoteOff(100, 0, 72)}), held);
    // Loudness follows the square of the controller: 50 against the default of 100 gives 0.5 x
    // 0.5, a quarter of the amplitude.
    EXPECT_NEAR(lastPeak({E::Control(100, 0, Volume, 50)}), held / 4, held / 100);
    // Panned fully to one side, the note vanishes from the first channel, the only one that Render
    // returns.
    EXPECT_NEAR(lastPeak({E::Control(100, 0, Pan, 127)}), 0, 1e-6);
    // Lifting the pedal at 200 ms ends a note whose key was already released at 100 ms, well
    // before the last tenth of a second, which must be exactly silent.
    EXPECT_EQ(lastPeak({E::Control(1, 0, Sustain, 127), E::NoteOff(100, 0, 72), E::Control(200, 0, Sustain, 0)}), 0);
    for (const MidiController ender : {Expression, AllNotesOff, AllSoundOff})
        EXPECT_EQ(lastPeak({E::Control(100, 0, ender, 0)}), 0);
}

TEST(Synthesizer, AClosedHiHatEndsAnOpenOne) {
    const E open = E::NoteOn(0, MidiDrumChannel, 46, 127);
    // The closed hi-hat (key 42) is struck at velocity 1, so it adds next to nothing itself; the
    // drop in level comes from key 46 being cut off.
    EXPECT_LT(PeakOfLastTenth(Render({open, E::NoteOn(50, MidiDrumChannel, 42, 1)}, 250)),
              PeakOfLastTenth(Render({open}, 250)) / 20);
}

TEST(Synthesizer, SurvivesADamagedBank) {
    ByteBuffer bank = ReadWholeFile(InstalledDataPath(L"sounds\\instruments.sf2")).value();
    EXPECT_FALSE(SoundBank::Parse(ByteSpan(bank).first(bank.size() / 2)));
    // Searching from the end finds the chunk among the tables rather than a chance match in the
    // sample data. The 8 bytes skipped are the chunk's tag and size, which stay intact.
    const size_t tables = AsText(bank).rfind("igen") + 8;
    for (size_t index = tables; index < bank.size(); index += 37) bank[index] = static_cast<uint8_t>(index * 101);
    const auto damaged = SoundBank::Parse(bank);
    ASSERT_TRUE(damaged);
    // One synthesizer serves all programs and gets no note-off, so notes of earlier programs may
    // still be sounding when the next ones start.
    Synthesizer synthesizer(damaged);
    for (int program = 0; program < 128; ++program) {
        synthesizer.Send(E::Program(0, 0, program));
        for (const int key : {0, 48, 72, 127}) synthesizer.Send(E::NoteOn(0, 0, key, 100));
        Samples block(512);
        synthesizer.Render(block);
        ASSERT_TRUE(std::ranges::all_of(block, [](float sample) { return std::isfinite(sample); })) << program;
    }
}

class MidiRendering : public testing::Test {
protected:
    // Each call writes the same file name, so a second score saved within one test would replace
    // the first.
    WideString Save(const MidiSequence& sequence) { return folder_.Write(L"score.tmp", WriteMidiStream(sequence)); }

    TempFolder folder_;
    ScratchDataFolders data_;
    RecordingTask task_;
};

TEST_F(MidiRendering, KeepsOnsetsAndLengthAcrossATempoChange) {
    const auto clave = [](int time) { return E::NoteOn(time, MidiDrumChannel, 75, 127); };
    MidiSequence sequence = SequenceOf({clave(500), clave(1500), clave(2000)}, 2250);
    // From tick 1500 on a tick lasts 2 ms. The clave at 2000 thus falls at 1.5 + 0.5 x 2 = 2.5 s,
    // and the end at 2250 falls at 1.5 + 0.75 x 2 = 3 s.
    sequence.AddTempoChange({1500, 1'000'000});
    const Samples samples = ReadFirstChannel(OpenMidiFileAsStream(Save(sequence), task_));
    EXPECT_EQ(samples.size(), 3u * Second);
    const std::vector<int> onsets = FindOnsets(samples, 0.02F);
    ASSERT_EQ(onsets.size(), 3u);
    for (int index = 0; index < 3; ++index) EXPECT_NEAR(onsets[index], index * Second + Second / 2, Second / 200);
    EXPECT_TRUE(ListFolder(UserTempFolder()).empty());
}

TEST_F(MidiRendering, LeavesAPartialFileWhenCancelledAndNoneWithoutABank) {
    // Long enough for rounds to follow the cancel, which is asked only every sixteen blocks.
    const WideString midi = Save(SequenceOf({E::NoteOn(0, 0, 60, 100)}, 10'000));
    WideString wav;
    RecordingTask impatient;
    impatient.cancelAtProgress = 0.5;
    EXPECT_EQ(RenderMidiFile(midi, impatient, wav), TaskResult::Cancelled);
    ASSERT_TRUE(FileExists(wav));
    // A cancelled render still reports its path and leaves the partial file to the caller, so the
    // test removes it before checking that the folder is empty.
    EXPECT_TRUE(DeleteFileRetrying(wav));
    // The first cancel left this flag set. Clearing it lets the next render start and be cancelled
    // at half way again, this time through the stream, which must clean up after itself.
    impatient.cancelled = false;
    EXPECT_EQ(OpenMidiFileAsStream(midi, impatient)->Status(), StreamStatus::Nothing);
    EXPECT_TRUE(ListFolder(UserTempFolder()).empty());
    wav.clear();

    // Four bytes of a RIFF header are no usable bank, so rendering has to fail with a single error
    // and leave no file.
    ASSERT_TRUE(WriteWholeFile(JoinPath(CreateSharedSubfolder(L"sounds"), L"instruments.sf2"), AsBytes("RIFF")));
    EXPECT_EQ(RenderMidiFile(midi, task_, wav), TaskResult::Failed);
    EXPECT_EQ(task_.errors.size(), 1u);
    EXPECT_TRUE(ListFolder(UserTempFolder()).empty());
}

TEST_F(MidiRendering, RenderingAheadGivesTheSoundOfTheRenderedFileWithoutOne) {
    // Longer than the half minute by which the rendering may run ahead, with a note at either end.
    const WideString midi =
        Save(SequenceOf({E::NoteOn(0, 0, 60, 100), E::NoteOff(400, 0, 60, 0), E::NoteOn(35'000, 0, 64, 100)}, 36'000));
    const Samples whole = ReadFirstChannel(OpenMidiFileAsStream(midi, task_));
    const SoundStreamRef ahead = OpenMidiFileRenderingAhead(midi, task_);
    EXPECT_TRUE(ListFolder(UserTempFolder()).empty()) << "no file is rendered";
    ASSERT_EQ(ahead->GetLength(), static_cast<int32_t>(whole.size()));
    EXPECT_EQ(ahead->Channels(), 2);
    // Blocks of every size, as the film's writer reads it.
    Samples read;
    std::vector<float> block(size_t(2) * MaxBlockFrames);
    // The modulo keeps each size between 1 and MaxBlockFrames, so a block always fits the buffer:
    // 1 is followed by 8 as long as MaxBlockFrames is above 7.
    for (int frames = 1; ahead->FramesLeft() > 0; frames = frames * 7 % MaxBlockFrames + 1) {
        ahead->Read(block.data(), frames);
        for (int frame = 0; frame < frames; ++frame) read.push_back(block[size_t(frame) * 2]);
    }
    // The last block may reach past the end of the sound, so the surplus is cut before the
    // comparison.
    read.resize(whole.size());
    EXPECT_TRUE(ahead->IsGood());
    EXPECT_EQ(read, whole);
    // Equality alone would also hold if both renderings lacked the note at 35 s.
    EXPECT_GT(PeakAbs(std::span(read).last(Second / 2)), 0.01F) << "the last note is missing";
}

}  // namespace
}  // namespace vesk
