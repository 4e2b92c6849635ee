#pragma once

#include "vesk/core/strings.h"
#include "vesk/core/unique_handle.h"
#include "vesk/video/frame_sink.h"

namespace vesk {

/// Writes an animated GIF that loops for ever. Each frame is encoded as a GIF of its own by the image library, and
/// its colour table and image data are appended one frame behind, once the next frame tells how long it shows. Each
/// display time is the gap to the next frame in whole hundredths of a second, truncated; the last frame shows for a
/// second.
class AnimatedGifWriter final : public FrameSink {
public:
    /// Creates the file; a writer that could not is failed. Frames in other than the packed RGB formats, Bgra32 to
    /// Rgb24, are asked for as Bgra32.
    AnimatedGifWriter(const VideoFormat& format, const WideString& path);
    AnimatedGifWriter(const AnimatedGifWriter&) = delete;
    AnimatedGifWriter& operator=(const AnimatedGifWriter&) = delete;
    /// Finishes the file when Finish was not called.
    ~AnimatedGifWriter() override;

    bool WriteFrame(const VideoFrame& frame) override;
    /// Writes the last frame and the trailer and closes the file; true only when every byte was written. A writer
    /// that failed on the way still ends its file after what it wrote.
    bool Finish() override;

private:
    struct PendingFrame {
        ByteBuffer screen;
        ByteBuffer colours;
        ByteBuffer descriptor;
        ByteBuffer data;
    };

    [[nodiscard]] bool Encode(const RasterImage& image);
    [[nodiscard]] bool Emit(int32_t delayMs);
    [[nodiscard]] bool Write(ByteSpan bytes);

    UniqueKernelHandle file_;
    PendingFrame pending_;
    bool hasPending_ = false;
    bool firstWritten_ = false;
    int32_t pendingTimeMs_ = 0;
};

}  // namespace vesk
