#pragma once

#include <windows.h>

#include "editor/vocabulary/tool.h"

namespace varnelo {

/// A pointer with the symbol that the tool places; null for a tool that uses the arrow. It lasts as long as the
/// program.
HCURSOR ToolCursor(Tool tool);

}  // namespace varnelo
