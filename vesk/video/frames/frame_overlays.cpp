/*
 * Two filters draw on the frames that an inner source delivers: one puts a line of text near the
 * bottom, the other a running time and a sound level meter. Both fetch the frame first and then
 * paint into its own pixels. The text filter keeps a drawn copy of its line and pastes it where it
 * can, drawing afresh where it cannot. The time filter counts frames and sound samples itself, so
 * a seek must go through its SeekToTime to keep both counts in step.
 */
#include "vesk/video/frame_overlays.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vesk/audio/levels.h"
#include "vesk/core/format.h"
#include "vesk/graphics/graphics_context.h"
#include "vesk/video/video_stages.h"

namespace vesk {
namespace {

constexpr wchar_t OverlayFace[] = L"Tahoma";

FontSpec OverlayFont(float pixels, FontStyle style = FontStyle::Regular) {
    return FontSpec(OverlayFace, std::max(pixels, 1.0f), FontSizeUnit::Pixels, style);
}

/// The watermark's height, measured wrapped at the frame's width.
SizeF MeasureWatermark(GraphicsContext& context, const WideString& text, float width, float height) {
    // A 720-pixel frame gets 24-pixel text. The font stays selected in the context, and DrawLine
    // relies on that when it draws.
    context.SetFont(OverlayFont(height / 30));
    return context.MeasureTextTypographic(text, width);
}

}  // namespace

// Squares and averages at most frames * channels samples, fewer if the span is shorter, and turns
// the mean into whole decibels. Truncation goes toward zero: a mean square of 0.001 comes to
// -14.99 and is returned as -14.
int8_t LevelToDecibelByte(std::span<const float> samples, int frames, int channels) {
    if (frames < 1 || channels < 1) return SilentDb;
    const float level = MeanSquare(samples.first(std::min(samples.size(), size_t(frames) * size_t(channels))));
    if (level == 0) return SilentDb;
    // Full scale throughout, a mean square of 1, comes out at +15 dB; a full-scale sine wave just under +12.
    const double decibels = std::trunc(10 * std::log10(double(level) * 31.697860717773438));
    return static_cast<int8_t>(std::clamp<double>(decibels, SilentDb, INT8_MAX));
}

WatermarkRenderer::WatermarkRenderer(FrameSourceRef inner, WideString text)
    : FrameFilter(std::move(inner)), text_(std::move(text)) {}

bool WatermarkRenderer::GetFrame(TaskContext& task, VideoFrame& frame, int32_t waitMs) {
    if (task.IsCancelled() || !GetInnerFrame(task, frame, waitMs)) return false;
    const VideoStageTimer timer(VideoStage::Overlays);
    RasterImage& image = frame.image;
    if (!image.IsValid()) return false;
    if (!CopyDrawnLine(image)) DrawLine(image);
    return true;
}

void WatermarkRenderer::DrawLine(RasterImage& image) const {
    const float width = float(image.Width());
    const float height = float(image.Height());
    GraphicsContext context(image);
    const SizeF size = MeasureWatermark(context, text_, width, height);
    // Leaves half the text's height free below it: text 30 high on a 720-high frame starts at 675
    // and ends at 705. LineTop repeats this formula, so the two must change together.
    const float top = std::trunc(height - 1.5f * size.height);
    context.DrawTextTypographic({0, top, width, size.height + 1}, {.hAlign = TextAlign::Centre, .clip = false}, text_,
                                colors::Black);
}

bool WatermarkRenderer::CopyDrawnLine(RasterImage& image) {
    constexpr uint8_t WhiteByte = 0xFF;
    if (image.Format() != PixelFormat::Bgra32) return false;
    // The drawn line depends on the frame's size, through font and wrapping, so a new size draws
    // it again.
    if (!drawn_.IsValid() || !drawn_.Info().SameSize(image.Info())) {
        // The line on a white frame, and the rectangle that its ink takes.
        drawn_ = RasterImage(PixelFormat::Bgra32, image.Width(), image.Height());
        if (!drawn_.IsValid()) return false;
        drawn_.FillColour(colors::White);
        DrawLine(drawn_);
        ink_ = {};
        for (int y = 0; y < drawn_.Height(); ++y) {
            const uint8_t* row = drawn_.Row(y);
            for (int x = 0; x < drawn_.Width(); ++x) {
                if (std::all_of(row + x * 4, row + x * 4 + 4, [](uint8_t byte) { return byte == WhiteByte; })) continue;
                // Right and bottom are exclusive, and rows come in order, so top stays at the
                // first ink row. Ink at (40, 700) gives {40, 700, 41, 701}; a further pixel at
                // (38, 701) makes it {38, 700, 41, 702}.
                ink_ = ink_.right <= ink_.left
                           ? RECT{x, y, x + 1, y + 1}
                           : RECT{std::min<LONG>(ink_.left, x), ink_.top, std::max<LONG>(ink_.right, x + 1), y + 1};
            }
        }
    }
    if (ink_.right <= ink_.left) return false;
    // Where the frame is white under the line, as it nearly always is, the line is what it was on the white frame.
    const size_t left = size_t(ink_.left) * 4, bytes = size_t(ink_.right - ink_.left) * 4;
    // All rows are tested before the first is copied, so a refusal leaves the frame untouched for
    // DrawLine.
    for (int y = ink_.top; y < ink_.bottom; ++y) {
        const uint8_t* row = image.Row(y) + left;
        if (!std::all_of(row, row + bytes, [](uint8_t byte) { return byte == WhiteByte; })) return false;
    }
    for (int y = ink_.top; y < ink_.bottom; ++y) std::memcpy(image.Row(y) + left, drawn_.Row(y) + left, bytes);
    return true;
}

// Finds the line's top without a frame; the 1x1 image just gives a context to measure with. Where
// nothing can be measured the answer is height, as if the line took no room.
int WatermarkRenderer::LineTop(const WideString& text, int width, int height) {
    RasterImage scratch(PixelFormat::Bgra32, 1, 1);
    if (!scratch.IsValid() || width <= 0 || height <= 0) return height;
    GraphicsContext context(scratch);
    const SizeF size = MeasureWatermark(context, text, float(width), float(height));
    return std::clamp(static_cast<int>(std::trunc(float(height) - 1.5f * size.height)), 0, height);
}

TimeDisplayRenderer::TimeDisplayRenderer(FrameSourceRef inner, const SoundStreamRef& audio)
    : FrameFilter(std::move(inner)), audio_(audio) {
    const int rate = audio_->IsGood() ? audio_->SampleRate() : DefaultSampleRate;
    samplesPerFrame_ = format_.frameRate > 0 ? static_cast<int>(rate / format_.frameRate) : 0;
    samples_.resize(audio_->SampleCount(std::max(samplesPerFrame_, 0)));
    if (!audio_->IsGood()) return;
    durationMs_ = SamplesToMilliseconds(audio_->GetLength(), audio_->SampleRate());
    // Whether the stream goes where it is sent; one that does not is never read here, or the writer would miss it.
    const int32_t start = audio_->GetPosition();
    audio_->Seek(start + 1);
    seekable_ = audio_->GetPosition() == start + 1;
    audio_->Seek(start);
}

int32_t TimeDisplayRenderer::FrameTime(int32_t index) const {
    return static_cast<int32_t>(index * (1000 / format_.frameRate));
}

// The hundredths come from the frame's place within its second: frame 1810 at 30 frames a second
// is 60 whole seconds, 1810 % 30 leaves 10, and 10 / 30 gives 33, so the text is 00:01:00.33.
WideString TimeDisplayRenderer::TimeText(int32_t frameIndex, double frameRate) {
    const int32_t seconds = static_cast<int32_t>(frameIndex * (1 / frameRate));
    // Rates below 1 would otherwise give a remainder by zero.
    const int32_t whole = std::max(static_cast<int32_t>(frameRate), 1);
    const int32_t hundredths = static_cast<int32_t>((frameIndex % whole) * (1 / frameRate) * 100);
    return vesk::Format(L"%02d:%02d:%02d.%02d", seconds / 3600, seconds % 3600 / 60, seconds % 60, hundredths);
}

// Maps -48 dB to an empty meter and +12 dB to a full one; -18 dB gives (-18 + 48) / 60 = 0.5.
float TimeDisplayRenderer::MeterFill(int8_t decibels) {
    return std::clamp((float(decibels) + 48) / 60, 0.0f, 1.0f);
}

bool TimeDisplayRenderer::SeekToTime(int32_t ms) {
    frameIndex_ = static_cast<int32_t>(ms / (1000 / format_.frameRate));
    // GetFrame refuses times at or past the duration, so a seek to the very end steps back: with
    // 1000 ms at 25 frames a second, frame 25 would start at 1000, and frame 24 is taken.
    if (frameIndex_ > 0 && static_cast<int32_t>(std::lround(frameIndex_ * 1000 / format_.frameRate)) >= durationMs_)
        --frameIndex_;
    // The product soon passes 32 bits: one minute at 44100 Hz is already 2646000000.
    readPosition_ = static_cast<int32_t>(int64_t{ms} * audio_->SampleRate() / 1000);
    return inner_->SeekToTime(ms);
}

// Reads one frame's worth of sound at this filter's own position and then restores the stream's,
// so that other readers carry on where they were. The own position moves on even when the seek
// missed, which keeps it in step with the frames.
int8_t TimeDisplayRenderer::ReadLevel() {
    if (!seekable_ || samplesPerFrame_ < 1 || !audio_->IsGood()) return SilentDb;
    const int32_t saved = audio_->GetPosition();
    audio_->Seek(readPosition_);
    int8_t level = SilentDb;
    if (audio_->GetPosition() == readPosition_) {
        audio_->Read(samples_.data(), samplesPerFrame_);
        level = LevelToDecibelByte(samples_, samplesPerFrame_, audio_->Channels());
    }
    readPosition_ += samplesPerFrame_;
    audio_->Seek(saved);
    return level;
}

void TimeDisplayRenderer::DrawMeter(GraphicsContext& context, float width, float height, float textHeight,
                                    int8_t level) const {
    const float left = 10 + textHeight / 4;
    const float barWidth = 0.4f * width;
    const float barHeight = 0.625f * textHeight;
    // Beside the time, on the line of its text.
    const float top = height - textHeight - 10 + (textHeight - barHeight) / 2;
    const float fill = MeterFill(level);
    if (fill > 0) {
        // Green, yellow from three tenths of the way, orange from seven tenths, red at the end.
        constexpr struct {
            float from, to;
            Color start, end;
        } Bands[] = {{0.0f, 0.3f, {50, 200, 0}, {240, 210, 0}},
                     {0.3f, 0.7f, {240, 210, 0}, {204, 102, 0}},
                     {0.7f, 1.0f, {204, 102, 0}, {255, 0, 0}}};
        // The bands are laid out over the whole bar and the clip cuts them at the level, so a
        // colour belongs to a place on the bar: at half fill, green to yellow shows in full and
        // yellow to orange up to its middle.
        context.PushClip();
        context.SetClip(RectF::FromSize(left, top, barWidth * fill, barHeight));
        for (const auto& band : Bands) {
            context.FillGradientRectH(
                RectF::FromSize(left + band.from * barWidth, top, (band.to - band.from) * barWidth, barHeight),
                band.start, band.end);
        }
        context.PopClip();
    }
    if (!showScale_) return;
    const Color scale{220, 220, 220};
    context.SetFont(FontSpec(L"Arial", std::max(height / 50, 1.0f), FontSizeUnit::Pixels, FontStyle::Italic));
    for (int tick = 0; tick <= 8; ++tick) {
        const float x = left + barWidth * float(tick) / 8;
        context.DrawLine(scale, x, top + barHeight, x, top + barHeight + barHeight / 3);
        // Eight steps of 7.5 dB, cut toward zero: -48, -40, -33, -25, -18, -10, -3, 4 and 12.
        const WideString label = vesk::Format(L"%d", static_cast<int>(-48 + 60.0 * tick / 8));
        const SizeF size = context.MeasureTextTypographic(label);
        context.DrawTextTypographic(
            RectF::FromSize(x - size.width / 2, top - size.height, size.width + 2, size.height + 1), UnboundedText,
            label, scale);
    }
}

bool TimeDisplayRenderer::GetFrame(TaskContext& task, VideoFrame& frame, int32_t waitMs) {
    if (task.IsCancelled() || !GetInnerFrame(task, frame, waitMs)) return false;
    const VideoStageTimer timer(VideoStage::Overlays);
    const int32_t time = FrameTime(frameIndex_++);
    RasterImage& image = frame.image;
    // The picture ends with the sound, even if the inner source has more frames.
    if (time >= durationMs_ || !image.IsValid()) return false;
    const float width = float(image.Width());
    const float height = float(image.Height());
    GraphicsContext context(image);
    context.SetFont(OverlayFont(height / 15, FontStyle::Italic));
    const WideString text = TimeText(frameIndex_, format_.frameRate);
    const SizeF size = context.MeasureTextTypographic(text);
    if (showTime_) {
        const float x = width - size.height / 8 - size.width - 10;
        const float y = height - size.height - 10;
        context.DrawTextTypographic({x, y, size.width + 2, size.height + 1}, UnboundedText, text, Color{200, 200, 200});
    }
    // Comes after the time is drawn, because the scale selects another font in the same context.
    if (showLevel_) DrawMeter(context, width, height, size.height, ReadLevel());
    frame.timeMs = time;
    return true;
}

}  // namespace vesk
