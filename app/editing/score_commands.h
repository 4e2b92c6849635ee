#pragma once

namespace varnelo {

class MainScoreWindow;
class ViewCommands;

/// Hands the commands that act on the active score to the editor, and tells the user when one cannot act.
void AddScoreCommands(MainScoreWindow& window);

/// What every score view gets for its context menus and double clicks.
ViewCommands& EditingViewCommands();

}  // namespace varnelo
