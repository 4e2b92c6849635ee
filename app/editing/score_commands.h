#pragma once

#include "app/frame/job.h"
#include "editor/view/view_commands.h"

namespace varnelo {

/// Hands the commands that act on the active score to the editor, and tells the user when one cannot act.
class ScoreCommands final : public Job {
public:
    explicit ScoreCommands(MainScoreWindow& window);

private:
    void Add(Command command);
    void Run(Command command);
    void ReportNoScore(Command command);
    void ReportRefusal(Command command, Refusal refusal);
    void FollowStrictMode(const ScoreEditorView& view);
    void ToggleAutoFormatNewNotes();
    void UpdateControls() override;

    MainScoreWindow& window_;
};

/// What every score view gets for its context and radial menus.
ViewCommands& EditingViewCommands();

}  // namespace varnelo
