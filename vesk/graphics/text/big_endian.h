#pragma once

#include "vesk/core/strings.h"

namespace vesk {

/// Reads the fields of a font table by their offset. Whatever lies past the end reads as zero.
class BigEndianView {
public:
    explicit BigEndianView(ByteSpan bytes) : bytes_(bytes) {}

    size_t Size() const { return bytes_.size(); }
    uint8_t U8(size_t offset) const { return offset < bytes_.size() ? bytes_[offset] : 0; }
    uint16_t U16(size_t offset) const { return static_cast<uint16_t>(U8(offset) << 8 | U8(offset + 1)); }
    int16_t I16(size_t offset) const { return static_cast<int16_t>(U16(offset)); }
    uint32_t U32(size_t offset) const { return uint32_t{U16(offset)} << 16 | U16(offset + 2); }

private:
    ByteSpan bytes_;
};

}  // namespace vesk
