#include "vesk/core/byte_stream.h"

#include <utility>

#include "vesk/core/memory.h"

namespace vesk {

bool ByteSource::Skip(int64_t distance) {
    const uint64_t target = Tell() + static_cast<uint64_t>(distance);
    const bool beforeStart = distance < 0 && target > Tell();
    return SeekTo(beforeStart ? 0 : target) && !beforeStart;
}

std::optional<ByteBuffer> ByteSource::ReadBytes(uint64_t count) {
    ByteBuffer bytes;
    if (count > Remaining() || !ResizeGuarded(bytes, count) || !ReadExact(bytes.data(), bytes.size())) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<ByteString> ByteSource::ReadTextLine() {
    auto byte = ReadByte();
    if (!byte) {
        return std::nullopt;
    }
    ByteString line;
    for (; byte && *byte != '\r' && *byte != '\n'; byte = ReadByte()) {
        line += static_cast<char>(*byte);
    }
    const uint8_t partner = byte == '\r' ? '\n' : '\r';
    if (const auto next = ReadByte(); next && *next != partner) {
        Skip(-1);
    }
    return line;
}

size_t MemoryReader::Read(void* destination, size_t count) {
    count = std::min(count, bytes_.size() - position_);
    std::copy_n(bytes_.data() + position_, count, static_cast<uint8_t*>(destination));
    position_ += count;
    return count;
}

bool MemoryReader::SeekTo(uint64_t position) {
    position_ = static_cast<size_t>(std::min(position, Size()));
    return position_ == position;
}

ByteBuffer MemorySink::Take() {
    position_ = 0;
    return std::exchange(bytes_, {});
}

bool MemorySink::Put(ByteSpan bytes) {
    const uint64_t end = uint64_t{position_} + bytes.size();
    if (end > bytes_.capacity() && !ReserveGuarded(bytes_, std::max(end, uint64_t{bytes_.capacity()} * 3 / 2))) {
        return false;
    }
    const size_t overwritten = std::min(bytes.size(), bytes_.size() - position_);
    std::copy_n(bytes.data(), overwritten, bytes_.data() + position_);
    bytes_.insert(bytes_.end(), bytes.begin() + overwritten, bytes.end());
    position_ += bytes.size();
    return true;
}

bool MemorySink::MoveTo(uint64_t position) {
    position_ = static_cast<size_t>(position);
    return true;
}

}  // namespace vesk
