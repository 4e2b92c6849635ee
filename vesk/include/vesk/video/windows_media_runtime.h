#pragma once

#include <cstdint>

namespace vesk {

/// The versions of the Windows Media Format runtime that settings tell apart.
enum class WindowsMediaVersionId : uint32_t { None = 0, V8 = 0x80000, V9 = 0x90000 };

/// True when the system's Windows Media Format runtime ("wmvcore.dll") makes profiles of that version. Wine's runtime
/// counts as missing: it has the functions, but writing a file ends the process.
bool WindowsMediaSupportsVersion(WindowsMediaVersionId version);
/// The newest version that the runtime supports, or None.
WindowsMediaVersionId WindowsMediaVersion();
/// What the probe answers on a system that is, or is not, Wine.
bool WindowsMediaSupportsVersion(WindowsMediaVersionId version, bool underWine);

}  // namespace vesk
