#pragma once

#include <windows.h>

#include <optional>

#include "interchange/midi/midi_import_options.h"
#include "vesk/core/strings.h"

namespace varnelo {

/// Reads the file and asks how to import it. Nothing when the user cancels, or after telling them that it cannot be
/// read.
std::optional<MidiImportOptions> RunMidiImportDialog(HWND owner, const WideString& path);

}  // namespace varnelo
