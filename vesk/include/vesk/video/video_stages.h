#pragma once

#include <cstdint>

namespace vesk {

/// The stages of writing a film, timed for the benchmark when the environment variable VARNELO_VIDEO_STAGES is set.
enum class VideoStage { Pictures, Overlays, Planes, ToEncoder, EncoderWait, Sound, Count };

bool VideoStagesTimed();

/// Adds the time from its making to its end to the stage; costs a flag test when nothing is timed.
class VideoStageTimer {
public:
    explicit VideoStageTimer(VideoStage stage);
    VideoStageTimer(const VideoStageTimer&) = delete;
    VideoStageTimer& operator=(const VideoStageTimer&) = delete;
    ~VideoStageTimer();

private:
    VideoStage stage_;
    int64_t start_ = 0;
};

/// Writes each stage's total and the number of times it ran to the standard error, then starts again from zero.
void ReportVideoStages();

}  // namespace vesk
