#pragma once

namespace varnelo {

class MainScoreWindow;
class Session;

/// The commands that make a score, blank or through the wizard, and their menus.
void AddNewScoreCommands(MainScoreWindow& window, Session& session);

}  // namespace varnelo
