#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vesk {

// Fixed-width fields of file headers, read from bytes that the caller has checked to be there.

inline uint32_t BigEndian32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

inline uint16_t BigEndian16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

inline uint32_t LittleEndian32(const uint8_t* bytes) {
    return uint32_t{bytes[3]} << 24 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[1]} << 8 | bytes[0];
}

inline uint16_t LittleEndian16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[1] << 8 | bytes[0]);
}

inline bool HasText(std::span<const uint8_t> bytes, size_t offset, std::string_view text) {
    return offset + text.size() <= bytes.size() &&
           std::string_view(reinterpret_cast<const char*>(bytes.data() + offset), text.size()) == text;
}

}  // namespace vesk
