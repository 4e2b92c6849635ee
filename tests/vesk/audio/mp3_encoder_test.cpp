#include "vesk/audio/mp3_encoder.h"

#include <gtest/gtest.h>

#include <tuple>

#include "tests/fixtures/vesk/audio/sound_samples.h"
#include "tests/fixtures/vesk/audio/test_components.h"
#include "tests/fixtures/vesk/core/recording_task.h"
#include "tests/fixtures/vesk/core/scratch_settings.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/audio/tone.h"
#include "vesk/core/diagnostics.h"
#include "vesk/core/file.h"
#include "vesk/core/settings.h"

namespace vesk {
namespace {

// Leaves constantBitRate at its default, which must stay true: the command lines expected below
// contain --cbr without any case switching it on.
Mp3EncoderSettings ConstantRate(uint16_t kbps) {
    Mp3EncoderSettings settings;
    settings.cbrBitRate = kbps;
    return settings;
}

// The bit rate control also stays at its default. For 32 to 320 the expected line has "-b 32 -V 3
// -q 3", so the lowest rate is passed on and the highest is not.
Mp3EncoderSettings VariableRate(uint16_t lowest, uint16_t highest) {
    Mp3EncoderSettings settings;
    settings.constantBitRate = false;
    settings.vbrMinBitRate = lowest;
    settings.vbrMaxBitRate = highest;
    return settings;
}

// The source rate alone does not decide. 12000 Hz becomes 11025 at 96 kbit/s, 22050 at 128 and
// 44100 at 224, while a variable range of 16 to 160 brings 44100 down to 22050. Rates between two
// steps settle on one of them: 46000 gives 44100 and 30000 gives 32000.
TEST(Mp3SampleRate, FollowsTheBitRate) {
    const struct {
        int rate;
        Mp3EncoderSettings settings;
        int expected;
    } cases[] = {
        {96000, ConstantRate(128), 48000},     {12000, ConstantRate(96), 11025},
        {12000, ConstantRate(128), 22050},     {12000, ConstantRate(224), 44100},
        {44100, ConstantRate(128), 44100},     {46000, ConstantRate(128), 44100},
        {30000, ConstantRate(128), 32000},     {23000, ConstantRate(64), 22050},
        {7000, ConstantRate(64), 8000},        {16000, ConstantRate(64), 16000},
        {44100, VariableRate(16, 160), 22050}, {48000, VariableRate(32, 320), 48000},
        {8000, VariableRate(32, 320), 44100},
    };
    for (const auto& [rate, settings, expected] : cases) {
        // For the variable rows the bit rate printed is the untouched constant one, so the source
        // rate is what tells those rows apart.
        EXPECT_EQ(ChooseMp3SampleRate(rate, settings), expected) << rate << " " << settings.cbrBitRate;
    }
}

class Mp3Encoder : public ComponentTest {
protected:
    // Turns the empty result into the text "none", so a case without an encoder compares strings
    // like the others.
    WideString Line(const Mp3EncoderSettings& settings, int rate, int channels) {
        return BuildMp3EncoderCommandLine(settings, rate, channels, L"C:\\uit.mp3").value_or(L"none");
    }
    /// The writer's channels and its command line, from what the stand-in encoder recorded.
    std::pair<int, WideString> Encode(const Mp3EncoderSettings& settings, int rate, int channels) {
        // Without this the log's first line, the one returned below, could still be that of an
        // earlier call in the same test.
        std::ignore = DeleteFileRetrying(log_);  // There is none before the first encoding.
        const SoundWriterRef writer = NewMp3EncoderWriter(folder_.Path(L"a.mp3"), settings, rate, channels);
        const int writerChannels = writer->Channels();
        EXPECT_TRUE(writer->Finish());
        const ByteString line = folder_.Read(L"log.txt");
        return {writerChannels, Utf8ToWide(line.substr(0, line.find('\n')))};
    }

