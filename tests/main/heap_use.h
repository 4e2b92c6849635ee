#pragma once

#include <cstddef>

// What the checked heap has handed out and not had back, in bytes: now, and at most since the last reset.
size_t HeapBytesInUse();
size_t HeapPeakBytes();
void ResetHeapPeak();

/// While one lives, the heap refuses every block that the calling thread asks for, as when memory has run out.
class ScopedHeapRefusal {
public:
    ScopedHeapRefusal();
    ~ScopedHeapRefusal();
    ScopedHeapRefusal(const ScopedHeapRefusal&) = delete;
    ScopedHeapRefusal& operator=(const ScopedHeapRefusal&) = delete;
};
