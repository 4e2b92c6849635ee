#pragma once

#include "score/model/namespace.h"
#include "vesk/core/color.h"
#include "vesk/core/font_spec.h"

namespace varnelo {

/// How a text looks. The font is sized in millimetres.
struct TextLook {
    FontSpec font;
    Color color;

    bool operator==(const TextLook&) const = default;
};

struct StyledText {
    WideString text;
    TextLook look;

    bool operator==(const StyledText&) const = default;
};

}  // namespace varnelo