    const WideString encoder_ = L"\"" + TestComponents::StandInPath() + L"\"";
};

// A source of two channels that must become one gets "-a -m m", whether the setting asks for mono
// or the rate is as low as 16 kbit/s; a source that has one channel already gets "-m m" without
// "-a". The sample rate is written in kHz with three decimals, so 8000 becomes 8.000.
TEST_F(Mp3Encoder, BuildsTheEncodersCommandLine) {
    components_.UseStandIn(Mp3EncoderComponent);
    Mp3EncoderSettings average;
    average.constantBitRate = false;
    average.bitRateControl = Mp3EncoderSettings::BitRateControl::Average;
    average.abrBitRate = 160;
    average.errorProtection = true;
    average.channelMode = Mp3EncoderSettings::ChannelMode::Stereo;
    Mp3EncoderSettings mono = ConstantRate(128);
    mono.channelMode = Mp3EncoderSettings::ChannelMode::Mono;
    const std::wstring_view tail = L" -S \"-\" \"C:\\uit.mp3\"";
    EXPECT_EQ(Line(ConstantRate(128), 44100, 2), encoder_ + L" -m j --cbr -b 128 -r -x -s 44.100" + WideString(tail));
    EXPECT_EQ(Line(mono, 44100, 2), encoder_ + L" -a -m m --cbr -b 128 -r -x -s 44.100" + WideString(tail));
    EXPECT_EQ(Line(average, 8000, 2), encoder_ + L" -m s -p --abr 160 -V 3 -q 3 -r -x -s 8.000" + WideString(tail));
    EXPECT_EQ(Line(VariableRate(32, 320), 22050, 1),
              encoder_ + L" -m m -b 32 -V 3 -q 3 -r -x -s 22.050" + WideString(tail));
    EXPECT_EQ(Line(ConstantRate(16), 11025, 2), encoder_ + L" -a -m m --cbr -b 16 -r -x -s 11.025" + WideString(tail));
    // With the component gone there is no program to name, so the builder returns no line at all.
    components_.Remove(Mp3EncoderComponent);
    EXPECT_EQ(Line(ConstantRate(128), 44100, 2), L"none");
}

/// Keeps what was recorded as failed.
class RecordingDiagnostics final : public Diagnostics {
public:
    void IncrementUsageCounter(std::wstring_view /*name*/) override {}
    void RecordFailure(std::wstring_view what, std::wstring_view reason) override {
        // A failure is kept as one text, in the form the cases below spell out: what, a colon and
        // a space, then the reason.
        failures.push_back(WideString(what) + L": " + WideString(reason));
    }
    void RecordCallStack(std::wstring_view /*identifier*/) override {}
    void ReportAllocationFailure() override {}

