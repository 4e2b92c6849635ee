#pragma once

#include <optional>

#include "editor/undo/score_editor.h"

// Dialogs that ask for one number. Each answers nothing when it is cancelled. Distances are in millimetres, and
// include the part that scales with the staff size.

namespace varnelo {

/// Remembers the answer for the next time.
std::optional<int> AskBarsPerLine(HWND owner, const Score& score);
/// Gives every line at most that many bars, as one undo step.
void TidyBarWidths(ScoreEditor& editor, int barsPerLine);

struct StaffDistanceLimits {
    float minimum = 0;
    float maximumForSystem = 0;
    float maximumForAll = 0;
};

struct StaffDistanceChoice {
    float distance = 0;
    bool forAllSystems = true;
};

std::optional<StaffDistanceChoice> AskStaffDistance(HWND owner, float distance, const StaffDistanceLimits& limits);
std::optional<float> AskSystemDistance(HWND owner, float distance, float minimum);

}  // namespace varnelo
