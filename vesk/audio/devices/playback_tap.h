#pragma once

#include <vector>

#include "vesk/audio/sound_stream.h"

namespace vesk {

/// Remembers the samples that a player has queued, so that after a rewind the new ones can fade in from them.
struct PlaybackTap {
    static constexpr size_t RingSize = 1 << 21;

    std::vector<float> ring = std::vector<float>(RingSize);
    /// In samples; a seek of the filter moves it with the stream, so a rewind leaves it where the unheard audio began.
    size_t writeIndex = 0;
    /// Set by the player after a rewind: the next block fades from what had been queued at the write index.
    bool restart = false;
};

/// Passes its input through the tap, which must outlive it.
class PlaybackTapFilter : public SoundFilter {
public:
    PlaybackTapFilter(const SoundStreamRef& input, PlaybackTap& tap) : SoundFilter(input), tap_(tap) {}

    void Read(float* buffer, int frames) override;
    void Seek(int32_t frame) override;

private:
    PlaybackTap& tap_;
};

}  // namespace vesk
