#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "vesk/core/strings.h"

namespace vesk {

/// Builds a structure of a container in memory, field by field in fixed widths, before it goes to the file. Boxes
/// and chunks whose size is known only at their end are opened and closed; Close patches the size field.
class FieldBuffer {
public:
    void Byte(uint32_t value) { bytes_.push_back(static_cast<uint8_t>(value)); }
    void Be16(uint32_t value) { Put(value, 2, true); }
    void Be24(uint32_t value) { Put(value, 3, true); }
    void Be32(uint32_t value) { Put(value, 4, true); }
    void Be64(uint64_t value) { Put(value, 8, true); }
    void Le16(uint32_t value) { Put(value, 2, false); }
    void Le32(uint32_t value) { Put(value, 4, false); }
    void Le64(uint64_t value) { Put(value, 8, false); }
    /// Four characters in order, such as a box type.
    void Tag(std::string_view tag) { bytes_.insert(bytes_.end(), tag.begin(), tag.begin() + 4); }
    void Text(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
    void Append(ByteSpan data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }
    void Zeros(size_t count) { bytes_.insert(bytes_.end(), count, 0); }
    void Fill(size_t count, uint8_t value) { bytes_.insert(bytes_.end(), count, value); }

    /// A big-endian box: its size to come, then its type. Answers where it starts, for CloseBox.
    size_t OpenBox(std::string_view type) {
        const size_t start = bytes_.size();
        Be32(0);
        Tag(type);
        return start;
    }
    void CloseBox(size_t start) { PatchBe32(start, static_cast<uint32_t>(bytes_.size() - start)); }
    void PatchBe32(size_t at, uint32_t value) { Patch(at, value, 4, true); }
    void PatchLe32(size_t at, uint32_t value) { Patch(at, value, 4, false); }

    size_t Size() const { return bytes_.size(); }
    const ByteBuffer& Bytes() const { return bytes_; }
    ByteBuffer& Bytes() { return bytes_; }
    void Clear() { bytes_.clear(); }

private:
    void Put(uint64_t value, int width, bool bigEndian) {
        bytes_.resize(bytes_.size() + width);
        Patch(bytes_.size() - width, value, width, bigEndian);
    }
    void Patch(size_t at, uint64_t value, int width, bool bigEndian) {
        for (int i = 0; i < width; ++i) {
            const int shift = 8 * (bigEndian ? width - 1 - i : i);
            bytes_[at + i] = static_cast<uint8_t>(value >> shift);
        }
    }

    ByteBuffer bytes_;
};

}  // namespace vesk
