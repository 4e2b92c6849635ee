#include "vesk/image/pixel_buffer.h"

#include <cstdlib>
#include <new>

#include "vesk/core/com.h"
#include "vesk/core/memory.h"

namespace vesk {
namespace {

constexpr size_t PixelAlignment = 64;

/// From calloc, whose large blocks cost nothing until they are written: a header that lies about its size is cheap.
using ZeroedBlock = UniqueHandle<uint8_t*, std::free>;

template <class Owner>
class OwnedPixelBuffer final : public PixelBuffer {
public:
    OwnedPixelBuffer(Owner owner, uint8_t* data, uint64_t capacity)
        : PixelBuffer(data, capacity), owner_(std::move(owner)) {}

private:
    Owner owner_;
};

/// The small object that holds the memory; when even that cannot be had, the failure is reported and the owner let go.
template <class Owner>
std::unique_ptr<PixelBuffer> NewOwnedBuffer(Owner owner, uint8_t* data, uint64_t capacity) {
    std::unique_ptr<PixelBuffer> buffer(new (std::nothrow) OwnedPixelBuffer<Owner>(std::move(owner), data, capacity));
    if (!buffer) ReportAllocationFailure();
    return buffer;
}

}  // namespace

std::unique_ptr<PixelBuffer> NewHeapPixelBuffer(uint64_t size) {
    if (size == 0 || size > UINT32_MAX - PixelAlignment || !MayAllocate(size + PixelAlignment)) return nullptr;
    size_t space = static_cast<size_t>(size) + PixelAlignment;
    ZeroedBlock block(static_cast<uint8_t*>(std::calloc(space, 1)));
    if (!block) return nullptr;
    void* data = block.get();
    std::align(PixelAlignment, static_cast<size_t>(size), data, space);
    return NewOwnedBuffer(std::move(block), static_cast<uint8_t*>(data), size);
}

std::unique_ptr<PixelBuffer> NewComPixelBuffer(IUnknown& owner, std::span<uint8_t> memory) {
    return NewOwnedBuffer(ComPtr<IUnknown>(&owner), memory.data(), memory.size());
}

}  // namespace vesk
