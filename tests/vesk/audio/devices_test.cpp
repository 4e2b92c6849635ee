#include <gtest/gtest.h>

#include <dbt.h>
#include <mmsystem.h>

#include <dsound.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/fixtures/vesk/audio/fake_midi_keyboard.h"
#include "tests/fixtures/vesk/audio/sound_samples.h"
#include "tests/fixtures/vesk/audio/speaker_recording.h"
#include "vesk/audio/device_notification.h"
#include "vesk/audio/devices/audio_output.h"
#include "vesk/audio/devices/playback_tap.h"
#include "vesk/audio/levels.h"
#include "vesk/audio/loop_preview.h"
#include "vesk/audio/midi_input.h"
#include "vesk/audio/midi_output.h"
#include "vesk/audio/sound_conversion.h"
#include "vesk/audio/sound_player.h"
#include "vesk/audio/tone.h"
#include "vesk/audio/wave_format.h"
#include "vesk/core/settings.h"

namespace vesk {
namespace {

/// Handles messages until the condition holds; false when that takes absurdly long.
bool PumpUntil(const std::function<bool()>& condition) {
    const ULONGLONG deadline = GetTickCount64() + 20'000;
    while (!condition()) {
        if (GetTickCount64() > deadline) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        for (MSG message; !condition() && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);) DispatchMessageW(&message);
    }
    return true;
}

TEST(OutputDevice, ReadsWhatWasStoredOrChosen) {
    using enum OutputDeviceKind;
    const std::vector<std::tuple<WideString, OutputDeviceKind, WideString>> cases = {
        {L"", DirectSound, L"[DirectSound] Standaardapparaat"},
        {L"Standaardapparaat", DirectSound, L"[DirectSound] Standaardapparaat"},
        {L"[mme] [Standaard Uitgaand Geluid]", Mme, L"[MME] Standaardapparaat"},
        {L"[MME] Verdwenen", Mme, L""},
        {L"[ASIO] Kaart", None, L""},
        {L"[CoreAudio]\nKaart", None, L""},
        {L"[Standaard Uitgaand Geluid]", DirectSound, L"[DirectSound] Standaardapparaat"},
    };
    for (const auto& [text, kind, displayName] : cases) {
        EXPECT_EQ(ParseOutputDevice(text).kind, kind);
        EXPECT_EQ(ParseOutputDevice(text).displayName, displayName);
    }
    EXPECT_EQ(ParseOutputDevice(L"[DirectSound] Standaardapparaat").guid, GUID{});
    // Every other device is opened by the identifier it reports under its own description.
    for (const WideString& description : ListOutputDevices(DirectSound)) {
        if (description == L"Standaardapparaat") continue;
        EXPECT_NE(ParseOutputDevice(description).guid, GUID{}) << description;
        EXPECT_EQ(ParseOutputDevice(description).displayName, L"[DirectSound] " + description);
    }
    // One numbering across both lists: the waveOut default, the waveOut devices, the DirectSound ones, the rest.
    const auto waveOut = static_cast<int32_t>(waveOutGetNumDevs());
    const auto directSound = static_cast<int32_t>(ListOutputDevices(DirectSound).size());
    EXPECT_EQ(ParseOutputDevice(L"[MME] Standaardapparaat").deviceIndex, 0);
    EXPECT_EQ(ParseOutputDevice(ListOutputDevices(Mme).back()).deviceIndex, waveOut);
    EXPECT_EQ(ParseOutputDevice(L"[DirectSound] Standaardapparaat").deviceIndex, waveOut + 1);
    EXPECT_EQ(ParseOutputDevice(ListOutputDevices(DirectSound).back()).deviceIndex, waveOut + directSound);
    EXPECT_EQ(ParseOutputDevice(L"[DirectSound] Verdwenen").deviceIndex, waveOut + 1);
    EXPECT_EQ(ParseOutputDevice(L"[ASIO] Kaart").deviceIndex, waveOut + directSound + 1);
    EXPECT_EQ(ParseOutputDevice(L"[MME] " + WideString(300, L'x')).deviceName, WideString(259, L'x'));
    for (const OutputDeviceKind kind : {Mme, DirectSound}) {
        const WideString entry = ListOutputDevices(kind).back();
        WriteOutputDeviceSetting(ParseOutputDevice(entry));
        EXPECT_EQ(ReadOutputDeviceSetting().ListEntry(), entry);
    }
}

class SoundPlayer : public testing::TestWithParam<OutputDeviceKind>, protected SoundPlayerListener {
protected:
    SoundPlayer() {
        player_.SetListener(this);
        player_.SetOutputDevice(ResolveOutputDevice(L"", GetParam()));
    }

