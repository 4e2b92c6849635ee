#pragma once

#include <optional>

#include "editor/undo/score_editor.h"

namespace varnelo {

enum class BendPreset { Bend = 0, BendRelease = 1, PreBend = 2, PreBendRelease = 3, Custom = 4 };

/// Nothing for `Custom`.
std::optional<BendCurve> BendPresetCurve(BendPreset preset);
/// By the order of its rises and falls, whatever their heights.
BendPreset MatchBendPreset(const BendCurve& curve);

std::optional<BendCurve> RunBendEditor(HWND owner, const BendCurve& curve);
/// Applies the answer as one undo step and tells whether the score changed.
bool EditBendCommand(ScoreEditor& editor, PitchBend& bend);

}  // namespace varnelo
