#pragma once

#include <windows.h>

#include <optional>

#include "score/model/instruments/drum_kit.h"

namespace varnelo {

/// Lets the user edit the instruments of a kit. The answer is a kit of the same name without id;
/// nothing when cancelled.
std::optional<DrumKit> RunDrumKitDialog(HWND owner, const DrumKit& kit);

}  // namespace varnelo
