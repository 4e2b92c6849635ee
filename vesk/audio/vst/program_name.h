#pragma once

#include "vesk/core/strings.h"

namespace vesk {

/// As UTF-8, cut after the last whole character that fits.
inline ByteString EncodeProgramName(std::wstring_view name, size_t mostBytes) {
    const ByteString text = WideToUtf8(name);
    size_t size = std::min(text.size(), mostBytes);
    while (size > 0 && (text[size] & 0xC0) == 0x80) --size;
    return text.substr(0, size);
}

}  // namespace vesk
