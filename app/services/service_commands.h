#pragma once

namespace varnelo {

class MainScoreWindow;

/// Adds the commands that lead to the optional services.
void AddServiceCommands(MainScoreWindow& window);

}  // namespace varnelo