    void OnPlayStarted() override { log_ += "started "; }
    void OnPlayStopped() override { log_ += "stopped "; }
    void OnPosition(int32_t milliseconds) override { positions_.push_back(milliseconds); }
    void OnLevels(const LevelSnapshot& levels) override {
        channelsHeard_ = levels.size();
        loudest_ = std::max(loudest_, levels.at(0));
        if (firstLevel_ == 1) firstLevel_ = levels.at(0);
    }

    ByteString log_;
    std::vector<int32_t> positions_;
    int8_t loudest_ = SilentDb;
    int8_t firstLevel_ = 1;
    size_t channelsHeard_ = 0;
    LSoundPlayer player_;
};

TEST_P(SoundPlayer, PlaysToTheEndAndReports) {
    EXPECT_FALSE(player_.Play(GetSilentStream()));
    ASSERT_TRUE(player_.Play(MakeTone({.milliseconds = 1500}), [] { return 1000; }));
    ASSERT_TRUE(PumpUntil([this] { return player_.IsStopped(); }));
    EXPECT_EQ(log_, "started stopped ");
    EXPECT_TRUE(std::ranges::is_sorted(positions_));
    EXPECT_GE(positions_.front(), 1000);
    EXPECT_EQ(positions_.back(), 1500);
    EXPECT_EQ(loudest_, 0);
    EXPECT_EQ(player_.GetLevels(), LevelSnapshot(1, SilentDb));
    EXPECT_EQ(player_.GetPositionMs(), 0);
}

// The player closes the device only once the device has played everything: the end of the sound is not cut off.
TEST_P(SoundPlayer, IsHeardToItsLastFrame) {
    SpeakerRecording recording(3000);
    ASSERT_TRUE(recording.IsRecording());
    ASSERT_TRUE(player_.Play(MakeTone({.milliseconds = 300})));
    ASSERT_TRUE(PumpUntil([this] { return player_.IsStopped(); }));
    Sleep(500);  // The recording comes in later than the sound goes out.
    EXPECT_NEAR(SoundingMilliseconds(recording.Stop()), 300, 10);
}

// DirectSound takes at most eight channels, so more are mixed down to eight. waveOut is given the stream's own
// channels, which the drivers here refuse above eight.
TEST_P(SoundPlayer, PlaysAStreamOfManyChannels) {
    if (GetParam() != OutputDeviceKind::DirectSound) GTEST_SKIP();
    ASSERT_TRUE(player_.Play(ChannelConverter(12).Apply(MakeTone({.milliseconds = 300}))));
    ASSERT_TRUE(PumpUntil([this] { return player_.IsStopped(); }));
    EXPECT_EQ(log_, "started stopped ");
    EXPECT_EQ(channelsHeard_, 8u);
    EXPECT_EQ(positions_.back(), 300);
}

TEST_P(SoundPlayer, WaitsInSilenceForAClockThatIsStillToStart) {
    ASSERT_TRUE(player_.Play(MakeTone({.milliseconds = 300}), [] { return -400; }));
    ASSERT_TRUE(PumpUntil([this] { return player_.IsStopped(); }));
    EXPECT_EQ(firstLevel_, SilentDb);
    EXPECT_EQ(loudest_, 0);
    EXPECT_EQ(positions_.back(), 300);
}

TEST_P(SoundPlayer, ASwappedStreamGoesOnFromWhatIsBeingHeard) {
    const SoundStreamRef first = MakeTone({.milliseconds = 60'000});
    const SoundStreamRef second = MakeTone({.level = 6, .milliseconds = 60'000});
    ASSERT_TRUE(player_.Play(first));
    ASSERT_TRUE(PumpUntil([this] { return player_.GetPositionMs() > 200; }));
    player_.Pause();
    const size_t indexAtHold = player_.GetPlaybackTap()->writeIndex;
    player_.ReplaceStream(second);
    const int32_t rewound = player_.RewindQueuedAudio();
    // The ring's write index goes back once, with the stream, to where the unheard audio began.
    const auto takenBack = static_cast<size_t>(first->Channels() * (first->GetPosition() - second->GetPosition()));
    EXPECT_EQ(player_.GetPlaybackTap()->writeIndex, (indexAtHold - takenBack) % PlaybackTap::RingSize);
    EXPECT_TRUE(player_.GetPlaybackTap()->restart);
    // The ring is taken back by what it still held; waveOut gave its queue back when the hold began.
    if (GetParam() == OutputDeviceKind::DirectSound) {
        EXPECT_GT(rewound, 0);
        EXPECT_EQ(second->GetPosition(), first->GetPosition() - rewound);
    } else {
        EXPECT_EQ(rewound, 0);
        EXPECT_LT(second->GetPosition(), first->GetPosition());
        EXPECT_GT(second->GetPosition(), 0);
    }
    player_.Resume();
    EXPECT_TRUE(PumpUntil([this] { return loudest_ == 6; }));
    // The DirectSound ring plays out what it holds of the old place first; the shown position still starts at the
    // new one.
    positions_.clear();
    player_.Seek(MillisecondsToSamples(59'900, DefaultSampleRate));
    EXPECT_TRUE(PumpUntil([this] { return player_.IsStopped(); }));
    ASSERT_FALSE(positions_.empty());
    EXPECT_EQ(positions_.front(), 59'900);
    EXPECT_TRUE(std::ranges::is_sorted(positions_));
    EXPECT_EQ(positions_.back(), 60'000);
}

// Realigned during a hold, the stream goes to the clock's time, or waits in silence for a clock still short of 0.
TEST_P(SoundPlayer, RealignsWithAClockDuringAHold) {
    const SoundStreamRef tone = MakeTone({.milliseconds = 60'000});
    ASSERT_TRUE(player_.Play(tone));
    ASSERT_TRUE(PumpUntil([this] { return player_.GetPositionMs() > 200; }));
    player_.Pause();
    player_.Realign([] { return 30'000; });
    EXPECT_EQ(tone->GetPosition(), MillisecondsToSamples(30'000, DefaultSampleRate));
    player_.Resume();
    positions_.clear();
    EXPECT_TRUE(PumpUntil([this] { return !positions_.empty() && positions_.back() > 30'100; }));
    EXPECT_GE(positions_.front(), 30'000);

    player_.Pause();
    player_.Realign([] { return -300; });
    EXPECT_EQ(tone->GetPosition(), 0);
    player_.Resume();
    EXPECT_TRUE(PumpUntil([this] { return player_.GetPositionMs() > 0 && player_.GetPositionMs() < 1'000; }));
    player_.Stop();
}

TEST_P(SoundPlayer, ALoopPreviewRepeatsItsWindowWhereverItIsMovedUntilStopped) {
    const auto frames = [](int32_t milliseconds) { return MillisecondsToSamples(milliseconds, DefaultSampleRate); };
    const auto waitFor = [](ULONGLONG milliseconds) {
        const ULONGLONG until = GetTickCount64() + milliseconds;
        return PumpUntil([until] { return GetTickCount64() >= until; });
    };
    LoopPreviewState preview(player_);
    {
        const ScopedAvailableMemory memory({5'000'000});
        EXPECT_FALSE(StartLoopPreview(preview, MakeSampleStream(Samples(200, 2), 200), 100, 50));
        EXPECT_FALSE(preview.looping);
    }
    ASSERT_TRUE(StartLoopPreview(preview, MakeTone({.milliseconds = 1000}), frames(500), frames(200)));
    ASSERT_TRUE(waitFor(1300));  // Longer than the whole tone.
    EXPECT_TRUE(IsLoopPreviewPlaying(preview));
    // The window maps no offsets, so a report can lie as far before it as the queue is long, but never beyond it.
    EXPECT_TRUE(std::ranges::all_of(positions_, [](int32_t ms) { return ms <= 600; }));

    MoveLoopPreview(preview, frames(100));
    positions_.clear();
    ASSERT_TRUE(waitFor(600));
    ASSERT_FALSE(positions_.empty());
    EXPECT_LE(positions_.back(), 200);
    player_.Stop();
    EXPECT_FALSE(IsLoopPreviewPlaying(preview));
    EXPECT_FALSE(preview.window);
}

/// A source that promises more and never delivers.
class StalledSource final : public SoundStream {
public:
    StalledSource() : SoundStream(DefaultSampleRate, 2, 1) {}
    void Read(float* buffer, int frames) override { FillSilence(buffer, frames); }
    int32_t GetPosition() override { return 0; }
    int32_t GetLength() override { return 0; }
    bool IsLengthUnknown() override { return true; }
};

// DirectSound plays a ring that never waits for the feeder, so a start with nothing to play ends by itself.
TEST_P(SoundPlayer, GivesUpOnASourceThatYieldsNothingForFiveSeconds) {
    if (GetParam() != OutputDeviceKind::DirectSound) GTEST_SKIP();
    const ULONGLONG start = GetTickCount64();
    ASSERT_TRUE(player_.Play(std::make_shared<StalledSource>()));
    ASSERT_TRUE(PumpUntil([this] { return player_.IsStopped(); }));
    EXPECT_GE(GetTickCount64() - start, 5000u);
    EXPECT_EQ(log_, "started stopped ");
}

INSTANTIATE_TEST_SUITE_P(Outputs, SoundPlayer, testing::Values(OutputDeviceKind::Mme, OutputDeviceKind::DirectSound));

// Devices get float up to two channels, and an extensible format that names the speakers beyond.
TEST(OutputFormats, NameTheSpeakersOfMoreThanTwoChannels) {
    const auto maskOf = [](const WaveFormat& format) {
        return format.extra.size() < 6 ? 0u
                                       : uint32_t{format.extra[2]} | uint32_t{format.extra[3]} << 8 |
                                             uint32_t{format.extra[4]} << 16 | uint32_t{format.extra[5]} << 24;
    };
    const std::pair<int, uint32_t> cases[] = {{1, 0},     {2, 0},     {3, 0x103}, {4, 0x107},       {5, 0x10F},
                                              {6, 0x60F}, {7, 0x70F}, {8, 0x63F}, {12, 0x80000000u}};
    for (const auto& [channels, mask] : cases) {
        const WaveFormat real = BuildFloatWaveFormat(44'100, channels);
        const WaveFormat narrow = BuildPcm16WaveFormat(44'100, channels);
        EXPECT_EQ(maskOf(real), mask) << channels;
        EXPECT_EQ(real.blockAlign, 4 * channels);
        EXPECT_EQ(narrow.blockAlign, 2 * channels);
        EXPECT_EQ(real.tag, channels <= 2 ? WaveTag::Float : WaveTag::Extensible) << channels;
        EXPECT_EQ(narrow.tag, channels <= 2 ? WaveTag::Pcm : WaveTag::Extensible) << channels;
        if (channels <= 2) continue;
        EXPECT_EQ(real.extra.size(), 22u);
        WaveFormat plain = real;
        plain.ResolveExtensible();
        EXPECT_EQ(plain.tag, WaveTag::Float);
        plain = narrow;
        plain.ResolveExtensible();
        EXPECT_EQ(plain.tag, WaveTag::Pcm);
    }
}

// A meter reads 0 at a quarter of full scale; levels round away from zero and stop at -127 and 127.
TEST(Levels, PeaksAreDecibelsAboveAQuarterOfFullScale) {
    const std::pair<float, int> cases[] = {{1, 12},         {0.25118864F, 0}, {0.2F, -2}, {-0.5F, 6},
                                           {1.2e-7F, -126}, {1e-7F, -127},    {0, -127},  {1e6F, 127}};
    for (const auto& [peak, level] : cases) {
        const std::array<float, 4> samples = {0, peak / 2, 0, peak};
        EXPECT_EQ(PeakLevelDb(samples, 2, 1), level) << peak;
        EXPECT_EQ(PeakLevelDb(samples, 2, 0), -127);
    }
}

// A waveOut block is a tenth of a second, of at least 20 frames.
TEST(WaveOutOutput, QueuesBlocksOfATenthOfASecond) {
    for (const auto& [rate, frames] : {std::pair(8'000, 800), std::pair(44'100, 4'410), std::pair(100, 20)}) {
        const std::unique_ptr<AudioOutput> output = OpenWaveOutOutput(WAVE_MAPPER, rate, 1, {100, 64});
        ASSERT_TRUE(output) << rate;
        EXPECT_EQ(output->BlockFrames(), frames);
        EXPECT_EQ(output->BlockCount(), 64);
    }
}

TEST(DirectSoundOutput, NamesWhyPlayWasRefused) {
    const std::pair<HRESULT, OutputError> cases[] = {
        {S_OK, OutputError::None},
        {static_cast<HRESULT>(0x8889000A), OutputError::DeviceInUse},
        {DSERR_BUFFERLOST, OutputError::BufferLost},
        {DSERR_PRIOLEVELNEEDED, OutputError::PriorityLevelNeeded},
        {DSERR_INVALIDCALL, OutputError::PlayFailed},
        {E_FAIL, OutputError::PlayFailed},
    };
    for (const auto& [result, error] : cases) EXPECT_EQ(PlayError(result), error) << std::hex << result;
}

// Mono float at 44,100 Hz: a chunk is 1,323 frames and the first restart margin 8,192 bytes, 2,048 frames. The cursors
// move while the test looks, so counts are compared to within 10 ms.
TEST(DirectSoundOutput, ARewindKeepsItsMarginAheadOfThePlayCursorAndWidensItOnceOvertaken) {
    constexpr int Chunk = 1323;
    constexpr int Slack = 441;
    const std::unique_ptr<AudioOutput> output = OpenDirectSoundOutput(GUID_NULL, 44'100, 1);
    ASSERT_TRUE(output);
    const std::vector<float> block(Chunk, 0.1F);
    for (int chunk = 0; chunk < 20; ++chunk) output->Queue(block);
    output->Start();
    Sleep(60);
    const int queued = output->UnheardFrames();
    EXPECT_NEAR(output->Discard(), queued - 2048, Slack);
    EXPECT_NEAR(output->UnheardFrames(), 2048, Slack);
    // Queued at once, the new audio follows the margin.
    output->Queue(block);
    EXPECT_NEAR(output->UnheardFrames(), 2048 + Chunk, Slack);

    // The play cursor passes the restart place before anything new comes: the margin grows by 4,096 bytes.
    EXPECT_NEAR(output->Discard(), Chunk, Slack);
    Sleep(150);
    output->Queue(block);
    EXPECT_NEAR(output->UnheardFrames(), 3072 + Chunk, Slack);
    EXPECT_NEAR(output->Discard(), Chunk, Slack);
    ASSERT_FALSE(output->HasFailed());
}

class MidiPlayback : public testing::Test, protected MidiOutputListener {
protected:
    MidiPlayback() {
        // More events in the first window than one block holds, and a last one exactly at the end.
        sequence_.GetTrack(0).events.assign(1500, MidiEvent::PitchBend(0, 0, MidiEvent::PitchBendCentre));
        for (const int tag : {1, 2, 3}) {
            MidiEvent note = MidiEvent::NoteOn(24 * (tag - 1), 0, 60 + tag, 90);
            note.tag = tag;
            sequence_.GetTrack(0).AddEvent(note);
        }
        output_.SetListener(this, Context);
        output_.SetSequence(sequence_);
    }

    static constexpr intptr_t Context = 77;

    void OnMidiEventPlayed(int32_t tag) override {
        log_ += std::to_string(tag) + " ";
        EXPECT_GE(output_.GetTimeMs(), 250 * (tag - 1));
    }
    void OnMidiStopped(bool reachedEnd) override { log_ += reachedEnd ? "ended " : "stopped "; }
    void OnMidiPaused() override { log_ += "paused "; }
    void OnMidiFinished() override { log_ += "finished"; }
    void OnMidiPosition(int32_t position, intptr_t context) override {
        EXPECT_EQ(context, Context);
        positions_.push_back(position);
    }

    bool PlayToTheEnd() {
        return output_.Play() && PumpUntil([this] { return log_.ends_with("finished"); });
    }

    MidiSequence sequence_{1};
    ByteString log_;
    std::vector<int32_t> positions_;
    MidiOutput output_;
};

TEST_F(MidiPlayback, ReportsEachNoteWhenItIsHeardAndCloses) {
    ASSERT_TRUE(PlayToTheEnd());
    EXPECT_EQ(log_, "1 2 3 ended finished");
    // Positions tell how far the sequence has been sent, in windows of 100 ms, and at the stop its end.
    ASSERT_FALSE(positions_.empty());
    EXPECT_EQ(positions_.front(), 0);
    EXPECT_TRUE(std::ranges::is_sorted(positions_));
    for (size_t at = 0; at + 1 < positions_.size(); ++at) EXPECT_TRUE(positions_[at] % 100 == 0) << positions_[at];
    EXPECT_GE(positions_.back(), 500);
    EXPECT_FALSE(output_.IsOpen());
    EXPECT_FALSE(output_.SendNow(MidiEvent::NoteOn(0, 0, 60, 90)));
    {
        const MidiOutput::DirectSendLock lock(output_);
        EXPECT_TRUE(lock && output_.SendNow(MidiEvent::NoteOn(0, 0, 60, 90)));
    }
    // The lock is given back: another thread can close the device.
    std::thread closer([this] { EXPECT_TRUE(output_.Close()); });
    closer.join();
    EXPECT_FALSE(output_.IsOpen());
}

TEST_F(MidiPlayback, KeptOpenAtTheEndWhenAskedForQuickRestarts) {
    output_.SetCloseAtEnd(false);
    ASSERT_TRUE(PlayToTheEnd());
    EXPECT_EQ(output_.GetState(), MidiOutput::State::Stopped);
    EXPECT_TRUE(output_.IsOpen());
    EXPECT_TRUE(output_.SendNow(MidiEvent::NoteOn(0, 0, 60, 90)));
}

TEST_F(MidiPlayback, StartsAfreshAfterAStopOrANewSequence) {
    EXPECT_FALSE(output_.StopStream());
    EXPECT_FALSE(output_.Open(99));
    MidiSequence longer = sequence_;
    longer.AddTempoChange({100'000});
    output_.SetSequence(longer);
    ASSERT_TRUE(output_.Play());
    EXPECT_TRUE(output_.StopStream());
    ASSERT_TRUE(output_.Play());
    output_.SetSequence(sequence_);
    ASSERT_TRUE(PlayToTheEnd());
    EXPECT_EQ(log_, "stopped paused 1 2 3 ended finished");
}

TEST(MidiOutputPort, ThatNeverReportsABlockDoneHoldsPlaybackUpForASecondABlock) {
    /// Takes every block, never reports one done, and has everything heard at once.
    struct SilentPort final : MidiPort {
        explicit SilentPort(std::atomic<int>& blocks) : blocks(blocks) {}
        bool Open() override { return true; }
        bool Close() override { return true; }
        bool Start(int) override { return true; }
        bool Stop() override { return true; }
        int32_t GetTimeMs() override { return 1'000'000; }
        bool SendBlock(std::span<const MidiStreamRecord>) override { return ++blocks > 0; }
        bool SendNow(const MidiEvent&) override { return true; }
        std::atomic<int>& blocks;
    };
    struct SilentDriver final : MidiDevices {
        StringList OutputNames() override { return {L"Stille poort"}; }
        std::unique_ptr<MidiPort> CreateOutput(int, MidiPort::Callbacks) override {
            return std::make_unique<SilentPort>(blocks);
        }
        StringList InputNames() override { return {}; }
        std::unique_ptr<MidiInputPort> OpenInput(int, MidiInputPort::Receiver) override { return nullptr; }

        std::atomic<int> blocks = 0;
        ScopedService<MidiDevices> service{*this};
    } driver;
    struct : MidiOutputListener {
        void OnMidiFinished() override { finished = true; }
        bool finished = false;
    } listener;

    MidiSequence sequence(1);
    for (const int tick : {0, 24, 48}) sequence.GetTrack(0).AddEvent(MidiEvent::NoteOn(tick, 0, 60, 90));
    MidiOutput output;
    output.SetListener(&listener);
    output.SetSequence(sequence);
    ASSERT_TRUE(output.Play());
    EXPECT_TRUE(PumpUntil([&] { return listener.finished; }));
    EXPECT_GE(driver.blocks, 3);
}

// Every channel starts at the master volume; a channel's volume is sent as its expression controller.
TEST(MidiOutputPort, SendsChannelVolumesAsExpression) {
    struct RecordingPort final : MidiPort {
        explicit RecordingPort(std::vector<MidiEvent>& sent) : sent(sent) {}
        bool Open() override { return true; }
        bool Close() override { return true; }
        bool Start(int) override { return true; }
        bool Stop() override { return true; }
        int32_t GetTimeMs() override { return 0; }
        bool SendBlock(std::span<const MidiStreamRecord>) override { return true; }
        bool SendNow(const MidiEvent& event) override {
            sent.push_back(event);
            return true;
        }
        std::vector<MidiEvent>& sent;
    };
    struct RecordingDriver final : MidiDevices {
        StringList OutputNames() override { return {L"Opnamepoort"}; }
        std::unique_ptr<MidiPort> CreateOutput(int, MidiPort::Callbacks) override {
            return std::make_unique<RecordingPort>(sent);
        }
        StringList InputNames() override { return {}; }
        std::unique_ptr<MidiInputPort> OpenInput(int, MidiInputPort::Receiver) override { return nullptr; }

        std::vector<MidiEvent> sent;
        ScopedService<MidiDevices> service{*this};
    } driver;

    MidiOutput output;
    ASSERT_TRUE(output.Open(0));
    ASSERT_EQ(driver.sent.size(), 16u);
    for (int channel = 0; channel < 16; ++channel) {
        EXPECT_EQ(driver.sent[static_cast<size_t>(channel)].ShortMessage(), 0x7F0BB0u + static_cast<uint32_t>(channel));
    }
    const struct {
        int channel;
        double volume;
        uint32_t message;
    } cases[] = {{3, 0.5, 0x3F0BB3}, {0, 1.0, 0x7F0BB0}, {15, 0.0, 0x000BBF}, {9, 1.5, 0x7F0BB9}, {2, -0.25, 0x000BB2}};
    for (const auto& [channel, volume, message] : cases) {
        driver.sent.clear();
        EXPECT_TRUE(output.SetChannelVolume(channel, volume));
        ASSERT_EQ(driver.sent.size(), 1u);
        EXPECT_EQ(driver.sent[0].ShortMessage(), message) << volume;
    }
}

// A clock that keeps to real time is in step; one that jumps, either way, is told once, and is in step from there.
TEST(MidiOutputPort, TellsOfAClockThatHasJumped) {
    /// Takes every block at once; from the fifth block on its clock stands that far from real time.
    struct JumpingPort final : MidiPort {
        JumpingPort(MidiPort::Callbacks callbacks, int32_t jump) : callbacks(std::move(callbacks)), jump(jump) {}
        bool Open() override { return true; }
        bool Close() override { return true; }
        bool Start(int) override {
            start = std::chrono::steady_clock::now();
            return true;
        }
        bool Stop() override { return true; }
        int32_t GetTimeMs() override {
            const auto real =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            return static_cast<int32_t>(real.count()) + (blocks >= 5 ? jump : 0);
        }
        bool SendBlock(std::span<const MidiStreamRecord>) override {
            ++blocks;
            Sleep(10);
            callbacks.blockDone();
            return true;
        }
        bool SendNow(const MidiEvent&) override { return true; }
        MidiPort::Callbacks callbacks;
        int32_t jump;
        std::chrono::steady_clock::time_point start;
        std::atomic<int> blocks = 0;
    };
    struct Driver final : MidiDevices {
        StringList OutputNames() override { return {L"Springende poort"}; }
        std::unique_ptr<MidiPort> CreateOutput(int, MidiPort::Callbacks callbacks) override {
            return std::make_unique<JumpingPort>(std::move(callbacks), jump);
        }
        StringList InputNames() override { return {}; }
        std::unique_ptr<MidiInputPort> OpenInput(int, MidiInputPort::Receiver) override { return nullptr; }

        int32_t jump = 0;
        ScopedService<MidiDevices> service{*this};
    } driver;
    struct : MidiOutputListener, MidiResyncListener {
        void OnMidiFinished() override { finished = true; }
        void OnMidiResync() override { ++resyncs; }
        bool finished = false;
        int resyncs = 0;
    } listener;

    // Two seconds at 120 beats a minute, so twenty windows of 100 ms.
    MidiSequence sequence(1);
    for (int tick = 0; tick <= 8 * 24; tick += 24) sequence.GetTrack(0).AddEvent(MidiEvent::NoteOn(tick, 0, 60, 90));
    for (const auto& [jump, resyncs] : {std::pair{0, 0}, {500, 1}, {-500, 1}}) {
        driver.jump = jump;
        MidiOutput output;
        output.SetListener(&listener);
        output.SetResyncListener(&listener);
        output.SetSequence(sequence);
        listener = {};
        ASSERT_TRUE(output.Play());
        EXPECT_TRUE(PumpUntil([&] { return listener.finished; }));
        EXPECT_EQ(listener.resyncs, resyncs) << jump;
    }
}

// Each channel message brings its event and then the time, in ticks at the tempo when it arrived; system messages
// bring nothing, nothing is heard before input starts, and between messages the clock runs on.
TEST(MidiInput, StampsChannelMessagesAndKeepsTheClockRunning) {
    struct Call {
        WideString kind;
        uint32_t milliseconds = 0;
        int32_t ticks = 0;
    };
    struct : MidiInputListener {
        void OnMidiInStarted() override { calls.push_back({L"started"}); }
        void OnMidiInStopped() override { calls.push_back({L"stopped"}); }
        void OnMidiInTime(int, uint32_t milliseconds) override { calls.push_back({L"time", milliseconds}); }
        void OnMidiInEvent(int, const MidiEvent& event, uint32_t milliseconds) override {
            calls.push_back({L"event", milliseconds, event.time});
        }
        std::vector<Call> calls;
    } listener;
    const auto pumpFor = [](ULONGLONG milliseconds) {
        const ULONGLONG until = GetTickCount64() + milliseconds;
        return PumpUntil([until] { return GetTickCount64() >= until; });
    };
    FakeMidiKeyboard keyboard;
    MidiTrack recording;
    MidiInput input;
    input.SetListener(&listener);
    input.SetRecordingTrack(&recording);
    EXPECT_FALSE(input.Open(1));
    ASSERT_TRUE(input.Open(0));
    keyboard.Play(MidiEvent::NoteOn(0, 0, 50, 90), 1);
    ASSERT_TRUE(pumpFor(150));
    EXPECT_TRUE(listener.calls.empty());

    ASSERT_TRUE(input.Start());
    // As a driver does, from its own thread.
    std::thread([&] {
        keyboard.Play(MidiEvent::NoteOn(0, 0, 60, 90), 500);
        keyboard.Play({.status = 0xF8}, 510);
        keyboard.Play({.status = 0xFE}, 520);
        input.SetTempo(60);
        keyboard.Play(MidiEvent::NoteOn(0, 0, 62, 90), 500);
    }).join();
    ASSERT_TRUE(PumpUntil([&] {
        return !listener.calls.empty() && listener.calls.back().kind == L"time" &&
               listener.calls.back().milliseconds > 700;
    }));
    EXPECT_EQ(recording.events, (std::vector{MidiEvent::NoteOn(960, 0, 60, 90), MidiEvent::NoteOn(480, 0, 62, 90)}));
    ASSERT_EQ(listener.calls.front().kind, L"started");
    std::vector<int32_t> ticks;
    uint32_t lastTime = 0;
    int idleTimes = 0;
    for (size_t index = 1; index < listener.calls.size(); ++index) {
        const Call& call = listener.calls[index];
        if (call.kind == L"event") {
            ticks.push_back(call.ticks);
            ASSERT_LT(index + 1, listener.calls.size());
            EXPECT_EQ(listener.calls[index + 1].kind, L"time");
            EXPECT_EQ(listener.calls[index + 1].milliseconds, call.milliseconds);
        } else if (call.kind == L"time" && ticks.size() == 2 && listener.calls[index - 1].kind == L"time") {
            EXPECT_GT(call.milliseconds, lastTime);
            ++idleTimes;
        }
        lastTime = call.milliseconds;
    }
    EXPECT_EQ(ticks, (std::vector<int32_t>{960, 480}));
    EXPECT_GE(idleTimes, 2);

    EXPECT_TRUE(input.Close());
    ASSERT_TRUE(pumpFor(150));
    EXPECT_EQ(listener.calls.back().kind, L"stopped");
    EXPECT_FALSE(input.Close());

    // After a refusal to close none is open all the same.
    keyboard.closes = false;
    ASSERT_TRUE(input.Open(0));
    EXPECT_FALSE(input.Close());
    EXPECT_FALSE(input.IsOpen());
}

TEST(AudioDeviceNotification, NamesTheDeviceOnlyDuringItsArrival) {
    const SettingsKey key = SettingsKey::User(L"NewAddedDevice");
    StringList names;
    const AudioDeviceNotification notification([&](auto) { names.push_back(key.ReadString(L"DeviceName")); });
    // The name runs on beyond the first record, into zeros.
    DEV_BROADCAST_DEVICEINTERFACE_W device[2];
    std::memset(device, 0, sizeof device);
    device->dbcc_size = sizeof device;
    device->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    device->dbcc_name[0] = L'K';
    for (const WPARAM event : {DBT_DEVICEARRIVAL, DBT_DEVICEQUERYREMOVE, DBT_DEVICEREMOVECOMPLETE}) {
        SendMessageW(notification.Handle(), WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(device));
    }
    EXPECT_EQ(names, (StringList{L"K", L""}));
}

TEST(PlaybackTap, FadesFromWhatWasQueuedAfterARewind) {
    constexpr size_t End = PlaybackTap::RingSize;
    PlaybackTap tap;
    tap.writeIndex = End - 2;  // The first block goes on at the start of the ring.
    const auto filter = [&tap](Samples samples, int channels = 1) -> SoundStreamRef {
        return std::make_shared<PlaybackTapFilter>(MakeSampleStream(std::move(samples), channels), tap);
    };
    const SoundStreamRef first = filter({1, 2, 3, 4});
    EXPECT_EQ(ReadFrames(first, 4), (Samples{1, 2, 3, 4}));
    EXPECT_EQ(tap.writeIndex, 2u);
    EXPECT_EQ(tap.ring[End - 2], 1);
    EXPECT_EQ(tap.ring[1], 4);

    // The player takes the unheard block back, swaps in a louder stream and fades over to it.
    first->Seek(0);
    EXPECT_EQ(tap.writeIndex, End - 2);
    tap.restart = true;
    EXPECT_EQ(ReadFrames(filter(Samples(4, 10)), 4), (Samples{1, 4, 6.5, 8.5}));
    EXPECT_FALSE(tap.restart);
    EXPECT_EQ(tap.ring[0], 6.5);

    // Too many channels to remember: they pass and the ring stays as it was.
    tap.restart = true;
    EXPECT_EQ(ReadFrames(filter(Samples(40, 5), 40), 1), Samples(40, 5));
    EXPECT_EQ(tap.writeIndex, 2u);
    EXPECT_FALSE(tap.restart);
}

TEST(PlaybackTap, ASeekMovesTheWriteIndexByTheFramesOfEveryChannel) {
    constexpr size_t End = PlaybackTap::RingSize;
    struct Case {
        int channels;
        size_t startIndex;
        int32_t seekTo;  // From frame 1,500.
        size_t index;
    };
    for (const auto& [channels, startIndex, seekTo, index] : {
             Case{1, 0, 500, 500},                   // Back by 1,000 samples.
             Case{8, 0, 500, 4000},                  // Back by 8,000.
             Case{8, End - 10000, 500, End - 6000},  // Back across the start of the ring.
             Case{1, End - 2000, 2000, 0},           // Forward onto the start of the ring.
             Case{2, 10, 1500, 3010},                // A seek to where it stands moves nothing.
         }) {
        PlaybackTap tap;
        tap.writeIndex = startIndex;
        const SoundStreamRef tapped =
            std::make_shared<PlaybackTapFilter>(MakeSampleStream(Samples(channels * 3000, 1), channels), tap);
        ReadFrames(tapped, 1500);
        tapped->Seek(seekTo);
        EXPECT_EQ(tap.writeIndex, index) << channels << " channels to " << seekTo;
        EXPECT_EQ(tapped->GetPosition(), seekTo);
    }
}

}  // namespace
}  // namespace vesk
