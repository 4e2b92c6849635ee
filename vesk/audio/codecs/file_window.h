#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "vesk/audio/sound_file.h"

namespace vesk {

/// Reads a file through one buffer, in large pieces, and hands out contiguous stretches of it.
class FileWindow {
public:
    explicit FileWindow(SoundFile file) : file_(std::move(file)), size_(file_.Size()) {}

    uint64_t Size() const { return size_; }
    /// Up to `count` bytes from `offset` on; fewer only at the end of the file or when memory is short.
    std::span<const uint8_t> At(uint64_t offset, size_t count);

private:
    static constexpr size_t Piece = 256 * 1024;

    SoundFile file_;
    uint64_t size_;
    std::vector<uint8_t> buffer_;
    uint64_t start_ = 0;
    size_t filled_ = 0;
};

}  // namespace vesk
