#pragma once

namespace vesk {

/// Seeds the C library's generator of the calling thread, which keeps its state per thread, from the time, the
/// process, the tick count and the thread. A thread that is already seeded keeps its sequence.
void SeedRandom();

}  // namespace vesk
