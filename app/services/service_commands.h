#pragma once

namespace varnelo {

class MainScoreWindow;
class Notices;
class ScoreTabs;

/// Adds the commands that lead to the optional services.
void AddServiceCommands(MainScoreWindow& window, const ScoreTabs& tabs, Notices& notices);

}  // namespace varnelo
