/*
 * Copies all that passes through into a ring of samples, and blends the first block after a
 * restart from the old samples into the new.
 */
#include "playback_tap.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace vesk {

void PlaybackTapFilter::Read(float* buffer, int frames) {
    constexpr int MostChannels = 32;
    Input().Read(buffer, frames);
    const bool fades = std::exchange(tap_.restart, false);
    if (Channels() > MostChannels) return;
    for (size_t index = 0; index < SampleCount(frames); ++index) {
        float& queued = tap_.ring[tap_.writeIndex];
        if (fades) {
            const auto frame = static_cast<float>(index / SampleCount(1));
            buffer[index] = std::lerp(queued, buffer[index], frame / static_cast<float>(frames));
        }
        queued = buffer[index];
        tap_.writeIndex = (tap_.writeIndex + 1) % PlaybackTap::RingSize;
    }
}

void PlaybackTapFilter::Seek(int32_t frame) {
    const int32_t before = Input().GetPosition();
    Input().Seek(frame);
    constexpr auto Size = static_cast<int64_t>(PlaybackTap::RingSize);
    // The remainder can be negative, hence the added Size: in stereo, going back 1000 frames from
    // index 500 gives 500 - 2000 + 2097152 = 2095652.
    const int64_t moved = int64_t{Channels()} * (int64_t{frame} - before) % Size;
    tap_.writeIndex = static_cast<size_t>((static_cast<int64_t>(tap_.writeIndex) + moved + Size) % Size);
}

}  // namespace vesk
