#include "vesk/core/memory.h"

#include <windows.h>

#include <algorithm>

namespace vesk {

size_t AvailableMemory() {
    if (const MemoryLimit* limit = ScopedAvailableMemory::Current()) {
        return limit->bytes;
    }
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) {
        return SIZE_MAX;
    }
    return static_cast<size_t>(std::min<uint64_t>({status.ullAvailVirtual, status.ullAvailPageFile, SIZE_MAX}));
}

size_t AvailablePhysicalMemory() {
    if (const PhysicalMemoryLimit* limit = ScopedAvailablePhysicalMemory::Current()) {
        return limit->bytes;
    }
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) {
        return SIZE_MAX;
    }
    return static_cast<size_t>(std::min<uint64_t>(status.ullAvailPhys, SIZE_MAX));
}

bool MayAllocate(uint64_t bytes) {
    constexpr uint64_t LargestUncheckedBlock = 1'000'000;
    return bytes <= LargestUncheckedBlock || bytes <= AvailableMemory() / 2;
}

}  // namespace vesk
