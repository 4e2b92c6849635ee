#pragma once

#include <windows.h>

#include <optional>

#include "score/model/instruments/tuning.h"

namespace varnelo {

struct TuningChoice {
    Tuning tuning;
    /// Not empty when the tuning is to be kept as a new preset.
    WideString newPresetName = {};
    /// The user's preset that the tuning came from is to change along.
    bool applyToPreset = false;
};

/// Lets the user set the strings and frets. Nothing when cancelled.
std::optional<TuningChoice> RunTuningDialog(HWND owner, const Tuning& tuning, bool fromUserPreset);

/// A name that no preset has yet. Pass the present name when renaming.
std::optional<WideString> PromptTuningPresetName(HWND owner, const WideString& presentName = {});

}  // namespace varnelo
