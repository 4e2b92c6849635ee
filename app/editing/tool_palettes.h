#pragma once

#include "app/frame/job.h"
#include "editor/view/palettes/tool_panes.h"

namespace varnelo {

/// The note-tool pane and the toolbox beside the score, and the commands that open the chord palette.
class ToolPalettes final : public Job {
public:
    explicit ToolPalettes(MainScoreWindow& window);

private:
    void ShowChordPalette();
    void ShowStringCountMenu();
    void SetFretboardStrings(int strings);
    void UpdateControls() override;

    MainScoreWindow& window_;
    ToolPanes panes_;
};

}  // namespace varnelo
