#pragma once

#include "vesk/core/strings.h"

namespace vesk {

/// Where a reader stands, for its error messages.
struct TextPosition {
    size_t line = 1;
    size_t column = 0;  // Characters since the last line break.

    /// Just after the text that has been read.
    static TextPosition After(std::wstring_view read) {
        TextPosition position;
        while (!read.empty()) {
            const size_t left = read.size();
            const size_t length = NextLine(read).size();
            const bool broken = length < left;
            position.line += broken ? 1 : 0;
            position.column = broken ? 0 : length;
        }
        return position;
    }
};

}  // namespace vesk
