#include <gtest/gtest.h>

#include <array>

#include "tests/fixtures/vesk/audio/sound_samples.h"
#include "tests/fixtures/vesk/audio/test_plugins.h"
#include "tests/fixtures/vesk/core/recording_task.h"
#include "tests/fixtures/vesk/core/scratch_settings.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "tests/main/heap_use.h"
#include "vesk/audio/levels.h"
#include "vesk/audio/playback_mixer.h"
#include "vesk/audio/sound_plugin_setting.h"
#include "vesk/audio/stream_pump.h"
#include "vesk/audio/vst/vst_streams.h"
#include "vesk/audio/vst_program.h"
#include "vesk/audio/wav_file.h"
#include "vesk/core/diagnostics.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/format.h"
#include "vesk/core/notify_window.h"
#include "vesk/core/path.h"
#include "vesk/core/structured_container.h"

namespace vesk {
namespace {

using E = MidiEvent;

/// Named after its file, and never loaded to be asked.
AudioEffect Unprobed(const WideString& path) {
    return VstEffect(path, GetFileTitle(path));
}

/// The second track holds an A from 0.5 to 1 s, and lasts 1.5 s.
MidiSequence OneNote() {
    MidiSequence sequence(2);
    sequence.GetTrack(0).events = {E::NoteOn(0, 0, 50, 90), E::NoteOff(144, 0, 50)};
    sequence.GetTrack(1).events = {E::NoteOn(48, 1, 69, 90), E::NoteOff(96, 1, 69)};
    return sequence;
}

float VolumeOf(VstPluginHost& host) {
    return host.GetParameterInfo(0).value().value;
}

class Vst : public testing::Test {
protected:
    WideString Install(const WideString& kind, const WideString& name) {
        return folder_.Write(name, ReadWholeFile(TestPlugins::Path(kind)).value());
    }

    TaskResult Export(const SoundStreamRef& voice) {
        PlaybackMixer mixer;
        mixer.SetStereoVoice(voice, 0);
        const SoundWriterRef writer = CreateWavWriter(16, folder_.Path(L"out.wav"), 2, DefaultSampleRate);
        return RunAudioProcessingJob(task_, {.input = mixer.GetOutput(), .writer = writer});
    }

