#pragma once

#include <cstddef>

// What the checked heap has handed out and not had back, in bytes: now, and at most since the last reset.
size_t HeapBytesInUse();
size_t HeapPeakBytes();
void ResetHeapPeak();
