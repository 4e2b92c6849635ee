#pragma once

#include "editor/undo/score_editor.h"

namespace varnelo {

void OpenSystemSpacingDialog(ScoreEditor& editor);
/// For all systems, or for the one on which the bar lies.
void OpenStaffSpacingDialog(ScoreEditor& editor, const Measure& measure);

}  // namespace varnelo
