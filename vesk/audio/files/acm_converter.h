#pragma once

#include <windows.h>

#include <mmreg.h>
#include <mmsystem.h>

#include <msacm.h>

#include "vesk/audio/wave_format.h"

namespace vesk {

/// A conversion between 16-bit PCM and another format by the Audio Compression Manager, fed in pieces of any size.
class AcmConverter {
public:
    enum class Direction { Decode, Encode };

    AcmConverter(const WaveFormat& coded, Direction direction);
    AcmConverter(const AcmConverter&) = delete;
    AcmConverter& operator=(const AcmConverter&) = delete;
    ~AcmConverter();

    bool IsOpen() const { return prepared_; }
    /// The input that makes about one block of frames.
    size_t InputBlockSize() const { return source_.size(); }

    /// Appends what can be converted so far. False when the codec refused part of the input, which is passed over.
    bool Convert(ByteSpan input, ByteBuffer& output);
    /// Appends what the codec still holds.
    [[nodiscard]] bool Flush(ByteBuffer& output);
    /// Forgets all input, for a new start elsewhere in the data.
    void Reset();

private:
    bool Prepare(DWORD pcmBytes, uint32_t codedBlockBytes, Direction direction);
    bool Step(DWORD flags, ByteBuffer& output);

    HACMSTREAM stream_ = nullptr;
    ACMSTREAMHEADER header_{};
    bool prepared_ = false;
    bool atStart_ = true;
    ByteBuffer source_;
    ByteBuffer target_;
    ByteBuffer pending_;
};

}  // namespace vesk
