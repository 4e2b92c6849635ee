#pragma once

#include "app/frame/job.h"
#include "editor/view/view_commands.h"

namespace varnelo {

class Hints;
class Notices;
class ToolPalettes;
class ToolSelection;

/// Hands the commands that act on the active score to the editor, and tells the user when one cannot act.
class ScoreCommands final : public Job {
public:
    ScoreCommands(MainScoreWindow& window, Notices& notices, Hints& hints, ToolSelection& tools,
                  ToolPalettes& palettes);

private:
    void Add(Command command);
    void Run(Command command);
    void ReportNoScore(Command command);
    void ReportRefusal(Command command, Refusal refusal);
    void FollowStrictMode(const ScoreEditorView& view);
    void ToggleAutoFormatNewNotes();
    void UpdateControls() override;

    MainScoreWindow& window_;
    Notices& notices_;
    Hints& hints_;
    ToolSelection& tools_;
    ToolPalettes& palettes_;
};

/// What every score view gets for its context and radial menus.
ViewCommands& EditingViewCommands();

}  // namespace varnelo
