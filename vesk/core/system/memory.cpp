#include "vesk/core/memory.h"

#include <windows.h>

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "vesk/core/system_info.h"

namespace vesk {

void* FastCopy(void* destination, const void* source, size_t bytes) {
    constexpr size_t Block = 128;
    constexpr size_t Least = 1024;
    if (!destination) return destination;
    auto* to = static_cast<uint8_t*>(destination);
    const auto* from = static_cast<const uint8_t*>(source);
    const uintptr_t offset = reinterpret_cast<uintptr_t>(from) % 16;
    if (!CpuHasSse2() || bytes < Least || reinterpret_cast<uintptr_t>(to) % 16 != offset) {
        std::memcpy(to, from, bytes);
        return destination;
    }
    // Up to the next 16-byte boundary, or 16 bytes when already there, unless the blocks fit exactly.
    const size_t head = offset == 0 && bytes % Block == 0 ? 0 : 16 - offset;
    std::memcpy(to, from, head);
    to += head;
    from += head;
    bytes -= head;
    for (size_t block = 0; bytes >= Block; ++block, to += Block, from += Block, bytes -= Block) {
        if (block % 2 == 0) {
            for (size_t ahead = Block; ahead < Block + 256; ahead += 64) {
                _mm_prefetch(reinterpret_cast<const char*>(from + ahead), _MM_HINT_NTA);
            }
        }
        for (size_t at = 0; at < Block; at += 16) {
            const __m128i value = _mm_load_si128(reinterpret_cast<const __m128i*>(from + at));
            _mm_stream_si128(reinterpret_cast<__m128i*>(to + at), value);
        }
    }
    _mm_sfence();
    std::memcpy(to, from, bytes);
    return destination;
}

void ZeroBlock128K(void* block) {
    constexpr size_t Step = 128;
    auto* at = static_cast<uint8_t*>(block);
    if (!CpuHasSse2()) {
        std::memset(at, 0, ZeroBlockSize);
        return;
    }
    const size_t head = (16 - reinterpret_cast<uintptr_t>(at) % 16) % 16;
    std::memset(at, 0, head);
    size_t left = ZeroBlockSize - head;
    const __m128i zero = _mm_setzero_si128();
    for (at += head; left >= Step; at += Step, left -= Step) {
        for (size_t offset = 0; offset < Step; offset += 16)
            _mm_stream_si128(reinterpret_cast<__m128i*>(at + offset), zero);
    }
    _mm_sfence();
    std::memset(at, 0, left);
}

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

bool MayAllocatePhysical(uint64_t bytes, uint64_t largestUnchecked) {
    return bytes <= largestUnchecked || (bytes <= AvailablePhysicalMemory() / 2 && MayAllocate(bytes));
}

}  // namespace vesk
