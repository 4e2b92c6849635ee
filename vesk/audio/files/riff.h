#pragma once

#include <cstdint>
#include <string_view>

namespace vesk {

/// The size of a chunk's identifier and length.
constexpr uint32_t RiffHeaderSize = 8;

/// Four characters as they read from a file as one little-endian number.
constexpr uint32_t FourCc(std::string_view text) {
    return static_cast<uint32_t>(text[0] | text[1] << 8 | text[2] << 16 | text[3] << 24);
}

/// Chunks begin at even offsets.
constexpr uint64_t PaddedSize(uint64_t size) {
    return size + size % 2;
}

}  // namespace vesk
