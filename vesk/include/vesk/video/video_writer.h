#pragma once

#include "vesk/audio/sound_stream.h"
#include "vesk/audio/sound_writer.h"
#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"
#include "vesk/video/channel_layout_filter.h"
#include "vesk/video/frame_sink.h"
#include "vesk/video/frame_source.h"
#include "vesk/video/video_output_settings.h"

namespace vesk {

/// The two inputs of a film being written: the pictures and, where the output has sound, the sound. The film lies
/// beside its target until Finish has succeeded; dropped any other way, it leaves nothing, and an older file of the
/// target's name is untouched.
struct VideoWriter {
    FrameSinkRef sink;
    /// A discarding writer when the output takes no sound.
    SoundWriterRef sound = NewNullSoundWriter();
    bool takesSound = false;

    /// Completes the sound, then the pictures and the file. True only when all of it was stored.
    [[nodiscard]] bool Finish();
};

/// True for a Windows Media film of at least 3840 x 2160 pixels on Windows Vista or later, which our own session
/// with the system's encoders writes before the runtime is tried.
bool TriesEncoderPipelineFirst(const VideoOutputSettings& settings, const VideoFormat& frames);
/// False for the output types that no writer here makes.
bool HasVideoWriter(const VideoOutputSettings& settings);
/// What the user is told for such a type; the path gives its extension.
WideString NoVideoWriterText(const WideString& path);

/// Opens the writer that the output type calls for. Sound is wanted when the rate and the channel count are both
/// non-zero; an output that should have sound and whose sound encoder does not start is written without its sound track
/// (a GIF has none). Components that are missing are installed through the task. A failure is told through the task's
/// error display, in Dutch, unless the task was cancelled.
[[nodiscard]] bool OpenVideoWriter(TaskContext& task, const VideoFormat& frames, int sampleRate, int channels,
                                   const WideString& path, const VideoOutputSettings& settings, VideoWriter& writer);

/// PrepareFrameSourceAndWriter for a sound stream, which is then converted to the rate and channels that the writer
/// takes. `layoutIndex` names the stream's channel layout; -1 stands for the default one of its channel count.
/// `fillGaps` is handed on: a frame then comes at least ten times a second.
[[nodiscard]] bool PrepareVideoOutput(TaskContext& task, FrameSourceRef& frames, SoundStreamRef& audio,
                                      const WideString& path, const VideoOutputSettings& settings, VideoWriter& writer,
                                      int layoutIndex = -1, bool fillGaps = false);

/// Resamples the sound to a writer's rate and gives it the writer's channels: remixed between layouts by
/// `remixers` when the codec library is there (an empty factory says it is not), else mixed down or repeated
/// plainly. Sound that may go beyond full scale is then limited.
void ConvertForSoundWriter(SoundStreamRef& audio, int sampleRate, int channels, int layoutIndex,
                           const ChannelRemixerFactory& remixers);

/// Opens the writer for frames that come from a source, and puts filters behind the source so that its frames reach
/// the writer in the writer's format: first at the size and rate of the settings' picture block, then at the frame
/// size that the output type calls for, then in the sink's own size, shape and pixel format. With `fillGaps` a frame
/// comes at least ten times a second, the last one repeated. On success `source` is the adapted source.
[[nodiscard]] bool PrepareFrameSourceAndWriter(TaskContext& task, FrameSourceRef& source, int sampleRate, int channels,
                                               const WideString& path, const VideoOutputSettings& settings,
                                               bool fillGaps, VideoWriter& writer);

/// Opens the writer for a caller that pushes frames itself, and puts filters in front of its sink so that it takes
/// frames of `frames`' format, changed by the settings' picture block: the block's rate and size replace the format's
/// where its flags say so. The sink of `writer` then accepts frames of that format.
[[nodiscard]] bool PrepareWriterChain(TaskContext& task, const VideoFormat& frames, int sampleRate, int channels,
                                      const WideString& path, const VideoOutputSettings& settings, bool fillGaps,
                                      VideoWriter& writer);

/// The message for a sink that failed to open.
WideString FrameSinkErrorText(FrameStatus status);

}  // namespace vesk
