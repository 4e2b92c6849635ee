#pragma once
// Whole reads and writes on the standard handles, and little-endian fields, for the encoder programs that speak to
// the program over pipes.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace packet_io {

// Reads as much as it can; fewer bytes only at the end of the input.
inline size_t ReadUpTo(HANDLE input, void* buffer, size_t size) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    size_t total = 0;
    while (total < size) {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(size - total < 0x40000000 ? size - total : 0x40000000);
        if (!ReadFile(input, bytes + total, want, &got, nullptr) || got == 0) break;
        total += got;
    }
    return total;
}

inline bool ReadExact(HANDLE input, void* buffer, size_t size) {
    return ReadUpTo(input, buffer, size) == size;
}

inline bool WriteAll(HANDLE output, const void* buffer, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    while (size > 0) {
        DWORD written = 0;
        const DWORD want = static_cast<DWORD>(size < 0x40000000 ? size : 0x40000000);
        if (!WriteFile(output, bytes, want, &written, nullptr) || written == 0) return false;
        bytes += written;
        size -= written;
    }
    return true;
}

inline uint32_t Get32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline int64_t Get64(const unsigned char* p) {
    return int64_t(uint64_t(Get32(p)) | uint64_t(Get32(p + 4)) << 32);
}
inline void Put32(unsigned char* p, uint32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(value >> (8 * i));
}
inline void Put64(unsigned char* p, int64_t value) {
    Put32(p, static_cast<uint32_t>(uint64_t(value)));
    Put32(p + 4, static_cast<uint32_t>(uint64_t(value) >> 32));
}

// One packet as the program reads it: a 32-bit little-endian length, then the bytes.
inline bool WritePacket(HANDLE output, const void* bytes, size_t size) {
    unsigned char length[4];
    Put32(length, static_cast<uint32_t>(size));
    return WriteAll(output, length, 4) && WriteAll(output, bytes, size);
}

}  // namespace packet_io
