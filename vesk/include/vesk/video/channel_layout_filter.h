#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "vesk/audio/sound_stream.h"

namespace vesk {

/// The standard channel layouts by their position in the codec library's list, as masks of speaker bits.
uint64_t ChannelLayoutOfIndex(int index);
/// -1 for a mask that is not listed, and whenever `flag` is set.
int ChannelLayoutIndexOf(uint64_t mask, int flag = 0);
int ChannelCountOfLayout(uint64_t mask);
/// The codec library's default layout for a channel count, 1 to 8; -1 for any other.
int DefaultChannelLayoutIndex(int channels);

/// Remixes interleaved float frames from one channel layout to another; the codec library supplies one.
class ChannelRemixer {
public:
    virtual ~ChannelRemixer() = default;
    /// At most MaxBlockFrames frames. False when it could not, leaving `output` as it was.
    [[nodiscard]] virtual bool Remix(const float* input, int frames, float* output) = 0;
};

/// Makes a remixer between two layouts at a sample rate, or nothing when it cannot.
using ChannelRemixerFactory =
    std::function<std::unique_ptr<ChannelRemixer>(uint64_t fromLayout, uint64_t toLayout, int sampleRate)>;

/// The sound remixed from one standard layout to another, keeping rate and sample format. Without a remixer (an
/// unknown layout, or no codec library) reads write nothing; a block the remixer refuses ends that read.
SoundStreamRef MakeChannelLayoutFilter(const SoundStreamRef& source, int fromIndex, int toIndex,
                                       const ChannelRemixerFactory& remixers = {});

}  // namespace vesk
