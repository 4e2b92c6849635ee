#pragma once

#include <optional>

#include "app/frame/job.h"
#include "editor/vocabulary/command.h"
#include "vesk/window/time_display.h"

namespace varnelo {

/// The controls under the score. Each button sends its command and is enabled and latched as the command table says.
class PlaybackBar final : public Job {
public:
    PlaybackBar(MainScoreWindow& window, const ScoreSound& sound);

    void ShowPlayTime(int64_t milliseconds);
    void ResetPlayTime() { ShowPlayTime(0); }

    /// Takes the bar's height from the bottom of the area when it is shown, and answers the rest.
    ItemRect Layout(const ItemRect& area, bool shown);

private:
    void UpdateControls() override;
    void CreateControls();
    void AddCommands();
    void UpdateTempoDisplays();
    void ShowPlaybackMenu();

    MainScoreWindow& window_;
    const ScoreSound& sound_;
    TimeDisplay time_;
    // What the two drop buttons show.
    std::optional<Tempo> tempo_;
    int tempoScale_ = 0;
};

}  // namespace varnelo
