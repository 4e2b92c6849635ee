#pragma once

#include <cstdint>

#include "vesk/core/memory.h"
#include "vesk/core/strings.h"
#include "vesk/video/frame_timing.h"
#include "vesk/video/output_file_stream.h"

namespace vesk {

/// One compressed unit from an encoder: an H.264 access unit in Annex B form (start codes before each NAL unit, the
/// parameter sets in front of a key frame), or one AAC frame without ADTS header, or one MP3 frame.
struct EncodedPacket {
    int64_t pts = NoTime;
    int64_t dts = NoTime;
    Rational timeBase{1, 1};  ///< Seconds per tick of both times.
    bool key = false;
    ByteBuffer data;

    /// Makes the data `bytes` long, for an encoder to fill in; what it held is not kept. A block of over a million
    /// bytes is taken only within half the available memory; without room the packet is left empty.
    [[nodiscard]] bool Reserve(size_t bytes) {
        if (data.capacity() < bytes) {
            ByteBuffer().swap(data);
            if (!ResizeGuarded(data, bytes)) return false;
        }
        data.resize(bytes);
        return true;
    }
};

/// A container writer. Its owner adds the streams, calls Begin, hands every packet over in the order the encoders made
/// them, and completes the file with Finish. A writer destroyed without Finish may leave the file incomplete or finish
/// it as far as it got; an owner that does not keep the file deletes it once the writer is gone.
class Muxer {
public:
    explicit Muxer(OutputFileStream& file) : file_(file) {}
    Muxer(const Muxer&) = delete;
    Muxer& operator=(const Muxer&) = delete;
    virtual ~Muxer() = default;

    /// Writes the start of the file.
    [[nodiscard]] virtual bool Begin() = 0;
    /// Stores one packet of the stream that an Add call of the writer numbered.
    [[nodiscard]] virtual bool WritePacket(const EncodedPacket& packet, int stream) = 0;
    /// The length of the film in milliseconds, where the container records one.
    void SetDuration(int64_t ms) {
        durationMs_ = ms;
        hasDuration_ = true;
    }
    /// Writes what is still held and the index, and closes the file. True only when every byte reached the file.
    [[nodiscard]] virtual bool Finish() = 0;

protected:
    OutputFileStream& file_;
    int64_t durationMs_ = 0;
    bool hasDuration_ = false;
};

}  // namespace vesk
