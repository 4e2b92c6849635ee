#pragma once

#include <windows.h>

#include "score/model/score.h"

namespace varnelo {

/// Fills an empty score from the template, signatures and texts that the user chooses. False when the wizard was
/// cancelled or the template cannot be read; the score is then of no use.
[[nodiscard]] bool RunNewScoreWizard(HWND owner, Score& score);

}  // namespace varnelo
