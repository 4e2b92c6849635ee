#pragma once

#include <optional>

#include "app/frame/job.h"
#include "vesk/controls/zoom_control.h"

namespace varnelo {

/// The zoom commands, and the zoom control in the status bar.
class ZoomCommands final : public Job {
public:
    explicit ZoomCommands(MainScoreWindow& window);

private:
    void UpdateControls() override;
    /// `percent` gets the present percentage.
    void Zoom(const std::function<int(int)>& percent) const;

    MainScoreWindow& window_;
    ZoomControl control_;
    /// What the control shows; 0 while it is disabled.
    std::optional<int> shownPercent_;
};

}  // namespace varnelo
