#pragma once

#include <optional>

#include "editor/vocabulary/tool.h"
#include "score/model/theory/time_signature.h"

namespace varnelo {

/// For the tools from `TimeFourFour` to `TimeSixFour`; nothing for the one that asks.
constexpr std::optional<TimeSignature> ToolTimeSignature(Tool tool) {
    using enum TimeSignatureKind;
    constexpr TimeSignature Signatures[]{{Numeric, 4, 4},   {Numeric, 3, 4}, {Numeric, 2, 4},
                                         {Numeric, 2, 2},   {Numeric, 6, 8}, {Common, 4, 4},
                                         {AllaBreve, 2, 2}, {Free, 4, 4},    {},
                                         {Numeric, 6, 4}};
    if (tool == Tool::CustomTime) return std::nullopt;
    return Signatures[ToolIndex(tool, Tool::TimeFourFour)];
}

}  // namespace varnelo
