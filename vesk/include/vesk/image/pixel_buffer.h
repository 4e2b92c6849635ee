#pragma once

#include <cstdint>
#include <memory>

struct IUnknown;

namespace vesk {

/// Owner of an image's pixel memory.
class PixelBuffer {
public:
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;
    virtual ~PixelBuffer() = default;

    uint8_t* Data() const { return data_; }
    /// Whether the memory may be reused for an image of `size` bytes.
    virtual bool CanHold(uint64_t size) const = 0;

protected:
    explicit PixelBuffer(uint8_t* data) : data_(data) {}

private:
    uint8_t* data_;
};

/// False for 4 GB or more, and for a large request that would take over half of the available memory.
bool MayAllocatePixels(uint64_t size);

/// Zeroed memory aligned to 64 bytes; null when it is refused or cannot be had.
std::unique_ptr<PixelBuffer> NewHeapPixelBuffer(uint64_t size);

/// Memory that belongs to a COM object such as a media sample, which is kept alive for as long as the buffer.
std::unique_ptr<PixelBuffer> NewComPixelBuffer(IUnknown& owner, uint8_t* data);

}  // namespace vesk
