#include "app/playback/audio_rendering.h"

#include <tuple>
#include <utility>

#include "vesk/audio/midi_file.h"
#include "vesk/audio/midi_rendering.h"
#include "vesk/audio/stream_pump.h"
#include "vesk/audio/wav_file.h"
#include "vesk/audio/wave_format.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/path.h"
#include "vesk/core/scope.h"
#include "vesk/core/user_setting.h"

namespace varnelo {
namespace {

constexpr int Stereo = 2;
constexpr UserSetting<bool> ForceSampleRate{L"SampleRateAuto", false, L"WavSettings"};
constexpr UserSetting<bool> ForceChannels{L"ChansAuto", false, L"WavSettings"};
constexpr wchar_t CannotConvert[] = L"Kan audiobestand niet converteren/bewaren.";

TaskResult ReportIfFailed(TaskResult result, TaskContext& task, std::wstring_view reason) {
    if (result == TaskResult::Failed) task.ReportError(reason);
    return result;
}

/// The PCM writer lays out its own file header from the record's bits, rate and channels.
WaveFormat ExportFormat() {
    constexpr int Bits = 16;
    WaveFormat format;
    BuildPcmWaveFormat(format, Bits, DefaultSampleRate, Stereo);
    LoadWavExportCodec(format);
    if (ForceSampleRate.Read()) format.sampleRate = DefaultSampleRate;
    if (ForceChannels.Read()) format.channels = Stereo;
    if (format.tag == WaveTag::Pcm)
        BuildPcmWaveFormat(format, format.bitsPerSample, static_cast<int>(format.sampleRate), format.channels);
    return format;
}

/// Writes the MIDI file, which moves the progress to `written`, and renders it up to `rendered`. The caller owns the
/// temporary file `wavPath` after a success.
TaskResult Synthesize(const MidiSequence& sequence, TaskContext& task, WideString& wavPath, double written,
                      double rendered) {
    const WideString midiPath = MakeTempFileName();
    const ScopeExit deleteMidi([&] { std::ignore = DeleteFileRetrying(midiPath); });  // Temporary.
    MidiSequence ringing = sequence;
    LetTheLastNotesRingOut(ringing);
    if (!WriteMidiFile(midiPath, ringing)) return TaskResult::Failed;
    if (task.IsCancelled()) return TaskResult::Cancelled;
    task.SetProgress(written);
    ForwardingTaskContext rendering(task, written, rendered - written);
    const TaskResult result = RenderMidiFile(midiPath, rendering, wavPath);
    // What a cancelled render left is of no use here.
    if (result != TaskResult::Done && !wavPath.empty()) std::ignore = DeleteFileRetrying(std::exchange(wavPath, {}));
    return result;
}

TaskResult RenderWithoutInstruments(const MidiSequence& performance, const WideString& path, TaskContext& task) {
    WideString wavPath;
    if (const TaskResult result = Synthesize(performance, task, wavPath, 0.5, 1); result != TaskResult::Done) {
        return result;
    }
    if (MoveFileReplacingRetrying(wavPath, path)) return TaskResult::Done;
    std::ignore = DeleteFileRetrying(wavPath);  // A temporary file; the failure that matters is the move's.
    return TaskResult::Failed;
}

TaskResult WriteMix(const PlaybackMixer& mixer, const WideString& path, const WaveFormat& format, TaskContext& task) {
    FileReplacement file(path);
    const TaskResult result = RunAudioProcessingJob(
        task, {.input = mixer.GetOutput(), .writer = CreateWavWriterForFormat(file.TemporaryPath(), format)});
    return result != TaskResult::Done || file.Commit() ? result : TaskResult::Failed;
}

}  // namespace

TaskResult RenderPerformance(const Score& score, MidiSequence performance, InstrumentRack& rack, const WideString& path,
                             TaskContext& task, double share, MixFormat mixFormat) {
    PlaybackMixer mixer;
    const InstrumentRack::Mixed mixed = rack.MixInstruments(score, performance, mixer, task, 0);
    if (task.IsCancelled()) return TaskResult::Cancelled;
    if (!mixed.errors.empty()) return ReportIfFailed(TaskResult::Failed, task, mixed.errors.front());
    if (mixed.voiceCount == 0)
        return ReportIfFailed(RenderWithoutInstruments(performance, path, task), task, CannotConvert);

    // A tenth of the whole export, in this task's terms.
    const double tenth = share > 0.2 ? 0.1 / share : 0.5;
    double mixingFrom = 0;
    if (HasNotesLeftToMidi(performance)) {
        WideString wavPath;
        const TaskResult result = Synthesize(performance, task, wavPath, tenth, 2 * tenth);
        if (result != TaskResult::Done) return ReportIfFailed(result, task, L"Kan MIDI-nummer niet bewaren");
        mixer.SetStereoVoice(OpenTemporaryWavFile(wavPath), mixed.voiceCount);
        mixingFrom = 2 * tenth;
    }
    ForwardingTaskContext mixing(task, mixingFrom, 1 - mixingFrom);
    // The MP3 encoder takes 44,100 frames a second of two channels, whatever format WAV exports are given.
    WaveFormat format;
    if (mixFormat == MixFormat::Mp3Input) {
        BuildPcmWaveFormat(format, 16, DefaultSampleRate, Stereo);
    } else {
        format = ExportFormat();
    }
    return ReportIfFailed(WriteMix(mixer, path, format, mixing), task, CannotConvert);
}

}  // namespace varnelo
