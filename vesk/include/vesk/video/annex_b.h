#pragma once

#include <span>
#include <vector>

#include "vesk/core/strings.h"
#include "vesk/video/muxer.h"

// H.264 and HEVC streams as encoders write them: NAL units each behind a start code 00 00 01 or 00 00 00 01.

namespace vesk {

enum class VideoCodec : int32_t { H264, Hevc };
enum class AudioCodec : int32_t { Aac, Mp3, Lpcm };

/// The position of the first 00 00 01 at or after `from`, or the size when there is none.
size_t FindStartCode(ByteSpan data, size_t from);
/// The NAL units without their start codes, in order.
std::vector<ByteSpan> SplitNalUnits(ByteSpan data);
/// Each NAL unit behind its 32-bit big-endian length instead of a start code; nothing for fewer than 5 bytes.
ByteBuffer WriteLengthPrefixedNals(ByteSpan data);
/// True when the data begins with a start code, that is, when it is Annex B rather than a configuration record.
bool StartsWithStartCode(ByteSpan data);
/// The run of parameter sets at the start of a key frame's data, start codes included; empty when the packet has none
/// or holds nothing after them.
ByteBuffer CaptureParameterSets(VideoCodec codec, ByteSpan data);
/// The decoder configuration record of the last parameter sets in an Annex B run; empty when one is missing.
ByteBuffer BuildAvcConfiguration(ByteSpan parameterSets);
ByteBuffer BuildHevcConfiguration(ByteSpan parameterSets);

}  // namespace vesk
