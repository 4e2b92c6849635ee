#include "app/export/video_export.h"

#include <tuple>

#include "app/export/video_frames.h"
#include "vesk/audio/midi_file.h"
#include "vesk/audio/midi_rendering.h"
#include "vesk/audio/playback_mixer.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/path.h"
#include "vesk/video/export_leftovers.h"
#include "vesk/video/parallel_frames.h"
#include "vesk/video/video_conversion.h"

namespace varnelo {
namespace {

/// After the music the film goes on this long, fading to the end card.
constexpr int32_t TailMs = 2000;
constexpr int SampleRate = 44'100;

/// A file in the temporary folder that goes with the scope.
class TemporaryFile {
public:
    explicit TemporaryFile(WideString path) : path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!path_.empty()) std::ignore = DeleteFileRetrying(path_);  // Nobody is left to tell.
    }
    const WideString& Path() const { return path_; }

private:
    WideString path_;
};

TaskResult Unless(TaskContext& task) {
    return task.IsCancelled() ? TaskResult::Cancelled : TaskResult::Failed;
}

}  // namespace

const wchar_t VideoWatermarkText[] = L"Gemaakt met Varnelo van Orvik Software";

SIZE VideoExportSettings::FrameSize() const {
    // Odd sides would have every frame resampled for the encoder, which blurs the staff lines.
    const int32_t height = std::max(windowHeight, 2) & ~1;
    int32_t width = std::max(windowWidth, 2);
    if (aspect == Wide) width = (height * 16 + 4) / 9;
    if (aspect == Television) width = (height * 4 + 1) / 3;
    return {width & ~1, height};
}

bool HasAudibleNotes(const Score& score) {
    // A performance in which no note sounds fails: one of rests only, or with every staff silenced, as well as one of
    // empty bars.
    MidiSequence performance;
    NoteLinkTable noteLinks;
    PlainTaskContext task;
    return score.HasAnyEvent() && PerformanceBuilder(performance, score, noteLinks).Build(task) == TaskResult::Done;
}

namespace {

/// The export proper: the sound, the frames and the film.
TaskResult WriteScoreVideo(Score& score, const VideoExportSettings& settings, TaskContext& task, bool& soundBrokeDown) {
    VideoOutputSettings output(OutputTypeFromExtension(settings.outputPath));
    ApplyResolutionToOutputSettings(output, settings.resolution);
    if (!HasVideoWriter(output)) {
        task.ReportError(NoVideoWriterText(settings.outputPath));
        return TaskResult::Failed;
    }
    task.SetStatusText(L"Audio aan het verwerken", 0);
    MidiSequence performance;
    NoteLinkTable noteLinks;
    {
        ForwardingTaskContext building(task, 0, 0.1);
        if (const TaskResult built = PerformanceBuilder(performance, score, noteLinks).Build(building);
            built != TaskResult::Done)
            return built;
    }
    task.SetProgress(0.1);
    const TemporaryFile midi(MakeUniqueFileName(UserTempFolder(), L".mid"));
    if (midi.Path().empty() || !WriteMidiFile(midi.Path(), performance) || !FileExists(midi.Path()))
        return TaskResult::Failed;
    SoundStreamRef rendered;
    {
        ForwardingTaskContext rendering(task, 0.1, 0.2);
        // The sound is rendered while the frames are drawn; the writer waits for it where it must.
        rendered = OpenMidiFileRenderingAhead(midi.Path(), rendering);
    }
    // A rendering that broke down comes back with a bad status, after saying what it could; one that came out empty is
    // a film that cannot be made.
    if (!rendered->IsGood() && !task.IsCancelled()) {
        soundBrokeDown = true;
        return TaskResult::Failed;
    }
    if (rendered->GetLength() <= 0 || task.IsCancelled()) return Unless(task);
    task.SetProgress(0.3);

    const int32_t musicMs = SamplesToMilliseconds(rendered->GetLength(), rendered->SampleRate());
    PlaybackMixer mixer(SampleRate, 2);
    mixer.SetStereoVoice(rendered, 0);
    mixer.SetStereoVoice(MakeSilenceStream(musicMs + TailMs, rendered->SampleRate()), 1);
    SoundStreamRef audio = mixer.GetOutput();
    if (!audio->IsGood()) return TaskResult::Failed;
    const int32_t audioMs = SamplesToMilliseconds(audio->GetLength(), audio->SampleRate());

    const SIZE size = settings.FrameSize();
    const int threads = settings.drawingThreads > 0 ? settings.drawingThreads
                                                    : FrameDrawingThreads(uint64_t(size.cx) * uint64_t(size.cy) * 4);
    // The writer's encoders keep the task they were opened with for their waits, so it lives as long as they do.
    ForwardingTaskContext preparing(task, 0.3, 0.2);
    VideoConversionJob job;
    // The frames are drawn as fast as the machine can: each one is worth waiting for.
    job.waitForFrames = true;
    job.frames = MakeScoreFilmFrames({.score = score,
                                      .size = size,
                                      .frameRate = settings.frameRate,
                                      .durationMs = audioMs,
                                      .performance = performance,
                                      .noteLinks = noteLinks,
                                      .clock = settings.timeDisplay ? audio : GetSilentStream(),
                                      .watermark = settings.watermark ? WideString(VideoWatermarkText) : WideString()},
                                     threads);
    if (job.frames->IsFailed()) return TaskResult::Failed;

    task.SetStatusText(L"Video aan het verwerken", 0);
    if (!PrepareVideoOutput(preparing, job.frames, audio, settings.outputPath, output, job.writer)) return Unless(task);
    job.audio = audio;
    task.SetProgress(0.5);
    ForwardingTaskContext converting(task, 0.5, 0.5);
    return RunVideoConversion(converting, job);
}

}  // namespace

TaskResult ExportScoreVideo(Score& score, const VideoExportSettings& settings, TaskContext& task,
                            bool* soundBrokeDown) {
    // What killed exports left behind goes as the save's leftovers go: from the temporary folder now, and from the
    // film's folder when this film is done.
    RemoveLeftoverExportFiles(UserTempFolder());
    bool brokeDown = false;
    const TaskResult result = WriteScoreVideo(score, settings, task, brokeDown);
    if (soundBrokeDown) *soundBrokeDown = brokeDown;
    RemoveLeftoverFilms(GetFolderPart(settings.outputPath));
    return result;
}

}  // namespace varnelo
