#pragma once

#include <vector>

#include "vesk/audio/sound_stream.h"

namespace vesk {

/// Remembers the samples that a player has queued, so that after a rewind the new ones can fade in from them.
struct PlaybackTap {
    static constexpr size_t RingSize = 1 << 21;

    /// After a rewind by that many samples: the next block fades from what had been queued there.
    void Rewind(size_t samples) {
        writeIndex = (writeIndex - samples) % RingSize;
        restart = true;
    }

    std::vector<float> ring = std::vector<float>(RingSize);
    size_t writeIndex = 0;
    bool restart = false;
};

/// Passes its input through the tap, which must outlive it.
class PlaybackTapFilter : public SoundFilter {
public:
    PlaybackTapFilter(const SoundStreamRef& input, PlaybackTap& tap) : SoundFilter(input), tap_(tap) {}

    void Read(float* buffer, int frames) override;

private:
    PlaybackTap& tap_;
};

}  // namespace vesk
