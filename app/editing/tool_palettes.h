#pragma once

#include "app/frame/job.h"
#include "editor/view/palettes/tool_panes.h"

namespace varnelo {

class Notices;
class Workspace;

/// The note-tool pane and the toolbox beside the score, and the commands that open the chord palette.
class ToolPalettes final : public Job {
public:
    ToolPalettes(MainScoreWindow& window, Notices& notices, Workspace& workspace);

    /// A balloon at the toolbox button that sends the command; false when the toolbox does not show it.
    bool PointAtButton(Command command, const WideString& text);

private:
    void ShowChordPalette();
    void ShowStringCountMenu();
    void SetFretboardStrings(int strings);
    void UpdateControls() override;

    void ShowNoGuitarScore(const wchar_t* tool);

    MainScoreWindow& window_;
    Notices& notices_;
    Workspace& workspace_;
    ToolPanes panes_;
};

}  // namespace varnelo
