#pragma once

#include "vesk/audio/sound_stream.h"
#include "vesk/core/strings.h"
#include "vesk/video/frame_source.h"

namespace vesk {

/// Writes one line of text near the foot of every frame, in black, centred.
class WatermarkRenderer final : public FrameFilter {
public:
    /// The text is about a thirtieth of the frame's height.
    WatermarkRenderer(FrameSourceRef inner, WideString text);

    bool GetFrame(TaskContext& task, VideoFrame& frame) override;

    /// The row of the frame at which the line's top stands, one and a half lines above the foot. Pictures that leave
    /// the rows from there on blank keep the line clear of what they show.
    static int LineTop(const WideString& text, int width, int height);

private:
    WideString text_;
};

/// Shows the time of the film at the bottom right of every frame, as "00:01:02.50": the end of the frame shown.
class TimeDisplayRenderer final : public FrameFilter {
public:
    /// The film lasts as long as the sound.
    TimeDisplayRenderer(FrameSourceRef inner, const SoundStreamRef& audio);

    bool GetFrame(TaskContext& task, VideoFrame& frame) override;
    bool SeekToTime(int32_t ms) override;

    /// The text "hh:mm:ss.hh" for the end of the frame with that index.
    static WideString TimeText(int32_t frameIndex, double frameRate);

private:
    int32_t FrameTime(int32_t index) const;

    int32_t frameIndex_ = 0;
};

}  // namespace vesk
