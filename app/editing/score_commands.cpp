#include "app/editing/score_commands.h"

#include "app/frame/main_score_window.h"
#include "app/frame/notices.h"
#include "editor/view/score_editor_view.h"

namespace varnelo {

void AddScoreCommands(MainScoreWindow& window) {
    const auto add = [&window](Command command, bool (ScoreEditor::*step)(), bool (ScoreEditor::*canStep)() const) {
        const auto run = [&window, command, step] {
            ScoreEditorView* view = window.ActiveView();
            if (!view || !(view->*step)()) window.GetNotices().ShowNothingToDoNotice(command);
        };
        window.Commands().Add(command, run).EnabledWhen([&window, canStep] {
            return window.ActiveView() && (window.ActiveView()->*canStep)();
        });
    };
    add(Command::Undo, &ScoreEditor::UndoLastAction, &ScoreEditor::CanUndo);
    add(Command::Redo, &ScoreEditor::RedoNextAction, &ScoreEditor::CanRedo);
}

ViewCommands& EditingViewCommands() {
    return ViewCommands::None();
}

}  // namespace varnelo
