#pragma once

namespace varnelo {

class MainScoreWindow;
class ScoreOpener;
class Session;

/// Asks what is to become of each score that was open when the previous run ended, and does that.
void RestoreSession(MainScoreWindow& window, Session& session, ScoreOpener& opener);

}  // namespace varnelo
