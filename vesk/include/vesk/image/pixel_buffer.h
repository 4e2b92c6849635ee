#pragma once

#include <cstdint>
#include <memory>
#include <span>

struct IUnknown;

namespace vesk {

/// Owner of an image's pixel memory.
class PixelBuffer {
public:
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;
    virtual ~PixelBuffer() = default;

    uint8_t* Data() const { return data_; }
    uint64_t Capacity() const { return capacity_; }
    /// Whether the memory is worth reusing for an image of `size` bytes: enough, and not over twice as much.
    bool CanHold(uint64_t size) const { return size <= capacity_ && size >= capacity_ / 2; }

protected:
    PixelBuffer(uint8_t* data, uint64_t capacity) : data_(data), capacity_(capacity) {}

private:
    uint8_t* data_;
    uint64_t capacity_;
};

/// Zeroed memory aligned to 64 bytes; null for 4 GB or more, and when memory is short.
std::unique_ptr<PixelBuffer> NewHeapPixelBuffer(uint64_t size);

/// Memory that belongs to a COM object such as a media sample, which is kept alive for as long as the buffer.
std::unique_ptr<PixelBuffer> NewComPixelBuffer(IUnknown& owner, std::span<uint8_t> memory);

}  // namespace vesk