    StringList failures;
};

// The encoder is given the setting; one that frames cannot carry is recorded with the nearest that they can.
TEST_F(Mp3Encoder, RecordsABitRateThatFramesCannotCarry) {
    components_.UseStandIn(Mp3EncoderComponent);
    const struct {
        Mp3EncoderSettings settings;
        int rate;
        const wchar_t* options;
        const wchar_t* recorded;
    } cases[] = {
        {ConstantRate(128), 44100, L"--cbr -b 128 ", nullptr},
        {ConstantRate(100), 44100, L"--cbr -b 100 ", L"MP3Encoder: CBRBitRate 100 kbit/s: 96"},
        {ConstantRate(999), 44100, L"--cbr -b 999 ", L"MP3Encoder: CBRBitRate 999 kbit/s: 320"},
        // Below 32,000 Hz frames carry other rates, up to 160.
        {ConstantRate(150), 22050, L"--cbr -b 150 ", L"MP3Encoder: CBRBitRate 150 kbit/s: 144"},
        {ConstantRate(8), 8000, L"--cbr -b 8 ", nullptr},
        {VariableRate(100, 320), 44100, L" -b 100 -V 3", L"MP3Encoder: VBRMinBitRate 100 kbit/s: 96"},
    };
    // 150 kbit/s at 22050 Hz is recorded with 144, which is 6 away where 160 is 10 away; 999 ends
    // at the top rate, 320. A null text means that nothing may be recorded.
    for (const auto& [settings, rate, options, recorded] : cases) {
        // Made anew for each row, so failures do not carry over, and declared before the service
        // that refers to it, so that it is destroyed after it.
        RecordingDiagnostics diagnostics;
        const ScopedService<Diagnostics> installed(diagnostics);
        const WideString line = Line(settings, rate, 1);
        // The space that ends most option texts keeps "-b 8 " from matching a longer number such
        // as 80.
        EXPECT_NE(line.find(options), WideString::npos) << WideToUtf8(line);
        EXPECT_EQ(diagnostics.failures, recorded ? StringList{recorded} : StringList()) << WideToUtf8(line);
    }
}

TEST_F(Mp3Encoder, MixesDownForLowBitRates) {
    components_.UseStandIn(Mp3EncoderComponent);
    const ScopedEnvironment fast(L"VARNELO_STANDIN_MODE", L"write");
    EXPECT_EQ(Encode(ConstantRate(16), 44100, 2).first, 1);
    // Mixed down before the line is built, so the encoder is not also told to mix down.
    const WideString line = Encode(ConstantRate(16), 44100, 2).second;
    EXPECT_NE(line.find(L" -m m --cbr -b 16 "), WideString::npos) << WideToUtf8(line);
    EXPECT_EQ(line.find(L" -a "), WideString::npos) << WideToUtf8(line);
    EXPECT_EQ(Encode(VariableRate(16, 128), 44100, 2).first, 1);
    // Six channels are brought down to two even at a rate that is high enough for stereo.
    EXPECT_EQ(Encode(ConstantRate(128), 44100, 6).first, 2);
}

TEST_F(Mp3Encoder, PutsTheFileInPlaceOnlyWhenTheEncoderSucceeded) {
    components_.UseStandIn(Mp3EncoderComponent);
    // The old contents are the witness: a successful encoding replaces them, a failed one must
    // leave them as they were.
    const WideString target = folder_.Write(L"Menuet \u00e9\u00e9n.mp3", "the old file");
    const Samples tone(2000, 0.5F);
    {
        // Two seconds to finish, within the five it is given, writing to an ASCII name in its place.
        const ScopedEnvironment late(L"VARNELO_STANDIN_MODE", L"late");
        const SoundWriterRef writer = NewMp3EncoderWriter(target, ConstantRate(128), 44100, 1, &task_);
        writer->Write(tone.data(), int(tone.size()));
        EXPECT_TRUE(writer->Finish());
        EXPECT_EQ(folder_.Read(L"Menuet \u00e9\u00e9n.mp3"), "decoded 4000");
        const ByteString line = folder_.Read(L"log.txt");
        // These two bytes are the é of the target's name in UTF-8. Their absence from the logged
        // command line shows that the encoder was given another name.
        EXPECT_EQ(line.find("\xC3\xA9"), ByteString::npos) << line;
    }
    // An encoder that has not ended five seconds after its input has failed: its file is not moved in.
    for (std::wstring_view mode : {L"fail", L"crash", L"silent", L"slow"}) {
        // The successful encoding above has replaced the old file, so it is put back before each
        // failure.
        folder_.Write(L"Menuet \u00e9\u00e9n.mp3", "the old file");
        const ScopedEnvironment failing(L"VARNELO_STANDIN_MODE", mode);
        const SoundWriterRef writer = NewMp3EncoderWriter(target, ConstantRate(128), 44100, 1, &task_);
        writer->Write(tone.data(), int(tone.size()));
        EXPECT_FALSE(writer->Finish()) << WideString(mode);
        EXPECT_EQ(folder_.Read(L"Menuet \u00e9\u00e9n.mp3"), "the old file") << WideString(mode);
    }
    // Also shows that neither the success nor the failures left a temporary file behind.
    EXPECT_EQ(folder_.Names(), (StringList{L"Menuet \u00e9\u00e9n.mp3", L"log.txt"}));
}

TEST_F(Mp3Encoder, LeavesNothingWhenDroppedOrCancelled) {
    components_.UseStandIn(Mp3EncoderComponent);
    const ScopedEnvironment hanging(L"VARNELO_STANDIN_MODE", L"hang");
    const Samples tone(2000, 0.5F);
    {
        // Finish is not called here: leaving the block destroys the writer, which has to end the
        // hanging process itself.
        const SoundWriterRef writer = NewMp3EncoderWriter(folder_.Path(L"a.mp3"), ConstantRate(128), 44100, 1, &task_);
        writer->Write(tone.data(), int(tone.size()));
    }
    EXPECT_EQ(CountProcesses(L"decoder_standin.exe"), 0);
    task_.cancelled = true;
    {
        const SoundWriterRef writer = NewMp3EncoderWriter(folder_.Path(L"a.mp3"), ConstantRate(128), 44100, 1, &task_);
        EXPECT_FALSE(writer->Finish());
    }
    // The encoder may have been ended before it wrote its log.
    for (const WideString& name : folder_.Names()) EXPECT_EQ(name, L"log.txt");
    EXPECT_EQ(CountProcesses(L"decoder_standin.exe"), 0);
    // Relies on this folder not existing. The writer reports the failure right after it is made,
    // before any sample is written.
    const SoundWriterRef nowhere = NewMp3EncoderWriter(L"Q:\\nergens\\a.mp3", ConstantRate(128), 44100, 1);
    EXPECT_TRUE(nowhere->HasFailed());
}

TEST_F(Mp3Encoder, EncodesAToneWithTheInstalledEncoder) {
    const WideString path = folder_.Path(L"toon.mp3");
    ASSERT_EQ(EncodeMp3File(task_, MakeTone({.sampleRate = 44100}), path, ConstantRate(128)), TaskResult::Done);
    const ByteString mp3 = folder_.Read(L"toon.mp3");
    // A second at 128 kbit/s, and a first frame that tells players the length.
    EXPECT_NEAR(double(mp3.size()), 16000, 1500);
    ASSERT_GT(mp3.size(), 200u);
    // The cast matters where char is signed: the byte would then be -1 and never equal 0xFF.
    EXPECT_EQ(uint8_t(mp3[0]), 0xFF);
    EXPECT_NE(mp3.substr(0, 200).find("Info"), ByteString::npos);
    EXPECT_EQ(task_.statusTexts.at(0), L"MP3 coderen");
}

TEST(Mp3EncoderSettingsRecord, KeepsAWideVariableRangeAboveTheLowestRates) {
    const ScratchSettings settings;
    const SettingsKey key = SettingsKey::User(L"MP3Encoder");
    EXPECT_EQ(ReadMp3EncoderSettings().cbrBitRate, 224);
    EXPECT_EQ(ReadMp3EncoderSettings().channelMode, Mp3EncoderSettings::ChannelMode::Automatic);
    key.WriteInt(L"VBRMinBitRate", 8);
    key.WriteInt(L"VBRMaxBitRate", 192);
    // The lowest rate is raised while reading and the store keeps the 8: once the highest rate is
    // 160, the same stored value is read as 8 again.
    EXPECT_EQ(ReadMp3EncoderSettings().vbrMinBitRate, 32);
    key.WriteInt(L"VBRMaxBitRate", 160);
    EXPECT_EQ(ReadMp3EncoderSettings().vbrMinBitRate, 8);
    // Too large for the 16 bits of the field. Merely cut off it would become 4464; instead the
    // default is read.
    key.WriteInt(L"CBRBitRate", 70000);
    EXPECT_EQ(ReadMp3EncoderSettings().cbrBitRate, 224);
    key.WriteString(L"CBRBitRate", L"128k");
    // "nee" and "ja" are chosen against the defaults, true and false, so a reader that understood
    // these words would fail the checks below.
    key.WriteString(L"HighQuality", L"nee");
    key.WriteString(L"ErrorProtection", L"ja");
    const Mp3EncoderSettings unreadable = ReadMp3EncoderSettings();
    EXPECT_EQ(unreadable.cbrBitRate, 224);
    EXPECT_TRUE(unreadable.highQuality);
    EXPECT_FALSE(unreadable.errorProtection);
}

// The lower bound of one channel holds in both directions: a stored 0 is read as 1, and a 0 in the
// record is stored as 1.
TEST(AudioFormatSettingsRecord, ReadsAndWritesAtLeastOneChannel) {
    const ScratchSettings settings;
    EXPECT_EQ(ReadRawAudioSettings().sampleRate, 44100);
    EXPECT_EQ(ReadVoxAudioSettings().sampleRate, 8000);
    EXPECT_EQ(ReadVoxAudioSettings().codec, 0);
    SettingsKey::User(RawAudioSection).WriteInt(L"Channels", 0);
    AudioFormatSettings raw = ReadRawAudioSettings();
    EXPECT_EQ(raw.channels, 1);
    raw.channels = 0;
    raw.sampleRate = 22050;
    raw.matchSourceSampleRate = true;
    WriteAudioFormatSettings(RawAudioSection, raw);
    EXPECT_EQ(SettingsKey::User(RawAudioSection).ReadInt(L"Channels"), 1);
    // The default rate passed here differs from the 22050 written above, so the result shows that
    // the stored value wins.
    const AudioFormatSettings read = ReadAudioFormatSettings(RawAudioSection, 8000, 0);
    EXPECT_EQ(read.sampleRate, 22050);
    EXPECT_EQ(read.codec, AudioFormatSettings::Pcm16Codec);
    EXPECT_TRUE(read.matchSourceSampleRate);
    EXPECT_FALSE(read.matchSourceChannels);

    // A value that cannot be read takes its default.
    const SettingsKey vox = SettingsKey::User(VoxAudioSection);
    vox.WriteString(L"SampleRate", L"snel");
    vox.WriteString(L"Codec", L"");
    vox.WriteString(L"Channels", L"twee");
    vox.WriteString(L"MatchSourceChannels", L"x");
    const AudioFormatSettings unreadable = ReadVoxAudioSettings();
    EXPECT_EQ(unreadable.sampleRate, 8000);
    EXPECT_EQ(unreadable.codec, 0);
    EXPECT_EQ(unreadable.channels, 1);
    EXPECT_FALSE(unreadable.matchSourceChannels);
}

}  // namespace
}  // namespace vesk
