#pragma once

namespace varnelo {

class MainScoreWindow;

/// Adds the commands that change how the active view takes input and what it shows, but not its score.
void AddViewSwitches(MainScoreWindow& window);

}  // namespace varnelo
