#pragma once

#include "vesk/audio/sound_stream.h"
#include "vesk/audio/sound_writer.h"
#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"

namespace vesk {

struct AudioProcessingJob {
    WideString title = L"Audio Verwerken";
    WideString detail = L"Een ogenblik geduld...";
    SoundStreamRef input;
    SoundWriterRef writer = NewNullSoundWriter();
    /// With `fade`, the first and last 100 ms cross-fade with this stream.
    SoundStreamRef other;
    bool fade = false;
};

/// Moves the rest of the input into the writer, in the writer's format and within full scale, and finishes the writer.
/// Unless the result is Done, what was written so far is the caller's to remove.
[[nodiscard]] TaskResult RunAudioProcessingJob(TaskContext& task, const AudioProcessingJob& job);

}  // namespace vesk
