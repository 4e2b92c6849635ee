/*
 * Keeps one stretch of the file in memory and refills it only when a request is not wholly inside
 * it. A refill overwrites the buffer, so a returned span holds good only until the next one.
 */
#include "file_window.h"

#include <algorithm>

#include "vesk/core/memory.h"

namespace vesk {

std::span<const uint8_t> FileWindow::At(uint64_t offset, size_t count) {
    if (offset >= size_) return {};
    count = static_cast<size_t>(std::min<uint64_t>(count, size_ - offset));
    if (offset < start_ || offset + count > start_ + filled_) {
        const size_t wanted = std::max(count, Piece);
        if (buffer_.size() < wanted && !ResizeGuarded(buffer_, wanted)) return {};
        start_ = offset;
        filled_ = file_.ReadAt(offset,
                               std::span<uint8_t>(buffer_.data(), std::min<uint64_t>(buffer_.size(), size_ - offset)));
        count = std::min(count, filled_);
    }
    return {buffer_.data() + (offset - start_), count};
}

}  // namespace vesk
