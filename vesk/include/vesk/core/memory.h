#pragma once

#include <cstdint>
#include <new>
#include <optional>
#include <vector>

#include "vesk/core/diagnostics.h"
#include "vesk/core/service.h"

namespace vesk {

/// Bytes that can still be allocated: the lesser of free commit and free address space.
size_t AvailableMemory();

/// What AvailableMemory answers while a ScopedAvailableMemory lives.
struct MemoryLimit {
    size_t bytes = 0;
};

using ScopedAvailableMemory = ScopedOverride<MemoryLimit>;

/// Bytes of physical memory that are free now.
size_t AvailablePhysicalMemory();

/// What AvailablePhysicalMemory answers while a ScopedAvailablePhysicalMemory lives.
struct PhysicalMemoryLimit {
    size_t bytes = 0;
};

using ScopedAvailablePhysicalMemory = ScopedOverride<PhysicalMemoryLimit>;

/// memcpy for large pixel and sample buffers: where the processor has SSE2, a copy of 1,024 bytes or more between
/// addresses of the same offset within 16 bytes moves whole 128-byte blocks with stores that bypass the cache, so the
/// buffers do not evict the working set. A null destination copies nothing. Gives the destination.
void* FastCopy(void* destination, const void* source, size_t bytes);

/// The size of the blocks that ZeroBlock128K clears.
inline constexpr size_t ZeroBlockSize = size_t{128} << 10;

/// Clears exactly ZeroBlockSize bytes at block, the aligned middle in 128-byte steps past the cache where the processor
/// has SSE2, the unaligned head and tail with a plain fill.
void ZeroBlock128K(void* block);

/// A block of over a million bytes may take at most half of the available memory.
[[nodiscard]] bool MayAllocate(uint64_t bytes);

/// A block of more than `largestUnchecked` bytes may take at most half of the free physical memory, and no more than
/// MayAllocate allows.
[[nodiscard]] bool MayAllocatePhysical(uint64_t bytes, uint64_t largestUnchecked);

/// The sound streams' rule for their blocks of samples.
[[nodiscard]] inline bool MayAllocateSampleBlock(uint64_t bytes) {
    return MayAllocatePhysical(bytes, 1'000'003);
}

/// For sizes that outside data decides. A block that is refused or cannot be had leaves the array as it was.
template <class T>
[[nodiscard]] bool ReserveGuarded(std::vector<T>& array, uint64_t count) {
    if (count <= array.capacity()) {
        return true;
    }
    if (count > array.max_size() || !MayAllocate(count * sizeof(T))) {
        return false;
    }
    try {
        array.reserve(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        ReportAllocationFailure();
        return false;
    }
    return true;
}

template <class T>
[[nodiscard]] bool ResizeGuarded(std::vector<T>& array, uint64_t count) {
    if (!ReserveGuarded(array, count)) {
        return false;
    }
    array.resize(static_cast<size_t>(count));
    return true;
}

}  // namespace vesk
