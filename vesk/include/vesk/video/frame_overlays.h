#pragma once

#include <windows.h>

#include <cstdint>
#include <span>
#include <vector>

#include "vesk/audio/sound_stream.h"
#include "vesk/core/strings.h"
#include "vesk/image/raster_image.h"
#include "vesk/video/frame_source.h"

namespace vesk {

class GraphicsContext;

/// Writes one line of text near the foot of every frame, in black, centred.
class WatermarkRenderer final : public FrameFilter {
public:
    /// The text is about a thirtieth of the frame's height.
    WatermarkRenderer(FrameSourceRef inner, WideString text);

    bool GetFrame(TaskContext& task, VideoFrame& frame, int32_t waitMs) override;

    /// The row of the frame at which the line's top stands, one and a half lines above the foot. Pictures that leave
    /// the rows from there on blank keep the line clear of what they show.
    static int LineTop(const WideString& text, int width, int height);

private:
    void DrawLine(RasterImage& image) const;
    /// Puts the line drawn once on a white frame into the frame, where that is the same as drawing it there.
    bool CopyDrawnLine(RasterImage& image);

    WideString text_;
    RasterImage drawn_;
    /// The pixels of `drawn_` that the line's ink touches; empty for none.
    RECT ink_{};
};

/// The loudness of a block of interleaved frames as the film's meter shows it, by the mean of the squares of all its
/// samples, in whole decibels cut towards zero: full scale throughout is +15 dB, a full-scale sine wave +11, silence
/// -127.
int8_t LevelToDecibelByte(std::span<const float> samples, int frames, int channels);

/// Shows the time of the film at the bottom right of every frame, as "00:01:02.50": the end of the frame shown; and
/// at the bottom left a meter of how loud the sound of the frame is, with a scale in decibels.
class TimeDisplayRenderer final : public FrameFilter {
public:
    /// The film lasts as long as the sound. The meter reads the sound from its own position and puts the stream's
    /// position back, so the stream can go on to the writer; a stream that cannot seek shows no level.
    TimeDisplayRenderer(FrameSourceRef inner, const SoundStreamRef& audio);

    bool GetFrame(TaskContext& task, VideoFrame& frame, int32_t waitMs) override;
    bool SeekToTime(int32_t ms) override;

    /// All three are on at first.
    void ShowTime(bool on) { showTime_ = on; }
    void ShowLevel(bool on) { showLevel_ = on; }
    void ShowScale(bool on) { showScale_ = on; }

    /// The text "hh:mm:ss.hh" for the end of the frame with that index.
    static WideString TimeText(int32_t frameIndex, double frameRate);
    /// The part of the meter's width that a level fills: -48 dB and less none, +12 dB and more all of it.
    static float MeterFill(int8_t decibels);

private:
    int32_t FrameTime(int32_t index) const;
    int8_t ReadLevel();
    void DrawMeter(GraphicsContext& context, float width, float height, float textHeight, int8_t level) const;

    SoundStreamRef audio_;
    bool seekable_ = false;
    int samplesPerFrame_ = 0;
    std::vector<float> samples_;
    int32_t readPosition_ = 0;
    int32_t frameIndex_ = 0;
    bool showTime_ = true;
    bool showLevel_ = true;
    bool showScale_ = true;
};

}  // namespace vesk
