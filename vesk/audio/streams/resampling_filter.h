#pragma once

#include <vector>

namespace vesk {

/// A Kaiser-windowed sinc for a polyphase resampler: one row of that many taps for each phase, the centre tap at
/// half the count, each row delayed by its phase's fraction of an input frame.
std::vector<float> DesignResamplingFilter(int sourceRate, int targetRate, int phases, int tapCount);

}  // namespace vesk
