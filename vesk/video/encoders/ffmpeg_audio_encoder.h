#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "vesk/video/audio_encoder.h"
#include "vesk/video/frame_timing.h"
#include "vesk/video/muxer.h"

struct AVCodec;
struct AVPacket;

namespace vesk {

class FfmpegLibrary;

/// Sound through one of the library's encoders, in whole frames of the encoder's size, the last one made whole with
/// silence; packet times count samples. `blockSamples`: samples in each frame, for the encoders that let it be chosen;
/// 0 for their default. `quality`: the fixed quality of a Vorbis stream, -1 for its bit rate. `wholeSeconds`: the frame
/// after which no whole frame fits in the second is made longer to end it, so that every second of sound ends with a
/// frame. The encoder is not working when the codec would not open; `frameSamples` receives the samples it takes in
/// each frame.
std::unique_ptr<AudioEncoder> MakeFfmpegAudioEncoder(FfmpegLibrary& library, const AVCodec& codec, int32_t sampleRate,
                                                     int32_t channels, int64_t bitRate, bool globalHeader,
                                                     int32_t blockSamples, int32_t quality, bool wholeSeconds,
                                                     int32_t& frameSamples);

/// The library's packet as one of ours; nothing when its bytes find no room.
std::optional<EncodedPacket> ToEncodedPacket(const AVPacket& packet, Rational timeBase);

}  // namespace vesk