    TestPlugins plugins_;
    TempFolder folder_;
    RecordingTask task_;
    const WideString instrument_ = TestPlugins::Path(L"instrument");
};

TEST_F(Vst, AnInstrumentPlaysItsOwnTrackIntoAnExport) {
    VstPluginHost host(instrument_);
    ASSERT_TRUE(host.IsInstrument());
    ASSERT_EQ(Export(host.CreateInstrumentStream(OneNote(), 1)), TaskResult::Done);
    const Samples samples = ReadFirstChannel(OpenWavFile(folder_.Path(L"out.wav")));
    ASSERT_EQ(samples.size(), 66'150u);
    EXPECT_EQ(FindOnsets(samples), std::vector{22'050});
    EXPECT_NEAR(AmplitudeAt(std::span(samples).subspan(22'050, 22'050), 440), 0.5, 0.01);
    EXPECT_EQ(PeakAbs(std::span(samples).subspan(44'100)), 0);
}

// A block gives the plug-in at most one list of events: those after the first 1,024 are not sent, in that block or
// later. A seek back sends the track again from there.
TEST_F(Vst, ABlockSendsOneListOfEventsAndASeekBackPlaysAgain) {
    const struct {
        size_t crowd;
        std::vector<int> onsets;
    } cases[] = {{1023, {22'050}}, {1024, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.crowd);
        MidiSequence sequence = OneNote();
        std::vector<MidiEvent>& events = sequence.GetTrack(1).events;
        // In the block of the note, before it.
        events.insert(events.begin(), c.crowd, E::PitchBend(48, 1, 0));
        VstPluginHost host(instrument_);
        const SoundStreamRef stream = host.CreateInstrumentStream(sequence, 1);
        const Samples first = ReadFirstChannel(stream);
        EXPECT_EQ(FindOnsets(first), c.onsets);
        stream->Seek(0);
        EXPECT_EQ(ReadFirstChannel(stream), first);
    }
}

// Playback seeks a new stream to the clock it keeps step with, which has run on a little while the output opened:
// the chord at the start must still sound, though late. A seek far ahead skips it.
TEST_F(Vst, AStreamSoughtAMomentAheadBeforeItIsReadStillPlaysTheFirstChord) {
    const struct {
        int32_t seek;
        bool heard;
    } cases[] = {{1'323, true}, {22'000, true}, {30'000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seek);
        VstPluginHost host(instrument_);
        const SoundStreamRef stream = host.CreateInstrumentStream(OneNote(), 0);
        stream->Seek(c.seek);
        std::vector<float> block(1'024);
        stream->Read(block.data(), static_cast<int>(block.size()));
        EXPECT_EQ(block[0] != 0, c.heard);
    }
}

// The thread that pulls the audio must never wait for the heap: not in a crowd of events, nor after a jump.
TEST_F(Vst, AnInstrumentStreamReadsWithoutAllocating) {
    MidiSequence sequence = OneNote();
    std::vector<MidiEvent>& events = sequence.GetTrack(1).events;
    events.insert(events.begin(), 1100, E::PitchBend(0, 1, 0));
    VstPluginHost host(instrument_);
    const SoundStreamRef stream = host.CreateInstrumentStream(sequence, 1);
    ASSERT_EQ(stream->Channels(), 1);
    std::vector<float> samples(static_cast<size_t>(stream->GetLength()));
    std::array<float, 1024> started{};
    {
        const ScopedHeapRefusal refusal;
        for (size_t frame = 0; frame < samples.size(); frame += MaxBlockFrames) {
            stream->Read(&samples[frame], static_cast<int>(std::min<size_t>(MaxBlockFrames, samples.size() - frame)));
        }
        stream->Seek(22'050);
        stream->Read(started.data(), static_cast<int>(started.size()));
    }
    EXPECT_TRUE(stream->IsGood());
    EXPECT_EQ(FindOnsets(samples), std::vector{22'050});
    EXPECT_EQ(samples.back(), 0);
    // The note starts again where the seek lands on it.
    EXPECT_EQ(started[0], 0.5F);
}

TEST_F(Vst, AnEffectKeepsTheChannelCountAndFailsItsStreamWhenItCrashes) {
    VstPluginHost host(TestPlugins::Path(L"effect"));
    host.SetParameter(0, 0.25F);
    const SoundStreamRef stream = host.Apply(MakeSampleStream({1, 1, 1}));
    EXPECT_EQ(ReadFrames(stream, 1), Samples{0.5F});
    host.SetParameter(0, 2);
    EXPECT_EQ(ReadFrames(stream, 1), Samples{0});
    EXPECT_FALSE(stream->IsGood());
    EXPECT_TRUE(host.IsUsable() && plugins_.crashMessages.empty());
    // It leaves the editor's rectangle unset: it has no editor.
    EXPECT_EQ(host.GetEditorSize().cx, 0);

    // One that cannot replace its outputs would pass silence off as its sound.
    VstPluginHost adding(TestPlugins::Path(L"adding"));
    ASSERT_TRUE(adding.IsUsable());
    const SoundStreamRef added = adding.Apply(MakeSampleStream({1, 1, 1}));
    EXPECT_EQ(ReadFrames(added, 1), Samples{0});
    EXPECT_FALSE(added->IsGood());
    EXPECT_EQ(adding.CreatePresetFromCurrent().value().name, L"Zachte strijkers in de caf");
}

/// Keeps the labels under which crashes were recorded.
class CrashLabels final : public Diagnostics {
public:
    void IncrementUsageCounter(std::wstring_view /*name*/) override {}
    void RecordFailure(std::wstring_view /*what*/, std::wstring_view /*reason*/) override {}
    void RecordCallStack(std::wstring_view identifier) override { labels.emplace_back(identifier); }
    void ReportAllocationFailure() override {}

    StringList labels;

private:
    ScopedService<Diagnostics> service_{*this};
};

// A crash while a stored program is named is recorded as the renaming's, even in its question for the program.
TEST_F(Vst, ACrashWhileAProgramIsRenamedIsRecordedAsTheRenaming) {
    MemorySink bytes;
    StructuredWriter writer(bytes, ContainerKind::Score, ScoreFormatVersion);
    writer.WriteInt(uint16_t{0x2003}, 1);
    writer.WriteWideString(uint16_t{0x2002}, L"Tweede");
    ASSERT_TRUE(writer.Close());
    const ByteBuffer state = bytes.Take();
    MemoryReader in(state);
    const StructuredReader reader(in, ContainerKind::Score);
    ASSERT_TRUE(reader.Ok());

    VstPluginHost adding(TestPlugins::Path(L"adding"));
    ASSERT_TRUE(adding.IsUsable());
    const CrashLabels crashes;
    adding.Read(reader.Root());
    EXPECT_EQ(crashes.labels, StringList{L"LVSTEPrNme"});
    EXPECT_EQ(plugins_.crashMessages.size(), 1u);
    EXPECT_FALSE(adding.IsUsable());
}

// The earlier layout of a host's record gives each value as the next element, whatever its id.
TEST_F(Vst, SettingsInTheEarlierLayoutComeBackAndAreStoredInThePresentOne) {
    MemorySink bytes;
    StructuredWriter writer(bytes, ContainerKind::Score, ScoreFormatVersion);
    writer.WriteBool(uint16_t{0x0101}, true);
    writer.WriteWideString(uint16_t{0x0102}, L"C:\\elders\\ander.dll");
    writer.WriteInt(uint16_t{0x0103}, 2);
    writer.WriteFloat(uint16_t{0x0104}, 0.75F);
    writer.WriteFloat(uint16_t{0x0105}, 0.25F);  // Beyond the plug-in's one parameter.
    ASSERT_TRUE(writer.Close());

    SoundPluginSetting setting;
    ASSERT_TRUE(setting.Restore(instrument_, bytes.Bytes(), task_));
    VstPluginHost& host = *setting.LookupCachedPlugin();
    EXPECT_EQ(VolumeOf(host), 0.75F);
    EXPECT_EQ(host.GetHolder().Get().pluginPath, instrument_);

    const ByteBuffer saved = setting.SaveState().value();
    MemoryReader source(saved);
    const StructuredReader reader(source, ContainerKind::Score);
    EXPECT_FALSE(VstPluginHost::IsFlatRecord(reader.Root()));
    SoundPluginSetting again;
    ASSERT_TRUE(again.Restore(instrument_, saved, task_));
    EXPECT_EQ(VolumeOf(*again.LookupCachedPlugin()), 0.75F);
}

// A setting takes from a stored record its options and its plug-in, and keeps in order what it does not know; the
// plug-in is named by the path element or by a stored effect, whichever comes last.
TEST_F(Vst, ASettingsRecordNamesItsPluginAndKeepsWhatItDoesNotKnow) {
    enum class Named { ByPath, ByVstEffect, ByOtherEffect, ByMissingPath };
    const struct {
        Named named;
        int32_t type;
    } cases[] = {{Named::ByPath, 1}, {Named::ByVstEffect, 1}, {Named::ByOtherEffect, 2}, {Named::ByMissingPath, 0}};
    for (const auto& test : cases) {
        SCOPED_TRACE(static_cast<int>(test.named));
        MemorySink bytes;
        StructuredWriter writer(bytes, ContainerKind::Score, ScoreFormatVersion);
        writer.WriteInt(uint16_t{0x7001}, 5);
        {
            const auto options = writer.Nest(0x1000);
            writer.WriteBool(uint16_t{0x2000}, true);
            writer.WriteInt(uint16_t{0x3000}, -3);
        }
        if (test.named == Named::ByPath) writer.WriteWideString(0x2000, instrument_);
        if (test.named == Named::ByMissingPath) writer.WriteWideString(0x2000, folder_.Path(L"weg.dll"));
        writer.WriteFloat(uint16_t{0x2001}, 0.5F);
        if (test.named == Named::ByVstEffect || test.named == Named::ByOtherEffect) {
            const auto effect = writer.Nest(0x4000);
            EffectHolder(test.named == Named::ByVstEffect ? Unprobed(instrument_) : AudioEffect{EffectType::Foreign})
                .Write(writer);
        }
        {
            const auto unknown = writer.Nest(0x7002);
            writer.WriteInt(uint16_t{0x0001}, 9);
        }
        ASSERT_TRUE(writer.Close());

        SoundPluginSetting setting;
        EXPECT_EQ(setting.Restore(instrument_, bytes.Bytes(), task_), test.type == 1);
        EXPECT_EQ(setting.GetStoredType(), test.type);
        EXPECT_TRUE(setting.OptionFlag());
        EXPECT_EQ(setting.OptionValue(), -3);
        EXPECT_EQ(setting.LookupCachedPlugin() != nullptr, test.type == 1);
        if (test.type == 1) {
            EXPECT_EQ(VolumeOf(*setting.LookupCachedPlugin()), 0.5F);
        }
        const auto& unknown = setting.GetUnknownElements();
        ASSERT_EQ(unknown.size(), 2u);
        EXPECT_EQ(unknown[0].id, 0x7001);
        EXPECT_EQ(unknown[0].payload, (ByteBuffer{5, 0, 0, 0}));
        EXPECT_EQ(unknown[1].id, 0x7002);
        EXPECT_EQ(unknown[1].type, ElementType::Container);
        EXPECT_FALSE(unknown[1].payload.empty());
        EXPECT_EQ(setting.Apply(GetSilentStream()), GetSilentStream());
    }
}

TEST_F(Vst, ResetGoesBackToTheParametersAndTheProgramNameOfTheLoadedPlugin) {
    VstPluginHost adding(TestPlugins::Path(L"adding"));
    ASSERT_TRUE(adding.IsUsable());
    const float loaded = VolumeOf(adding);
    ASSERT_EQ(adding.GetProgramName(0), L"Zachte strijkers in de caf\u00E9");
    adding.ApplyProgramImage({.name = L"Anders", .parameters = {0.9F}});
    ASSERT_EQ(adding.GetProgramName(0), L"Anders");
    ASSERT_EQ(VolumeOf(adding), 0.9F);
    adding.Reset();
    EXPECT_EQ(VolumeOf(adding), loaded);
    // As much of its name as a plug-in is given.
    EXPECT_EQ(adding.GetProgramName(0), L"Zachte strijkers in de c");
}

TEST_F(Vst, ARecordForAPluginThatDidNotLoadLeavesNothingPending) {
    MemorySink bytes;
    StructuredWriter writer(bytes, ContainerKind::Score, ScoreFormatVersion);
    writer.WriteInt(uint16_t{0x2003}, 1);
    writer.WriteFloat(uint16_t{0x2001}, 0.75F);
    ASSERT_TRUE(writer.Close());
    MemoryReader in(bytes.Bytes());
    const StructuredReader reader(in, ContainerKind::Score);

    VstPluginHost missing(folder_.Path(L"weg.dll"));
    missing.Read(reader.Root());
    EXPECT_EQ(missing.GetProgram(), 0);
    // A loaded plug-in answers with the stored program until its editor has opened.
    VstPluginHost host(instrument_);
    host.Read(reader.Root());
    EXPECT_EQ(host.GetProgram(), 1);
    EXPECT_EQ(VolumeOf(host), 0.75F);
}

// Whether a plug-in is there is settled when a stream is made: without one, an effect lets its input through and an
// instrument is silent.
TEST_F(Vst, WithoutAPluginAnEffectPassesItsInputAndAnInstrumentIsSilent) {
    const SoundStreamRef input = MakeSampleStream({0.25F, 0.5F, 0.75F});
    VstPluginHost missing(folder_.Path(L"weg.dll"));
    EXPECT_EQ(missing.Apply(input), input);
    EXPECT_EQ(missing.CreateInstrumentStream(OneNote(), 0), GetSilentStream());
    // It holds no plug-in, so it is no instance of the one it failed to load, but it keeps the path and the file's
    // name.
    EXPECT_EQ(missing.GetHolder().Get().type, EffectType::Undefined);
    EXPECT_FALSE(missing.GetHolder().Get().Equals(Unprobed(folder_.Path(L"weg.dll"))));
    EXPECT_EQ(missing.GetName(), L"weg");
    EXPECT_EQ(missing.GetPluginPath(), folder_.Path(L"weg.dll"));
    missing.Reset();
    EXPECT_EQ(missing.GetProgram(), 0);
    EXPECT_FALSE(missing.SaveUserPreset(L"mijn"));
    EXPECT_FALSE(FolderExists(missing.GetUserPresetFolder()));
    const VstPluginHost loaded(instrument_);
    EXPECT_TRUE(loaded.GetHolder().Get().Equals(Unprobed(instrument_)));
    EXPECT_EQ(loaded.GetEffectType(), EffectType::Vst);
    EXPECT_TRUE(loaded.CloneHost()->GetHolder().Get().Equals(Unprobed(instrument_)));
    // The limits and the kind a plug-in host answers, loaded or not, against those of the gain, which takes one
    // stream and gives one.
    const GainTransform plain;
    EXPECT_EQ((std::array{plain.MostInputs(), plain.MostOutputs(), int{plain.RunsPluginCode()}}),
              (std::array{1, 1, 0}));
    for (const VstPluginHost* host : std::array<const VstPluginHost*, 2>{&loaded, &missing}) {
        EXPECT_EQ((std::array{host->MostInputs(), host->MostOutputs(), int{host->RunsPluginCode()}}),
                  (std::array{32'767, 32'767, 1}));
    }
    VstPluginHost empty;
    EXPECT_FALSE(empty.IsUsable());
    EXPECT_EQ(empty.GetHolder().Get().type, EffectType::Undefined);
    EXPECT_EQ(empty.Apply(input), input);

    const SoundStreamRef passed = MakeVstEffectStream(std::make_shared<VstPlugin>(folder_.Path(L"weg.dll")), input);
    EXPECT_EQ(ReadFrames(passed, 3), (Samples{0.25F, 0.5F, 0.75F}));
    EXPECT_TRUE(passed->IsGood());
}

TEST_F(Vst, ACrashGivesOneMessageRetiresThePluginAndFailsTheExport) {
    SoundPluginSetting setting;
    ASSERT_TRUE(setting.SetEffect(Unprobed(TestPlugins::Path(L"crashing")), task_));
    EXPECT_EQ(Export(setting.LookupCachedPlugin()->CreateInstrumentStream(OneNote(), 1)), TaskResult::Failed);
    ASSERT_EQ(plugins_.crashMessages.size(), 1u);
    EXPECT_TRUE(plugins_.crashMessages[0].starts_with(L"Een bug in de VST-plug-in 'test_crashing' heeft"));
    EXPECT_FALSE(setting.LookupCachedPlugin() || setting.SaveState());

    // However long the plug-in's name, the message holds at most 259 characters.
    const WideString name(100, L'n');
    const WideString longest = Install(L"crashing", L"mine\\" + name + L".dll");
    WritePluginFolders(folder_.Path(L"mine") + L";");
    SoundPluginSetting other;
    ASSERT_TRUE(other.SetEffect(Unprobed(longest), task_));
    EXPECT_EQ(Export(other.LookupCachedPlugin()->CreateInstrumentStream(OneNote(), 1)), TaskResult::Failed);
    ASSERT_EQ(plugins_.crashMessages.size(), 2u);
    EXPECT_EQ(plugins_.crashMessages[1].size(), 259u);
    EXPECT_TRUE(plugins_.crashMessages[1].starts_with(L"Een bug in de VST-plug-in '" + name + L"' heeft"));
}

TEST_F(Vst, AStreamOutlivesItsHost) {
    const SoundStreamRef stream = VstPluginHost(instrument_).CreateInstrumentStream(OneNote(), 0);
    EXPECT_EQ(ReadFrames(stream, 1), Samples{0});
    EXPECT_EQ(stream->Status(), StreamStatus::PluginFailed);
}

TEST_F(Vst, StoredSettingsComeBackAndSurviveTheEditor) {
    SoundPluginSetting saved;
    ASSERT_TRUE(saved.SetEffect(Unprobed(instrument_), task_));
    saved.LookupCachedPlugin()->SetProgram(1);
    saved.LookupCachedPlugin()->ApplyProgramImage({.name = L"Warm"});
    saved.LookupCachedPlugin()->SetParameter(0, 0.75F);
    SoundPluginSetting restored;
    ASSERT_TRUE(restored.Restore(instrument_, saved.SaveState().value(), task_));
    EXPECT_EQ(restored.SaveState(), saved.SaveState());

    VstPluginHost& host = *restored.LookupCachedPlugin();
    const HiddenWindow parent(L"EditorParent", L"", HiddenWindow::Kind::TopLevel, [](auto...) { return std::nullopt; });
    host.OpenEditor(parent.Handle());
    EXPECT_EQ(host.GetEditorSize().cx, 320);
    EXPECT_EQ(VolumeOf(host), 0.75F);
    EXPECT_EQ(host.GetProgram(), 1);
    EXPECT_EQ(host.GetProgramName(1), L"Warm");
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, parent.Handle(), PluginParameterChangedMessage, PluginParameterChangedMessage,
                             PM_REMOVE));
    // The host that owns the plug-in, then the parameter's index.
    EXPECT_EQ(message.wParam, reinterpret_cast<WPARAM>(&host));
    EXPECT_EQ(message.lParam, 0);
    host.CloseEditor();
    EXPECT_FALSE(GetWindow(parent.Handle(), GW_CHILD));

    // The stored settings are given once: the plug-in forgets its volume again, and the host leaves it so.
    host.OpenEditor(parent.Handle());
    EXPECT_EQ(host.GetProgram(), 1);
    EXPECT_EQ(VolumeOf(host), 0.5F);
    host.CloseEditor();
}

TEST_F(Vst, ALibraryRemovedWhileItsInstanceLivesIsNotPlayed) {
    const WideString installed = Install(L"instrument", L"mine\\weg.dll");
    WritePluginFolders(folder_.Path(L"mine") + L";");
    SoundPluginSetting setting;
    ASSERT_TRUE(setting.SetEffect(Unprobed(installed), task_));
    const WideString away = folder_.Path(L"elders.dll");
    ASSERT_TRUE(MoveFileW(installed.c_str(), away.c_str()));
    EXPECT_FALSE(setting.LookupCachedPlugin());
    ASSERT_TRUE(MoveFileW(away.c_str(), installed.c_str()));
    EXPECT_TRUE(setting.LookupCachedPlugin());
}

TEST_F(Vst, AScoreCannotLoadALibraryFromOutsideTheUsersFolders) {
    const WideString stranger = Install(L"instrument", L"mine-not\\stranger.dll");
    const WideString folders = folder_.Path(L"mine") + L";";
    WritePluginFolders(folders);
    for (const WideString& path :
         {stranger, folder_.Path(L"mine\\..\\mine-not\\stranger.dll"), WideString(L"stranger.dll")}) {
        SoundPluginSetting setting;
        EXPECT_FALSE(setting.Restore(path, {}, task_));
        EXPECT_EQ(setting.GetHolder().Get().pluginPath, path);
    }
    EXPECT_FALSE(GetModuleHandleW(L"stranger.dll"));
    EXPECT_TRUE(task_.statusTexts.empty());
    EXPECT_EQ(ReadPluginFolders(), folders);
}

TEST_F(Vst, OnlyARealFailureIsRemembered) {
    const SettingsKey limits = SettingsKey::User(L"VST Limits");
    struct : RecordingTask {
        void SetStatusText(std::wstring_view, int) override { cancelled = true; }
    } impatient;
    SoundPluginSetting setting;
    EXPECT_FALSE(setting.SetEffect(Unprobed(TestPlugins::Path(L"hanging")), impatient));
    EXPECT_FALSE(limits.Exists());

    const AudioEffect broken = Unprobed(TestPlugins::Path(L"broken"));
    EXPECT_FALSE(setting.SetEffect(broken, task_));
    EXPECT_EQ(limits.ReadString(L"PluginRealLimit 0"), L"0");
    task_.statusTexts.clear();
    EXPECT_FALSE(setting.SetEffect(broken, task_));
    EXPECT_TRUE(task_.statusTexts.empty());
    EXPECT_FALSE(GetModuleHandleW(L"test_broken.dll"));

    // A name too long to store is known by its first 259 characters, in this run and the next. The newest entry
    // comes first, and the others keep what they knew.
    const AudioEffect named = VstEffect(broken.pluginPath, WideString(300, L'b'));
    EXPECT_FALSE(setting.SetEffect(named, task_));
    EXPECT_EQ(limits.ReadString(L"Plugin Number"), L"2");
    EXPECT_EQ(limits.ReadString(L"PluginFile 0"), WideString(259, L'b'));
    EXPECT_EQ(limits.ReadString(L"PluginFile 1"), L"test_broken");
    EXPECT_EQ(limits.ReadString(L"PluginRealLimit 1"), L"0");
    task_.statusTexts.clear();
    EXPECT_FALSE(setting.SetEffect(named, task_));
    EXPECT_FALSE(setting.SetEffect(broken, task_));
    EXPECT_TRUE(task_.statusTexts.empty());
}

// Each instance beyond those known to work is first made in a child, with all the instances there would be; a count
// that failed in an earlier run is refused without asking again.
TEST_F(Vst, AnotherInstanceIsTriedInAChildUnlessItsCountIsKnown) {
    const SettingsKey limits = SettingsKey::User(L"VST Limits");
    {
        std::array<SoundPluginSetting, 3> settings;
        for (size_t made = 0; made < settings.size(); ++made) {
            task_.statusTexts.clear();
            ASSERT_TRUE(settings[made].SetEffect(Unprobed(instrument_), task_)) << made;
            EXPECT_FALSE(task_.statusTexts.empty()) << made;
            EXPECT_EQ(limits.ReadString(L"PluginHistoryLimit 0"), std::to_wstring(made + 1));
        }
        // Two settings with the one plug-in have an instance each.
        EXPECT_NE(settings[0].LookupCachedPlugin(), settings[1].LookupCachedPlugin());
        EXPECT_EQ(limits.ReadString(L"PluginRealLimit 0"), L"2147483647");
    }

    ASSERT_TRUE(limits.WriteString(L"PluginHistoryLimit 0", L"1"));
    ASSERT_TRUE(limits.WriteString(L"PluginRealLimit 0", L"1"));
    task_.statusTexts.clear();
    SoundPluginSetting first;
    SoundPluginSetting second;
    EXPECT_TRUE(first.SetEffect(Unprobed(instrument_), task_));
    EXPECT_FALSE(second.SetEffect(Unprobed(instrument_), task_));
    EXPECT_FALSE(second.LookupCachedPlugin());
    EXPECT_TRUE(task_.statusTexts.empty());
}

// Every stored entry counts, the last as much as the first: a plug-in known to fail is refused without a child.
TEST_F(Vst, EveryStoredLimitIsReadBack) {
    const SettingsKey limits = SettingsKey::User(L"VST Limits");
    constexpr int Entries = 5;
    ASSERT_TRUE(limits.WriteInt(L"Plugin Number", Entries));
    for (int entry = 0; entry < Entries; ++entry) {
        ASSERT_TRUE(limits.WriteString(Format(L"PluginFile %d", entry), Format(L"Instrument %d", entry)));
        ASSERT_TRUE(limits.WriteString(Format(L"PluginHistoryLimit %d", entry), L"0"));
        ASSERT_TRUE(limits.WriteString(Format(L"PluginRealLimit %d", entry), L"0"));
    }
    for (const int entry : {0, Entries - 1}) {
        task_.statusTexts.clear();
        SoundPluginSetting setting;
        EXPECT_FALSE(setting.SetEffect(VstEffect(instrument_, Format(L"Instrument %d", entry)), task_)) << entry;
        EXPECT_TRUE(task_.statusTexts.empty()) << entry;
    }
    EXPECT_EQ(limits.ReadString(L"Plugin Number"), L"5");
}

TEST_F(Vst, AScanFindsInstrumentsAndListsWhatFails) {
    const WideString found = Install(L"instrument", L"deep\\found.DLL");
    Install(L"effect", L"effect.dll");
    Install(L"broken", L"broken.dll");
    // Made without harm in the child, refused by the host.
    Install(L"sourceless", L"sourceless.dll");
    folder_.Write(L"text.dll", "no library");
    PluginScan scan;
    ASSERT_EQ(ScanPluginFolder(task_, folder_.Path(), scan), TaskResult::Done);
    EXPECT_EQ(scan.failed, (StringList{L"broken", L"sourceless", L"text"}));
    SaveVstiList(scan.found);
    const VstiList list = LoadVstiList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, L"Testinstrument");
    EXPECT_EQ(list[0].pluginPath, found);
}

TEST_F(Vst, AScanKeepsToItsKindAndDepthAndStopsWhenCancelled) {
    Install(L"instrument", L"deep\\found.dll");
    const WideString effect = Install(L"effect", L"effect.dll");
    // An instrument in an effects scan is neither found nor failed; a scan that stays in its folder misses it too.
    // A folder that is not entered is passed by on the status line like a file.
    for (const bool recursive : {true, false}) {
        task_.statusTexts.clear();
        PluginScan scan{.recursive = recursive, .kind = recursive ? PluginKind::Effect : PluginKind::Any};
        ASSERT_EQ(ScanPluginFolder(task_, folder_.Path(), scan), TaskResult::Done);
        ASSERT_EQ(scan.found.size(), 1u) << recursive;
        EXPECT_EQ(scan.found[0].pluginPath, effect);
        EXPECT_TRUE(scan.failed.empty());
        EXPECT_EQ(
            std::ranges::count_if(task_.statusTexts, [](const WideString& text) { return text.ends_with(L"\\deep"); }),
            recursive ? 0 : 1);
    }
    task_.cancelled = true;
    PluginScan scan{.kind = PluginKind::Any};
    EXPECT_EQ(ScanPluginFolder(task_, folder_.Path(), scan), TaskResult::Cancelled);
    EXPECT_TRUE(scan.found.empty());

    // A cancel while the child tries the plug-in leaves it unloaded and failed, and ends the scan there.
    class CancelledWhileWaiting : public RecordingTask {
        WaitResult Wait(std::span<const HANDLE>, DWORD) override {
            cancelled = true;
            return WaitResult::Cancelled;
        }
    } waiting;
    PluginScan tried{.recursive = false, .kind = PluginKind::Any};
    EXPECT_EQ(ScanPluginFolder(waiting, folder_.Path(), tried), TaskResult::Cancelled);
    EXPECT_TRUE(tried.found.empty());
    EXPECT_EQ(tried.failed, StringList{L"effect"});
}

TEST_F(Vst, TheInstrumentListKeepsEveryPositionAndStoresOnlyInstruments) {
    AudioEffect foreign = CreateAudioEffect(EffectType::Foreign);
    foreign.pluginPath = L"C:\\elders\\vreemd.dll";
    SaveVstiList({VstEffect(L"C:\\plug\\een.dll", L"Een"), foreign, Unprobed(L"C:\\plug\\twee.dll")});
    const SettingsKey key = SettingsKey::User(sections::VstiPlugins);
    EXPECT_EQ(key.ReadString(L"VSTs Counts"), L"3");
    EXPECT_FALSE(key.ValueExists(L"VSTPath 1"));
    const VstiList list = LoadVstiList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, L"Een");
    // The foreign entry's place comes back as an instrument without a name or a file.
    EXPECT_EQ(list[1].type, EffectType::Vst);
    EXPECT_EQ(list[1].name, L"");
    EXPECT_EQ(list[1].pluginPath, L"");
    EXPECT_FALSE(list[1].FileExists());
    EXPECT_EQ(list[2].pluginPath, L"C:\\plug\\twee.dll");

    // A count that promises more than the settings hold, and a name too long to hold.
    key.WriteInt(L"VSTs Counts", 5);
    key.WriteString(L"VSTName 4", WideString(300, L'n'));
    const VstiList promised = LoadVstiList();
    ASSERT_EQ(promised.size(), 5u);
    EXPECT_EQ(promised[4].name.size(), 259u);
}

TEST_F(Vst, APresetHoldsThePresentSoundAndIsDeletedByItsFile) {
    const ScratchDataFolders data;
    for (const auto& [kind, size] : {std::pair{L"instrument", 65u}, {L"effect", 61u}}) {
        VstPluginHost host(TestPlugins::Path(kind));
        ASSERT_TRUE(host.SaveUserPreset(L"Mijn klank"));
        host.SetParameter(0, 0.75F);
        ASSERT_TRUE(host.SaveUserPreset(L"Mijn klank"));
        EXPECT_FALSE(host.SaveUserPreset(L"..\\weg") || host.SaveProgramFile(folder_.Path(L"no\\a.fxp")));
        const FxpPreset preset = *host.ListUserPresets().at(0);
        const ByteBuffer file = ReadWholeFile(preset.path).value();
        EXPECT_EQ(file.size(), size);
        EXPECT_EQ(file[7], size - 8);
        EXPECT_FALSE(ReadProgramFile(folder_.Write(L"cut.fxp", ByteSpan(file).first(59))));

        host.Reset();
        EXPECT_EQ(VolumeOf(host), 0.5F);
        host.ApplyProgramImage(preset.image);
        EXPECT_EQ(VolumeOf(host), 0.75F);
        EXPECT_EQ(host.GetProgramName(0), L"Mijn klank");
        // An image of the other kind, values where the plug-in keeps a chunk or the reverse, only renames.
        ProgramImage otherKind{.name = L"Ander soort", .parameters = {0.1F, 0.1F}};
        if (!preset.image.chunk) otherKind.chunk = ByteBuffer(4, 1);
        host.ApplyProgramImage(otherKind);
        EXPECT_EQ(VolumeOf(host), 0.75F) << kind;
        EXPECT_EQ(host.GetProgramName(0), L"Ander soort");
        host.ApplyProgramImage({.name = L"Onbekend", .parameters = {0.1F, 0.1F}, .isKnownFormat = false});
        EXPECT_EQ(VolumeOf(host), 0.75F) << kind;
        EXPECT_EQ(host.GetProgramName(0), L"Onbekend");
        ASSERT_TRUE(MoveFileRetrying(preset.path, JoinPath(host.GetUserPresetFolder(), L"Anders.fxp")));
        EXPECT_TRUE(VstPluginHost::DeleteUserPreset(*host.ListUserPresets().at(0)));
        EXPECT_TRUE(host.ListUserPresets().empty());
    }
}

TEST_F(Vst, FolderListsKeepOneOfEach) {
    folder_.Write(L"a\\b\\file", "");
    const WideString outer = folder_.Path(L"a");
    WideString list = Join(StringList{folder_.Path(L"a\\b"), outer, folder_.Path(L"gone"), outer + L"\\"}, L";");
    EXPECT_TRUE(CleanPluginFolders(list));
    EXPECT_EQ(list, outer);
    EXPECT_FALSE(AddPluginFolder(list, folder_.Path(L"A\\B\\c")));
    EXPECT_TRUE(AddPluginFolder(list, outer + L"b;rest"));
    EXPECT_EQ(list, outer + L";" + outer + L"b");
    // No folder contains nothing, so nothing is added like any other folder.
    EXPECT_TRUE(AddPluginFolder(list, L";rest"));
    EXPECT_EQ(list, outer + L";" + outer + L"b;");
}

TEST(ProgramFile, StoresOneProgramBigEndianWithItsPadByte) {
    const TempFolder folder;
    const WideString path = folder.Path(L"program.fxp");
    const auto write = [&path](const ProgramImage& image) {
        EXPECT_TRUE(WriteProgramFile(image, path));
        return ReadWholeFile(path).value_or(ByteBuffer());
    };
    const auto wordAt = [](const ByteBuffer& bytes, size_t offset) {
        return uint32_t{bytes.at(offset)} << 24 | uint32_t{bytes.at(offset + 1)} << 16 |
               uint32_t{bytes.at(offset + 2)} << 8 | bytes.at(offset + 3);
    };

    const ProgramImage chunky{.pluginId = 0x41424344,
                              .pluginVersion = 3,
                              .name = L"Dertig tekens lang, en meer dan dat",
                              .chunk = ByteBuffer(100, 7)};
    const ByteBuffer chunkFile = write(chunky);
    EXPECT_EQ(chunkFile.size(), 161u);
    EXPECT_EQ(AsText(chunkFile).substr(0, 4), "CcnK");
    EXPECT_EQ(wordAt(chunkFile, 4), 153u);
    EXPECT_EQ(AsText(chunkFile).substr(8, 4), "FPCh");
    EXPECT_EQ(wordAt(chunkFile, 16), 0x41424344u);
    EXPECT_EQ(wordAt(chunkFile, 56), 100u);
    EXPECT_EQ(chunkFile[55], 0);
    std::optional<ProgramImage> read = ReadProgramFile(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, L"Dertig tekens lang, en meer");  // 27 bytes.
    EXPECT_EQ(read->chunk, chunky.chunk);

    const ByteBuffer empty = write({});
    EXPECT_EQ(empty.size(), 61u);
    EXPECT_EQ(AsText(empty).substr(8, 4), "FxCk");
    EXPECT_EQ(wordAt(empty, 4), 53u);
    EXPECT_EQ(wordAt(empty, 24), 0u);

    const ProgramImage values{.name = L"Zacht", .parameters = {0.25F, 1}};
    const ByteBuffer valueFile = write(values);
    EXPECT_EQ(valueFile.size(), 64u);
    EXPECT_EQ(wordAt(valueFile, 56), 0x3E800000u);
    EXPECT_EQ(ReadProgramFile(path), values);
    // Cut short of its values, or with another magic, it is no program.
    ASSERT_TRUE(WriteWholeFile(path, ByteSpan(valueFile).first(60)));
    EXPECT_FALSE(ReadProgramFile(path));
    ByteBuffer bank = valueFile;
    bank[0] = 'X';
    ASSERT_TRUE(WriteWholeFile(path, bank));
    EXPECT_FALSE(ReadProgramFile(path));
    // A format tag of neither kind still makes a program, of its header only.
    ByteBuffer other = valueFile;
    other[10] = 'B';
    ASSERT_TRUE(WriteWholeFile(path, ByteSpan(other).first(56)));
    read = ReadProgramFile(path);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->isKnownFormat);
    EXPECT_EQ(read->name, L"Zacht");
    EXPECT_TRUE(read->parameters.empty());
}

// The earlier layout: the holder's type, the effect's type, its name and, for a VST effect, its path.
TEST(AudioEffect, IsReadFromTheEarlierLayout) {
    const WideString longName(300, L'n');
    struct Case {
        std::vector<int32_t> codes;
        std::vector<WideString> texts;
        EffectType type;
        WideString name;
        WideString path;
    };
    const Case cases[] = {
        {{1, 1}, {L"Vleugel", L"C:\\vst\\piano.dll"}, EffectType::Vst, L"Vleugel", L"C:\\vst\\piano.dll"},
        {{2, 2}, {L"Elders", L"C:\\niet.dll"}, EffectType::Foreign, L"Elders", L""},
        {{9, 9}, {longName}, EffectType::Undefined, longName.substr(0, 259), L""},
        {{1, 5}, {L"Raar", L"C:\\raar.dll"}, EffectType::Undefined, L"Raar", L"C:\\raar.dll"},
        // Without even a type the holder keeps what it held.
        {{}, {}, EffectType::Foreign, L"Vorig", L""},
    };
    for (const Case& test : cases) {
        MemorySink bytes;
        StructuredWriter writer(bytes, ContainerKind::Score, 1);
        uint16_t id = 0x0100;
        for (const int32_t code : test.codes) writer.WriteInt(id++, code);
        for (const WideString& text : test.texts) writer.WriteWideString(id++, text);
        ASSERT_TRUE(writer.Close());
        MemoryReader source(bytes.Bytes());
        const StructuredReader reader(source, ContainerKind::Score);
        FlatRecordReader flat(reader.Root());
        EffectHolder holder(AudioEffect{EffectType::Foreign, L"Vorig"});
        holder.ReadFlat(flat);
        EXPECT_EQ(holder.Get().type, test.type) << test.name.substr(0, 10);
        EXPECT_EQ(holder.Get().name, test.name);
        EXPECT_EQ(holder.Get().pluginPath, test.path);
    }
}

// Only an effect made from a bare path, or from the settings, loads its library to ask it; a stored one says only
// whether its file is there, and a library outside the user's plug-in folders is never loaded.
TEST_F(Vst, EffectsOfAPathOrOfSettingsAskTheirLibraryAndStoredOnesDoNot) {
    const WideString name = VstPluginHost(instrument_).GetEffectName();
    const AudioEffect probed = VstEffect(instrument_);
    EXPECT_EQ(probed.name, name.empty() ? L"test_instrument" : name);
    EXPECT_TRUE(probed.IsUsable());
    EXPECT_FALSE(probed.IsInstrument());
    EXPECT_TRUE(probed.CreateHost());
    EXPECT_TRUE(MakeVstEffectHolder(instrument_).Get().IsUsable());
    probed.SaveSettings(L"Proef");
    const AudioEffect loaded = AudioEffect::LoadSettings(L"Proef");
    EXPECT_TRUE(loaded.IsUsable());
    EXPECT_TRUE(loaded.IsInstrument());
    EXPECT_TRUE(EffectHolder(loaded).IsInstrument());

    // The settings name no path: an empty one is tried, and is not usable.
    ASSERT_TRUE(WriteSettingInt(sections::Settings, L"LeegPluginType", 1));
    EXPECT_FALSE(AudioEffect::LoadSettings(L"Leeg").IsUsable());
    EXPECT_FALSE(AudioEffect::LoadSettings(L"Leeg").CreateHost());

    const WideString elsewhere = Install(L"instrument", L"elders.dll");
    const AudioEffect stranger = VstEffect(elsewhere);
    EXPECT_EQ(stranger.name, L"elders");
    EXPECT_FALSE(stranger.IsUsable() || stranger.CreateHost());
    EXPECT_FALSE(GetModuleHandleW(L"elders.dll"));

    const auto roundTrip = [](const AudioEffect& effect) {
        MemorySink bytes;
        StructuredWriter writer(bytes, ContainerKind::Score, 1);
        EffectHolder(effect).Write(writer);
        EXPECT_TRUE(writer.Close());
        MemoryReader source(bytes.Bytes());
        EffectHolder read;
        read.Read(StructuredReader(source, ContainerKind::Score).Root());
        return read.Get();
    };
    const struct {
        WideString path;
        bool usable;
    } stored[] = {{elsewhere, true}, {folder_.Path(L"weg.dll"), false}, {instrument_, true}};
    for (const auto& test : stored) {
        const AudioEffect read = roundTrip(loaded.pluginPath == test.path ? loaded : Unprobed(test.path));
        EXPECT_EQ(read.IsUsable(), test.usable) << test.path;
        EXPECT_FALSE(read.IsInstrument()) << test.path;
    }
    EXPECT_FALSE(GetModuleHandleW(L"elders.dll"));

    // Longer names and paths are cut to 259 characters.
    MemorySink bytes;
    StructuredWriter writer(bytes, ContainerKind::Score, 1);
    writer.WriteInt(0x4001, EffectType::Vst);
    {
        const auto record = writer.Nest(0x4000);
        {
            const auto common = writer.Nest(0x4000);
            writer.WriteInt(0x4001, EffectType::Vst);
            writer.WriteWideString(0x4002, WideString(300, L'n'));
        }
        writer.WriteWideString(0x2000, WideString(300, L'p'));
    }
    ASSERT_TRUE(writer.Close());
    MemoryReader source(bytes.Bytes());
    EffectHolder longest;
    longest.Read(StructuredReader(source, ContainerKind::Score).Root());
    EXPECT_EQ(longest.Get().name, WideString(259, L'n'));
    EXPECT_EQ(longest.Get().pluginPath, WideString(259, L'p'));
}

TEST(AudioEffect, SurvivesStoring) {
    const AudioEffect effect = VstEffect(L"C:\\vst\\piano.dll", L"Vleugel");
    const auto roundTrip = [](const EffectHolder& holder, EffectHolder read) {
        MemorySink bytes;
        StructuredWriter writer(bytes, ContainerKind::Score, 1);
        holder.Write(writer);
        EXPECT_TRUE(writer.Close());
        MemoryReader source(bytes.Bytes());
        read.Read(StructuredReader(source, ContainerKind::Score).Root());
        return read.Get();
    };
    const AudioEffect read = roundTrip(EffectHolder(effect), {});
    EXPECT_TRUE(read.Equals(effect));
    EXPECT_EQ(read.name, effect.name);
    // A type that has no class of its own is made undefined, and then keeps the type and name that it stored.
    EXPECT_EQ(CreateAudioEffect(EffectType::Foreign).type, EffectType::Undefined);
    const AudioEffect foreign{EffectType::Foreign, L"Elders"};
    const AudioEffect other = roundTrip(EffectHolder(foreign), EffectHolder(effect));
    EXPECT_EQ(other.type, EffectType::Foreign);
    EXPECT_EQ(other.name, L"Elders");
    EXPECT_FALSE(other.Equals(effect));
    // Only a VST effect compares; one of any other kind neither equals nor differs.
    EXPECT_TRUE(effect.Differs(other));
    EXPECT_FALSE(other.Differs(effect));
    EXPECT_FALSE(AudioEffect{}.Differs(AudioEffect{}));
    EXPECT_FALSE(effect.Differs(read));

    effect.SaveSettings(L"Last");
    EXPECT_TRUE(AudioEffect::LoadSettings(L"Last").Equals(effect));
    foreign.SaveSettings(L"Elders");
    EXPECT_EQ(AudioEffect::LoadSettings(L"Elders").type, EffectType::Foreign);
    EXPECT_FALSE(AudioEffect::LoadSettings(L"Nergens").FileExists());

    // Paths are compared as they are spelled.
    EXPECT_FALSE(Unprobed(L"C:\\vst\\Piano.dll").Equals(effect));

    // A body that comes before any type is not read: without a type the held effect stays, and a type after it gives
    // an empty effect of that type.
    for (const bool typeAfter : {false, true}) {
        MemorySink bytes;
        StructuredWriter writer(bytes, ContainerKind::Score, 1);
        {
            const auto body = writer.Nest(0x4000);
            effect.WriteRecord(writer);
        }
        if (typeAfter) writer.WriteInt(0x4001, EffectType::Vst);
        ASSERT_TRUE(writer.Close());
        MemoryReader source(bytes.Bytes());
        EffectHolder holder(foreign);
        holder.Read(StructuredReader(source, ContainerKind::Score).Root());
        EXPECT_EQ(holder.Get().type, typeAfter ? EffectType::Vst : EffectType::Foreign);
        EXPECT_TRUE(holder.Get().pluginPath.empty());
    }
}

}  // namespace
}  // namespace vesk
