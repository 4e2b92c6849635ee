#pragma once

#include <cstdint>

#include "vesk/audio/sound_stream.h"
#include "vesk/core/task_context.h"
#include "vesk/video/frame_source.h"
#include "vesk/video/video_writer.h"

namespace vesk {

/// A film to write: where its pictures and sound come from and the writer that takes them.
struct VideoConversionJob {
    FrameSourceRef frames;
    /// The silent stream when there is no sound.
    SoundStreamRef audio = GetSilentStream();
    VideoWriter writer;
    /// Milliseconds; the conversion ends at the first frame that reaches it. 0 or less: no limit.
    int32_t limitMs = 0;
    /// The sound stops at the last frame's time.
    bool trimSound = true;
    /// The source takes as long as it needs for each frame. Otherwise it is asked again every 100 ms, and the film
    /// ends after 300 questions in a row that brought neither a frame nor sound. A film of the score waits.
    bool waitForFrames = false;

    // What the conversion found.
    bool framesOutOfOrder = false;  ///< A frame no later than the one before it was left out.
    bool frameNotWritten = false;
    bool outOfMemory = false;
    /// The time of the last frame written.
    int32_t finalTimeMs = 0;
};

/// Writes the frames and the sound in time order, the sound up to half a second ahead, and completes the file. Done
/// only when the file is complete; after a cancel or a failure nothing of it is left. The job's references are
/// released in every case.
[[nodiscard]] TaskResult RunVideoConversion(TaskContext& task, VideoConversionJob& job);

/// "Videopositie:  01:02:03.004" for 3,723,004 ms: the label, a space and the time.
WideString VideoPositionText(int32_t ms);

}  // namespace vesk
