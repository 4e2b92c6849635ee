#pragma once

namespace varnelo {

class MainScoreWindow;
class Notices;
class ToolSelection;

/// Adds the commands that open a fixed menu from a toolbar button. The items get their states from the command table.
void AddToolbarMenus(MainScoreWindow& window, Notices& notices, const ToolSelection& tools);

}  // namespace varnelo
