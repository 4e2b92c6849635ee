#pragma once

#include <optional>
#include <string_view>

#include "score/model/namespace.h"
#include "vesk/core/strings.h"
#include "vesk/graphics/graphics_path.h"

namespace varnelo {

/// Reads the text of an outline file: SVG path data with the commands M, L, H, V, C, Q and Z, and a blank or a comma
/// between any two numbers. On failure `error` may hold the reason.
std::optional<GraphicsPath> ParseGlyphOutline(std::string_view text, WideString& error);

}  // namespace varnelo
