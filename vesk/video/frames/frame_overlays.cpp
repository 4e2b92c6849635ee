#include "vesk/video/frame_overlays.h"

#include <algorithm>
#include <cmath>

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
    context.SetFont(OverlayFont(height / 30));
    return context.MeasureTextTypographic(text, width);
}

}  // namespace

WatermarkRenderer::WatermarkRenderer(FrameSourceRef inner, WideString text)
    : FrameFilter(std::move(inner)), text_(std::move(text)) {}

bool WatermarkRenderer::GetFrame(TaskContext& task, VideoFrame& frame) {
    if (task.IsCancelled() || !inner_->GetFrame(task, frame)) return false;
    const VideoStageTimer timer(VideoStage::Overlays);
    RasterImage& image = frame.image;
    if (!image.IsValid()) return false;
    const float width = float(image.Width());
    const float height = float(image.Height());
    GraphicsContext context(image);
    const SizeF size = MeasureWatermark(context, text_, width, height);
    const float top = std::trunc(height - 1.5f * size.height);
    context.DrawTextTypographic({0, top, width, size.height + 1}, {.hAlign = TextAlign::Centre, .clip = false}, text_,
                                colors::Black);
    return true;
}

int WatermarkRenderer::LineTop(const WideString& text, int width, int height) {
    RasterImage scratch(PixelFormat::Bgra32, 1, 1);
    if (!scratch.IsValid() || width <= 0 || height <= 0) return height;
    GraphicsContext context(scratch);
    const SizeF size = MeasureWatermark(context, text, float(width), float(height));
    return std::clamp(static_cast<int>(std::trunc(float(height) - 1.5f * size.height)), 0, height);
}

TimeDisplayRenderer::TimeDisplayRenderer(FrameSourceRef inner, const SoundStreamRef& audio)
    : FrameFilter(std::move(inner)) {
    if (audio->IsGood()) durationMs_ = SamplesToMilliseconds(audio->GetLength(), audio->SampleRate());
}

int32_t TimeDisplayRenderer::FrameTime(int32_t index) const {
    return static_cast<int32_t>(index * (1000 / format_.frameRate));
}

WideString TimeDisplayRenderer::TimeText(int32_t frameIndex, double frameRate) {
    const int32_t seconds = static_cast<int32_t>(frameIndex * (1 / frameRate));
    const int32_t whole = std::max(static_cast<int32_t>(frameRate), 1);
    const int32_t hundredths = static_cast<int32_t>((frameIndex % whole) * (1 / frameRate) * 100);
    return vesk::Format(L"%02d:%02d:%02d.%02d", seconds / 3600, seconds % 3600 / 60, seconds % 60, hundredths);
}

bool TimeDisplayRenderer::SeekToTime(int32_t ms) {
    frameIndex_ = static_cast<int32_t>(ms / (1000 / format_.frameRate));
    if (frameIndex_ > 0 && static_cast<int32_t>(std::lround(frameIndex_ * 1000 / format_.frameRate)) >= durationMs_)
        --frameIndex_;
    return inner_->SeekToTime(ms);
}

bool TimeDisplayRenderer::GetFrame(TaskContext& task, VideoFrame& frame) {
    if (task.IsCancelled() || !inner_->GetFrame(task, frame)) return false;
    const VideoStageTimer timer(VideoStage::Overlays);
    const int32_t time = FrameTime(frameIndex_++);
    RasterImage& image = frame.image;
    if (time >= durationMs_ || !image.IsValid()) return false;
    const float width = float(image.Width());
    const float height = float(image.Height());
    GraphicsContext context(image);
    context.SetFont(OverlayFont(height / 15, FontStyle::Italic));
    const WideString text = TimeText(frameIndex_, format_.frameRate);
    const SizeF size = context.MeasureTextTypographic(text);
    const float x = width - size.height / 8 - size.width - 10;
    const float y = height - size.height - 10;
    context.DrawTextTypographic({x, y, size.width + 2, size.height + 1}, UnboundedText, text, Color{200, 200, 200});
    frame.timeMs = time;
    return true;
}

}  // namespace vesk
