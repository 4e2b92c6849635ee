#pragma once

#include "score/model/namespace.h"
#include "vesk/window/keys.h"

namespace varnelo {

/// The keys of the main window. A menu names the first key of its command.
Shortcuts ShortcutTable();

}  // namespace varnelo
