#pragma once

#include <memory>
#include <optional>

#include "vesk/audio/sound_writer.h"
#include "vesk/core/strings.h"
#include "vesk/video/acm_encoder.h"
#include "vesk/video/frame_sink.h"
#include "vesk/video/video_format.h"

namespace vesk {

/// The television systems of DV, each with its one frame size.
enum class DvSystem : int32_t { Ntsc = 2000, Pal = 2001 };
/// The DV system for pictures of that size and shape: 720 x 480 (or 640 x 480 with the aspect 4:3) is NTSC, 720 x 576
/// PAL; nothing for any other.
std::optional<DvSystem> DvSystemFor(const ImageInfo& image);

/// How the graph's video source sends its frames.
struct DirectShowVideoFlags {
    /// Pixels that are not square keep the width; otherwise the width may become that of square pixels.
    static constexpr uint32_t KeepWidth = 1;
    /// Samples go without time stamps.
    static constexpr uint32_t Unstamped = 2;
    /// Only rows from the bottom up; a YUV format then cannot connect.
    static constexpr uint32_t BottomUpRows = 4;
};

/// Writes an AVI file whose pictures a DirectShow video compressor of the system encodes: our source filter pushes
/// each frame into a filter graph, through the compressor (with the system's colour converter in between where the
/// two do not connect), into our sink filter, which hands the compressed samples and the 16-bit PCM sound to our AVI
/// writer. The owner makes the frame sink and the sound writer, starts the graph, writes, and ends with Finish. The
/// file is written beside the target and takes its place only when it is complete.
class DirectShowGraphWriter {
public:
    /// `compressor` is the display name of a moniker of the system's video compressor category.
    DirectShowGraphWriter(const WideString& path, const WideString& compressor);
    /// Through the system's DV encoder instead of a compressor.
    static std::unique_ptr<DirectShowGraphWriter> ForDv(const WideString& path);
    DirectShowGraphWriter(const DirectShowGraphWriter&) = delete;
    DirectShowGraphWriter& operator=(const DirectShowGraphWriter&) = delete;
    ~DirectShowGraphWriter();

    bool IsUsable() const;
    /// A sink of frames in the format it names (the requested size, in the connection's pixel format); the failed
    /// sink when the compressor cannot be connected. `flags` are DirectShowVideoFlags.
    FrameSinkRef CreateFrameSink(const VideoFormat& format, uint32_t flags = 0);
    /// 16-bit PCM of that rate and channel count; a discarding writer (failed from the start) when it cannot be
    /// connected.
    SoundWriterRef CreateSoundWriter(int32_t sampleRate, int32_t channels);
    /// Sound in the block's format, compressed by the system's codec with the block's ids unless it is PCM; a
    /// discarding writer when that codec is not installed or the sink does not connect.
    SoundWriterRef CreateSoundWriter(const WaveFormatBlock& block);
    [[nodiscard]] bool Start();
    /// Stops the graph and completes the file. True only when every frame and sample reached it.
    [[nodiscard]] bool Finish();

    /// The display names of the system's video compressors.
    static StringList CompressorNames();

    struct Graph;

private:
    std::shared_ptr<Graph> graph_;
};

}  // namespace vesk
