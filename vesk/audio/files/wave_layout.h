#pragma once

#include <cstdint>
#include <optional>

#include "vesk/audio/sample_formats.h"
#include "vesk/audio/wave_format.h"

namespace vesk {

// How the samples of a format lie in a WAV file's data. A damaged header can claim anything, and the system's codecs
// trust what they are given, so a record is checked here before any codec sees it.

/// False when the fields of the record contradict each other or its tag; a tag that the program does not know
/// passes when it has channels and a block size.
bool HoldsTogether(const WaveFormat& format);

/// The encoding that the program reads itself, without a codec: PCM of up to 16 bits. Wider samples, and float, are
/// left to the codecs.
std::optional<SampleEncoding> PlainEncoding(const WaveFormat& format);

/// The frames that the data of a coded format holds, counting a last block that was cut short; nothing for a format
/// whose blocks the program does not know.
std::optional<int64_t> CodedFrames(const WaveFormat& format, uint64_t dataBytes);

/// False for a block whose header no encoder writes. Such a block is decoded as silence, so that it keeps its
/// length; the coded formats that the program knows decode a block of zeros to silence.
bool IsSoundBlock(const WaveFormat& format, ByteSpan block);

}  // namespace vesk
