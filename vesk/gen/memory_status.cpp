#include "vesk/gen/memory_status.h"

#include <windows.h>

#include <psapi.h>

#include <algorithm>

namespace vesk {

std::optional<CommitFigures> QueryCommitFigures() {
    PROCESS_MEMORY_COUNTERS process{};
    PERFORMANCE_INFORMATION system{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &process, sizeof process) ||
        !GetPerformanceInfo(&system, sizeof system)) {
        return std::nullopt;
    }
    const uint64_t pageSize = system.PageSize;
    return CommitFigures{system.CommitTotal * pageSize, system.CommitLimit * pageSize, process.PagefileUsage};
}

size_t LargestFreeAddressBlock() {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const uint64_t end = reinterpret_cast<uintptr_t>(system.lpMaximumApplicationAddress);
    size_t largest = 0;
    for (uint64_t address = 0; address < end;) {
        MEMORY_BASIC_INFORMATION region{};
        const bool known =
            VirtualQuery(reinterpret_cast<void*>(static_cast<uintptr_t>(address)), &region, sizeof region) != 0;
        if (known && region.State == MEM_FREE) {
            largest = std::max<size_t>(largest, region.RegionSize);
        }
        address += known ? region.RegionSize : system.dwPageSize;
    }
    return largest;
}

}  // namespace vesk
