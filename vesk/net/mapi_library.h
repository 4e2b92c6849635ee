#pragma once

#include "vesk/core/dynamic_library.h"

namespace vesk {

/// The system's MAPI32.DLL, loaded once and kept for the process: every route to the mail program shares it.
const DynamicLibrary& MapiLibrary();

}  // namespace vesk
