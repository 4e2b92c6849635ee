#pragma once

namespace varnelo {

class MainScoreWindow;

/// Adds the chord and key palette commands of the guitar tab, and the menu that sets how many strings the key palette
/// shows.
void AddGuitarToolCommands(MainScoreWindow& window);

}  // namespace varnelo
