#pragma once

namespace varnelo {

class MainScoreWindow;
class Notices;

/// Adds the commands that change how the active view takes input and what it shows, but not its score.
void AddViewSwitches(MainScoreWindow& window, Notices& notices);

}  // namespace varnelo
