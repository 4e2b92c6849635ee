#include "vesk/gen/memory_status.h"

#include <windows.h>

#include <psapi.h>

#include <algorithm>

#include "vesk/core/dynamic_library.h"

namespace vesk {

std::optional<CommitFigures> QueryCommitFigures() {
    // Bound by name, so that a system without them only leaves the figures out of a report.
    const DynamicLibrary psapi = DynamicLibrary::System(L"psapi.dll");
    const auto processMemory = psapi.Find<decltype(GetProcessMemoryInfo)>("GetProcessMemoryInfo");
    const auto performance = psapi.Find<decltype(GetPerformanceInfo)>("GetPerformanceInfo");
    if (!processMemory || !performance) {
        return std::nullopt;
    }
    CommitFigures figures;
    PROCESS_MEMORY_COUNTERS process{};
    if (processMemory(GetCurrentProcess(), &process, sizeof process)) {
        figures.process = process.PagefileUsage;
    }
    PERFORMANCE_INFORMATION system{};
    if (performance(&system, sizeof system)) {
        const uint64_t pageSize = system.PageSize;
        figures.systemTotal = system.CommitTotal * pageSize;
        figures.systemLimit = system.CommitLimit * pageSize;
    }
    return figures;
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
